// The kiosk's screen overlay in the real window (orvanta -wh=kiosk
// --window under Xvfb): with authorisation required before each order,
// the customer's card is asked for in a window over a dim window that
// covers the whole screen; cancelling takes both away, and the next ask
// shows one overlay again, not a second one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/window_state.h"
#include "tests/support/xvfb.h"
#include "demo_copy.h"
#include "host_run.h"
#include "window_host.h"
#include "window_picture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Shell;

// The visible overlay windows' ids.
std::vector<std::string> Overlays() {
  std::istringstream ids(Shell("xdotool search --onlyvisible --name '^Nakładka ekranu$' 2>/dev/null"));
  std::vector<std::string> out;
  for (std::string id; ids >> id;) out.push_back(id);
  return out;
}

bool CardWindow(const testsupport::WaitingDialog& d) { return d.templateId == 32171 || d.templateId == 32172; }

TEST(KioskOverlayWindow, TheCardIsAskedForOverADimmedScreen) {
  static std::string error;
  static const std::string display = testsupport::StartXvfb("1280x800x24", &error);
  if (display.empty()) GTEST_SKIP() << error;
  if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  itest::DemoCopy demo("mesora-kiosk-overlay-window-");
  ASSERT_TRUE(demo.MakeUnseeded());
  // The manager's setup: the first variant offered, "Wymagana autoryzacja
  // do rozpoczęcia każdego zamówienia" on.
  const fs::path setup = demo.Top() / "kiosk-authorise.txt";
  std::ofstream(setup) << "menu \"Samoobsługa\"\nclick 16712\nclick 16821\nend 20481\n";
  const itest::CommandRun set = itest::RunHostIn(demo.Data(), "", "--headless --script '" + setup.string() + "'");
  ASSERT_EQ(set.exitCode, 0) << set.output;

  itest::WindowHost host(demo, "", "", "-wh=kiosk");
  const auto card = testsupport::WaitForDialog(host.State(), CardWindow);
  ASSERT_TRUE(card) << host.WaitsIn();
  // One overlay, as large as the screen.
  const std::vector<std::string> overlay = Overlays();
  ASSERT_EQ(overlay.size(), 1u);
  const std::string geometry = Shell("xdotool getwindowgeometry " + overlay[0]);
  EXPECT_NE(geometry.find("Geometry: 1280x800"), std::string::npos) << geometry;
  // The card's window lies above it: the screen shows the window's own
  // picture where it is, not the overlay's dim grey.
  const platform::Image shown = itest::GrabWindow(card->window);
  ASSERT_FALSE(shown.Empty());
  EXPECT_NE(shown.PixelArgb(shown.Width() / 2, shown.Height() / 2) & 0xFFFFFFu, 0x202020u);

  card->Keys("Escape");
  const auto again = testsupport::WaitForDialog(
      host.State(), [&](const testsupport::WaitingDialog& d) { return CardWindow(d) && d.window != card->window; });
  ASSERT_TRUE(again) << host.WaitsIn();
  EXPECT_EQ(Overlays().size(), 1u);
}

}  // namespace
