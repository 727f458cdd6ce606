// The station's look options in the real window (orvanta --window under
// Xvfb): on the page "Wygląd" of "Opcje lokalne", "Styl... Nazwa
// produktu" opens GTK's font chooser, where a face is searched for and
// taken with a click, and "Kolor tła" opens GTK's colour chooser, where a
// colour is typed; OK stores both in the product name's font text. The
// person acts by xdotool; each step waits until the window shows what it
// needs (the list searched, the colour typed).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>

#include "../support/window_state.h"
#include "../support/xvfb.h"
#include "demo_copy.h"
#include "window_picture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Shell;

// Whether a file of the folder holds the text.
bool FolderHolds(const fs::path& folder, const std::string& text) {
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.find(text) != std::string::npos) return true;
  }
  return false;
}

uint32_t PixelAt(const std::string& window, int x, int y) {
  const platform::Image p = itest::GrabWindow(window);
  return p.Empty() || x >= p.Width() || y >= p.Height() ? 0xFFFFFFFFu : p.PixelArgb(x, y) & 0xFFFFFFu;
}

// Waits (a minute at most) until the test holds for the window's picture.
bool WaitForPicture(const std::string& window, const std::function<bool(const platform::Image&)>& test) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end) {
    const platform::Image p = itest::GrabWindow(window);
    if (!p.Empty() && test(p)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The size of an X window.
std::pair<int, int> SizeOf(const std::string& window) {
  const platform::Image p = itest::GrabWindow(window);
  return {p.Width(), p.Height()};
}

void ClickAt(const std::string& window, int x, int y) {
  Shell("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

bool Gone(const std::string& title) {
  for (int i = 0; i < 600; ++i) {
    if (Shell("xdotool search --onlyvisible --name '" + title + "' 2>/dev/null").empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

TEST(OptionsChoosersWindow, TheFontAndTheColourAreChosenInGtksChoosersAndStored) {
  static std::string error;
  static const std::string display = testsupport::StartXvfb("1280x800x24", &error);
  if (error == "Xvfb is not installed") GTEST_SKIP() << error;
  ASSERT_FALSE(display.empty()) << error;
  if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  itest::DemoCopy demo("mesora-options-choosers-window-");
  ASSERT_TRUE(demo.MakeUnseeded());
  const std::string state = (demo.Top() / "window-state").string();
  const fs::path script = demo.Top() / "options.txt";
  std::ofstream(script) << "menu \"Opcje lokalne\"\nclick 16744\n";  // the page "Wygląd"
  const std::string pidFile = (demo.Top() / "host.pid").string();
  auto host = std::async(std::launch::async, [&] {
    return itest::RunCommand("cd '" + demo.Data() + "' && echo $$ > '" + pidFile + "' && exec env ORVANTA_WINDOW_STATE='" +
                             state + "' ORVANTA_DATA='" + demo.Data() +
                             "' ORVANTA_COMPUTER=KASA1 LSAN_OPTIONS=suppressions=" MESORA_SOURCE_DIR
                             "/cmake/lsan.supp timeout 300 '" MESORA_BIN_DIR "/orvanta' --window --script '" +
                             script.string() + "' 2>&1");
  });
  struct EndHost {
    std::string pidFile;
    std::future<itest::CommandRun>& host;
    ~EndHost() {
      if (!host.valid() || host.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return;
      if (const int n = std::atoi(itest::ReadText(pidFile).c_str()); n > 0) ::kill(n, SIGTERM);
      host.wait();
    }
  } endHost{pidFile, host};

  const auto page = testsupport::WaitForTitle(state, "Opcje lokalne");
  ASSERT_TRUE(page) << itest::ReadText(state);
  // "Styl... Nazwa produktu": cells 1..51 of row 21 (9 x 20 pixels a
  // cell, under the 26-pixel title bar).
  page->Click(90, 26 + 21 * 20 + 10);
  const std::string fonts = testsupport::WindowNamed("^Wybierz czcionkę$");
  ASSERT_FALSE(fonts.empty());
  // The list's first row before and after the search: once it changed,
  // the list holds the faces searched for; a click takes the first.
  const platform::Image before = itest::GrabWindow(fonts);
  ASSERT_FALSE(before.Empty());
  const auto firstRow = [&](const platform::Image& p) {
    for (int y = 60; y < 100; ++y)
      for (int x = 20; x < 360; ++x)
        if (p.PixelArgb(x, y) != before.PixelArgb(x, y)) return true;
    return false;
  };
  Shell("xdotool windowfocus --sync " + fonts + " type --delay 40 'DejaVu Sans Mono Bold'");
  ASSERT_TRUE(WaitForPicture(fonts, firstRow));
  ClickAt(fonts, 200, 80);
  // "Select", the last button of the bottom row.
  const auto [fontsWidth, fontsHeight] = SizeOf(fonts);
  ClickAt(fonts, fontsWidth - 50, fontsHeight - 25);
  ASSERT_TRUE(Gone("^Wybierz czcionkę$"));

  // "Kolor tła": cells 52..102 of row 2; the colour typed into the
  // editor's entry shows on its swatch, then "Select".
  ASSERT_TRUE(testsupport::WaitForTitle(state, "Opcje lokalne"));
  page->Click(52 * 9 + 100, 26 + 2 * 20 + 10);
  const std::string colours = testsupport::WindowNamed("^Wybierz kolor$");
  ASSERT_FALSE(colours.empty());
  Shell("xdotool windowfocus --sync " + colours + " key --delay 100 ctrl+a type --delay 40 '#20C040'");
  Shell("xdotool windowfocus --sync " + colours + " key Return");
  EXPECT_TRUE(WaitForPicture(colours, [](const platform::Image& p) { return (p.PixelArgb(133, 28) & 0xFFFFFF) == 0x20C040; }))
      << std::hex << PixelAt(colours, 133, 28);
  const auto [coloursWidth, coloursHeight] = SizeOf(colours);
  ClickAt(colours, coloursWidth - 50, coloursHeight - 25);
  ASSERT_TRUE(Gone("^Wybierz kolor$"));

  // OK (F12) stores the page: the product name's font text.
  ASSERT_TRUE(testsupport::WaitForTitle(state, "Opcje lokalne"));
  page->Keys("F12");
  const itest::CommandRun r = host.get();
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(FolderHolds(demo.Data(), "DejaVu Sans Mono,10b,85%,#20C040"));
}

}  // namespace
