// The order window's own controls played by the host program with the real
// module on the demo restaurant (demo/scripts/order-window-controls.txt):
// the order label, the long presses on the list and on the background, a
// typed price refused; what was stored and what the pictures show.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "demo_copy.h"
#include "platform/canvas.h"

namespace {

using itest::DemoCopy;
using itest::ReadText;
namespace fs = std::filesystem;

// The texts of every file of the data folder, one after another.
std::string DataTexts(const fs::path& data) {
  std::string all;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(data, ec))
    if (e.is_regular_file(ec)) all += ReadText(e.path());
  return all;
}

TEST(OrderWindowControlsWalk, TheLabelLongPressesAndAPriceRefusedOnTable5) {
  DemoCopy demo("mesora-window-controls-");
  ASSERT_TRUE(demo.MakeUnseeded());
  const itest::CommandRun r = demo.Run("order-window-controls.txt");
  // Every expectation of the script held (a failed one ends with 4).
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("najwyżej 10 znaków"), std::string::npos) << "the long label refused";
  EXPECT_NE(r.output.find("Nie masz uprawnień do zmiany ceny."), std::string::npos) << "Anna's prohibition";

  // Stored: the label with the order, the fonts of the two pages taken
  // (the third kept its own).
  const std::string stored = DataTexts(demo.Data());
  EXPECT_NE(stored.find("URODZINY"), std::string::npos);
  EXPECT_EQ(stored.find("STOLIK VIP 2"), std::string::npos);
  EXPECT_NE(stored.find("CzcionkaZamTowar=,12b,85%,#000080"), std::string::npos);
  EXPECT_NE(stored.find("CzcionkaZamSymbol=,10n,85%,#800000"), std::string::npos);

  // The pictures: the Rosół's quantity cell shows what was handed over,
  // the rest of the list as before; the product taken after the refused
  // price fills the second row; the look settings change the product
  // buttons at once.
  const auto pictures = demo.Pictures();
  const platform::Image before = platform::Image::LoadPng((pictures / "controls-1-opis.png").string());
  const platform::Image handed = platform::Image::LoadPng((pictures / "controls-2-wydane.png").string());
  const platform::Image priced = platform::Image::LoadPng((pictures / "controls-3-cena.png").string());
  ASSERT_GT(before.Width(), 0);
  ASSERT_EQ(before.Width(), handed.Width());
  ASSERT_EQ(before.Height(), handed.Height());
  auto changed = [](const platform::Image& a, const platform::Image& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
    return n;
  };
  // Row r of the list spans 40 pixels from 46 + 40 r; its quantity cell
  // the first 62 pixels.
  auto rowTop = [](int row) { return 46 + 40 * row; };
  EXPECT_GT(changed(before, handed, 0, rowTop(0), 62, rowTop(1)), 0) << "the handed quantity";
  EXPECT_EQ(changed(before, handed, 0, rowTop(1), 296, rowTop(12)), 0) << "the rows below";
  EXPECT_GT(changed(handed, priced, 0, rowTop(1), 296, rowTop(2)), 0) << "the new product's row";
  // The product buttons (from 343,206 to the grid's last row) in the fonts
  // taken, the list as it was.
  const platform::Image looked = platform::Image::LoadPng((pictures / "controls-4-wyglad.png").string());
  ASSERT_EQ(looked.Width(), priced.Width());
  EXPECT_GT(changed(priced, looked, 343, 206, 900, 366), 0) << "the buttons' fonts";
  EXPECT_EQ(changed(priced, looked, 0, rowTop(0), 296, rowTop(12)), 0) << "the list";
}

}  // namespace
