#pragma once
// A text entered on its own small screen over the caller's (template
// 32206): the edit field sized to the text's maximum length and rows, the
// screen placed at the calling button; a derived entry checks the text
// before the screen ends.
#include <cstdint>
#include <string>

#include "hostapi/dialogs.h"

namespace mesora {

class OvNapisWprowadz : public WDialogBase {
 public:
  // On-screen keyboard options: the first two keyboard switches on, the
  // keyboard of kind 2, the keyboard placed at the edit field.
  static constexpr int kKeyboardSwitch1 = 0x1, kKeyboardSwitch2 = 0x2, kKeyboardKind2 = 0x4,
                       kKeyboardAtField = 0x8;
  // text holds maxLength + 1 bytes; rows of the edit field (at least 1).
  // The screen opens at the place of callerControl on the running screen
  // (-1: where the template puts it).
  OvNapisWprowadz(int callerControl, char* text, int maxLength, int rows, int keyboardOptions = 0);
  OvNapisWprowadz(char* text, int maxLength, int rows) : OvNapisWprowadz(-1, text, maxLength, rows) {}
  // The answer of the screen (20481 OK, 20482 Cancel); the text is changed
  // only after OK.
  int Run();
  int HandleEvent(short id, short event) override;
  // 0 accepts the text; else the message (module code page, up to 255
  // characters) is shown and the entry goes on. The base accepts.
  virtual int Validate(const char* text, char* message);

 private:
  int Event(short id, short event);

  int16_t ownerX_ = 0, ownerY_ = 0;
  bool haveOwner_ = false;
  int callerControl_;
  char* text_;
  int maxLength_, rows_;
  int keyboardOptions_;
  char work_[401] = {};
};

}  // namespace mesora
