#pragma once
// Rows handed to the host's chooser of one row (HostChooseListRow).
#include <cstdint>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "module/inc/host_edge.h"

namespace mesora {

struct ChooserRows : WDialogBase {
  std::vector<std::string> rows;
  intptr_t HandleSlot(int slot, short a, short b) override {
    return GuardedCallback<intptr_t>(0, [&]() -> intptr_t {
      if (slot != 2) return WDialogBase::HandleSlot(slot, a, b);
      if (a == -1) return static_cast<intptr_t>(rows.size());
      if (a < 0 || static_cast<size_t>(a) >= rows.size()) return 0;
      return reinterpret_cast<intptr_t>(rows[static_cast<size_t>(a)].c_str());
    });
  }
  // The row chosen (columns in the host's list layout), -1 none.
  int Choose(const char* title, const char* columns, int start = 0) {
    return HostChooseListRow(title, columns, this, 2, start);
  }
};

}  // namespace mesora
