// The order window's symbol button and the working screen's function
// buttons and plan hint, painted by the host program from a script
// (demo/scripts/symbol-button-screens.txt) with the real module on the demo
// restaurant, and looked at pixel by pixel.
#include <gtest/gtest.h>

#include <string>

#include "demo_copy.h"

namespace {

using itest::DemoCopy;
using itest::PixelOf;

bool Cyan(COLORREF c) { return (c & 0xFF) < 0x60 && ((c >> 8) & 0xFF) > 0xF0 && ((c >> 16) & 0xFF) > 0xF0; }
bool Dark(COLORREF c) { return (c & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && ((c >> 16) & 0xFF) < 0x60; }

// Dark pixels in a part of a picture.
int DarkIn(const itest::fs::path& png, int left, int top, int right, int bottom) {
  const platform::Image image = platform::Image::LoadPng(png.string());
  int n = 0;
  for (int y = top; y < bottom && y < image.Height(); ++y)
    for (int x = left; x < right && x < image.Width(); ++x) n += Dark(image.Pixel(x, y));
  return n;
}

TEST(SymbolButtonScreens, SymbolButtonEntryAndTotalFunctionButtonsAndThePlansHint) {
  DemoCopy demo("mesora-symbol-screens-");
  ASSERT_TRUE(demo.Make("tables"));
  const itest::CommandRun r = demo.Run("symbol-button-screens.txt");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // The symbol button (69,17 31x2 cells of the order window): cyan, the
  // typed "2*" on its left, the amount to pay on its right.
  const auto entry = demo.Pictures() / "symbol-1-wpis.png", total = demo.Pictures() / "symbol-2-suma.png";
  EXPECT_TRUE(Cyan(PixelOf(entry, 751, 372)));
  EXPECT_TRUE(Cyan(PixelOf(total, 651, 372)));
  EXPECT_GT(DarkIn(entry, 623, 368, 691, 404), 30) << "2* on the left";
  EXPECT_EQ(DarkIn(entry, 751, 368, 891, 404), 0);
  EXPECT_EQ(DarkIn(total, 623, 368, 751, 404), 0);
  EXPECT_GT(DarkIn(total, 791, 368, 891, 404), 30) << "12.00 on the right";
  EXPECT_EQ(r.output.find("Operator ma zabronioną"), std::string::npos) << "the first press only shows the amount";

  // The working screen: the table change's hint in light letters at the
  // bottom of the plan; the pictures of the function buttons (the key of
  // "Klient hotelowy").
  const auto hall = demo.Pictures() / "symbol-3-sala.png";
  const platform::Image picture = platform::Image::LoadPng(hall.string());
  int light = 0;
  for (int x = 290; x < 540; ++x)
    for (int y = 526; y < 546; ++y) light += (picture.Pixel(x, y) & 0xFF) > 0xE0;
  EXPECT_GT(light, 100) << "Wybierz pierwotny stolik";
  EXPECT_EQ(PixelOf(hall, 300, 300), PixelOf(hall, 300, 520)) << "nothing of the hint higher up";
  int gold = 0;
  for (int x = 846; x < 871; ++x)
    for (int y = 492; y < 510; ++y) {
      const COLORREF c = picture.Pixel(x, y);
      gold += (c & 0xFF) > 0x90 && ((c >> 8) & 0xFF) > 0x70 && ((c >> 16) & 0xFF) < 0x60;
    }
  EXPECT_GT(gold, 5) << "the key's picture";
}

}  // namespace
