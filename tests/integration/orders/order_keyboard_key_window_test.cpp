// The order window's keyboard key in the real window (orvanta --window under
// Xvfb), clicked by a person with xdotool: one key shows in its place, its
// picture telling the keyboard view (a green keyboard while it is on, a grey
// one while it is off), and each click switches the view the other way:
// on, the symbol button and the keyboard's place in the lower right and the
// products' paging on the left; off, the products over the whole grid with
// their paging on the right. A view switched on by the key opens with the
// next window; one switched off does not. The host's on-screen keyboard
// shows with the view, put under the keyboard's place in the lower right
// (over the right of the products' paging), and goes with it. What the
// window shows is read back from the display (the pictures are kept in
// build/order-keyboard-window).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/xvfb.h"
#include "demo_copy.h"
#include "window_host.h"
#include "window_road.h"

namespace {

using itest::Point;

// The key in the window's title row and the pixels that tell the view.
constexpr int kKeyX = 477, kKeyY = 46;
const std::vector<Point> kViewOn = {
    {478, 50, 0x78C878},  // the key's keyboard: green
    {700, 385, 0x29F1F1},  // the symbol button
    {373, 505, 0xDEE2E8},  // the products' paging on the left
};
const std::vector<Point> kViewOff = {
    {478, 50, 0xC8C8C8},  // the key's keyboard: grey
    {700, 385, 0xC0C0C0},  // no symbol button over the grid
    {373, 505, 0xC0C0C0},
    {790, 505, 0xDEE2E8},  // the paging on the right
};

const std::string& DisplayError() {
  static std::string error;
  static const std::string display = testsupport::StartXvfb("1280x800x24", &error);
  if (!display.empty()) error.clear();
  return error;
}

TEST(OrderKeyboardKeyWindow, ClicksSwitchTheViewOffAndOnAndAViewSwitchedOnOpensWithTheNextWindow) {
  if (DisplayError() == "Xvfb is not installed") GTEST_SKIP() << DisplayError();
  ASSERT_EQ(DisplayError(), "");
  if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  itest::DemoCopy demo("mesora-order-keyboard-window-");
  ASSERT_TRUE(demo.Make("tables"));
  const itest::fs::path pictures = itest::fs::path(MESORA_BIN_DIR).parent_path() / "order-keyboard-window";
  itest::fs::create_directories(pictures);
  // Anna opens table 5's order from the host's menu; the person takes it
  // from there.
  const std::string toTheOrder = "pad 1111\npad 5\nmenu \"Stolik - zamówienie\"\n";
  struct Run {
    const char* name;
    const std::vector<Point>* opens;  // the view the window opens with
    int clicks;                       // the person's clicks on the key
  };
  // Nothing stored: the view on. Off, on, off: the next window opens
  // without it; switched on there, the one after opens with it.
  const Run runs[] = {{"first", &kViewOn, 3}, {"second", &kViewOff, 1}, {"third", &kViewOn, 0}};
  for (const Run& run : runs) {
    SCOPED_TRACE(run.name);
    itest::WindowHost host(demo, "", toTheOrder);
    itest::Road road(host.State(), pictures);
    const auto order = road.Await("Zamówienie");
    ASSERT_TRUE(order);
    // The keyboard's window is there with the view on, and only then.
    auto keyboardShown = [] { return !testsupport::WindowNamed("^Klawiatura ekranowa$", 2).empty(); };
    EXPECT_TRUE(road.Shows(*order, std::string(run.name) + "-opened", *run.opens));
    EXPECT_EQ(keyboardShown(), run.opens == &kViewOn);
    const std::vector<Point>* shown = run.opens;
    for (int i = 0; i < run.clicks; ++i) {
      order->Click(kKeyX, kKeyY);
      shown = shown == &kViewOn ? &kViewOff : &kViewOn;
      EXPECT_TRUE(road.Shows(*order, std::string(run.name) + "-click-" + std::to_string(i + 1), *shown));
      EXPECT_EQ(keyboardShown(), shown == &kViewOn) << "click " << i + 1;
    }
    // Esc leaves the order, and the host with the script's menu entry done.
    order->Keys("Escape");
    const itest::CommandRun r = host.End();
    EXPECT_EQ(r.exitCode, 0) << r.output;
  }
}

}  // namespace
