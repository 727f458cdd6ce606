/*
 * Checks that the guard turns touch mode on for its scope and restores the earlier flag, touching
 * the keyboard only if the flag was 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "hostapi/host_slots.h"
#include "module/screen/screen_state_guard.h"

namespace mesora {
namespace {

TEST(ScreenStateGuard, PreparesTheKeyboardOnlyWhenTouchModeWasOff) {
  struct Case {
    int flag;
    std::string calls;
  };
  for (const Case& c : {Case{0, "Init(0);Place(-2);Select(-1);"}, Case{1, ""}}) {
    SCOPED_TRACE(c.flag);
    HostTouchScreenFlag() = c.flag;
    HostTestScreenCalls(1);
    {
      ScreenStateGuard guard;
      EXPECT_EQ(HostTouchScreenFlag(), 1);
      // The first 18 characters are "Init(0);Place(-2);"; "Select(-1);" follows only when the
      // guard ends.
      EXPECT_EQ(std::string(HostTestScreenCalls(0)), c.calls.substr(0, c.flag ? 0 : 18));
    }
    EXPECT_EQ(HostTouchScreenFlag(), c.flag);
    EXPECT_EQ(std::string(HostTestScreenCalls(1)), c.calls);
  }
}

}  // namespace
}  // namespace mesora
