// The station's look options in the real window (orvanta --window under
// Xvfb): on the page "Wygląd" of "Opcje lokalne", "Styl... Nazwa
// produktu" opens GTK's font chooser, where a face is searched for and
// taken with a click, and "Kolor tła" opens GTK's colour chooser, where a
// colour is typed; OK stores both in the product name's font text. The
// person acts by xdotool; each step waits until the window shows what it
// needs (the list searched, the colour typed).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "tests/support/xvfb.h"
#include "demo_copy.h"
#include "window_host.h"
#include "window_picture.h"

namespace {

using testsupport::Shell;

TEST(OptionsChoosersWindow, TheFontAndTheColourAreChosenInGtksChoosersAndStored) {
  static std::string error;
  static const std::string display = testsupport::StartXvfb("1280x800x24", &error);
  if (error == "Xvfb is not installed") GTEST_SKIP() << error;
  ASSERT_FALSE(display.empty()) << error;
  if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  itest::DemoCopy demo("mesora-options-choosers-window-");
  ASSERT_TRUE(demo.MakeUnseeded());
  itest::WindowHost host(demo, "", "menu \"Opcje lokalne\"\nclick 16744\n");  // the page "Wygląd"

  const auto page = host.Await("Opcje lokalne");
  ASSERT_TRUE(page) << host.WaitsIn();
  // "Styl... Nazwa produktu": cells 1..51 of row 21 (9 x 20 pixels a
  // cell, under the 26-pixel title bar).
  page->Click(90, 26 + 21 * 20 + 10);
  const std::string fonts = testsupport::WindowNamed("^Wybierz czcionkę$");
  ASSERT_FALSE(fonts.empty());
  // The list's first row before and after the search: once it changed,
  // the list holds the faces searched for; a click takes the first.
  const platform::Image before = itest::GrabWindow(fonts);
  ASSERT_FALSE(before.Empty());
  const auto rowsDiffer = [](const platform::Image& a, const platform::Image& b) {
    for (int y = 60; y < 100; ++y)
      for (int x = 20; x < 360; ++x)
        if (a.PixelArgb(x, y) != b.PixelArgb(x, y)) return true;
    return false;
  };
  Shell("xdotool windowfocus --sync " + fonts + " type --delay 40 'DejaVu Sans Mono Bold'");
  ASSERT_TRUE(itest::WaitForPicture(fonts, [&](const platform::Image& p) { return rowsDiffer(p, before); }));
  // GTK filters the list as the letters come, so a list that changed may
  // still show the faces of the text's start (on a busy machine): the row
  // is taken once the list has stayed the same for half a second.
  platform::Image shown = itest::GrabWindow(fonts);
  for (int still = 0, tries = 0; still < 5 && tries < 300; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    platform::Image now = itest::GrabWindow(fonts);
    still = now.Empty() || rowsDiffer(now, shown) ? 0 : still + 1;
    shown = std::move(now);
  }
  itest::ClickAt(fonts, 200, 80);
  itest::ClickAt(fonts, -50, -25);  // "Select", the last button of the bottom row
  ASSERT_TRUE(itest::Gone("^Wybierz czcionkę$"));

  // "Kolor tła": cells 52..102 of row 2; the colour typed into the
  // editor's entry shows on its swatch, then "Select".
  ASSERT_TRUE(host.Await("Opcje lokalne"));
  page->Click(52 * 9 + 100, 26 + 2 * 20 + 10);
  const std::string colours = testsupport::WindowNamed("^Wybierz kolor$");
  ASSERT_FALSE(colours.empty());
  Shell("xdotool windowfocus --sync " + colours + " key --delay 100 ctrl+a type --delay 40 '#20C040'");
  Shell("xdotool windowfocus --sync " + colours + " key Return");
  EXPECT_TRUE(itest::WaitForPicture(colours, [](const platform::Image& p) {
    return (p.PixelArgb(133, 28) & 0xFFFFFF) == 0x20C040;
  })) << std::hex << itest::PixelAt(colours, 133, 28);
  itest::ClickAt(colours, -50, -25);
  ASSERT_TRUE(itest::Gone("^Wybierz kolor$"));

  // OK (F12) stores the page: the product name's font text.
  ASSERT_TRUE(host.Await("Opcje lokalne"));
  page->Keys("F12");
  const itest::CommandRun r = host.End();
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(itest::FolderHolds(demo.Data(), "DejaVu Sans Mono,10b,85%,#20C040"));
}

}  // namespace
