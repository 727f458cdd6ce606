// Happy hours ending while the waiter keeps an order open, played by the
// host program with the real module on the demo restaurant: the host's
// clock stands just before the end of the hour and the window's ticks move
// it on (demo/scripts/order-happy-hours-end.txt), with a price level chosen
// before the end and with an event's order.
#include <gtest/gtest.h>

#include <ctime>
#include <initializer_list>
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

// Plays a script on the demo restaurant with happy hours from 14:00 to
// 16:00 (25 % off) and the host's clock at 15:59:58: every expectation held
// and the end was said (a box the script answers and that never came fails
// the run), and each picture named was written.
void PlayAcrossTheEndOfTheHour(const char* folder, const std::string& seeds, const char* script,
                               std::initializer_list<const char*> pngs) {
  DemoCopy demo(folder);
  ASSERT_TRUE(demo.Make(seeds + "happy 14:00:00 16:00:00 25000"));
  const itest::CommandRun r = demo.RunWith("ORVANTA_CLOCK=" + std::to_string(TodayAt155958()), script);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Koniec Happy Hours."), std::string::npos) << r.output;
  for (const char* png : pngs) EXPECT_NE(PixelOf(demo.Pictures() / png, 5, 5), COLORREF(0xFFFFFFFF)) << png;
}

TEST(HappyHoursWalk, AnOrderKeptOpenAcrossTheEndOfTheHourPricesWhatComesNextAnew) {
  PlayAcrossTheEndOfTheHour("mesora-happy-", "", "order-happy-hours-end.txt",
                            {"happy-1-w-trakcie.png", "happy-2-po.png"});
}

// A price level chosen by "Ceny 2" prices the lines added next until the
// hour ends or another waiter logs in at the window; then the waiter's own
// level does (demo/scripts/order-price-level-reset.txt).
TEST(HappyHoursWalk, AChosenPriceLevelEndsWithTheHourAndWithTheWaiter) {
  PlayAcrossTheEndOfTheHour("mesora-price-level-reset-", "tables ", "order-price-level-reset.txt",
                            {"price-level-1-ceny2.png", "price-level-2-po-happy.png", "price-level-3-bartek.png"});
}

// An event's order keeps its prices across the end of the hour: the
// event's catalogue read again brings the event's level back, so a waiter
// of another level still sells at the event's prices
// (demo/scripts/order-event-happy-hours-end.txt).
TEST(HappyHoursWalk, AnEventsOrderKeepsTheEventsPricesAcrossTheEndOfTheHour) {
  PlayAcrossTheEndOfTheHour("mesora-event-happy-", "tables annalevel2 ", "order-event-happy-hours-end.txt",
                            {"event-1-wesele.png", "event-2-po-happy.png"});
}

}  // namespace
