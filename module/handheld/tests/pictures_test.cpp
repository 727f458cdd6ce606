// The handheld exchange's screens painted by their own procedures: the
// settings dialog and its advanced options, and the exchange window with
// its log lines while the loop runs; a few pixels probed. Pictures go into
// the build folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "transfer_fixture.h"
#include "module/core/settings_store.h"
#include "module/handheld/exchange_window.h"
#include "module/handheld/settings.h"
#include "platform/canvas.h"

namespace mesora::test {
namespace {

constexpr int kCell = 9, kRow = 20, kTitle = 26;

std::string Pictures() { return std::string(MESORA_BIN_DIR) + "/.."; }

class PicturesTest : public HandheldTest {
 protected:
  void SetUp() override {
    HandheldTest::SetUp();
    HostTestSetPictureFolder(Pictures().c_str());
    IniFileCall(2, "Mobilizator", "Param", "%s", exchangeText_.c_str());
  }
  void TearDown() override {
    HostTestSetPictureFolder(nullptr);
    HostTestReleaseClock(0);
    HandheldTest::TearDown();
  }
  static platform::Image Picture(const char* name) { return platform::Image::LoadPng(Pictures() + "/" + name); }
  // How many pixels of the cells (column, row, width, height) differ from
  // the colour at the first one's top left corner.
  static int Marks(const platform::Image& p, int column, int row, int width, int height) {
    const int x0 = column * kCell, y0 = kTitle + row * kRow;
    const COLORREF ground = p.Pixel(x0, y0);
    int n = 0;
    for (int y = y0; y < y0 + height * kRow && y < p.Height(); ++y)
      for (int x = x0; x < x0 + width * kCell && x < p.Width(); ++x)
        if (p.Pixel(x, y) != ground) ++n;
    return n;
  }
};

TEST_F(PicturesTest, SettingsDialogsShowTheirControls) {
  ASSERT_EQ(HostTestSetDialogScript("png handheld-31888.png\nkey F3\npng handheld-31898.png\nkey Esc\nkey Esc\n"), 0);
  MenuHandheldSettings();
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  const platform::Image settings = Picture("handheld-31888.png");
  ASSERT_EQ(settings.Width(), 50 * kCell);
  ASSERT_EQ(settings.Height(), kTitle + 28 * kRow);
  EXPECT_GT(Marks(settings, 1, 13, 48, 8), 500);   // the explanation
  EXPECT_GT(Marks(settings, 5, 22, 40, 2), 200);   // the firewall button
  EXPECT_EQ(Marks(settings, 1, 24, 48, 1), 0);     // nothing between it and the buttons
  const platform::Image advanced = Picture("handheld-31898.png");
  ASSERT_EQ(advanced.Width(), 70 * kCell);
  ASSERT_EQ(advanced.Height(), kTitle + 15 * kRow);
  EXPECT_GT(Marks(advanced, 1, 2, 68, 1), 200);    // the directory in its field
  EXPECT_EQ(Marks(advanced, 1, 11, 68, 1), 0);
}

TEST_F(PicturesTest, ExchangeWindowShowsTheRunsLogLines) {
  ASSERT_EQ(HostTestFixClockAt("2026-03-02", "08:30:00"), 0);
  IniFileCall(2, "Mobilizator", "Adres", "%s", "127.0.0.1");
  IniFileCall(2, "Mobilizator", "Port", "%d", 0);
  ASSERT_EQ(HostTestSetDialogScript("tick 500\npng handheld-31890.png\nkey 0x1000\n"), 0);
  EXPECT_EQ(HandheldExchangeLoop(), 0);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  const platform::Image window = Picture("handheld-31890.png");
  ASSERT_EQ(window.Width(), 78 * kCell);
  // The run logged five lines by then (catalogue, additions, barcodes, the
  // first pass and its time): the list's first rows carry them, the rows
  // below are empty.
  for (int row = 1; row <= 5; ++row) EXPECT_GT(Marks(window, 1, row, 76, 1), 100) << row;
  EXPECT_EQ(Marks(window, 1, 7, 76, 10), 0);
}

}  // namespace
}  // namespace mesora::test
