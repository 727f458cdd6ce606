// The products dialog's choices of a group replayed by the host program
// with the real module on the demo restaurant
// (demo/scripts/product-group-choices.txt): the host's groups offered in
// the product's group and its go-to group (and in the defaults of new
// products and of a group), a product moved to another group, the go-to
// group stored and, on the order screen, the group shown after the
// product's tap; in the real window (Xvfb) a person picks the go-to group
// from the drop-down's list. The warehouse and VAT choices offer the
// host's warehouses and VAT rates the same way.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/xvfb.h"
#include "demo_copy.h"
#include "window_host.h"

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

// The warehouse and VAT choices (demo/scripts/product-warehouse-vat-choices.txt):
// the host's warehouses and VAT rates offered, the VAT code and a new
// product's warehouse stored and shown by name when the products open again.
TEST(ProductGroupChoices, TheHostsWarehousesAndVatRatesAreChosenAndStored) {
  DemoCopy demo("mesora-warehouse-vat-choices-");
  ASSERT_TRUE(demo.Make("tables"));
  const itest::CommandRun r = demo.Run("product-warehouse-vat-choices.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // The warehouse's and the VAT's choices show their names: letters on
  // the choices' ground, grey on the warehouse's as a stored product's
  // warehouse is disabled (cells 72..79 of rows 1 and 10).
  const auto shot = demo.Pictures() / "warehouse-vat-choices-31840.png";
  for (int row : {1, 10}) {
    int letters = 0;
    for (int x = 72 * 9 + 2; x < 80 * 9; ++x)
      for (int y = 26 + row * 20 + 4; y < 26 + (row + 1) * 20 - 4; ++y)
        if ((PixelOf(shot, x, y) & 0xFF) < 0xC0) ++letters;
    EXPECT_GT(letters, 10) << "row " << row;
  }
}

TEST(ProductGroupChoices, APersonPicksTheGoToGroupFromTheDropDownsListInTheWindow) {
  static std::string error;
  static const std::string display = testsupport::StartXvfb("1280x800x24", &error);
  if (error == "Xvfb is not installed") GTEST_SKIP() << error;
  ASSERT_FALSE(display.empty()) << error;
  if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  DemoCopy demo("mesora-group-choices-window-");
  ASSERT_TRUE(demo.Make("tables"));
  {
    // The script opens the Rosół (the first soup); the person presses the
    // go-to group's drop-down (cells 52..61 of row 24, 9 x 20 pixels under
    // a title of 26), its list's sixth row (rows two cells high), Napoje,
    // and OK (cells 89..100 of rows 26..29).
    itest::WindowHost host(demo, "", "menu \"Produkty\"\nchoose 16642 1\nchoose 16643 0\n");
    const auto products = host.Await("Produkty");
    ASSERT_TRUE(products) << host.WaitsIn();
    products->Click(500, 26 + 24 * 20 + 10);
    const auto list = host.Await("Wybierz");
    ASSERT_TRUE(list) << host.WaitsIn();
    list->Click(40, 26 + 5 * 40 + 20);
    ASSERT_TRUE(host.Await("Produkty")) << host.WaitsIn();
    products->Click(95 * 9, 26 + 28 * 20);
    // The script's last screen closed: the host program ends.
    const itest::CommandRun ended = host.End();
    EXPECT_EQ(ended.exitCode, 0) << ended.output;
  }
  // Opened again (headless): the Rosół goes on to Napoje.
  const std::string check = (demo.Top() / "check.txt").string();
  std::ofstream(check) << "menu \"Produkty\"\nchoose 16642 1\nchoose 16643 0\nexpect-text 16652 \"Rosół z makaronem\"\n"
                          "expect-value 17237 5\nexpect-text 17237 \"Napoje\"\nkey F12\n";
  const itest::CommandRun r = itest::RunHostIn(demo.Data(), "", "--headless --script '" + check + "'");
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

}  // namespace
