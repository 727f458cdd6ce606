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
  // The code is meant for a reader: a second after its first character
  // the field is emptied, so only a code that arrived whole stays.
  int HandleEvent(short controlId, short eventCode) override;

 private:
  char* buffer_;
  int size_;
  char* data_ = nullptr;  // the dialog's data record while it runs
  int timers_ = 0;
};

}  // namespace mesora
