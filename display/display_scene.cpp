/*
 * Paints a frame in layers: the slide's background, the slide's text, then the receipt overlay
 * under its lock, as item, list or graphic view. Overlay boxes are given in thousandths of the
 * window and turned into pixels by PerMille, so one layout serves every window size. The graphic
 * view keeps its loaded and composed images in OverlayPictures between frames, and the feed's
 * picture name must pass ConfinedGraphicPath before it is loaded.
 */
#include "display_scene.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "display_paint.h"
#include "display_text.h"

namespace display {
namespace {

// Multiplies before dividing, as l / 1000 alone would be 0 in integers. In a 1920 x 1080 window at
// the origin, (50, 580, 950, 700) becomes (96, 626, 1824, 756), fractions cut off.
RECT PerMille(const RECT& w, int l, int t, int r, int b) {
  const int W = w.right - w.left, H = w.bottom - w.top;
  return RECT{w.left + l * W / 1000, w.top + t * H / 1000, w.left + r * W / 1000, w.top + b * H / 1000};
}

// The row's right text, then its left text narrowed by the right one.
void DrawRow(platform::Canvas& canvas, const RECT& window, OverlayRow& row, int outline) {
  int rightWidth = 0;
  // The right text goes first because its returned width decides how much is left for the left
  // one.
  if (row.right.text[0]) rightWidth = DrawTextElement(canvas, window, row.right, outline);
  if (!row.left.text[0]) return;
  // Works on a copy; narrowing the stored record would shrink it further with each frame.
  SlideRecord left = row.left;
  // A returned width of 180 takes (180 + 20) * 1000 = 200000 off the left width. At least 1
  // remains, because a width of 0 or less does not count as a limit here.
  if (row.right.text[0] && left.width > 0) left.width = std::max(1, left.width - (rightWidth + 20) * 1000);
  DrawTextElement(canvas, window, left, outline);
}

void PaintGraphic(platform::Canvas& canvas, const RECT& window, ReceiptOverlay& overlay, OverlayPictures& pics,
                  const std::string& slideFolder) {
  const int W = window.right - window.left, H = window.bottom - window.top;
  // The length is bounded by the field, so a text that fills it without a terminating zero is
  // still read correctly.
  const std::string name(overlay.graphic.text, strnlen(overlay.graphic.text, sizeof overlay.graphic.text));
  const std::string path = name.empty() ? std::string() : ConfinedGraphicPath(name, slideFolder);
  // A new name drops the old picture and the composed image. A refused or empty name gives an
  // empty path, which also removes a picture shown before.
  if (path != pics.pictureName) {
    pics.picture = platform::Image();
    pics.composed = platform::Image();
    pics.pictureName.clear();
  }
  const RECT box = PerMille(window, 70, 70, 550, 700);
  if (!path.empty() && pics.picture.Empty()) {
    pics.composed = platform::Image();
    std::string error;
    pics.picture = LoadPicture(OpenablePath(path), box.right - box.left, box.bottom - box.top, &error);
    pics.pictureName = path;
  }
  const COLORREF fill = static_cast<COLORREF>(overlay.graphic.colour < 0 ? 0xFFFFFF : overlay.graphic.colour);
  if (!pics.backgroundTried) {
    // Set before the attempt, so a missing or unreadable background is not looked for at every
    // frame. Release clears the flag.
    pics.backgroundTried = true;
    const std::string bg(overlay.graphic.background, strnlen(overlay.graphic.background,
                                                             sizeof overlay.graphic.background));
    char resolved[261];
    if (!bg.empty() && ResolveSlidePath(resolved, sizeof resolved, bg.c_str(), nullptr, slideFolder)) {
      std::string error;
      platform::Image picture = LoadPicture(OpenablePath(resolved), W, H, &error);
      if (!picture.Empty()) {
        pics.background = platform::Image(W, H);
        platform::Canvas c(pics.background);
        c.FillRect(RECT{0, 0, W, H}, fill);
        DrawPicture(picture, c, RECT{0, 0, W, H}, kStretch);
        c.Flush();
      }
    }
  }
  // Composes again after a reset above or a change of window size; otherwise the frame costs a
  // single image draw.
  if (pics.composed.Empty() || pics.composed.Width() != W || pics.composed.Height() != H) {
    pics.composed = platform::Image(W, H);
    if (pics.composed.Empty()) return;
    platform::Canvas c(pics.composed);
    if (!pics.background.Empty())
      c.DrawImage(pics.background, RECT{0, 0, W, H});
    else
      c.FillRect(RECT{0, 0, W, H}, fill);
    // box lies in canvas coordinates while the composed image starts at 0,0, so the window's
    // origin is subtracted.
    if (!pics.picture.Empty())
      DrawPicture(pics.picture, c, RECT{box.left - window.left, box.top - window.top, box.right - window.left,
                                         box.bottom - window.top},
                  kWhole);
    c.Flush();
  }
  canvas.DrawImage(pics.composed, window.left, window.top);
}

}  // namespace

std::string ConfinedGraphicPath(const std::string& name, const std::string& slideFolder) {
  if (name.empty() || IsAbsoluteSlidePath(name.c_str()) || name[0] == '\\' || name[0] == '/') return {};
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string::npos) end = name.size();
    // Compares whole path parts: "a/../b" is refused, "a..b.png" is not. The loop ends because
    // start moves past the end after the last part.
    if (name.compare(start, end - start, "..") == 0) return {};
    start = end + 1;
  }
  char out[261];
  return ResolveSlidePath(out, sizeof out, name.c_str(), nullptr, slideFolder) ? std::string(out) : std::string();
}

void PaintOverlay(platform::Canvas& canvas, const RECT& window, ReceiptOverlay& o, OverlayPictures& pics,
                  const std::string& slideFolder, const std::tm& now) {
  if (!o.HasContent()) return;
  if (o.mode() == kModeItem) {
    const std::vector<Stop> orange = {{0.0, RGB(255, 200, 160)}, {0.2, RGB(255, 104, 32)},
                                      {0.8, RGB(255, 104, 32)}, {1.0, RGB(41, 11, 0)}};
    const std::vector<Stop> purple = {{0.0, RGB(255, 0, 255)}, {0.2, RGB(128, 0, 128)},
                                      {0.8, RGB(72, 0, 72)}, {1.0, RGB(32, 0, 32)}};
    // The bands must come before the texts that lie on them. Each is 120 thousandths high, with 10
    // between them.
    DrawRoundedGradient(canvas, PerMille(window, 50, 580, 950, 700), true, orange);
    DrawRoundedGradient(canvas, PerMille(window, 50, 710, 950, 830), true, purple);
    DrawRoundedGradient(canvas, PerMille(window, 50, 840, 950, 960), true, purple);
    // Brings the clock's elements up to now before they are drawn below.
    o.UpdateClock(now);
    DrawTextElement(canvas, window, o.clockGlyph, 3);
    DrawTextElement(canvas, window, o.time, 3);
    DrawTextElement(canvas, window, o.date, 3);
    DrawRow(canvas, window, o.item, 3);
    if (o.sum.text[0]) DrawTextElement(canvas, window, o.sum, 3);
  } else if (o.mode() == kModeList) {
    const int h = o.rowHeight();
    canvas.FillRect(PerMille(window, o.leftEdge(), 30, o.rightEdge(), (o.positions() + 1) * h + 60),
                    RGB(255, 255, 255));
    const std::vector<Stop> bar = {{0.0, RGB(200, 155, 200)}, {0.03, RGB(255, 255, 255)},
                                   {0.97, RGB(255, 255, 255)}, {1.0, RGB(41, 11, 41)}};
    for (int i = 0; i < o.positions(); ++i) {
      // Rows start half a row below the panel's top at 30. With 5 rows of 100 the first spans 80
      // to 180, the last 480 to 580, and the panel ends at 660.
      const int top = i * h + h / 2 + 30;
      DrawRoundedGradient(canvas, PerMille(window, o.leftEdge(), top, o.rightEdge(), top + h), true, bar);
      OverlayRow row = o.row(i);
      DrawRow(canvas, window, row, 0);
    }
  } else if (o.mode() == kModeGraphic) {
    PaintGraphic(canvas, window, o, pics, slideFolder);
    DrawRow(canvas, window, o.caption, 0);
  }
}

void PaintSlide(platform::Canvas& canvas, const RECT& window, SlideRecord& slide, SlideShow& show,
                ReceiptOverlay& overlay, OverlayPictures& pictures, const std::tm& now) {
  // Sets the scale DrawTextElement needs, in the caller's record: in a window 1080 high, 500
  // thousandths stand for 540 pixels. It has to precede the text drawing.
  slide.verticalScaleNum = window.bottom - window.top;
  slide.verticalScaleDen = 1000;
  slide.horizontalScaleNum = window.right - window.left;
  slide.horizontalScaleDen = 1000;
  show.PaintBackground(canvas, window);
  if (slide.version == kSlideRecordVersion && slide.text[0]) DrawTextElement(canvas, window, slide, 0);
  // Taken after the slide's own layers are painted and held throughout PaintOverlay, which reads
  // the overlay's records and updates its clock.
  std::lock_guard<std::mutex> lock(overlay.Lock());
  PaintOverlay(canvas, window, overlay, pictures, show.SlideFolder(), now);
}

}  // namespace display
