// The second pointer: mapping of calibrated and relative devices, the
// device it follows, the messages it hands on and its cursor window.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "module/floor/raw_mouse.h"
#include "platform/raw_input.h"

namespace mesora {
namespace {

struct Posted {
  intptr_t window;
  int message;
  uintptr_t wParam;
  int x = 0, y = 0;
  bool operator==(const Posted&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Posted& p) {
  return o << "{" << p.window << ", 0x" << std::hex << p.message << ", 0x" << p.wParam << std::dec << ", " << p.x
           << ", " << p.y << "}";
}

// A screen of 1920 x 1080 at (0, 0) with one window of this program on it.
class FakePointerHost : public PointerHost {
 public:
  bool CreateCursorWindow() override {
    ++creations;
    return canCreate;
  }
  void MoveCursorWindow(int, int) override {}
  void ShowCursorWindow(bool) override {}
  void DestroyCursorWindow() override { ++destroyed; }
  PointerRect MonitorRect() override { return monitor; }
  PointerRect DesktopRect() override { return monitor; }
  intptr_t MainWindow() override { return 7; }
  intptr_t WindowAt(int x, int, bool* own) override {
    *own = true;
    return x < 960 ? 1 : 2;  // two windows side by side
  }
  int HitTest(intptr_t, int, int) override { return hit; }
  void Post(intptr_t window, int message, uintptr_t wParam, int x, int y) override {
    std::lock_guard<std::mutex> g(lock);
    posted.push_back({window, message, wParam, x, y});
  }
  void Activate(intptr_t window) override { activated.push_back(window); }

  std::vector<int> Messages(intptr_t window) {
    std::lock_guard<std::mutex> g(lock);
    std::vector<int> out;
    for (const Posted& p : posted)
      if (p.window == window) out.push_back(p.message);
    return out;
  }

  PointerRect monitor{0, 0, 1920, 1080};
  bool canCreate = true;
  int creations = 0, destroyed = 0, hit = kHitClient;
  std::mutex lock;
  std::vector<Posted> posted;
  std::vector<intptr_t> activated;
};

class RawMouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mouse.Stop();
    mouse.SetHost(&host);
    mouse.SetDevice(0);
    mouse.SetCalibration(nullptr);
    mouse.SetPosition(0, 0);
  }
  void TearDown() override {
    mouse.Stop();
    mouse.SetHost(nullptr);
    mouse.SetDevice(0);
    mouse.SetCalibration(nullptr);
    platform::SetRawEventSource(nullptr);
  }
  static platform::RawEvent Event(uint64_t device, uint32_t flags, int32_t dx, int32_t dy, uint32_t buttons = 0) {
    platform::RawEvent e;
    e.device = device;
    e.flags = flags;
    e.dx = dx;
    e.dy = dy;
    e.buttons = buttons;
    return e;
  }
  FakePointerHost host;
  RawMouse& mouse = RawMouse::Instance();
};

TEST_F(RawMouseTest, CalibratedAbsoluteDeviceMapsOntoTheMonitor) {
  const PointerRect calibration{1000, 2000, 60000, 50000};
  mouse.SetCalibration(&calibration);
  struct Case {
    int32_t dx, dy, x, y;
  } cases[] = {{31000, 27000, 960, 540}, {1000, 2000, 0, 0}, {61000, 52000, 1920, 1080}};
  for (const Case& c : cases) {
    ASSERT_EQ(mouse.OnRawInput(Event(5, platform::kRawAbsolute, c.dx, c.dy)), 1);
    int32_t x = -1, y = -1;
    mouse.GetPosition(&x, &y);
    EXPECT_EQ(x, c.x) << c.dx;
    EXPECT_EQ(y, c.y) << c.dy;
  }
  // The way back: a position set on the screen gives the device point.
  mouse.SetPosition(960, 540);
  int32_t dx = 0, dy = 0;
  mouse.GetDevicePosition(&dx, &dy);
  EXPECT_EQ(dx, 31000);
  EXPECT_EQ(dy, 27000);
}

TEST_F(RawMouseTest, RelativeDeviceStaysOnTheMonitorWhateverTheDelta) {
  struct Case {
    int32_t dx, dy, x, y;
  } cases[] = {
      {-5, -5, 0, 0},                    // left of the left edge
      {100, 50, 100, 50},                // an ordinary move
      {5000, 5000, 1919, 1079},          // past the right and bottom edges
      {INT32_MIN, INT32_MAX, 0, 1079},   // huge deltas only reach the edges
      {INT32_MAX, INT32_MIN, 1919, 0},
  };
  for (const Case& c : cases) {
    // Unknown flag bits are carried and ignored: the event stays relative.
    ASSERT_EQ(mouse.OnRawInput(Event(5, 0xFFF0, c.dx, c.dy)), 1);
    int32_t x = -1, y = -1;
    mouse.GetPosition(&x, &y);
    EXPECT_EQ(x, c.x) << c.dx;
    EXPECT_EQ(y, c.y) << c.dy;
  }
  EXPECT_EQ(mouse.IsAbsolute(), 0);
  EXPECT_EQ(mouse.IsVirtual(), 0);
}

TEST_F(RawMouseTest, FirstDeviceHeardIsFollowedAndOthersIgnored) {
  EXPECT_EQ(mouse.OnRawInput(Event(0, 0, 1, 1)), 0);  // no device at all
  EXPECT_EQ(mouse.OnRawInput(Event(9, 0, 10, 10)), 1);
  EXPECT_EQ(mouse.Device(), 9u);
  EXPECT_EQ(mouse.OnRawInput(Event(4, 0, 500, 500)), 0);
  int32_t x = 0, y = 0;
  mouse.GetPosition(&x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 10);
  EXPECT_EQ(mouse.SetDevice(4), 9u);
  EXPECT_EQ(mouse.OnRawInput(Event(9, 0, 1, 1)), 0);
  EXPECT_EQ(mouse.OnRawInput(Event(4, 0, 1, 1)), 1);
}

TEST_F(RawMouseTest, ButtonsBecomeClientMessagesOfTheWindowUnderThePointer) {
  mouse.OnRawInput(Event(3, 0, 100, 100, 0x1));
  mouse.OnRawInput(Event(3, 0, 0, 0, 0x2));
  mouse.OnRawInput(Event(3, 0, 1000, 0, 0x4));
  mouse.OnRawInput(Event(3, 0, 0, 0, 0x8));
  EXPECT_EQ(host.Messages(1), (std::vector<int>{kMsgSetCursor, kMsgLButtonDown, kMsgSetCursor, kMsgLButtonUp}));
  EXPECT_EQ(host.Messages(2), (std::vector<int>{kMsgSetCursor, kMsgRButtonDown, kMsgSetCursor, kMsgRButtonUp}));
  platform::RawEvent wheel = Event(3, 0, 0, 0, 0x400);
  wheel.wheel = -120;
  const int32_t before = mouse.Wheel();
  mouse.OnRawInput(wheel);
  EXPECT_EQ(mouse.Wheel(), before - 1);
}

// Each button's going down and up, one event after another at (300, 200):
// the message of the first button bit that applies, the buttons held in
// wParam, the point one pixel up and left. Over the client area the cursor
// shape goes first; elsewhere a press with nothing held before takes its
// non-client form and a move with nothing held is a non-client move.
TEST_F(RawMouseTest, EveryButtonGivesItsMessageWithTheButtonsHeld) {
  constexpr uintptr_t kCaption = 2;
  auto cursor = [](uintptr_t hit, int message) {
    return Posted{1, kMsgSetCursor, hit | (static_cast<uintptr_t>(message) << 16), 0, 0};
  };
  struct Case {
    int hit;
    uint32_t buttons;
    std::vector<Posted> posted;
    int32_t left, right, middle;
  };
  const Case cases[] = {
      {kHitClient, 0x4, {cursor(1, kMsgRButtonDown), {1, kMsgRButtonDown, 0x2, 299, 199}}, 0, 1, 0},
      {kHitClient, 0x10, {cursor(1, kMsgMButtonDown), {1, kMsgMButtonDown, 0x12, 299, 199}}, 0, 1, 1},
      {kHitClient, 0x8, {cursor(1, kMsgRButtonUp), {1, kMsgRButtonUp, 0x10, 299, 199}}, 0, 0, 1},
      {kHitClient, 0x20, {cursor(1, kMsgMButtonUp), {1, kMsgMButtonUp, 0x0, 299, 199}}, 0, 0, 0},
      // Two bits in one event: the left one's message, both buttons down.
      {kHitClient, 0x5, {cursor(1, kMsgLButtonDown), {1, kMsgLButtonDown, 0x1, 299, 199}}, 1, 1, 0},
      {kHitClient, 0xA, {cursor(1, kMsgLButtonUp), {1, kMsgLButtonUp, 0x0, 299, 199}}, 0, 0, 0},
      {kHitClient, 0x400, {cursor(1, kMsgMouseMove), {1, kMsgMouseMove, 0x0, 299, 199}}, 0, 0, 0},
      {kCaption, 0x0, {cursor(kCaption, kMsgMouseMove), {1, kMsgNcMouseMove, kCaption, 299, 199}}, 0, 0, 0},
      {kCaption, 0x4, {{1, kMsgNcRButtonDown, kCaption, 299, 199}}, 0, 1, 0},
      {kCaption, 0x8, {{1, kMsgRButtonUp, kCaption, 299, 199}}, 0, 0, 0},
      // The middle button has no non-client form.
      {kCaption, 0x10, {{1, kMsgMButtonDown, kCaption, 299, 199}}, 0, 0, 1},
      {kCaption, 0x20, {{1, kMsgMButtonUp, kCaption, 299, 199}}, 0, 0, 0},
  };
  mouse.SetPosition(300, 200);
  // Whatever an earlier test left held goes up first.
  ASSERT_EQ(mouse.OnRawInput(Event(3, 0, 0, 0, 0x2 | 0x8 | 0x20)), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "hit " << c.hit << ", buttons 0x" << std::hex << c.buttons);
    host.hit = c.hit;
    {
      std::lock_guard<std::mutex> g(host.lock);
      host.posted.clear();
    }
    ASSERT_EQ(mouse.OnRawInput(Event(3, 0, 0, 0, c.buttons)), 1);
    {
      std::lock_guard<std::mutex> g(host.lock);
      EXPECT_EQ(host.posted, c.posted);
    }
    int32_t left = -1, right = -1, middle = -1;
    mouse.Buttons(&left, &right, &middle);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
    EXPECT_EQ(middle, c.middle);
  }
}

TEST_F(RawMouseTest, CloseBoxPressActivatesAndOnlyThePressedWindowCloses) {
  host.hit = kHitClose;
  mouse.OnRawInput(Event(3, 0, 100, 100, 0x1));  // press on window 1's close box
  EXPECT_EQ(host.activated, (std::vector<intptr_t>{1}));
  mouse.OnRawInput(Event(3, 0, 0, 0, 0x2));
  EXPECT_EQ(host.Messages(1).back(), kMsgClose);
  // Pressed on window 1, dragged and released over window 2's close box:
  // neither closes.
  mouse.OnRawInput(Event(3, 0, 0, 0, 0x1));
  mouse.OnRawInput(Event(3, 0, 1000, 0, 0x2));
  EXPECT_EQ(host.Messages(1).back(), kMsgNcLButtonDown);
  for (int m : host.Messages(2)) EXPECT_NE(m, kMsgClose);
}

TEST_F(RawMouseTest, CursorWindowThatCannotBeMadeNeverHoldsCallers) {
  mouse.Stop();
  host.canCreate = false;
  host.creations = host.destroyed = 0;
  // Callers on two threads: neither waits for a window that never comes,
  // and the pointer still moves and posts.
  std::thread other([&] { mouse.SetPosition(50, 50); });
  EXPECT_EQ(mouse.OnRawInput(Event(3, 0, 10, 10)), 1);
  other.join();
  EXPECT_EQ(mouse.WindowState(), 3);
  EXPECT_EQ(host.creations, 1);
  EXPECT_FALSE(host.Messages(1).empty());
  EXPECT_EQ(mouse.ShowCursorWindow(1), 1);
  EXPECT_EQ(mouse.ShowCursorWindow(0), 0);
  mouse.Stop();
  EXPECT_EQ(mouse.WindowState(), 0);
  EXPECT_EQ(host.destroyed, 0);
}

TEST_F(RawMouseTest, EventsFedFromAnotherThreadReachThePointer) {
  platform::QueuedRawSource source;
  source.AddDevice({11, 0, "/dev/input/event10{Nakładka}"});
  platform::SetRawEventSource(&source);
  std::vector<platform::RawDevice> devices;
  ASSERT_EQ(platform::RawDeviceList(&devices), 1);
  EXPECT_EQ(devices[0].handle, 11u);
  mouse.StartReading();
  std::thread feeder([&] {
    for (int i = 0; i < 20; ++i) source.Push(Event(11, 0, 10, 5));
    source.Push(Event(11, 0, 0, 0, 0x1));
  });
  int32_t x = 0, y = 0, left = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    mouse.GetPosition(&x, &y);
    mouse.Buttons(&left, nullptr, nullptr);
    if (left == 1) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  feeder.join();
  mouse.Stop();
  EXPECT_EQ(left, 1);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 100);
  // Stop ended the reading thread; later events wait in the source.
  source.Push(Event(11, 0, 10, 5));
  mouse.GetPosition(&x, &y);
  EXPECT_EQ(x, 200);
}

}  // namespace
}  // namespace mesora
