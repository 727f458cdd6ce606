// The screens of the waiter's road shown by orvanta --window on screens of
// 800x600, 1024x768 and 1920x1080 (the host's screen list on one Xvfb of
// 1920x1080): each window lies wholly inside its screen (the script's
// window-png step fails otherwise), a full-screen one covers it, and what
// each window shows is kept as a picture of that size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../integration/demo_copy.h"
#include "../support/xvfb.h"

namespace {

namespace fs = std::filesystem;

// The road's screens: the start screen, the operator list, the PIN pad, a
// message box, the order window of table 5, the payment dialog and the
// kitchen display; each window's picture is taken, then it is closed.
constexpr char kScript[] =
    "template 31826\nwindow-png start-screen.png\nend 0x5002\n"
    "template 32197\nwindow-png operators.png\nend 0x5002\n"
    "numberpad \"Podaj pin operatora\" 9999999999 0 pin\nclick 16897\nclick 16898\nexpect-text 16913 \"∙∙\"\n"
    "window-png pin-pad.png\nend 0x5002\n"
    "box \"Uwaga\" \"Nie masz uprawnień\\ndo obsługi tego stolika!\" 0x43C008\nwindow-png box.png\nend 0x5001\n"
    "pad 1111\npad 5\nmenu \"Stolik - zamówienie\"\nexpect-text 16675 \"\\x01c\\x01Stolik 5\\n#0012\"\n"
    "window-png order-window.png\nkey Esc\n"
    "template 31838\nwindow-png payment.png\nend 0x5002\n"
    "template 31872\nwindow-png kitchen.png\nend 0x5002\n";

struct Size {
  const char* name;
  int width, height;
};

class ScreenSizes : public ::testing::TestWithParam<Size> {};

TEST_P(ScreenSizes, EveryScreenOfTheRoadLiesInsideTheScreen) {
  std::string error;
  const std::string display = testsupport::StartXvfb("1920x1080x24", &error);
  if (error == "Xvfb is not installed") GTEST_SKIP() << error;
  ASSERT_FALSE(display.empty()) << error;
  const Size size = GetParam();
  itest::DemoCopy demo((std::string("mesora-screens-") + size.name + "-").c_str());
  ASSERT_TRUE(demo.MakeUnseeded());
  const fs::path script = demo.Top() / "screens.txt";
  std::ofstream(script) << kScript;
  const std::string screens = std::to_string(size.width) + "x" + std::to_string(size.height) + "+0+0";
  const itest::CommandRun r = itest::RunHostIn(
      demo.Data(), "ORVANTA_SCREENS=" + screens,
      "--window --script '" + script.string() + "' --pictures '" + demo.Pictures().string() + "'", 300);
  // Every window-png held: no window went past its screen.
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const char* name : {"start-screen", "operators", "pin-pad", "box", "order-window", "payment", "kitchen"}) {
    const platform::Image picture = platform::Image::LoadPng((demo.Pictures() / (std::string(name) + ".png")).string());
    ASSERT_FALSE(picture.Empty()) << name << r.output;
    EXPECT_LE(picture.Width(), size.width) << name;
    EXPECT_LE(picture.Height(), size.height) << name;
    // Kept beside the test's pictures for a look: <size>-<screen>.png.
    const fs::path kept = fs::path(MESORA_BIN_DIR).parent_path() / "screen-sizes" / (std::string(size.name) + "-" + name + ".png");
    fs::create_directories(kept.parent_path());
    fs::copy_file(demo.Pictures() / (std::string(name) + ".png"), kept, fs::copy_options::overwrite_existing);
  }
  // Each window shows its title bar at its top left, as the box does.
  const platform::Image box = platform::Image::LoadPng((demo.Pictures() / "box.png").string());
  for (const char* name : {"start-screen", "operators", "pin-pad", "order-window", "payment", "kitchen"})
    EXPECT_EQ(itest::PixelOf(demo.Pictures() / (std::string(name) + ".png"), 3, 3), box.Pixel(3, 3)) << name;
  // The kitchen display is enlarged to the screen; the start screen (900 x
  // 626 as painted) is scaled down to fit the smallest one.
  const platform::Image start = platform::Image::LoadPng((demo.Pictures() / "start-screen.png").string());
  if (size.width < 900) EXPECT_LT(start.Width(), 900);
}

INSTANTIATE_TEST_SUITE_P(ThreeScreens, ScreenSizes,
                         ::testing::Values(Size{"800x600", 800, 600}, Size{"1024x768", 1024, 768},
                                           Size{"1920x1080", 1920, 1080}),
                         [](const ::testing::TestParamInfo<Size>& i) { return std::string("s") + i.param.name; });

}  // namespace
