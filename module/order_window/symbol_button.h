#pragma once
// The order window's symbol button (0x45C7): what the waiter types, with
// the hint of a typed quantity or price under it, and the amount to pay or
// the change after a quick-close key was pressed once. A host caption
// button with the window's look: host font 3 at 26 and 10 points on a
// cyan face.
#include <string>

#include "hostapi/window_widgets.h"

namespace mesora {

inline constexpr int kSymbolButtonControl = 0x45C7;
inline constexpr uint32_t kSymbolButtonFace = 0xC8FFFF00;

class OvSymbolButton : public OvNapisButton {
 public:
  explicit OvSymbolButton(int controlId);
  ~OvSymbolButton() override;

  // An amount: the texts shown, right-aligned, until another text is given
  // to the button (the typed entry again).
  void SetTotalText(const char* text, const char* second);
  // 1 while the button shows the typed entry, 0 while it shows a total.
  int Mode() const;
  void Paint(platform::Canvas& dc, int state, RECT* r) override;
  using OvNapisButton::Paint;

 private:
  int mode_ = 1;
  std::string total_;  // the caption SetTotalText gave
};

// The symbol button on the control of the running window (which owns it);
// null when the control takes no object.
OvSymbolButton* AttachSymbolButton(int controlId);

// An amount on the running window's symbol button (SetTotalText); the
// control's plain text when it has no button object.
void ShowTotalOnSymbolButton(const char* text, const char* second);

}  // namespace mesora
