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
          okX = r[0] + ok.x * kCellWidth + 20;
          okY = r[1] + kTitleHeight + ok.y * kCellHeight + 10;
          cancelX = r[0] + cancel.x * kCellWidth + 20;
          cancelY = r[1] + kTitleHeight + cancel.y * kCellHeight + 10;
          placed.store(true);
        }
      }
      // Never left waiting when the pointer's events do not come.
      if (std::chrono::steady_clock::now() - started > std::chrono::seconds(90)) HostEndDialog(-7);
      return dialogs::kHandled;
    }
    if (code == dialogs::kCommand) commands.push_back(id);
    return dialogs::kDefault;
  }
  std::atomic<bool> placed{false};
  int okX = 0, okY = 0, cancelX = 0, cancelY = 0;
  std::vector<int> commands;
  std::chrono::steady_clock::time_point started;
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
  void Step(int32_t dx, int32_t dy, uint32_t buttons = 0) {
    platform::RawEvent e;
    e.device = 21;
    e.dx = dx;
    e.dy = dy;
    e.buttons = buttons;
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

}  // namespace
}  // namespace mesora
