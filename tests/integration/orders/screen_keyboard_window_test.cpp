// The on-screen keyboard in the real window (orvanta --window under Xvfb):
// the host's operators' list runs in touch mode with the keyboard, which
// keeps clear of the list's bar of keys at its bottom, and a tap on one
// of its keys types into the list under it (Enter opens the current
// operator's form). The person acts by xdotool. The keyboard opened by
// "Klawiatura ekranowa" of the basic options takes the colour of the
// screen opened over it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "tests/support/xvfb.h"
#include "demo_copy.h"
#include "window_host.h"

namespace {

using testsupport::Shell;

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// Where an X window lies on the screen.
Geometry GeometryOf(const std::string& window) {
  Geometry g;
  std::istringstream lines(Shell("xdotool getwindowgeometry --shell " + window));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X") g.x = value;
    else if (key == "Y") g.y = value;
    else if (key == "WIDTH") g.width = value;
    else if (key == "HEIGHT") g.height = value;
  }
  return g;
}

bool Overlaps(const Geometry& a, int top, int bottom) { return a.y < bottom && a.y + a.height > top; }

// The tests' one display; a test skips where Xvfb or xdotool is missing.
const std::string& DisplayError() {
  static std::string error;
  static const std::string display = testsupport::StartXvfb("1280x800x24", &error);
  if (!display.empty()) error.clear();
  return error;
}

#define NEED_A_DISPLAY()                                                                       \
  do {                                                                                         \
    if (DisplayError() == "Xvfb is not installed") GTEST_SKIP() << DisplayError();             \
    ASSERT_EQ(DisplayError(), "");                                                             \
    if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";          \
  } while (0)

TEST(ScreenKeyboardWindow, TheKeyboardKeepsClearOfTheListsKeyBarAndTypesIntoIt) {
  NEED_A_DISPLAY();
  itest::DemoCopy demo("mesora-screen-keyboard-window-");
  ASSERT_TRUE(demo.MakeUnseeded());
  // The list is 566 pixels tall, its bar of keys from 440 down; the
  // keyboard 226, its Enter key at (607, 146); the operator's form 406,
  // its OK and Anuluj from 340 down.
  const struct {
    const char* screens;
    bool keyboardUnderTheList;  // else along the upper edge, over the list's upper part
  } cases[] = {{"1280x800+0+0", true}, {"1280x700+0+0", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screens);
    const int monitorHeight = std::atoi(std::strchr(c.screens, 'x') + 1);
    itest::WindowHost host(demo, std::string("ORVANTA_SCREENS=") + c.screens, "menu \"Operatorzy\"\n");
    const auto list = host.Await("Operatorzy");
    ASSERT_TRUE(list) << host.WaitsIn();
    const std::string keyboard = testsupport::WindowNamed("^Klawiatura ekranowa$");
    ASSERT_FALSE(keyboard.empty());
    const Geometry l = GeometryOf(list->window), k = GeometryOf(keyboard);
    EXPECT_FALSE(Overlaps(k, l.y + 440, l.y + l.height)) << "keyboard at " << k.y << ", list at " << l.y;
    EXPECT_GE(k.y, 0);
    EXPECT_LE(k.y + k.height, monitorHeight);
    if (c.keyboardUnderTheList) EXPECT_GE(k.y, l.y + l.height) << "keyboard at " << k.y << ", list at " << l.y;
    else EXPECT_EQ(k.y, 0);

    // A tap on the keyboard's Enter reaches the list: the current
    // operator's form, the keyboard clear of its buttons.
    itest::ClickAt(keyboard, 607, 146);
    const auto form = host.Await("Operatorzy - Popraw");
    ASSERT_TRUE(form) << host.WaitsIn();
    const Geometry f = GeometryOf(form->window), moved = GeometryOf(keyboard);
    EXPECT_FALSE(Overlaps(moved, f.y + 340, f.y + f.height)) << "keyboard at " << moved.y << ", form at " << f.y;
    form->Keys("Escape");
    ASSERT_TRUE(host.Await("Operatorzy")) << host.WaitsIn();
    list->Keys("Escape");
    const itest::CommandRun r = host.End();
    EXPECT_EQ(r.exitCode, 0) << r.output;
  }
}

// "Klawiatura ekranowa" (F11) of the manager's basic options shows the
// keyboard; "Produkty" (F3), opened while it shows, gives the keyboard its
// own light background behind the keys. Back on the basic options, the
// keyboard stays.
TEST(ScreenKeyboardWindow, TheKeyboardTakesTheColourOfTheScreenOpenedOverIt) {
  NEED_A_DISPLAY();
  itest::DemoCopy demo("mesora-screen-keyboard-colour-");
  ASSERT_TRUE(demo.Make("manager"));
  // The manager logs in on the start screen and opens "Konfiguracja" (F4).
  itest::WindowHost host(demo, "", "menu \"Restauracja\"\npad 3333\nclick 17415\nanswer 20489\nkey F4\n");
  const auto options = host.Await("Dane podstawowe - Kierownik");
  ASSERT_TRUE(options) << host.WaitsIn();
  options->Keys("F11");
  const std::string keyboard = testsupport::WindowNamed("^Klawiatura ekranowa$");
  ASSERT_FALSE(keyboard.empty());
  // Behind the keys: the first cell of the first row, under the title.
  constexpr int kBackX = 4, kBackY = 30;
  constexpr uint32_t kPlain = 0xF2F1ED;  // the host's own dialog background
  constexpr uint32_t kLight = 0xFFFFE0;  // the products' background (COLORREF 0xE0FFFF)
  EXPECT_TRUE(itest::WaitForPicture(keyboard, [](const platform::Image& p) {
    return (p.PixelArgb(kBackX, kBackY) & 0xFFFFFF) == kPlain;
  })) << std::hex << itest::PixelAt(keyboard, kBackX, kBackY);

  options->Keys("F3");
  const auto products = host.Await("Produkty");
  ASSERT_TRUE(products) << host.WaitsIn();
  EXPECT_TRUE(itest::WaitForPicture(keyboard, [](const platform::Image& p) {
    return (p.PixelArgb(kBackX, kBackY) & 0xFFFFFF) == kLight;
  })) << std::hex << itest::PixelAt(keyboard, kBackX, kBackY);
  // A key keeps its own face.
  EXPECT_NE(itest::PixelAt(keyboard, 9 * 2, 26 + 20 + 5), kLight);

  products->Keys("Escape");
  const auto back = host.Await("Dane podstawowe - Kierownik");
  ASSERT_TRUE(back) << host.WaitsIn();
  EXPECT_FALSE(testsupport::WindowNamed("^Klawiatura ekranowa$").empty());
  back->Keys("Escape");
  const auto start = host.Await("Mesora - Restauracja");
  ASSERT_TRUE(start) << host.WaitsIn();
  start->Keys("Escape");
  const itest::CommandRun r = host.End();
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

}  // namespace
