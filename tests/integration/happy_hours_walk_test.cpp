// Happy hours ending while the waiter keeps an order open, played by the
// host program with the real module on the demo restaurant: the host's
// clock stands just before the end of the hour and the window's ticks move
// it on (demo/scripts/order-happy-hours-end.txt).
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "demo_copy.h"

namespace {

using itest::DemoCopy;
using itest::PixelOf;

// Today at 15:59:58 local time, in seconds since 1970.
long long TodayAt155958() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  t.tm_hour = 15;
  t.tm_min = 59;
  t.tm_sec = 58;
  t.tm_isdst = -1;
  return static_cast<long long>(std::mktime(&t));
}

TEST(HappyHoursWalk, AnOrderKeptOpenAcrossTheEndOfTheHourPricesWhatComesNextAnew) {
  DemoCopy demo("mesora-happy-");
  ASSERT_TRUE(demo.Make("happy 14:00:00 16:00:00 25000"));
  const itest::CommandRun r =
      demo.RunWith("ORVANTA_CLOCK=" + std::to_string(TodayAt155958()), "order-happy-hours-end.txt");
  // Every expectation held and the end was said (a box the script answers
  // and that never came fails the run).
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Koniec Happy Hours."), std::string::npos) << r.output;
  const auto pictures = demo.Pictures();
  for (const char* png : {"happy-1-w-trakcie.png", "happy-2-po.png"})
    EXPECT_NE(PixelOf(pictures / png, 5, 5), COLORREF(0xFFFFFFFF)) << png;
}

}  // namespace
