// orvanta --window under Xvfb (started by the test), acted on as a person
// would with xdotool: the host's main window leads through the module's
// menus to a module screen that runs with the module's procedure and
// saves, and the launcher of one program per screen puts each program's
// window full screen on its own monitor of a wide screen split in two.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/window_state.h"
#include "tests/support/xvfb.h"
#include "host_run.h"

namespace {

using testsupport::Shell;
using testsupport::WindowNamed;

using HostRun = itest::CommandRun;

// The host of a window test lives as long as the test may wait for its
// windows on a loaded machine (several waits of up to a minute each); the
// test itself ends it.
HostRun RunHost(const std::string& folder, const std::string& environment, const std::string& options) {
  return itest::RunHostIn(folder, environment, options, 300);
}

class WindowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::string error;
    static const std::string display = testsupport::StartXvfb("1280x800x24", &error);
    if (error == "Xvfb is not installed") GTEST_SKIP() << error;
    ASSERT_FALSE(display.empty()) << error;
    if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    folder_ = std::filesystem::temp_directory_path() /
              ("mesora-window-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
};

// A button of the host's menu windows: one a row two cells high from row
// 1, under the 26-pixel title bar (20 pixels a row).
void ClickEntry(const std::string& window, int entry) {
  Shell("xdotool mousemove --window " + window + " 40 " + std::to_string(66 + 40 * entry) + " click 1");
}

// The window an entry opens. A loaded X server may drop a press made
// before the menu is laid out, so the press is repeated while the window
// does not come (each wait is ten seconds).
std::string OpenedBy(const std::string& menu, int entry, const std::string& title) {
  for (int attempt = 0; attempt < 6; ++attempt) {
    ClickEntry(menu, entry);
    const std::string window = WindowNamed(title, 10);
    if (!window.empty()) return window;
  }
  return {};
}

// Esc in a window (each program gives its newest window the keyboard).
void CloseWithEscape(const std::string& window) { Shell("xdotool windowfocus --sync " + window + " key Escape"); }

// Whether a window of the title is shown now (no waiting).
bool Shown(const std::string& title) {
  return !Shell("xdotool search --onlyvisible --name '" + title + "' 2>/dev/null").empty();
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(WindowHostTest, MainWindowOpensHappyHoursThroughTheModulesMenuAndItSaves) {
  // Each step waits until the host waits for input in the window it needs
  // (the host tells which, ORVANTA_WINDOW_STATE); the menus are scaled to
  // the screen when they are taller than it.
  const std::string state = (folder_ / "window-state").string();
  auto host = std::async(std::launch::async, [&] { return RunHost(folder_.string(), "ORVANTA_WINDOW_STATE='" + state + "'", "--window"); });
  using testsupport::WaitForTitle;
  // A button of the host's menu windows: one a row two cells high from row
  // 1, under the 26-pixel title bar (20 pixels a row). A loaded X server
  // may drop a press made before the menu is laid out, so the press is
  // repeated while the window it opens does not come.
  auto open = [&](const testsupport::WaitingDialog& menu, int n, const std::string& title) {
    std::optional<testsupport::WaitingDialog> opened;
    for (int attempt = 0; attempt < 6 && !opened; ++attempt) {
      menu.Click(40, 66 + 40 * n);
      opened = WaitForTitle(state, title, 20);
    }
    return opened;
  };
  const auto desk = WaitForTitle(state, "Orvanta - Mesora");
  ASSERT_TRUE(desk);
  // " ~M~esora ": the module's top menu
  const auto top = open(*desk, 0, " Mesora ");
  ASSERT_TRUE(top);
  // "Konfi~g~uracja", after "~R~estauracja", three lists, the two events
  // entries and the reservations.
  const auto configuration = open(*top, 7, "Konfiguracja");
  ASSERT_TRUE(configuration);
  // after the three options pages and eight further entries
  const auto list = open(*configuration, 11, "Rabaty czasowe Happy Hours");
  ASSERT_TRUE(list);
  // "Rabat nr ~1~": the module's procedure names the definition in the title.
  const auto screen = open(*list, 0, "Rabat Happy Hours nr 1");
  ASSERT_TRUE(screen);
  // "Od godz:" is the field at cells 16..26 of row 1; F12 is OK.
  screen->Click(164, 56);
  screen->Type("12:00");
  screen->Keys("F12");
  // Saved, the list and the menus close: the main window waits again.
  const auto back = WaitForTitle(state, "Orvanta - Mesora");
  ASSERT_TRUE(back) << ReadFile(state);
  EXPECT_NE(ReadFile(folder_ / "CONFIG" / "REC00183.CFG").find("12:00"), std::string::npos);
  back->Keys("Escape");
  const HostRun r = host.get();
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("moduł Mesora zatrzymany (0)"), std::string::npos) << r.output;
}

TEST_F(WindowHostTest, LauncherPutsEachScreensProgramOnItsMonitor) {
  auto host = std::async(std::launch::async, [&] {
    return RunHost(folder_.string(), "ORVANTA_SCREENS=640x480+0+0,640x480+640+0", "--window -wh=mesoramulti");
  });
  // This computer has no raw pointer devices: each screen's program says
  // so first and waits for its OK.
  std::set<std::string> told;
  for (int i = 0; i < 100 && told.size() < 2; ++i) {
    std::istringstream ids(testsupport::WindowsNamed("^Uwaga$"));
    for (std::string id; std::getline(ids, id);)
      if (!id.empty() && told.insert(id).second) Shell("xdotool windowfocus --sync " + id + " key Return");
    if (told.size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(told.size(), 2u);
  std::vector<std::string> windows;
  for (int i = 0; i < 100 && windows.size() < 2; ++i) {
    windows.clear();
    std::istringstream ids(testsupport::WindowsNamed("^Orvanta - Mesora$"));
    for (std::string id; std::getline(ids, id);)
      if (!id.empty()) windows.push_back(id);
    if (windows.size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(windows.size(), 2u);
  std::set<std::string> places;
  for (const std::string& w : windows) {
    const std::string geometry = Shell("xdotool getwindowgeometry " + w + " 2>&1");
    EXPECT_NE(geometry.find("Geometry: 640x480"), std::string::npos) << geometry;  // full screen
    places.insert(geometry.substr(geometry.find("Position: "), geometry.find(" (screen") - geometry.find("Position: ")));
  }
  EXPECT_EQ(places, (std::set<std::string>{"Position: 0,0", "Position: 640,0"}));
  for (const std::string& w : windows) CloseWithEscape(w);
  const HostRun r = host.get();
  EXPECT_EQ(r.exitCode, 0) << r.output;
  std::size_t programs = 0;
  for (std::size_t at = r.output.find("zatrzymany (0)"); at != std::string::npos; at = r.output.find("zatrzymany (0)", at + 1))
    ++programs;
  EXPECT_EQ(programs, 3u) << r.output;  // the launcher and the two screens' programs
}

TEST_F(WindowHostTest, KitchenRunModeShowsTheDisplayFullScreenAndItsEndEndsTheProgram) {
  const std::filesystem::path script = folder_ / "kitchen.txt";
  std::ofstream(script) << "png kitchen-window.png\n";
  auto host = std::async(std::launch::async, [&] {
    return RunHost(folder_.string(), "ORVANTA_SCREENS=1280x800+0+0",
                   "--window -wh=kuchnia --script '" + script.string() + "' --pictures '" + folder_.string() + "'");
  });
  // First the warning that the terminal is switched off (OK goes on).
  const std::string warning = WindowNamed("^uwaga$");
  ASSERT_FALSE(warning.empty());
  Shell("xdotool windowfocus --sync " + warning + " key Return");
  const std::string display = WindowNamed("^Mesora - KUCHNIA$");
  ASSERT_FALSE(display.empty());
  const std::string geometry = Shell("xdotool getwindowgeometry " + display + " 2>&1");
  EXPECT_NE(geometry.find("Geometry: 1280x800"), std::string::npos) << geometry;  // full screen
  // The display is enlarged to the screen (141 x 37 cells); "Koniec" is
  // its bottom-right button. Esc does not end a kitchen terminal.
  CloseWithEscape(display);
  for (int attempt = 0; attempt < 3 && Shown("^Mesora - KUCHNIA$"); ++attempt) {
    Shell("xdotool windowfocus --sync " + display + " mousemove --window " + display + " 1230 745 click 1");
    for (int i = 0; i < 50 && Shown("^Mesora - KUCHNIA$"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const HostRun r = host.get();
  EXPECT_EQ(r.exitCode, 1) << r.output;  // the kitchen program ends with its display
  std::error_code ec;
  EXPECT_GT(std::filesystem::file_size(folder_ / "kitchen-window.png", ec), 1000u) << r.output;
}

}  // namespace
