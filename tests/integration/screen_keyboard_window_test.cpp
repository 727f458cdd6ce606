// The on-screen keyboard in the real window (orvanta --window under Xvfb):
// the host's operators' list runs in touch mode with the keyboard, which
// keeps clear of the list's bar of keys at its bottom, and a tap on one
// of its keys types into the list under it (Enter opens the current
// operator's form). The person acts by xdotool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "../support/xvfb.h"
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

TEST(ScreenKeyboardWindow, TheKeyboardKeepsClearOfTheListsKeyBarAndTypesIntoIt) {
  static std::string error;
  static const std::string display = testsupport::StartXvfb("1280x800x24", &error);
  if (error == "Xvfb is not installed") GTEST_SKIP() << error;
  ASSERT_FALSE(display.empty()) << error;
  if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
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

}  // namespace
