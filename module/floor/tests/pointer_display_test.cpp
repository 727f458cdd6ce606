// The second pointer on a real display (Xvfb): a device's moves, presses
// and releases reach this program's dialog under the pointer as a person's
// taps do, a window of another program over the dialog gets nothing, a
// release away from the pressed button taps nothing, and the cursor
// window follows the pointer.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "module/floor/raw_mouse.h"
#include "module/floor/tests/floor_fixture.h"
#include "module/inc/run_dialog.h"
#include "module/templates/templates.h"
#include "platform/raw_input.h"
#include "tests/support/other_x_program.h"
#include "tests/support/xvfb.h"

namespace mesora {
namespace {

// The dialog runtime's pixels: cells of 9 x 20 under a 26-pixel title.
constexpr int kCellWidth = 9, kCellHeight = 20, kTitleHeight = 26;
constexpr int kOk = 20481, kCancel = 20482;

// The number entry (OK and "Anuluj" side by side) telling where it is on
// the screen once its window is up, and what it was told.
class PlacedEntry : public WDialogBase {
 public:
  int HandleEvent(short id, short code) override {
    if (code == dialogs::kStart) {
      HostSetDialogTimer(20);
      started = std::chrono::steady_clock::now();
      return dialogs::kDefault;
    }
    if (code == dialogs::kTick) {
      if (!placed.load()) {
        int32_t r[4];
        HostPlacement ok{}, cancel{};
        if (HostTestDialogWindowRect(r) && HostGetControlPlacement(kOk, &ok) == 0 && HostGetControlPlacement(kCancel, &cancel) == 0) {
          left = r[0];
          top = r[1];
          okX = r[0] + ok.x * kCellWidth + 20;
          okY = r[1] + kTitleHeight + ok.y * kCellHeight + 10;
          cancelX = r[0] + cancel.x * kCellWidth + 20;
          cancelY = r[1] + kTitleHeight + cancel.y * kCellHeight + 10;
          placed.store(true);
        }
      }
      // Never left waiting when the pointer's events do not come.
      if (abandoned.load() || std::chrono::steady_clock::now() - started > std::chrono::seconds(90)) HostEndDialog(-7);
      return dialogs::kHandled;
    }
    if (code == dialogs::kCommand) commands.push_back(id);
    if (code == dialogs::kCommand || code == dialogs::kHold) {
      std::lock_guard<std::mutex> g(lock);
      events.push_back({id, code});
    }
    return dialogs::kDefault;
  }
  // The commands and secondary presses told so far (any thread).
  std::vector<std::pair<int, int>> Events() {
    std::lock_guard<std::mutex> g(lock);
    return events;
  }
  std::atomic<bool> placed{false}, abandoned{false};
  int left = 0, top = 0, okX = 0, okY = 0, cancelX = 0, cancelY = 0;
  std::vector<int> commands;
  std::chrono::steady_clock::time_point started;

 private:
  std::mutex lock;
  std::vector<std::pair<int, int>> events;
};

class PointerOnDisplay : public test::FloorTest {
 protected:
  void SetUp() override {
    static std::string why;
    static const std::string display = testsupport::StartXvfb("1024x768x24", &why);
    if (display.empty()) GTEST_SKIP() << why;
    FloorTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    ASSERT_EQ(HostTestOpenWindows(1), 1);
    mouse.Stop();
    mouse.SetHost(nullptr);
    mouse.SetDevice(0);
    mouse.SetCalibration(nullptr);
    source.AddDevice({21, 0, "/dev/input/event20{Nakładka}"});
    source.AddDevice({22, 0, "/dev/input/event21{Nakładka drugiego stanowiska}"});
    platform::SetRawEventSource(&source);
  }
  void TearDown() override {
    if (IsSkipped()) return;
    mouse.Stop();
    mouse.SetDevice(0);
    HostTestOpenWindows(0);
    platform::SetRawEventSource(nullptr);
    FloorTest::TearDown();
  }
  // A relative step of the device (the pointer starts at 0, 0).
  void Step(int32_t dx, int32_t dy, uint32_t buttons = 0, uint64_t device = 21, int16_t wheel = 0) {
    platform::RawEvent e;
    e.device = device;
    e.dx = dx;
    e.dy = dy;
    e.buttons = buttons;
    e.wheel = wheel;
    source.Push(e);
  }
  RawMouse& mouse = RawMouse::Instance();
  platform::QueuedRawSource source;
};

TEST_F(PointerOnDisplay, TapsReachTheDialogUnderThePointerOnly) {
  PlacedEntry entry;
  testsupport::OtherXProgram other;
  mouse.SetPosition(0, 0);
  mouse.ShowCursorWindow(1);
  mouse.StartReading();
  std::atomic<bool> fed{false};
  std::thread device([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!entry.placed.load() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!entry.placed.load()) return;
    // Another program's window lies over "Anuluj": a tap there is its own.
    if (!other.Show(entry.cancelX - 30, entry.cancelY - 15, 120, 40, 0x0000FF)) return;
    Step(entry.cancelX, entry.cancelY);
    Step(0, 0, 0x1);
    Step(0, 0, 0x2);
    // Pressed on OK, dragged off it and let go: nothing is tapped.
    Step(entry.okX - entry.cancelX, entry.okY - entry.cancelY);
    Step(0, 0, 0x1);
    Step(0, -60);
    Step(0, 0, 0x2);
    // A tap on OK.
    Step(0, 60);
    Step(0, 0, 0x1);
    Step(0, 0, 0x2);
    fed.store(true);
  });
  std::vector<char> record(512, 0);
  const int end = RunDialogWithSlots(&entry, 32206, record.data());
  device.join();
  ASSERT_TRUE(fed.load()) << "the dialog's window or the other program's window did not come: placed "
                          << entry.placed.load() << ", end " << end;
  EXPECT_EQ(end, kOk);
  EXPECT_EQ(entry.commands, std::vector<int>{kOk});
  // The cursor window stands at the pointer.
  int32_t x = 0, y = 0;
  mouse.GetPosition(&x, &y);
  EXPECT_EQ(x, entry.okX);
  EXPECT_EQ(y, entry.okY);
  EXPECT_EQ(mouse.WindowState(), 2);
  const int64_t cursor = HostTestCursorWindowId();
  ASSERT_NE(cursor, 0);
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  xcb_get_geometry_reply_t* g = nullptr;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    g = xcb_get_geometry_reply(c, xcb_get_geometry(c, static_cast<xcb_window_t>(cursor)), nullptr);
    if ((g && g->x == x && g->y == y) || std::chrono::steady_clock::now() > until) break;
    free(g);
    g = nullptr;
    // The last move is carried out by the window loop of this thread.
    HostTestPumpWindows(10);
  }
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->x, x);
  EXPECT_EQ(g->y, y);
  free(g);
  xcb_disconnect(c);
}

// The right and middle buttons and the wheel, row by row: what the dialog
// runtime took (which button, pressed or let go, over which control, at
// which point of it) and what the dialog was told. Every row ends with a
// middle click on the title, so the row's own events have all been handled
// once that click is in the log.
enum class At { kOk, kCancel, kTitle };
struct ButtonAction {
  At at;
  uint32_t buttons;
  uint64_t device = 21;
  int16_t wheel = 0;
};
struct TakenPointer {
  int kind, button, control, x, y;
  bool operator==(const TakenPointer&) const = default;
};
std::ostream& operator<<(std::ostream& o, const TakenPointer& t) {
  return o << "{" << t.kind << ", " << t.button << ", " << t.control << ", " << t.x << ", " << t.y << "}";
}
struct ButtonRow {
  const char* what;
  std::vector<ButtonAction> actions;
  std::vector<TakenPointer> taken;
  std::vector<std::pair<int, int>> told;
  int wheel = 0;                // the wheel's turn over the row
  bool otherOverCancel = false;  // another program's window lies over "Anuluj" from this row on
  bool marker = true;
};

TEST_F(PointerOnDisplay, RightAndMiddleButtonsReachTheControlUnderThePointer) {
  constexpr int kHold = dialogs::kHold, kCommand = dialogs::kCommand;
  // Points 20, 10 into a control, taken one pixel up and left as the
  // pointer hands its messages over; the title's point is 5, 5.
  const TakenPointer rightOnOk{1, 2, kOk, 19, 9}, rightOffOk{2, 2, kOk, 19, 9};
  const std::vector<ButtonRow> rows = {
      {"a right click on OK is OK's secondary press",
       {{At::kOk, 0x4}, {At::kOk, 0x8}}, {rightOnOk, rightOffOk}, {{kOk, kHold}}},
      {"a middle click on Anuluj is taken and triggers nothing",
       {{At::kCancel, 0x10}, {At::kCancel, 0x20}}, {{1, 3, kCancel, 19, 9}, {2, 3, kCancel, 19, 9}}, {}},
      {"right pressed on OK and let go over Anuluj: nothing",
       {{At::kOk, 0x4}, {At::kCancel, 0x8}}, {rightOnOk, {2, 2, kCancel, 19, 9}}, {}},
      {"right pressed on OK and let go over the title: nothing",
       {{At::kOk, 0x4}, {At::kTitle, 0x8}}, {rightOnOk, {2, 2, -1, 4, 4}}, {}},
      {"right pressed on the title and let go over OK: nothing",
       {{At::kTitle, 0x4}, {At::kOk, 0x8}}, {{1, 2, -1, 4, 4}, rightOffOk}, {}},
      {"a right click on OK while the left is held on Anuluj; the left let go over the title taps nothing",
       {{At::kCancel, 0x1}, {At::kOk, 0x4}, {At::kOk, 0x8}, {At::kTitle, 0x2}},
       {{1, 1, kCancel, 19, 9}, rightOnOk, rightOffOk, {2, 1, -1, 4, 4}}, {{kOk, kHold}}},
      {"another station's device clicks on OK with every button: nothing reaches the dialog",
       {{At::kOk, 0x4, 22}, {At::kOk, 0x8, 22}, {At::kOk, 0x10, 22}, {At::kOk, 0x20, 22}, {At::kOk, 0x1, 22}, {At::kOk, 0x2, 22}},
       {}, {}},
      {"the wheel over OK turns the pointer's wheel and presses nothing",
       {{At::kOk, 0x400, 21, 120}, {At::kOk, 0x400, 21, -120}, {At::kOk, 0x400, 21, 120}}, {}, {}, 1},
      {"a right click over another program's window on Anuluj is that program's",
       {{At::kCancel, 0x4}, {At::kCancel, 0x8}}, {}, {}, 0, true},
      {"a left click on OK ends the dialog",
       {{At::kOk, 0x1}, {At::kOk, 0x2}}, {{1, 1, kOk, 19, 9}, {2, 1, kOk, 19, 9}}, {{kOk, kCommand}}, 0, false, false},
  };
  struct Seen {
    std::vector<TakenPointer> taken;
    std::vector<std::pair<int, int>> told;
    std::vector<int> templates;
    int wheel = 0;
    bool complete = false;
  };
  std::vector<Seen> seen(rows.size());
  PlacedEntry entry;
  testsupport::OtherXProgram other;
  HostTestPointerLog(nullptr, 0);
  mouse.SetPosition(0, 0);
  mouse.StartReading();
  std::string trouble;
  std::thread device([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!entry.placed.load() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!entry.placed.load()) {
      trouble = "the dialog's window did not come";
      return entry.abandoned.store(true);
    }
    int x = 0, y = 0;
    auto moveTo = [&](At at) {
      const int tx = at == At::kOk ? entry.okX : at == At::kCancel ? entry.cancelX : entry.left + 5;
      const int ty = at == At::kOk ? entry.okY : at == At::kCancel ? entry.cancelY : entry.top + 5;
      if (tx != x || ty != y) Step(tx - x, ty - y);
      x = tx;
      y = ty;
    };
    std::vector<int32_t> log(6 * 64);
    std::size_t logged = 0, told = 0, expected = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const ButtonRow& row = rows[i];
      if (row.otherOverCancel && !other.Show(entry.cancelX - 30, entry.cancelY - 15, 120, 40, 0x0000FF)) {
        trouble = "the other program's window did not come";
        return entry.abandoned.store(true);
      }
      const int wheelBefore = mouse.Wheel();
      for (const ButtonAction& a : row.actions) {
        moveTo(a.at);
        Step(0, 0, a.buttons, a.device, a.wheel);
      }
      expected += row.taken.size();
      if (row.marker) {
        moveTo(At::kTitle);
        Step(0, 0, 0x10);
        Step(0, 0, 0x20);
        expected += 2;
      }
      // The log holds what the dialog took; the row is over when it holds
      // all the row should give (or the dialog has ended).
      const auto rowUntil = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      std::size_t n = 0;
      for (;;) {
        n = static_cast<std::size_t>(HostTestPointerLog(log.data(), 64));
        if (n >= expected || std::chrono::steady_clock::now() > rowUntil) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      Seen& s = seen[i];
      s.complete = n >= expected;
      for (std::size_t k = logged; k < n; ++k) {
        const int32_t* r = &log[6 * k];
        s.templates.push_back(r[0]);
        s.taken.push_back({r[1], r[2], r[3], r[4], r[5]});
      }
      if (row.marker && s.taken.size() >= 2) s.taken.resize(s.taken.size() - 2);
      logged = n;
      const std::vector<std::pair<int, int>> events = entry.Events();
      s.told.assign(events.begin() + static_cast<std::ptrdiff_t>(std::min(told, events.size())), events.end());
      told = events.size();
      s.wheel = mouse.Wheel() - wheelBefore;
      if (!s.complete) {
        trouble = std::string("the dialog did not take row ") + row.what;
        return entry.abandoned.store(true);
      }
    }
  });
  std::vector<char> record(512, 0);
  const int end = RunDialogWithSlots(&entry, 32206, record.data());
  device.join();
  ASSERT_TRUE(trouble.empty()) << trouble << " (end " << end << ")";
  EXPECT_EQ(end, kOk);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].what);
    EXPECT_EQ(seen[i].taken, rows[i].taken);
    EXPECT_EQ(seen[i].told, rows[i].told);
    EXPECT_EQ(seen[i].wheel, rows[i].wheel);
    for (int t : seen[i].templates) EXPECT_EQ(t, 32206);
  }
}

}  // namespace
}  // namespace mesora
