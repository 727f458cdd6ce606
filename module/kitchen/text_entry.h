#pragma once
// A text entered on its own small screen over the caller's (template
// 32206): the edit field sized to the text's maximum length and rows; a
// derived entry checks the text before the screen ends.
#include <string>

#include "hostapi/dialogs.h"

namespace mesora {

class OvNapisWprowadz : public WDialogBase {
 public:
  // text holds maxLength + 1 bytes; rows of the edit field (at least 1).
  OvNapisWprowadz(char* text, int maxLength, int rows);
  // The answer of the screen (20481 OK, 20482 Cancel); the text is changed
  // only after OK.
  int Run();
  int HandleEvent(short id, short event) override;
  // 0 accepts the text; else the message (module code page, up to 255
  // characters) is shown and the entry goes on. The base accepts.
  virtual int Validate(const char* text, char* message);

 private:
  int Event(short id, short event);

  char* text_;
  int maxLength_, rows_;
  char work_[401] = {};
};

// A text of at most 40 characters written with the phrases of the
// dictionary "wyrazy.ini" on its screen (32187), in the module's code
// page; "" when cancelled or left empty.
std::string ChooseDictionaryPhrase();

}  // namespace mesora
