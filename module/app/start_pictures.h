#pragma once
// The start screen's work buttons with their pictures: "<name>.png" of the
// module's pictures folder on an enabled button, "<name>-disabled.png" on a
// disabled one, beside the button's caption.
#include <string>

#include "hostapi/buttons.h"

namespace mesora {

class StartPictureButton : public OvCustomButton {
 public:
  StartPictureButton(int controlId, const char* picture, const char* caption);
  void Paint(platform::Canvas& dc, int state, RECT* r) override;
  int GetText(char* out, int outSize, int width, int lines) override;
  // The picture file (relative to the data folder) for the enabled or the
  // disabled button.
  std::string PictureFile(bool disabled) const;

 private:
  const char* picture_;
  const char* caption_;
};

// Puts the picture buttons into the running start screen (which owns them
// from then on), one for each row of the picture table whose picture file
// exists (a missing file leaves that button as the template draws it). The
// number of buttons put in, 0 when no dialog runs.
int LoadButtonPictures();

}  // namespace mesora
