#pragma once
// One frame of the display: the slide's background and text, then the
// receipt overlay in its mode.
#include <ctime>
#include <string>

#include "platform/canvas.h"
#include "receipt_overlay.h"
#include "slide_record.h"
#include "slide_show.h"

namespace display {

// The overlay's pictures (graphic view): the background made once, the
// composed bitmap and the loaded picture with its name.
struct OverlayPictures {
  platform::Image background;
  bool backgroundTried = false;
  platform::Image composed;
  platform::Image picture;
  std::string pictureName;
  void Release() { *this = OverlayPictures{}; }
};

// A graphic name of the feed as a path inside the slide folder: empty for
// an absolute name, one that starts at a root, or one that climbs out with
// "..".
std::string ConfinedGraphicPath(const std::string& name, const std::string& slideFolder);

// Paints the overlay (call with the overlay's lock held).
void PaintOverlay(platform::Canvas& canvas, const RECT& window, ReceiptOverlay& overlay, OverlayPictures& pictures,
                  const std::string& slideFolder, const std::tm& now);

// Paints a whole frame: background, the slide's text, the overlay.
void PaintSlide(platform::Canvas& canvas, const RECT& window, SlideRecord& slide, SlideShow& show,
                ReceiptOverlay& overlay, OverlayPictures& pictures, const std::tm& now);

}  // namespace display
