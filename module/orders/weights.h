#pragma once
// The quick weighing dialog of the order window.
#include "hostapi/dialogs.h"

namespace mesora {

// The quick weighing dialog (template 31866): one scanned or typed code of
// at most size - 1 characters into the caller's buffer.
class CSzybkieWczytanieWagiDialog : public WDialogBase {
 public:
  CSzybkieWczytanieWagiDialog(char* buffer, int size) : buffer_(buffer), size_(size) {}
  // 0 when closed with a code (possibly empty), 1 when cancelled.
  int ReadCode();

 private:
  char* buffer_;
  int size_;
};

}  // namespace mesora
