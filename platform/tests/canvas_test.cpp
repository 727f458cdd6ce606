/*
 * Checks drawing by painting into small in-memory canvases and reading the pixels back. Some tests
 * compare single pixels with worked-out colours, some count or box the non-white pixels, and
 * others paint the same thing in two ways and demand equal pictures. The helpers take white as
 * blank, so they suit canvases that start white. One larger scene is painted through three kinds
 * of canvas and also written out as a picture to look at. Text checks rely on the DejaVu fonts.
 */
#include "platform/canvas.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using platform::Bevel;
using platform::Canvas;
using platform::FontDescription;
using platform::GradientStop;
using platform::Image;
using platform::PenStyle;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Holds all nine Polish letters with diacritics in both cases, so a font or decoding fault in one
// of them can show up. Each of them takes two bytes in UTF-8.
const char* kPolish = "Zażółć gęślą jaźń ĄĆĘŁŃÓŚŹŻ";

std::string TempDir() {
  // The static is set once per process, so the folder is made on the first call and later calls
  // return the same path. The process id in the name keeps test processes that run side by side
  // out of each other's files.
  static std::string dir = [] {
    std::string d = (std::filesystem::temp_directory_path() / ("canvas_test_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

// The largest difference of the three colour channels, not their sum; the opacity byte is left
// out. (255, 223, 195) against (254, 223, 197) gives 2, so a tolerance of 1 would refuse it.
int Diff(COLORREF a, COLORREF b) {
  int d = 0;
  d = std::max(d, std::abs(GetRValue(a) - GetRValue(b)));
  d = std::max(d, std::abs(GetGValue(a) - GetGValue(b)));
  d = std::max(d, std::abs(GetBValue(a) - GetBValue(b)));
  return d;
}

// Pixels that differ from white inside (or outside) a rectangle.
int Ink(Canvas& c, const RECT& r, bool inside) {
  int n = 0;
  for (int y = 0; y < c.Height(); ++y) {
    for (int x = 0; x < c.Width(); ++x) {
      // PtInRect leaves out the right and bottom edges, so a pixel at x == r.right counts as
      // outside. Comparing its result with the flag lets one loop serve both questions.
      if (PtInRect(r, POINT{x, y}) == inside && c.Pixel(x, y) != kWhite) ++n;
    }
  }
  return n;
}

// Bounding box of the non-white pixels.
RECT InkBox(Canvas& c) {
  // Starts turned inside out so that the first inked pixel sets all four sides. The right and
  // bottom are exclusive, hence the + 1 below. A blank canvas gives back this start value, with
  // right and bottom at -1.
  RECT b{c.Width(), c.Height(), -1, -1};
  for (int y = 0; y < c.Height(); ++y) {
    for (int x = 0; x < c.Width(); ++x) {
      if (c.Pixel(x, y) != kWhite) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x + 1);
        b.bottom = std::max(b.bottom, y + 1);
      }
    }
  }
  return b;
}

// Compares the opacity as well as the colour, which matters on canvases that start transparent.
// Different sizes give false before any pixel is read.
bool SamePixels(Canvas& a, Canvas& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.PixelArgb(x, y) != b.PixelArgb(x, y)) return false;
  return true;
}

// Every primitive once, as a person may look at them in the demo picture.
void DrawScene(Canvas& c) {
  c.FillGradient(RECT{0, 0, c.Width(), 40}, RGB(40, 60, 160), RGB(200, 220, 255), false);
  c.SetFont(FontDescription{"DejaVu Sans", 24, FW_BOLD});
  c.SetTextColour(kWhite);
  RECT title{10, 0, c.Width() - 10, 40};
  c.DrawText(kPolish, &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE);

  c.SetPen(kNoColour, 0, PenStyle::None);
  COLORREF face = RGB(255, 192, 136);
  // Round table: nested shades.
  RECT round{20, 60, 160, 180};
  // Five ellipses with slightly shifted bounds are painted over one another. What stays visible of
  // the lower ones are thin crescents, light towards the top left and dark towards the bottom
  // right, so the order of these calls makes the raised look.
  c.SetBrush(platform::ShadeColour(face, 12));
  c.Ellipse(RECT{round.left, round.top, round.right - 2, round.bottom - 2});
  c.SetBrush(platform::ShadeColour(face, -40));
  c.Ellipse(RECT{round.left + 4, round.top + 4, round.right, round.bottom});
  c.SetBrush(platform::ShadeColour(face, -20));
  c.Ellipse(RECT{round.left + 4, round.top + 4, round.right - 1, round.bottom - 1});
  c.SetBrush(platform::ShadeColour(face, 7));
  c.Ellipse(RECT{round.left + 1, round.top + 1, round.right - 4, round.bottom - 4});
  c.SetBrush(face);
  c.Ellipse(RECT{round.left + 2, round.top + 2, round.right - 2, round.bottom - 2});
  c.SetBrush(RGB(180, 255, 180));
  c.Ellipse(RECT{round.left + 12, round.top + 12, round.right - 12, round.bottom - 12});
  c.SetFont(FontDescription{"Tahoma", 16});
  c.SetTextColour(RGBA(0, 0, 0xA0, 0xC8));
  RECT cap = round;
  // Negative amounts shrink the rectangle: {20, 60, 160, 180} becomes {41, 78, 139, 162}, which
  // keeps the wrapped caption within the round shape.
  InflateRect(&cap, -21, -18);
  c.DrawText("(4os) Okno przy ścianie", &cap, DT_CENTER | DT_VCENTER | DT_WORDBREAK);

  // Rectangular table: bevel and a band.
  RECT rect{180, 60, 330, 180};
  // The call moves rect in to the area the frame leaves free. The fills and insets that follow
  // start from that smaller rectangle; filling the first one would paint over the bevel.
  c.DrawBevelFrame(&rect, platform::BevelFromFace(RGB(136, 255, 160), 2), false);
  c.FillRect(rect, RGB(136, 255, 160));
  InflateRect(&rect, -10, -10);
  c.FillRect(rect, RGB(180, 255, 180));
  InflateRect(&rect, -10, -10);
  c.FillRect(rect, RGBA(255, 192, 192, 0xC8));
  c.DrawFocusRect(rect);
  c.SetFont(FontDescription{"DejaVu Sans", 14, FW_BOLD, false, false, 100});
  c.SetTextColour(kBlack);
  RECT waiter{rect.left + 2, rect.top, rect.right - 2, rect.top + 20};
  c.DrawText("Małgorzata Wiśniewska-Łęcka", &waiter, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  RECT elapsed{rect.left + 2, rect.top + 20, rect.right - 2, rect.top + 40};
  c.DrawText("0:30'", &elapsed, DT_RIGHT | DT_SINGLELINE);
  c.SetFont(FontDescription{"DejaVu Sans", 14, FW_NORMAL, false, false, 75});
  RECT number{rect.left + 2, rect.top, rect.right - 2, rect.bottom};
  c.DrawText("#0042", &number, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
  c.SetPen(kBlack, 1, PenStyle::Dot);
  c.Line(rect.left, (rect.top + rect.bottom) / 2, rect.right, (rect.top + rect.bottom) / 2);

  // Number badge: rounded rectangle, text centred.
  c.SetPen(kNoColour, 0, PenStyle::None);
  c.SetFont(FontDescription{"DejaVu Sans", 16, FW_BOLD});
  // Measured with the font set just above, so the badge fits its text. Setting the font later
  // would size the badge for the previous one.
  SIZE t = c.TextExtent("12");
  RECT badge{180, 60, 180 + t.cx + 6, 60 + t.cy + 1};
  c.SetBrush(RGB(255, 176, 192));
  c.RoundRect(badge, 4, 4);
  c.DrawText("12", &badge, DT_CENTER | DT_VCENTER | DT_SINGLELINE);

  // Translucent empty slot.
  c.FillRectAlpha(RECT{350, 60, 470, 120}, RGB(136, 192, 255), 0x80);
  // Overlaps the slot above in {380, 90, 470, 120}, so the scene also has one translucent fill
  // blended over another.
  c.FillRectAlpha(RECT{380, 90, 500, 180}, RGB(0, 0, 255), 0x80);

  // Outlined shapes, polygon, lines.
  c.SetPen(RGB(0, 0, 128), 3);
  c.SetBrush(RGB(255, 255, 0));
  c.Rectangle(RECT{20, 200, 100, 260});
  c.RoundRect(RECT{120, 200, 200, 260}, 20, 20);
  // Without a brush the ellipse is an outline only, and the ground shows through its middle.
  c.SetBrush(kNoColour);
  c.Ellipse(RECT{220, 200, 300, 260});
  // The points visit every second corner of the star, so the edges cross each other and the
  // polygon is not a simple one.
  POINT star[] = {{360, 200}, {375, 255}, {325, 220}, {395, 220}, {345, 255}};
  c.SetPen(RGB(128, 0, 0), 1);
  c.SetBrush(RGB(255, 100, 100));
  c.Polygon(star);
  c.SetPen(RGB(0, 128, 0), 2, PenStyle::Dash);
  POINT zig[] = {{410, 200}, {430, 260}, {450, 200}, {470, 260}, {490, 200}};
  c.Polyline(zig);

  // Gradient panel with rounded corners, picture scaled, clipped text.
  GradientStop stops[] = {{0.0, RGB(255, 255, 255)}, {0.5, RGB(255, 200, 0)}, {1.0, RGB(200, 0, 0)}};
  c.FillGradient(RECT{20, 280, 200, 380}, stops, true, 10);
  // Opacity is the top byte, then red, green and blue, row by row. The last pixel is black at
  // about half opacity, so the scaled picture has a translucent quarter.
  uint32_t px[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80000000};
  Image tiny = Image::FromArgb(2, 2, px);
  c.DrawImage(tiny, RECT{220, 280, 320, 380});
  // Bounds the elliptical clip: without the matching Restore it would still be in force for the
  // turned text at the end of the scene.
  c.Save();
  c.ClipEllipse(RECT{340, 280, 500, 380});
  c.FillRect(RECT{340, 280, 500, 380}, RGB(220, 220, 255));
  c.SetFont(FontDescription{"DejaVu Serif", 18, FW_NORMAL, true});
  c.SetTextColour(RGB(80, 0, 80));
  RECT para{340, 280, 500, 380};
  c.DrawText("Rezerwacja stolika na godzinę 19:00 dla pięciu osób", &para, DT_CENTER | DT_VCENTER | DT_WORDBREAK);
  c.Restore();
  // The last value is the angle in tenths of a degree, so 300 is the 30° named in the text.
  c.SetFont(FontDescription{"DejaVu Sans Mono", 14, FW_NORMAL, false, false, 100, 300});
  c.SetTextColour(kBlack);
  c.TextOut(20, 440, "Obrót 30°");
}

}  // namespace

TEST(Canvas, SameSceneGivesTheSamePixelsAndTheDemoPictureIsWritten) {
  // Two canvases painted separately must agree in every pixel, which also catches drawing that
  // depends on state left over from an earlier scene. The later comparisons rest on this, because
  // they use a as the reference.
  Canvas a(520, 460), b(520, 460);
  DrawScene(a);
  DrawScene(b);
  EXPECT_TRUE(SamePixels(a, b));
  // A picture painted into an Image and one painted through a foreign
  // cairo context are the same as the canvas's own.
  Image img(520, 460);
  {
    Canvas viaImage(img);
    // The scene does not paint its whole ground, so the picture needs the white that a canvas made
    // by size starts with. Otherwise the bare areas would differ in SamePixels.
    viaImage.FillRect(RECT{0, 0, 520, 460}, kWhite);
    DrawScene(viaImage);
    EXPECT_TRUE(SamePixels(a, viaImage));
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 520, 460);
  cairo_t* cr = cairo_create(s);
  {
    // The inner block ends the canvas before the context and surface it draws on are destroyed. A
    // cairo image surface starts transparent, hence the white fill here too.
    Canvas viaContext(cr, 520, 460);
    viaContext.FillRect(RECT{0, 0, 520, 460}, kWhite);
    DrawScene(viaContext);
    EXPECT_TRUE(SamePixels(a, viaContext));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);

  // The environment variable, when set, wins over the folder built in at compile time. The picture
  // lands one level above that folder, and a failed write stops the test with the error text.
  const char* bin = std::getenv("MESORA_BIN_DIR");
  std::string path = std::string(bin ? bin : MESORA_BIN_DIR) + "/../canvas_demo.png";
  std::string error;
  ASSERT_TRUE(a.WritePng(path, &error)) << error;
}

// One row of the primitives table. Each draw runs on a fresh white canvas of 40 x 40, so sample
// points must lie in 0 to 39. The tolerance is the largest channel difference allowed: 0 for solid
// pixels, 1 or 2 where blending or scaling may round.
struct PrimitiveCase {
  const char* name;
  std::function<void(Canvas&)> draw;
  std::vector<std::pair<POINT, COLORREF>> samples;
  int tolerance;
};

TEST(Canvas, PrimitivesPaintTheirPixels) {
  constexpr COLORREF kRed = RGB(255, 0, 0);
  constexpr COLORREF kBlue = RGB(0, 0, 255);
  // Not a constant expression, unlike the two colours above, so the lambdas that use it must
  // capture it; they hold a copy.
  Bevel bevel{RGB(10, 10, 10), RGB(60, 60, 60), RGB(128, 128, 128), RGB(200, 200, 200), RGB(250, 250, 250), 2};
  // In the alpha row, 0x80 is 128 of 255. Over white, 192 becomes 255 - 63 * 128 / 255, about 223,
  // and 136 becomes 255 - 119 * 128 / 255, about 195.
  std::vector<PrimitiveCase> cases = {
      {"filled rectangle: inside, right and bottom edges excluded",
       [](Canvas& c) { c.FillRect(RECT{10, 10, 20, 20}, RGB(1, 2, 3)); },
       {{{10, 10}, RGB(1, 2, 3)}, {{19, 19}, RGB(1, 2, 3)}, {{20, 15}, kWhite}, {{15, 20}, kWhite}, {{9, 9}, kWhite}},
       0},
      {"alpha fill at 0x80 over white",
       [](Canvas& c) { c.FillRectAlpha(RECT{0, 0, 40, 40}, RGB(255, 192, 136), 0x80); },
       {{{20, 20}, RGB(255, 223, 195)}},
       1},
      {"opacity byte 0xC8 over black",
       [](Canvas& c) {
         c.FillRect(RECT{0, 0, 40, 40}, kBlack);
         // 0xC8 is 200 of 255: over black, 255 becomes 200 and 100 becomes 100 * 200 / 255, about
         // 78.
         c.FillRect(RECT{0, 0, 40, 40}, RGBA(255, 100, 0, 0xC8));
       },
       {{{5, 5}, RGB(200, 78, 0)}},
       1},
      {"no colour draws nothing",
       [](Canvas& c) {
         c.FillRect(RECT{0, 0, 40, 40}, kNoColour);
         c.SetBrush(kNoColour);
         c.SetPen(kNoColour);
         c.Ellipse(RECT{0, 0, 40, 40});
       },
       {{{20, 20}, kWhite}, {{0, 20}, kWhite}},
       0},
      {"rectangle: pen inside the edge, brush inside",
       [](Canvas& c) {
         // A pen of width 2 takes columns 10 and 11 on the left and 28 and 29 on the right, all
         // within the rectangle. The brush therefore starts at 12, and (30, 30) stays white.
         c.SetPen(kBlue, 2);
         c.SetBrush(kRed);
         c.Rectangle(RECT{10, 10, 30, 30});
       },
       {{{10, 10}, kBlue}, {{11, 20}, kBlue}, {{29, 29}, kBlue}, {{12, 12}, kRed}, {{20, 20}, kRed}, {{30, 30}, kWhite}},
       0},
      {"ellipse without pen: centre filled, corners not",
       [](Canvas& c) {
         c.SetPen(kNoColour, 0, PenStyle::None);
         c.SetBrush(kRed);
         // The samples at (1, 15) and (20, 1) sit just inside the curve at its widest points,
         // while (1, 1) and (38, 28) are within the bounding box but outside the curve.
         c.Ellipse(RECT{0, 0, 40, 30});
       },
       {{{20, 15}, kRed}, {{1, 15}, kRed}, {{20, 1}, kRed}, {{1, 1}, kWhite}, {{38, 28}, kWhite}},
       0},
      {"rounded rectangle: corner cut, edges straight",
       [](Canvas& c) {
         c.SetPen(kNoColour, 0, PenStyle::None);
         c.SetBrush(kBlue);
         c.RoundRect(RECT{0, 0, 40, 30}, 12, 12);
       },
       {{{0, 0}, kWhite}, {{39, 29}, kWhite}, {{20, 0}, kBlue}, {{0, 15}, kBlue}, {{20, 15}, kBlue}},
       0},
      {"triangle polygon",
       [](Canvas& c) {
         // The slanted side is x + y = 40: (35, 2) adds up to 37 and is filled, (30, 30) to 60 and
         // is not.
         POINT p[] = {{0, 0}, {40, 0}, {0, 40}};
         c.SetPen(kNoColour, 0, PenStyle::None);
         c.SetBrush(kRed);
         c.Polygon(p);
       },
       {{{5, 5}, kRed}, {{30, 30}, kWhite}, {{35, 2}, kRed}},
       0},
      {"level line: pixels from the start up to the end",
       [](Canvas& c) {
         c.SetPen(kBlack);
         // The end point is left out: x runs from 5 to 14, ten pixels. The rows above and below
         // must stay white, so the line may not be smeared over two rows.
         c.Line(5, 10, 15, 10);
       },
       {{{5, 10}, kBlack}, {{14, 10}, kBlack}, {{15, 10}, kWhite}, {{10, 9}, kWhite}, {{10, 11}, kWhite}},
       0},
      {"dotted line alternates",
       [](Canvas& c) {
         c.SetPen(kBlack, 1, PenStyle::Dot);
         // The line starts from the current position, and the dots count from there: with a width
         // of 1, one pixel on and one off.
         c.MoveTo(0, 5);
         c.LineTo(20, 5);
       },
       {{{0, 5}, kBlack}, {{1, 5}, kWhite}, {{2, 5}, kBlack}, {{3, 5}, kWhite}},
       0},
      {"bevel: light top-left, dark bottom-right, two bands",
       [bevel](Canvas& c) {
         RECT r{0, 0, 40, 40};
         c.DrawBevelFrame(&r, bevel, false);
         // Two bands of 2 pixels on each side make 4. Light takes columns 0 to 3, dark 36 to 39,
         // and row 35 is the last one of the face because the bottom edge is exclusive.
         EXPECT_EQ(r, (RECT{4, 4, 36, 36}));
         c.FillRect(r, bevel.face);
       },
       {{{0, 20}, bevel.outerLight},
        {{20, 1}, bevel.outerLight},
        {{2, 20}, bevel.innerLight},
        {{20, 3}, bevel.innerLight},
        {{39, 20}, bevel.outerDark},
        {{20, 38}, bevel.outerDark},
        {{37, 20}, bevel.innerDark},
        {{20, 36}, bevel.innerDark},
        {{20, 35}, bevel.face}},
       0},
      {"pressed bevel exchanges light and dark",
       [bevel](Canvas& c) {
         RECT r{0, 0, 40, 40};
         c.DrawBevelFrame(&r, bevel, true);
       },
       {{{0, 20}, bevel.outerDark}, {{39, 20}, bevel.outerLight}, {{2, 20}, bevel.innerDark}}, 0},
      {"focus rectangle inverts every second edge pixel",
       [](Canvas& c) { c.DrawFocusRect(RECT{0, 0, 10, 10}); },
       {{{0, 0}, kBlack}, {{1, 0}, kWhite}, {{2, 0}, kBlack}, {{0, 1}, kWhite}, {{5, 5}, kWhite}},
       0},
      {"focus rectangle drawn twice is gone",
       [](Canvas& c) {
         c.DrawFocusRect(RECT{0, 0, 10, 10});
         // Inverting twice gives back the first colour, so a focus mark can be removed by drawing
         // it again at the same place.
         c.DrawFocusRect(RECT{0, 0, 10, 10});
       },
       {{{0, 0}, kWhite}, {{2, 0}, kWhite}},
       0},
      {"clipping to a rectangle and to an ellipse",
       [](Canvas& c) {
         c.Save();
         c.ClipRect(RECT{10, 10, 20, 20});
         c.FillRect(RECT{0, 0, 40, 40}, kRed);
         // Ends the rectangular clip, so the blue fill is bounded by the ellipse. (21, 21) is
         // inside the ellipse's box but outside its curve and stays white.
         c.Restore();
         c.ClipEllipse(RECT{20, 20, 40, 40});
         c.FillRect(RECT{20, 20, 40, 40}, kBlue);
       },
       {{{15, 15}, kRed}, {{5, 5}, kWhite}, {{25, 15}, kWhite}, {{30, 30}, kBlue}, {{21, 21}, kWhite}},
       0},
      {"region of two rectangles",
       [](Canvas& c) {
         RECT parts[] = {{0, 0, 10, 10}, {20, 20, 30, 30}};
         // The clip is the two rectangles themselves, not the box around them: (15, 15) lies
         // between them and must stay white.
         c.ClipRects(parts);
         c.FillRect(RECT{0, 0, 40, 40}, kRed);
       },
       {{{5, 5}, kRed}, {{25, 25}, kRed}, {{15, 15}, kWhite}},
       0},
      {"origin moves later drawing; restore brings it back",
       [](Canvas& c) {
         c.Save();
         c.SetBrush(kRed);
         c.SetPen(kRed, 3, PenStyle::Dash);
         c.SetFont(FontDescription{"DejaVu Serif", 30});
         c.SetOrigin(10, 10);
         EXPECT_EQ(c.Origin(), (POINT{10, 10}));
         // With the origin at (10, 10) this covers 10 to 14 in both directions, so (12, 12) is red
         // and (16, 16) untouched. The same rectangle after Restore lands at the corner.
         c.FillRect(RECT{0, 0, 5, 5}, kRed);
         c.Restore();
         // Nothing was set before Save, so these values are also the defaults of a new canvas: a
         // white brush, a pen of width 1 and DejaVu Sans.
         EXPECT_EQ(c.CurrentBrush(), kWhite);
         EXPECT_EQ(c.CurrentPen().width, 1);
         EXPECT_EQ(c.Font().face, "DejaVu Sans");
         EXPECT_EQ(c.Origin(), (POINT{0, 0}));
         c.FillRect(RECT{0, 0, 5, 5}, kBlue);
       },
       {{{12, 12}, kRed}, {{2, 2}, kBlue}, {{16, 16}, kWhite}},
       0},
      {"picture scaled: each pixel of a 2 x 2 picture fills its quarter",
       [](Canvas& c) {
         // Each source pixel covers 20 x 20 pixels. The samples lie 5 pixels from the outer edges,
         // well away from the seams at 20 where scaling could mix neighbours.
         uint32_t px[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000};
         c.DrawImage(Image::FromArgb(2, 2, px), RECT{0, 0, 40, 40});
       },
       {{{5, 5}, kRed}, {{35, 5}, RGB(0, 255, 0)}, {{5, 35}, kBlue}, {{35, 35}, kBlack}},
       2},
      {"text colour with an opacity byte",
       [](Canvas& c) {
         c.SetFont(FontDescription{"DejaVu Sans", 40});
         c.SetTextColour(RGBA(0, 0, 0, 0x80));
         RECT r{0, 0, 40, 40};
         // The block glyph covers the sampled middle completely, so the pixel shows the text's
         // opacity without the soft edges of a letter: black at 128 of 255 over white leaves 127.
         c.DrawText("\u2588", &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);  // a full block
       },
       {{{20, 20}, RGB(127, 127, 127)}},
       1},
      {"picture part at half opacity",
       [](Canvas& c) {
         uint32_t px[] = {0xFFFF0000, 0xFF0000FF};
         // Picks the second pixel only, the blue one. At 0x80 over white its red and green come to
         // 127 while blue stays at 255; any red from the first pixel would show.
         RECT src{1, 0, 2, 1};
         c.DrawImage(Image::FromArgb(2, 1, px), RECT{0, 0, 10, 10}, &src, 0x80);
       },
       {{{5, 5}, RGB(127, 127, 255)}},
       1},
  };
  for (const PrimitiveCase& pc : cases) {
    SCOPED_TRACE(pc.name);
    Canvas c(40, 40);
    pc.draw(c);
    for (auto [p, expected] : pc.samples) {
      COLORREF got = c.Pixel(p.x, p.y);
      // A miss does not end the loop, so one run reports every wrong sample, each with the case
      // name from the trace.
      EXPECT_LE(Diff(got, expected), pc.tolerance)
          << "at " << p.x << "," << p.y << " got 0x" << std::hex << got << " expected 0x" << expected;
    }
  }
}

TEST(Canvas, ShadesFollowTheirFormulaAndGradientsAreMonotonous) {
  // The rows fit one rule per channel, fractions cut off. A positive amount goes that percentage
  // of the way to 255: 192 at 12 is 192 + 63 * 12 / 100 = 199. A negative one scales down: 136 at
  // -40 is 136 * 60 / 100 = 81. -300 ends at black, and the opacity byte and kNoColour pass
  // through unchanged.
  struct {
    COLORREF in;
    int amount;
    COLORREF out;
  } table[] = {
      {RGB(128, 128, 128), 50, RGB(191, 191, 191)},
      {RGB(128, 128, 128), -50, RGB(64, 64, 64)},
      {RGB(255, 192, 136), -40, RGB(153, 115, 81)},
      {RGB(255, 192, 136), 12, RGB(255, 199, 150)},
      {RGBA(10, 20, 30, 0xC8), 0, RGBA(10, 20, 30, 0xC8)},
      {RGBA(0, 0, 0, 0xC8), 100, RGBA(255, 255, 255, 0xC8)},
      {RGB(200, 100, 0), -300, RGB(0, 0, 0)},
      {kNoColour, 20, kNoColour},
  };
  for (auto& t : table) EXPECT_EQ(platform::ShadeColour(t.in, t.amount), t.out) << std::hex << t.in << " " << t.amount;

  // Shades of one face get darker from L12 down to D40.
  COLORREF face = RGB(180, 255, 180);
  Bevel b = platform::BevelFromFace(face);
  // Above 765, the largest sum three channels can have, so the first comparison holds. The face
  // sums to 615: both light shades must lie above that and both dark ones below.
  int prev = 1000;
  for (COLORREF c : {b.outerLight, b.innerLight, b.face, b.innerDark, b.outerDark}) {
    int sum = GetRValue(c) + GetGValue(c) + GetBValue(c);
    EXPECT_LT(sum, prev);
    prev = sum;
  }

  Canvas c(256, 20);
  c.FillGradient(RECT{0, 0, 256, 20}, RGB(0, 0, 0), RGB(255, 255, 255), false);
  // Below any channel value, so x = 0 passes. Equal neighbours are allowed, a step back is not.
  // Red alone is read because the gradient is grey.
  int last = -1;
  for (int x = 0; x < 256; ++x) {
    int v = GetRValue(c.Pixel(x, 10));
    EXPECT_GE(v, last) << x;
    last = v;
  }
  EXPECT_LE(GetRValue(c.Pixel(0, 10)), 2);
  EXPECT_GE(GetRValue(c.Pixel(255, 10)), 253);
  Canvas v(20, 100);
  GradientStop stops[] = {{0.0, RGB(255, 0, 0)}, {1.0, RGB(0, 0, 255)}};
  // Here the flag is true and the colours run from top to bottom, red to blue; the gradient above
  // passes false and runs from left to right.
  v.FillGradient(RECT{0, 0, 20, 100}, stops, true, 8);
  EXPECT_EQ(v.Pixel(0, 0), kWhite);  // the rounded corner keeps what was there
  EXPECT_GT(GetRValue(v.Pixel(10, 5)), GetRValue(v.Pixel(10, 95)));
  EXPECT_LT(GetBValue(v.Pixel(10, 5)), GetBValue(v.Pixel(10, 95)));
}

TEST(Canvas, PolishTextHasInkInsideItsRectangleAndIsClippedOutside) {
  Canvas c(300, 80);
  c.SetFont(FontDescription{"DejaVu Sans", 20});
  c.SetTextColour(kBlack);
  RECT r{20, 20, 160, 50};
  // The text must be wider than the 140 pixels of the rectangle. If it fitted, finding no ink
  // outside would say nothing about clipping.
  ASSERT_GT(c.TextExtent(kPolish).cx, RectWidth(r));  // runs past the rectangle
  c.DrawText(kPolish, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  EXPECT_GT(Ink(c, r, true), 100);
  EXPECT_EQ(Ink(c, r, false), 0);

  Canvas noclip(300, 80);
  noclip.SetFont(FontDescription{"DejaVu Sans", 20});
  noclip.DrawText(kPolish, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
  // The counterpart of the check above: the same text without clipping does leave the rectangle.
  EXPECT_GT(Ink(noclip, r, false), 0);

  // Every Polish letter is drawn with its own glyph, not its base letter
  // or a missing-glyph box.
  const char* letters[][2] = {{"ą", "a"}, {"ć", "c"}, {"ę", "e"}, {"ł", "l"}, {"ń", "n"}, {"ó", "o"},
                              {"ś", "s"}, {"ź", "z"}, {"ż", "z"}, {"Ą", "A"}, {"Ł", "L"}, {"Ż", "Z"}};
  auto render = [](const char* text) {
    auto k = std::make_unique<Canvas>(40, 40);
    k->SetFont(FontDescription{"DejaVu Sans", 30});
    RECT all{0, 0, 40, 40};
    k->DrawText(text, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    return k;
  };
  // A reference picture of what is drawn for a character without a glyph; each letter is compared
  // with it as well as with its base letter.
  auto missing = render("\xEE\x80\x80");  // U+E000: no glyph in DejaVu
  for (auto& pair : letters) {
    SCOPED_TRACE(pair[0]);
    auto letter = render(pair[0]);
    auto base = render(pair[1]);
    // Comes first in meaning: a blank picture would also differ from the other two and pass the
    // checks below.
    EXPECT_GT(Ink(*letter, RECT{0, 0, 40, 40}, true), 0);
    EXPECT_FALSE(SamePixels(*letter, *base));
    EXPECT_FALSE(SamePixels(*letter, *missing));
  }
}

TEST(Canvas, TextIsPlacedByItsFlags) {
  auto box = [](unsigned flags, const char* text = "Stolik") {
    Canvas c(200, 100);
    c.SetFont(FontDescription{"DejaVu Sans", 16});
    // The middle of this rectangle is (100, 50), the point the centred cases are measured against.
    // Each call has its own canvas, so the box holds the ink of one text only.
    RECT r{20, 10, 180, 90};
    c.DrawText(text, &r, flags);
    return InkBox(c);
  };
  RECT left = box(DT_LEFT | DT_TOP | DT_SINGLELINE);
  // The limits leave room between the rectangle and the ink: letters have side bearings, and their
  // ink does not fill the height of the line.
  EXPECT_LE(left.left, 22);
  EXPECT_LE(left.top, 16);
  RECT right = box(DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
  EXPECT_GE(right.right, 177);
  EXPECT_GE(right.bottom, 84);
  RECT centre = box(DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  EXPECT_NEAR((centre.left + centre.right) / 2.0, 100, 2);
  EXPECT_NEAR((centre.top + centre.bottom) / 2.0, 50, 4);
  // Several lines placed as a block.
  RECT block = box(DT_CENTER | DT_VCENTER | DT_WORDBREAK, "Bardzo długi opis stolika przy oknie");
  EXPECT_GE(RectHeight(block), 25);  // two lines at least
  EXPECT_NEAR((block.top + block.bottom) / 2.0, 50, 4);

  Canvas c(200, 100);
  c.SetFont(FontDescription{"DejaVu Sans", 16});
  // With DT_CALCRECT the call changes the rectangle instead of painting. The single line widens it
  // past 100, while the wrapped text stays within 100 and grows downwards, by the height the call
  // returns.
  RECT one{0, 0, 100, 0};
  int h1 = c.DrawText("Bardzo długi opis stolika", &one, DT_SINGLELINE | DT_CALCRECT);
  RECT wrapped{0, 0, 100, 0};
  int h3 = c.DrawText("Bardzo długi opis stolika", &wrapped, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_GT(RectWidth(one), 100);
  EXPECT_LE(RectWidth(wrapped), 100);
  EXPECT_GE(h3, 2 * h1);
  EXPECT_EQ(RectHeight(wrapped), h3);
  EXPECT_EQ(Ink(c, RECT{0, 0, 200, 100}, true), 0);  // CALCRECT draws nothing

  // An ellipsis keeps the text inside even without clipping, and differs
  // from the cut text.
  Canvas e(200, 40), cut(200, 40);
  for (Canvas* k : {&e, &cut}) k->SetFont(FontDescription{"DejaVu Sans", 16});
  RECT r{10, 5, 110, 35};
  e.DrawText("Małgorzata Wiśniewska", &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
  cut.DrawText("Małgorzata Wiśniewska", &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  EXPECT_EQ(Ink(e, r, false), 0);
  EXPECT_GT(Ink(e, r, true), 0);
  EXPECT_FALSE(SamePixels(e, cut));
}

TEST(Canvas, FontsArePinnedAndSized) {
  Canvas c(100, 100);
  for (int h : {12, 16, 30}) {
    c.SetFont(FontDescription{"DejaVu Sans", h});
    // A positive height is that of the whole line cell, so metrics and measured text both come out
    // at it, give or take a pixel.
    EXPECT_NEAR(c.Metrics().height, h, 1) << h;
    EXPECT_NEAR(c.TextExtent("Ąg").cy, h, 1) << h;
  }
  // A negative height is that of the characters without the extra room above them, so the whole
  // cell comes out taller than 20.
  c.SetFont(FontDescription{"DejaVu Sans", -20});
  EXPECT_GT(c.Metrics().height, 20);

  c.SetFont(FontDescription{"DejaVu Sans", 16, FW_NORMAL});
  int regular = c.TextExtent("Kelner Łukasz").cx;
  c.SetFont(FontDescription{"DejaVu Sans", 16, FW_BOLD});
  int bold = c.TextExtent("Kelner Łukasz").cx;
  c.SetFont(FontDescription{"DejaVu Sans", 16, FW_NORMAL, false, false, 50});
  int narrow = c.TextExtent("Kelner Łukasz").cx;
  EXPECT_GT(bold, regular);
  // The width percentage scales the advance of the text: 50 halves the measured width, with 2
  // pixels left for rounding.
  EXPECT_NEAR(narrow, regular / 2.0, 2);

  // Only the faces of fonts-dejavu-core are known, whatever else the
  // system has installed.
  EXPECT_EQ(platform::CanvasFontFaces(),
            (std::vector<std::string>{"DejaVu Sans Bold", "DejaVu Sans Book", "DejaVu Sans Mono Bold",
                                      "DejaVu Sans Mono Book", "DejaVu Serif Bold", "DejaVu Serif Book"}));

  // Windows face names and unknown ones end on DejaVu Sans.
  auto picture = [](const std::string& face) {
    auto k = std::make_unique<Canvas>(120, 30);
    k->SetFont(FontDescription{face, 16});
    k->TextOut(2, 2, "Zażółć 123");
    return k;
  };
  auto dejavu = picture("DejaVu Sans");
  EXPECT_TRUE(SamePixels(*dejavu, *picture("Arial")));
  EXPECT_TRUE(SamePixels(*dejavu, *picture("Tahoma")));
  EXPECT_TRUE(SamePixels(*dejavu, *picture("No Such Face")));
  // Shows that the face does change the picture; without this, the equal pictures above could also
  // come from a font setting that is ignored.
  EXPECT_FALSE(SamePixels(*dejavu, *picture("DejaVu Serif")));
  // Italics are slanted letters (the core fonts have no italic files).
  auto italic = std::make_unique<Canvas>(120, 30);
  italic->SetFont(FontDescription{"DejaVu Sans", 16, FW_NORMAL, true});
  italic->TextOut(2, 2, "Zażółć 123");
  EXPECT_FALSE(SamePixels(*dejavu, *italic));
  EXPECT_GT(Ink(*italic, RECT{0, 0, 120, 30}, true), 0);
}

// A logical font record becomes the font it asks for; a full 32-byte face
// without its terminator is read to the end of the field only.
TEST(Canvas, FontFromALogicalFontRecord) {
  LogicalFont lf{};
  lf.height = -18;
  lf.width = 7;
  lf.escapement = 450;
  lf.weight = FW_BOLD;
  lf.italic = lf.underline = 1;
  lf.charSet = EASTEUROPE_CHARSET;
  std::strcpy(lf.faceName, "DejaVu Serif");
  FontDescription f = platform::FontFromLogicalFont(lf);
  EXPECT_EQ(f.face, "DejaVu Serif");
  EXPECT_EQ(f.height, -18);
  EXPECT_EQ(f.weight, FW_BOLD);
  EXPECT_TRUE(f.italic);
  EXPECT_TRUE(f.underline);
  EXPECT_EQ(f.angle, 450);
  EXPECT_EQ(f.charSet, EASTEUROPE_CHARSET);
  // The record's width of 7 is not turned into a percentage; the description keeps 100. The angle
  // passes through unchanged because both sides count tenths of a degree.
  EXPECT_EQ(f.widthPercent, 100);

  LogicalFont plain{};
  f = platform::FontFromLogicalFont(plain);
  // An unnamed face and a weight of 0 fall back to the defaults, but a character set of 0 is a
  // valid choice and is kept.
  EXPECT_EQ(f.face, FontDescription{}.face);
  EXPECT_EQ(f.weight, FW_NORMAL);
  EXPECT_EQ(f.charSet, 0);  // ANSI, as the record asks

  std::memset(plain.faceName, 'A', sizeof plain.faceName);
  EXPECT_EQ(platform::FontFromLogicalFont(plain).face, std::string(32, 'A'));
}

TEST(Canvas, TextInUtf16AndBrokenUtf8) {
  Canvas a(200, 40), b(200, 40);
  for (Canvas* k : {&a, &b}) k->SetFont(FontDescription{"DejaVu Sans", 16});
  RECT r{0, 0, 200, 40};
  a.DrawText("Gęś łąka 𝄞", &r, DT_SINGLELINE);
  // The last character lies beyond U+FFFF, so it is a surrogate pair here and four bytes in the
  // UTF-8 text above. Equal pictures mean that the pair was joined correctly.
  b.DrawText(u"Gęś łąka 𝄞", &r, DT_SINGLELINE);
  EXPECT_TRUE(SamePixels(a, b));
  // A surrogate without its partner becomes U+FFFD, the bytes EF BF BD, and the letters around it
  // survive.
  EXPECT_EQ(platform::Utf16ToUtf8(u"a\xD800z"), "a\xEF\xBF\xBDz");

  Canvas bad(200, 40);
  // The literal is split because "c" and "d" are hex digits and would be read as part of the
  // escape before them. The explicit length counts the two invalid bytes.
  bad.DrawText(std::string_view("ab\xFF\xFE" "cd", 6), &r, DT_SINGLELINE);
  EXPECT_GT(Ink(bad, r, true), 0);
  // A text stops at its first NUL, as the callers' buffers do.
  Canvas withNul(200, 40), plain(200, 40);
  // The length of 5 carries the NUL and the letters behind it into the call; without it the view
  // itself would end at "ab".
  withNul.TextOut(0, 0, std::string_view("ab\0cd", 5));
  plain.TextOut(0, 0, "ab");
  EXPECT_TRUE(SamePixels(withNul, plain));
}

TEST(Canvas, PngIsWrittenAsideAndReadBack) {
  Canvas c(64, 48);
  c.FillRect(RECT{0, 0, 32, 48}, RGB(12, 34, 56));
  c.FillRectAlpha(RECT{32, 0, 64, 48}, RGB(200, 0, 0), 0x80);
  c.SetFont(FontDescription{"DejaVu Sans", 12});
  c.TextOut(2, 2, "Łódź");
  std::string path = TempDir() + "/round.png";
  std::string error;
  ASSERT_TRUE(c.WritePng(path, &error)) << error;
  ASSERT_TRUE(c.WritePng(path, &error)) << error;  // replaces the old file
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));

  Image back = Image::LoadPng(path, &error);
  ASSERT_FALSE(back.Empty()) << error;
  ASSERT_EQ(back.Width(), 64);
  ASSERT_EQ(back.Height(), 48);
  // ASSERT ends the test at the first wrong pixel instead of reporting up to 3072 of them.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(back.PixelArgb(x, y), c.PixelArgb(x, y)) << x << "," << y;

  // The picture drawn onto another canvas.
  Canvas d(64, 48, RGB(0, 0, 0));
  d.DrawImage(back, 0, 0);
  // The target canvas started black and the text lies higher up, so this colour can only come from
  // the left half of the loaded picture.
  EXPECT_EQ(d.Pixel(10, 40), RGB(12, 34, 56));

  EXPECT_FALSE(c.WritePng(TempDir() + "/no/such/folder/x.png", &error));
  // The message must name the file, and the failed write must not have created the missing
  // folders.
  EXPECT_NE(error.find("x.png"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(TempDir() + "/no"));

  std::string junk = TempDir() + "/junk.png";
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // loaded.
  std::ofstream(junk) << "not a picture";
  // Still holds the message of the failed write; uncleared, it would satisfy the check below even
  // if LoadPng said nothing.
  error.clear();
  EXPECT_TRUE(Image::LoadPng(junk, &error).Empty());
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(Image::LoadPng(TempDir() + "/missing.png", &error).Empty());
}

// An opaque picture copied in gives the pixels its blended draw gives,
// over a half-transparent ground, inside a clip and from a moved origin.
TEST(Canvas, OpaquePictureCopiedInIsItsDrawnPicture) {
  Image picture(50, 30);
  {
    Canvas p(picture);
    // Covers the whole picture at full opacity, so it stays opaque under the translucent fill and
    // the text. Copying may replace blending only for such a picture.
    p.FillRect(RECT{0, 0, 50, 30}, RGB(10, 20, 30));
    p.FillRectAlpha(RECT{5, 5, 45, 25}, RGB(250, 100, 0), 0x60);
    p.SetFont(FontDescription{"DejaVu Sans", 10});
    p.TextOut(2, 2, "Kawa");
    p.Flush();
  }
  const auto scene = [&](Canvas& c, bool copied) {
    c.FillRectAlpha(RECT{0, 0, 80, 60}, RGB(0, 200, 0), 0x50);
    c.Save();
    c.ClipRect(RECT{0, 0, 60, 50});
    c.SetOrigin(7, 3);
    // With the origin at (7, 3), the first picture lies wholly inside the clip, the second runs
    // past its right and bottom sides, and the third starts at (-3, -2), beyond the canvas's
    // corner.
    for (const POINT at : {POINT{0, 0}, POINT{30, 25}, POINT{-10, -5}}) {
      if (copied)
        c.DrawOpaqueImage(picture, at.x, at.y);
      else
        c.DrawImage(picture, at.x, at.y);
    }
    c.Restore();
    c.Flush();
  };
  Canvas drawn(80, 60, kNoColour), copied(80, 60, kNoColour);
  scene(drawn, false);
  scene(copied, true);
  EXPECT_TRUE(SamePixels(drawn, copied));
  // The last picture starts at (-3, -2), so canvas pixel (12, 4) is its pixel (15, 6).
  EXPECT_EQ(copied.Pixel(12, 4), picture.Pixel(15, 6));  // the last one drawn there
  EXPECT_EQ(copied.PixelArgb(70, 55) >> 24, 0x50u);  // outside the clip
}

// Pixels inverted as a list are the pixels inverted one by one: over an
// opaque ground and a half-transparent one, in and out of a clip, from a
// moved origin and past the canvas's edge.
TEST(Canvas, PixelsInvertedTogetherAreThoseInvertedOneByOne) {
  std::vector<POINT> dots;
  // The range reaches 3 pixels past a canvas of 80 x 60 on each side, and every row holds each
  // fifth x. Both (12, 2) and (2, 2), looked at below, are in the list: 84 + 6 and 14 + 6 divide
  // by 5.
  for (int y = -3; y < 63; ++y)
    for (int x = -3; x < 83; ++x)
      if ((x * 7 + y * 3) % 5 == 0) dots.push_back(POINT{x, y});
  const auto scene = [&](Canvas& c, bool together) {
    c.FillRect(RECT{0, 0, 80, 30}, RGB(200, 120, 40));
    c.FillRectAlpha(RECT{0, 30, 80, 60}, RGB(20, 90, 250), 0x70);
    c.Save();
    c.ClipRect(RECT{4, 2, 70, 55});
    // Set after the clip, which therefore stays in canvas coordinates while the dots move by (-2,
    // 1).
    c.SetOrigin(-2, 1);
    if (together) {
      c.InvertPixels(dots);
    } else {
      for (const POINT& p : dots) c.InvertRect(RECT{p.x, p.y, p.x + 1, p.y + 1});
    }
    c.Restore();
    c.Flush();
  };
  Canvas one(80, 60, kNoColour), all(80, 60, kNoColour);
  scene(one, false);
  scene(all, true);
  EXPECT_TRUE(SamePixels(one, all));
  // The dot at (12, 2) lands here, and 200, 120, 40 turn into 255 minus each. The dot at (2, 2)
  // lands at (0, 3), left of the clip's edge at 4.
  EXPECT_EQ(all.Pixel(10, 3), RGB(55, 135, 215));  // (12, 2) inverted
  EXPECT_EQ(all.Pixel(0, 3), RGB(200, 120, 40));   // (2, 2), outside the clip
}

TEST(Canvas, BadSizesAreRefused) {
  EXPECT_THROW(Canvas(0, 10), std::invalid_argument);
  EXPECT_THROW(Canvas(10, -1), std::invalid_argument);
  // Both sides are positive here, but they make 10,000,000,000 pixels, more than a 32-bit count
  // can hold.
  EXPECT_THROW(Canvas(100000, 100000), std::invalid_argument);
  Image empty;
  // The braces are needed: as a statement, Canvas(empty) would declare a new variable called empty
  // instead of making a canvas from the image.
  EXPECT_THROW(Canvas{empty}, std::invalid_argument);
  // A 2 x 2 picture needs four pixels; given none, the result is an empty image, not an exception.
  EXPECT_TRUE(Image::FromArgb(2, 2, std::span<const uint32_t>()).Empty());
  Image colour = Image::FromColour(RGBA(1, 2, 3, 0x80));
  EXPECT_EQ(colour.PixelArgb(0, 0) >> 24, 0x80u);
  // A position outside the image reads as 0, fully transparent.
  EXPECT_EQ(colour.PixelArgb(5, 5), 0u);
}
