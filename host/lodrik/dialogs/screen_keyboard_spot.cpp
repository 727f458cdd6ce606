// Where the on-screen keyboard goes beside the dialog it types into: it
// never lies over the dialog's lower part, where the screens keep their
// bar of buttons. Along the monitor's lower edge under the dialog, the
// dialog moved up as far as it takes when both fit on the monitor; else
// (a dialog as tall as the monitor) along the monitor's upper edge, over
// the dialog's upper part. Across, centred on the dialog, inside the
// monitor.
#include <algorithm>

#include "host/lodrik/dialogs/host_windows.h"

namespace lodrik {

ScreenKeyboardPlaces ScreenKeyboardSpot(const RECT& monitor, const RECT& dialog, int width, int height) {
  const int left = static_cast<int>(monitor.left), top = static_cast<int>(monitor.top);
  const int right = static_cast<int>(monitor.right), bottom = static_cast<int>(monitor.bottom);
  ScreenKeyboardPlaces p;
  p.dialog = POINT{static_cast<int32_t>(dialog.left), static_cast<int32_t>(dialog.top)};
  p.keyboard.y = bottom - height;
  if (IsRectEmpty(dialog)) {  // nothing to keep clear of
    p.keyboard.x = left + (right - left - width) / 2;
  } else {
    p.keyboard.x = static_cast<int>(dialog.left + dialog.right) / 2 - width / 2;
    const int dialogHeight = RectHeight(dialog);
    if (dialog.bottom > p.keyboard.y) {
      if (dialogHeight + height <= bottom - top) p.dialog.y = p.keyboard.y - dialogHeight;
      else p.keyboard.y = top;
    }
  }
  p.keyboard.x = std::max(left, std::min(static_cast<int>(p.keyboard.x), right - width));
  p.keyboard.y = std::max(top, static_cast<int>(p.keyboard.y));
  return p;
}

}  // namespace lodrik
