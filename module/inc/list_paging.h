#pragma once
// The paging buttons beside a list (first page, page up, page down, last
// page) and the key End: each puts its key into the host's keyboard
// input, which moves the list's cursor once the focus is on the list.
#include "hostapi/host_slots.h"

namespace mesora {

// The key a paging button stands for; 0 for any other control.
inline int ListPagingKey(int control) {
  switch (control) {
    case 0x8400: return 0x4700;  // first page: Home
    case 0x4900: return 0x4900;  // PgUp
    case 0x5100: return 0x5100;  // PgDn
    case 0x7600:                 // last page: End
    case 0x4F00: return 0x4F00;
    default: return 0;
  }
}

// Puts the key of a paging button into the host's keyboard input; false
// (nothing done) for any other control.
inline bool PageList(int control) {
  const int key = ListPagingKey(control);
  if (key == 0) return false;
  HostKeyboardReaderInput(key, 0);
  return true;
}

}  // namespace mesora
