// Raw pointer events of an X display: XTest moves and clicks the pointer
// of an Xvfb display and the XInput2 source reads them as raw events.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "platform/raw_input.h"
#include "tests/support/xvfb.h"

#if defined(MESORA_HAVE_XTEST)
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#endif

namespace {

#if defined(MESORA_HAVE_XTEST)
// The XInput2 source of an Xvfb display and an XTest connection that moves
// and clicks its pointer.
class XTestRawInput : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    const std::string display = testsupport::StartXvfb("1024x768x24", &why);
    if (display.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(source.Open(display.c_str()));
    fake = XOpenDisplay(display.c_str());
    ASSERT_NE(fake, nullptr);
  }
  void TearDown() override {
    if (fake) XCloseDisplay(fake);
  }
  platform::XInputRawSource source;
  Display* fake = nullptr;
};

TEST_F(XTestRawInput, XInputSourceReadsXTestMotionAndButtons) {
  std::vector<platform::RawDevice> devices;
  ASSERT_GT(source.Devices(&devices), 0);
  XTestFakeRelativeMotionEvent(fake, 7, -3, CurrentTime);
  XTestFakeButtonEvent(fake, 1, True, CurrentTime);
  XTestFakeButtonEvent(fake, 1, False, CurrentTime);
  XFlush(fake);
  // Read until the release came (bounded), summing the motion.
  int32_t dx = 0, dy = 0;
  uint32_t buttons = 0;
  uint64_t device = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(buttons & 0x2) && std::chrono::steady_clock::now() < until) {
    platform::RawEvent e;
    if (source.Next(&e, 100) != 1) continue;
    dx += e.dx;
    dy += e.dy;
    buttons |= e.buttons;
    device = e.device;
  }
  EXPECT_EQ(buttons & 0x3, 0x3u);
  EXPECT_EQ(dx, 7);
  EXPECT_EQ(dy, -3);
  bool listed = false;
  for (const auto& d : devices) listed = listed || d.handle == device;
  EXPECT_TRUE(listed) << device;
}

// Every X button of the pointer as the raw event's button bits: the left,
// middle and right going down and up, the wheel a step either way (its
// release is no event).
TEST_F(XTestRawInput, XInputSourceGivesEveryButtonItsBits) {
  struct Case {
    unsigned xButton;
    std::vector<std::pair<uint32_t, int16_t>> events;  // buttons, wheel
  };
  const Case cases[] = {
      {1, {{0x1, 0}, {0x2, 0}}},  {2, {{0x10, 0}, {0x20, 0}}},
      {3, {{0x4, 0}, {0x8, 0}}},  {4, {{0x400, 120}}},
      {5, {{0x400, -120}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xButton);
    XTestFakeButtonEvent(fake, c.xButton, True, CurrentTime);
    XTestFakeButtonEvent(fake, c.xButton, False, CurrentTime);
    XFlush(fake);
    std::vector<std::pair<uint32_t, int16_t>> got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.size() < c.events.size() && std::chrono::steady_clock::now() < until) {
      platform::RawEvent e;
      if (source.Next(&e, 100) == 1 && e.buttons != 0) got.emplace_back(e.buttons, e.wheel);
    }
    EXPECT_EQ(got, c.events);
  }
}
#endif

TEST(RawInput, WithoutADisplayTheXInputSourceAnswersNoRawInput) {
  platform::XInputRawSource source;
  EXPECT_FALSE(source.Open(":987654"));
  platform::RawEvent e;
  EXPECT_EQ(source.Next(&e, 0), -1);
  EXPECT_EQ(source.Devices(nullptr), -1);
}

}  // namespace
