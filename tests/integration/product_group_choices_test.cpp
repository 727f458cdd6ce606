// The products dialog's choices of a group replayed by the host program
// with the real module on the demo restaurant
// (demo/scripts/product-group-choices.txt): the host's groups offered in
// the product's group and its go-to group (and in the defaults of new
// products and of a group), a product moved to another group, the go-to
// group stored and, on the order screen, the group shown after the
// product's tap.
#include <gtest/gtest.h>

#include <string>

#include "demo_copy.h"

namespace {

using itest::DemoCopy;
using itest::PixelOf;

TEST(ProductGroupChoices, TheHostsGroupsAreChosenStoredAndFollowedOnTheOrderScreen) {
  DemoCopy demo("mesora-group-choices-");
  ASSERT_TRUE(demo.Make("tables"));
  const itest::CommandRun r = demo.Run("product-group-choices.txt");
  // Every expectation of the script held (a failed one ends with 4).
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // The go-to group's choice shows the name chosen: dark letters on the
  // choice's white (cells 52..61 of row 24, 9 x 20 pixels under a title of 26).
  const auto pictures = demo.Pictures();
  int letters = 0;
  for (int x = 52 * 9 + 2; x < 59 * 9; ++x)
    for (int y = 26 + 24 * 20 + 4; y < 26 + 25 * 20 - 4; ++y)
      if ((PixelOf(pictures / "group-choices-31840.png", x, y) & 0xFF) < 0x80) ++letters;
  EXPECT_GT(letters, 20) << "Napoje in the go-to group's choice";
  EXPECT_NE(PixelOf(pictures / "group-choices-31878.png", 5, 5), COLORREF(0xFFFFFFFF));
  // After the Rosół's tap the order screen shows the drinks: the group
  // button "Napoje" (the sixth of the first row) is the current one, its
  // neighbours "Dodatki" and "Desery" are not.
  const auto napoje = pictures / "group-choices-napoje.png";
  EXPECT_NE(PixelOf(napoje, 760, 95), PixelOf(napoje, 840, 95));
  EXPECT_NE(PixelOf(napoje, 760, 95), PixelOf(napoje, 680, 95));
  EXPECT_EQ(PixelOf(napoje, 680, 95), PixelOf(napoje, 840, 95));
}

}  // namespace
