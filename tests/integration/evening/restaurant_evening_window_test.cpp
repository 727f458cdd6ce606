// The demo restaurant in windows (scripts/run-demo.sh --window, that is
// demo/run-evening.sh --window) under Xvfb, the evening's first steps
// played by a person's clicks and keys (xdotool): Anna's PIN on the start
// screen, the shift opened, table 5 tapped on the hall's plan, a soup, a
// main course and a beer tapped, sent to the kitchen and the bar. The
// tickets at the kitchen's and the bar's printers are those of the
// headless evening; leaving the restaurant ends the demo and its peers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "tests/support/xvfb.h"
#include "demo_copy.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Shell;
using testsupport::WindowNamed;

bool Has(const std::string& in, const std::string& text) { return in.find(text) != std::string::npos; }

// With no window manager to bring a clicked window to the front, the
// person brings it there before each click and key: the kitchen's station
// fills the screen and may be mapped again over the waiters' one.
void Click(const std::string& window, int x, int y) {
  Shell("xdotool windowraise " + window + " windowfocus --sync " + window + " mousemove --window " + window + " " +
        std::to_string(x) + " " + std::to_string(y) + " click 1");
}

void Key(const std::string& window, const std::string& keys) {
  Shell("xdotool windowraise " + window + " windowfocus --sync " + window + " " + keys);
}

// A walk that stops early closes the demo's windows, so the demo ends now
// rather than at its time limit.
struct ClosesTheDemo {
  std::future<itest::CommandRun>& run;
  ~ClosesTheDemo() {
    for (int tries = 0; tries < 5 && run.valid() && run.wait_for(std::chrono::seconds(0)) != std::future_status::ready; ++tries) {
      Shell("for w in $(xdotool search --name '^Mesora' 2>/dev/null); do xdotool windowkill $w; done 2>/dev/null");
      run.wait_for(std::chrono::seconds(5));
    }
  }
};

// Does `act` until a window of the title shows (a loaded X server may take
// a press before the window is laid out; the sanitizer build on a busy
// machine takes its time): the window, or empty.
template <class Act>
std::string ActUntil(const std::string& title, Act act) {
  std::string found;
  for (int tries = 0; tries < 12 && found.empty(); ++tries) {
    act();
    found = WindowNamed(title, 10);
  }
  return found;
}

// Whether the windows of the title are gone (waits up to `seconds`).
bool Gone(const std::string& title, int seconds = 10) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (Shell("xdotool search --onlyvisible --name '" + title + "' 2>/dev/null").empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// The file's text once it holds `text` (at most 30 seconds).
std::string AwaitText(const fs::path& file, const std::string& text) {
  std::string now;
  for (int i = 0; i < 300; ++i) {
    now = itest::ReadText(file);
    if (Has(now, text)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return now;
}

TEST(RestaurantEveningWindow, TheFirstStepsPlayedByClicksReachTheKitchenAndTheBar) {
  static std::string error;
  static const std::string display = testsupport::StartXvfb("1280x800x24", &error);
  if (error == "Xvfb is not installed") GTEST_SKIP() << error;
  ASSERT_FALSE(display.empty()) << error;
  if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  itest::DemoCopy demo("mesora-evening-window-");
  ASSERT_TRUE(demo.MakeUnseeded());
  const fs::path out = demo.Top() / "evening";
  auto run = std::async(std::launch::async, [&] {
    return itest::RunCommand("LSAN_OPTIONS=suppressions=" MESORA_SOURCE_DIR "/cmake/lsan.supp MESORA_BIN_DIR='" MESORA_BIN_DIR
                             "' timeout 600 '" MESORA_SOURCE_DIR "/demo/run-evening.sh' '" + demo.Data() + "' '" +
                             out.string() + "' --window 2>&1");
  });

  ClosesTheDemo closes{run};

  // The start screen (900 x 626): "OPERATOR" (cells 17-31 of rows 23-25)
  // asks the PIN on the number pad.
  const std::string start = WindowNamed("^Mesora - Restauracja$");
  ASSERT_FALSE(start.empty()) << "no start screen";
  // The kitchen's station fills the screen; on a loaded machine it may
  // open after the start screen and lie over it. With no window manager
  // to bring the waiters' station to the front when it is clicked, the
  // person brings it there first.
  ASSERT_FALSE(WindowNamed("^Mesora - KUCHNIA$").empty()) << "no kitchen screen";
  Shell("xdotool windowraise " + start);
  const std::string pad = ActUntil("^Podaj pin operatora$", [&] { Click(start, 220, 515); });
  ASSERT_FALSE(pad.empty());
  Key(pad, "type --delay 40 1111");
  Key(pad, "key Return");
  // F2: the hall's service asks to open the shift; "Tak".
  const std::string question = ActUntil("^Uwaga$", [&] { Key(start, "key F2"); });
  ASSERT_FALSE(question.empty());
  const std::string hall = ActUntil("^Obsługa sali$", [&] { Key(question, "key t"); });
  ASSERT_FALSE(hall.empty());
  // Table 5 on the plan opens its order.
  const std::string order = ActUntil("^Zamówienie$", [&] { Click(hall, 342, 137); });
  ASSERT_FALSE(order.empty());
  // "Zupy", its second product (Żurek); "Dania główne", the first
  // (Kotlet schabowy); "Napoje", the fifth (Piwo jasne) on the second row.
  for (const auto& [x, y] : {std::pair{463, 105}, {545, 225}, {543, 105}, {410, 225}, {783, 105}, {410, 265}}) {
    Click(order, x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  // The keyboard view opened with the window, its on-screen keyboard over
  // the bar's right part: the keyboard key switches it off.
  Click(order, 477, 46);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // "Zamówienie do kuchni": the count of what was printed.
  const std::string printed = ActUntil("^Uwaga$", [&] { Click(order, 535, 585); });
  ASSERT_FALSE(printed.empty());
  const std::string kitchen = AwaitText(out / "print" / "kuchnia.txt", "Kotlet schabowy");
  const std::string bar = AwaitText(out / "print" / "bar.txt", "Piwo jasne");
  for (const std::string* ticket : {&kitchen, &bar})
    EXPECT_TRUE(Has(*ticket, "Zamówienie:0012\nOperator:Anna Stolik:5\n")) << *ticket;
  EXPECT_TRUE(Has(kitchen, "Żurek staropolski                        1\n")) << kitchen;
  EXPECT_TRUE(Has(kitchen, "Kotlet schabowy                          1\n")) << kitchen;
  EXPECT_FALSE(Has(kitchen, "Piwo")) << kitchen;
  EXPECT_TRUE(Has(bar, "Piwo jasne 0,5 l                         1\n")) << bar;

  // Out of the order, the hall ("Wyjście") and the start screen: the demo
  // ends, and its peers with it. Each is done again until it took.
  Key(printed, "key Return");
  Gone("^Uwaga$");
  for (int tries = 0; tries < 6; ++tries) {
    Key(order, "key Escape");
    if (Gone("^Zamówienie$", 5)) break;
  }
  for (int tries = 0; tries < 6; ++tries) {
    Click(hall, 860, 585);
    if (Gone("^Obsługa sali$", 5)) break;
  }
  for (int tries = 0; tries < 12; ++tries) {
    Key(start, "key Escape");
    if (run.wait_for(std::chrono::seconds(5)) == std::future_status::ready) break;
  }
  ASSERT_EQ(run.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  const itest::CommandRun r = run.get();
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(Has(r.output, "Restauracja w oknie")) << r.output;
}

// Without a display the window demo says so and ends at once.
TEST(RestaurantEveningWindow, WithoutADisplayItSaysSo) {
  const itest::CommandRun r = itest::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY '" MESORA_SOURCE_DIR
                                                "/demo/run-evening.sh' /nonexistent /nonexistent --window 2>&1");
  EXPECT_EQ(r.exitCode, 5) << r.output;
  EXPECT_TRUE(Has(r.output, "Brak ekranu (DISPLAY)")) << r.output;
}

}  // namespace
