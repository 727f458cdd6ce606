// The restaurant's start screen in the real window (orvanta --window under
// Xvfb), used with the mouse as a person would (xdotool): the title shows
// its colour at the opacity the colour value carries, and in the login
// mode of the operator list "OPERATOR" opens the touch list of the
// operators, whose row pressed logs that operator in. Each step waits
// until the host waits in the window it needs and the window shows what
// the step did; the pictures are kept in build/start-screen-window.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/window_state.h"
#include "tests/support/xvfb.h"
#include "demo_copy.h"
#include "window_host.h"
#include "window_road.h"

namespace {

namespace fs = std::filesystem;
using itest::Point;

constexpr uint32_t kNavy = 0x2C5282;   // a list's current row
constexpr uint32_t kWhite = 0xFFFFFF;  // a list's other rows
// The title's 0xC888C0FF: 0x88C0FF at 200/255 over the button's face
// (0xDEE2E8).
constexpr uint32_t kTitleFace = 0xF8C79D;

fs::path Pictures() {
  const fs::path p = fs::path(MESORA_BIN_DIR).parent_path() / "start-screen-window";
  fs::create_directories(p);
  return p;
}

#define NEED_A_DISPLAY()                                                                  \
  static std::string error;                                                               \
  static const std::string display = testsupport::StartXvfb("1280x800x24", &error);       \
  if (error == "Xvfb is not installed") GTEST_SKIP() << error;                            \
  ASSERT_FALSE(display.empty()) << error;                                                 \
  if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed"

TEST(StartScreenWindow, TheTitleShowsItsColourAtTheOpacityItsValueCarries) {
  NEED_A_DISPLAY();
  itest::DemoCopy demo("mesora-start-screen-colour-");
  ASSERT_TRUE(demo.MakeUnseeded());
  itest::WindowHost host(demo, "", "menu \"Restauracja\"\n");
  itest::Road road(host.State(), Pictures());
  const auto start = road.Await("Mesora - Restauracja");
  ASSERT_TRUE(start) << host.WaitsIn();
  // Beside the caption, and the plain colour of the background below it.
  EXPECT_TRUE(road.Shows(*start, "title", {{30, 75, kTitleFace}, {5, 115, 0xFFFFE0}}));
  start->Keys("Escape");
  const itest::CommandRun r = host.End();
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST(StartScreenWindow, TheOperatorTouchListLogsInTheRowPressed) {
  NEED_A_DISPLAY();
  itest::DemoCopy demo("mesora-start-screen-window-");
  // The demo's operators (Anna first), chosen from the list.
  ASSERT_TRUE(demo.Make("option login 0"));
  itest::WindowHost host(demo, "", "menu \"Restauracja\"\n");
  itest::Road road(host.State(), Pictures());
  const auto start = road.Await("Mesora - Restauracja");
  ASSERT_TRUE(start) << host.WaitsIn();
  // Nobody logged in: the list's empty first row is the current one.
  EXPECT_TRUE(road.Shows(*start, "start", {{270, 155, kNavy}, {270, 175, kWhite}}));

  // "OPERATOR" opens the operators' touch list: "Wyloguj się!", then Anna.
  start->Click(220, 515);
  const auto list =
      testsupport::WaitForDialog(host.State(), [](const testsupport::WaitingDialog& d) { return d.templateId == 32197; });
  ASSERT_TRUE(list) << host.WaitsIn();
  EXPECT_TRUE(road.Shows(*list, "operators", {}));
  list->Click(234, 75);
  const auto back = road.Await("Mesora - Restauracja");
  ASSERT_TRUE(back) << host.WaitsIn();
  // Anna is the current operator: her row is the list's current one.
  EXPECT_TRUE(road.Shows(*back, "anna", {{270, 155, kWhite}, {270, 175, kNavy}}));
  back->Keys("Escape");
  const itest::CommandRun r = host.End();
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

}  // namespace
