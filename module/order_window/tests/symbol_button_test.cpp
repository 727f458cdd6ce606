// The order window's symbol button: the typed entry on the left, a total
// on the right until another text comes.
#include <gtest/gtest.h>

#include "module/order_window/symbol_button.h"
#include "platform/canvas.h"

namespace mesora::test {
namespace {

// Columns of a picture's rows holding dark pixels (the text): the first
// and the last, -1 when none.
std::pair<int, int> InkColumns(platform::Canvas& c, int width, int height) {
  int first = -1, last = -1;
  for (int x = 0; x < width; ++x)
    for (int y = 3; y < height - 3; ++y)
      if ((c.Pixel(x, y) & 0xFF) < 0x60 && ((c.Pixel(x, y) >> 16) & 0xFF) < 0x60) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}

TEST(SymbolButton, TheEntryLeftATotalRightUntilAnotherTextComes) {
  OvSymbolButton b(kSymbolButtonControl);
  EXPECT_EQ(b.Mode(), 1);
  EXPECT_EQ(b.FaceColour(), kSymbolButtonFace);
  EXPECT_EQ(b.Font(0).height, 26);
  EXPECT_EQ(b.Font(1).height, 10);
  HostControlObject& control = b;

  b.SetText("2*", nullptr);
  platform::Canvas entry(280, 40);
  control.Paint(entry, RECT{0, 0, 280, 40});
  // The cyan face at its opacity over the white picture.
  const COLORREF face = entry.Pixel(140, 3);
  EXPECT_LT(face & 0xFF, 0x60u);
  EXPECT_EQ((face >> 8) & 0xFF, 0xFFu);
  EXPECT_EQ((face >> 16) & 0xFF, 0xFFu);
  const auto [entryFirst, entryLast] = InkColumns(entry, 280, 40);
  EXPECT_GE(entryFirst, 0);
  EXPECT_LT(entryLast, 80) << "on the left";

  b.SetTotalText(" 12.00", nullptr);
  EXPECT_EQ(b.Mode(), 0);
  EXPECT_EQ(b.MainText(), " 12.00");
  platform::Canvas total(280, 40);
  control.Paint(total, RECT{0, 0, 280, 40});
  const auto [totalFirst, totalLast] = InkColumns(total, 280, 40);
  EXPECT_GT(totalFirst, 140) << "on the right";
  EXPECT_GT(totalLast, 260);

  // The next typed character is the entry again.
  b.SetText("3", nullptr);
  EXPECT_EQ(b.Mode(), 1);
}

}  // namespace
}  // namespace mesora::test
