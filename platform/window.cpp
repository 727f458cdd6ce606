// What the window systems share.
#include <cstdlib>

#include "platform/window.h"

namespace platform {

double PictureDifference(const Image& a, const Image& b, int channelTolerance) {
  // Empty pictures count as wholly different, which also keeps the division below from having a
  // zero divisor.
  if (a.Empty() || b.Empty() || a.Width() != b.Width() || a.Height() != b.Height()) return 1.0;
  long differing = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const uint32_t p = a.PixelArgb(x, y), q = b.PixelArgb(x, y);
      // Shifts 0, 8 and 16 cover the colour channels and leave out alpha. The break counts a pixel
      // once, however many channels differ.
      for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF);
        if (std::abs(d) > channelTolerance) {
          ++differing;
          break;
        }
      }
    }
  return static_cast<double>(differing) / (static_cast<double>(a.Width()) * a.Height());
}

}  // namespace platform
