/*
 * Draws texts, pictures and gradients on canvases in memory and judges them by their pixels, then
 * loads picture files of several formats. Slide elements give places and sizes in thousandths of a
 * per-mille of the window, so an x of 10000 is 4 pixels in a window 400 wide. Ink turns a canvas
 * into the box of its changed pixels, which the text tests compare with the expected edges. Pixel
 * checks keep a small tolerance where smoothing or lossy files can shift the values.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "display_paint.h"
#include "platform/canvas.h"

using namespace display;

namespace {

// The bounding box of the pixels that differ from the background.
RECT Ink(platform::Canvas& c, COLORREF background) {
  // The box starts inside out, so a canvas with no changed pixel returns right = -1, which the
  // gradient test relies on. Right and bottom lie one past the last changed pixel.
  RECT r{c.Width(), c.Height(), -1, -1};
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x)
      if (c.Pixel(x, y) != background) {
        r.left = std::min<int>(r.left, x);
        r.top = std::min<int>(r.top, y);
        r.right = std::max<int>(r.right, x + 1);
        r.bottom = std::max<int>(r.bottom, y + 1);
      }
  return r;
}

// Starts from the built-in defaults so that a test has to set only the fields it is about.
SlideRecord TextElement(const char* text, int anchor, int x, int y) {
  SlideRecord e = BuiltInSlideDefaults();
  std::strcpy(e.text, text);
  e.anchor = anchor;
  e.x = x;
  e.y = y;
  e.colour = RGB(255, 255, 255);
  e.width = 0;
  return e;
}

// A baseline TIFF of one colour, uncompressed RGB (written by hand: the
// pixbuf library's own TIFF writer hands uninitialised bytes to write()).
std::string OneColourTiff(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  // The length is given because the literal contains zeros; without it the string would end after
  // "II*".
  std::string t("II*\0\x08\0\0\0", 8);
  auto u16 = [&](uint16_t v) { t.push_back(static_cast<char>(v & 0xFF)), t.push_back(static_cast<char>(v >> 8)); };
  auto u32 = [&](uint32_t v) { u16(static_cast<uint16_t>(v & 0xFFFF)), u16(static_cast<uint16_t>(v >> 16)); };
  // Header 8, entry count 2, ten entries of 12 and the closing offset 4 put the sample sizes at
  // 134; they take 6 bytes, so the pixels start at 140.
  const uint32_t bits = 8 + 2 + 10 * 12 + 4, data = bits + 6;
  // Each entry is tag, type and value, in rising tag order as TIFF demands. Type 3 is a 16-bit
  // value and type 4 a 32-bit one.
  const uint32_t entries[10][3] = {{256, 4, uint32_t(w)}, {257, 4, uint32_t(h)}, {258, 3, bits}, {259, 3, 1},
                                   {262, 3, 2},           {273, 4, data},        {277, 3, 3},    {278, 4, uint32_t(h)},
                                   {279, 4, uint32_t(w * h * 3)}, {284, 3, 1}};
  u16(10);
  for (const auto& e : entries) {
    u16(static_cast<uint16_t>(e[0]));
    u16(static_cast<uint16_t>(e[1]));
    // Tag 258 has three values, one for each colour, which do not fit the entry's four bytes, so
    // it stores their offset instead.
    u32(e[0] == 258 ? 3 : 1);
    // A single 16-bit value sits in the first half of the four-byte field and the rest is filled
    // with zero.
    if (e[1] == 3 && e[0] != 258) {
      u16(static_cast<uint16_t>(e[2]));
      u16(0);
    } else {
      u32(e[2]);
    }
  }
  u32(0);
  // These must follow the directory directly and come before the pixels, or the offsets computed
  // above would point elsewhere.
  u16(8), u16(8), u16(8);
  for (int i = 0; i < w * h; ++i) t.push_back(static_cast<char>(r)), t.push_back(static_cast<char>(g)), t.push_back(static_cast<char>(b));
  return t;
}

}  // namespace

TEST(DisplayPaint, AnchoredTextIsPlaced) {
  const RECT window{0, 0, 400, 300};
  {
    platform::Canvas c(400, 300, RGB(0, 0, 0));
    SlideRecord e = TextElement("HH", 1 + 4, 0, 0);  // C M at 0,0: the centre
    DrawTextElement(c, window, e, 0);
    const RECT ink = Ink(c, RGB(0, 0, 0));
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 200, 3);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 150, 6);
    EXPECT_EQ(int32_t(e.horizontalScaleNum), 400);  // the scales are set from the window
  }
  {
    platform::Canvas c(400, 300, RGB(0, 0, 0));
    SlideRecord e = TextElement("HH", 2 + 4, -70000, 500000);  // R M at -70: ends 70 per-mille from the right
    DrawTextElement(c, window, e, 0);
    const RECT ink = Ink(c, RGB(0, 0, 0));
    // 70 per-mille of 400 is 28 pixels, and 400 - 28 = 372.
    EXPECT_NEAR(ink.right, 372, 3);
  }
}

TEST(DisplayPaint, TooWideAndTurnedTextsAreShortened) {
  const RECT window{0, 0, 400, 300};
  platform::Canvas c(400, 300, RGB(0, 0, 0));
  SlideRecord wide = TextElement("WWWWWWWWWWWWWWWWWWWW", 0, 10000, 10000);
  wide.width = 200000;  // 80 pixels
  // The result is the drawn length in per-mille of the window's width: 80 of 400 pixels is 200.
  const int drawn = DrawTextElement(c, window, wide, 0);
  EXPECT_GT(drawn, 0);
  EXPECT_LE(drawn, 200);
  EXPECT_LE(Ink(c, RGB(0, 0, 0)).right, 4 + 80 + 2);

  platform::Canvas t(400, 300, RGB(0, 0, 0));
  SlideRecord turned = TextElement("Bardzo długi napis obrócony o dziewięćdziesiąt stopni", 0, 500000, 900000);
  turned.angle = 90000;
  // In this window the anchor is at 2000,2700, far outside the 400 x 300 canvas. The ten times
  // larger window leaves room for the whole text.
  const int full = DrawTextElement(t, RECT{0, 0, 4000, 3000}, turned, 0);
  const int cut = DrawTextElement(t, window, turned, 0);
  EXPECT_GT(cut, 0);
  // Both results are relative to their own window, so each is multiplied by its width before they
  // are compared.
  EXPECT_LT(cut * 400, full * 4000);  // fewer pixels than the whole text
  const RECT ink = Ink(t, RGB(0, 0, 0));
  EXPECT_GE(ink.top, 0);
  EXPECT_LE(ink.bottom, 300);
}

TEST(DisplayPaint, WrappedLinesStartAboveAMiddleAnchor) {
  const RECT window{0, 0, 400, 300};
  platform::Canvas c(400, 300, RGB(0, 0, 0));
  SlideRecord e = TextElement("jeden dwa trzy cztery piec szesc siedem osiem", 4, 10000, 500000);
  // 300 per-mille of 400 is 120 pixels, so with the start at 4 the lines must end by 124, plus 2
  // for smoothing.
  e.width = 300000;
  e.lines = 3000;
  e.fontSize = 100000;  // 30 pixels a line
  DrawTextElement(c, window, e, 0);
  const RECT ink = Ink(c, RGB(0, 0, 0));
  EXPECT_LE(ink.top, 150 - 30 - 5);     // the first line starts one size above the anchor
  EXPECT_GE(ink.bottom, 150 + 30);      // three lines
  EXPECT_LE(ink.right, 4 + 120 + 2);
}

TEST(DisplayPaint, PicturesStretchFitAndCrop) {
  // Pixels are 0xAARRGGBB: the left half is opaque red, the right half opaque blue.
  std::vector<uint32_t> px(400 * 100);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 400; ++x) px[static_cast<size_t>(y * 400 + x)] = x < 200 ? 0xFFFF0000 : 0xFF0000FF;
  const platform::Image picture = platform::Image::FromArgb(400, 100, px);
  platform::Canvas whole(400, 400, RGB(255, 255, 255));
  // At full width the picture is 100 high and centred, so it covers rows 150 to 249. The probes
  // stay two or three pixels off these edges.
  DrawPicture(picture, whole, RECT{0, 0, 400, 400}, kWhole);
  EXPECT_EQ(whole.Pixel(100, 148), RGB(255, 255, 255));
  EXPECT_EQ(whole.Pixel(100, 152), RGB(255, 0, 0));
  EXPECT_EQ(whole.Pixel(100, 247), RGB(255, 0, 0));
  EXPECT_EQ(whole.Pixel(100, 252), RGB(255, 255, 255));
  EXPECT_EQ(FitRect(RECT{0, 0, 400, 400}, 400, 100), (RECT{0, 150, 400, 250}));
  // Here the height is the limit: a square picture becomes 100 x 100 and leaves 150 free on each
  // side.
  EXPECT_EQ(FitRect(RECT{0, 0, 400, 100}, 100, 100), (RECT{150, 0, 250, 100}));
  platform::Canvas crop(400, 400, RGB(255, 255, 255));
  DrawPicture(picture, crop, RECT{0, 0, 400, 400}, kCrop);  // the centred 100 x 100: half red, half blue
  EXPECT_EQ(crop.Pixel(100, 10), RGB(255, 0, 0));
  EXPECT_EQ(crop.Pixel(300, 390), RGB(0, 0, 255));
  platform::Canvas colour(50, 50, RGB(255, 255, 255));
  // A single colour has no shape to keep, so even kWhole reaches the corner at 0,49.
  DrawPicture(platform::Image::FromColour(RGB(1, 2, 3)), colour, RECT{0, 0, 50, 50}, kWhole);
  EXPECT_EQ(colour.Pixel(0, 49), RGB(1, 2, 3));
}

TEST(DisplayPaint, GradientPanels) {
  // Equal colours at 0.2 and 0.8 make a flat band, so small rounding of the position around the
  // middle cannot change the result.
  const std::vector<Stop> stops = {{0.0, RGB(255, 200, 160)}, {0.2, RGB(255, 104, 32)},
                                   {0.8, RGB(255, 104, 32)}, {1.0, RGB(41, 11, 0)}};
  EXPECT_EQ(GradientColourAt(stops, 0.0), RGB(255, 200, 160));
  EXPECT_EQ(GradientColourAt(stops, 0.5), RGB(255, 104, 32));
  // 0.1 is halfway between the first two stops, where the cosine weight is one half: green (200 +
  // 104) / 2 = 152, blue (160 + 32) / 2 = 96.
  EXPECT_EQ(GradientColourAt(stops, 0.1), RGB(255, 152, 96));  // halfway on the cosine
  platform::Canvas c(200, 100, RGB(0, 0, 0));
  DrawRoundedGradient(c, RECT{0, 0, 200, 100}, true, stops);
  // With true the gradient runs downwards, so row 50 of 100 lies in the flat band.
  EXPECT_EQ(c.Pixel(100, 50), RGB(255, 104, 32));
  EXPECT_EQ(c.Pixel(0, 0), RGB(0, 0, 0));  // the rounded corner keeps what was under it
  platform::Canvas tall(20, 4000, RGB(0, 0, 0));
  DrawRoundedGradient(tall, RECT{0, 0, 20, 4000}, true, stops);
  EXPECT_EQ(Ink(tall, RGB(0, 0, 0)).right, -1);  // 4,000 pixels along the gradient: nothing
  // The height of 100 was drawn above without trouble, so only the single stop can be the reason
  // for an empty canvas.
  DrawRoundedGradient(tall, RECT{0, 0, 20, 100}, true, {stops[0]});
  EXPECT_EQ(Ink(tall, RGB(0, 0, 0)).right, -1);  // one stop: nothing
}

TEST(DisplayPaint, PictureFormats) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("display_pictures_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 64, 32);
  gdk_pixbuf_fill(pb, 0x2060A0FF);
  std::ofstream(dir / "p.tiff", std::ios::binary) << OneColourTiff(64, 32, 0x20, 0x60, 0xA0);
  for (const char* type : {"png", "jpeg", "tiff", "bmp"}) {
    const std::string path = (dir / (std::string("p.") + type)).string();
    // The TIFF was already written by hand above and must not be overwritten here.
    if (std::string(type) != "tiff") {
      ASSERT_TRUE(gdk_pixbuf_save(pb, path.c_str(), type, nullptr, nullptr)) << type;
    }
    std::string error;
    const platform::Image img = LoadPicture(path, 0, 0, &error);
    ASSERT_FALSE(img.Empty()) << type << ": " << error;
    EXPECT_EQ(img.Width(), 64);
    const COLORREF p = img.Pixel(10, 10);
    EXPECT_NEAR(GetRValue(p), 0x20, 4) << type;
    EXPECT_NEAR(GetBValue(p), 0xA0, 4) << type;
    // Covering 16 x 4 needs a quarter of the width but only an eighth of the height; the larger
    // factor wins, so 64 x 32 becomes 16 x 8.
    const platform::Image small = LoadPicture(path, 16, 4, &error);  // decoded to cover 16 x 4
    EXPECT_EQ(small.Width(), 16) << type;
    EXPECT_EQ(small.Height(), 8) << type;
  }
  g_object_unref(pb);
  const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0,
                               '!', 0xF9, 4, 1, 0, 0, 0, 0, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 'D', 1, 0, ';'};
  std::ofstream(dir / "a.gif", std::ios::binary).write(reinterpret_cast<const char*>(gif), sizeof gif);
  std::ofstream(dir / "cut.jpg", std::ios::binary) << "\xFF\xD8\xFF\xE0garbage";
  std::string error;
  // Files that are refused, damaged or missing all end the same way, with an empty image.
  EXPECT_TRUE(LoadPicture((dir / "a.gif").string(), 0, 0, &error).Empty());
  EXPECT_TRUE(LoadPicture((dir / "cut.jpg").string(), 0, 0, &error).Empty());
  EXPECT_TRUE(LoadPicture((dir / "missing.png").string(), 0, 0, &error).Empty());
  std::filesystem::remove_all(dir);
  // The ending is compared without regard to case, and a backslash separates folders, so ".png" in
  // a folder's name does not count.
  EXPECT_TRUE(IsSupportedPicture("a.JFIF"));
  EXPECT_FALSE(IsSupportedPicture("a.gif"));
  EXPECT_FALSE(IsSupportedPicture("dir.png\\file"));
}
