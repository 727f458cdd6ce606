// The host's date and time texts on the one clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

#include "host/lodrik/tests/host_calls.h"

namespace {

using namespace host;

// Checks the host's date and time functions against a clock that the tests pin and move by hand,
// so that midnight, the year's end and "now" give fixed answers. Dates go in as yy.mm.dd and times
// as hh:mm:ss; each fills a char[9] with its end. The pinned clock is shared state, so the fixture
// releases it after each of its tests, while the summer-time test, which has no fixture, does so
// itself.
class HostDates : public ::testing::Test {
 protected:
  void TearDown() override { ReleaseClock(); }
};

std::string Today() {
  char d[9];
  return TodayDate(d);
}
std::string TimeNow() {
  char t[9];
  return CurrentTime(t);
}

TEST_F(HostDates, TodayAndTimeFollowTheFixedClock) {
  ASSERT_EQ(FixClockAt("26.12.31", "23:59:58"), 0);
  EXPECT_EQ(Today(), "26.12.31");
  EXPECT_EQ(TimeNow(), "23:59:58");
  // The clock keeps milliseconds and the text drops them: 23:59:58 plus 1500 ms is 23:59:59.5, and
  // the next 1000 ms pass midnight into the new year.
  AdvanceClock(1500);
  EXPECT_EQ(TimeNow(), "23:59:59");
  AdvanceClock(1000);
  EXPECT_EQ(Today(), "27.01.01");
  EXPECT_EQ(TimeNow(), "00:00:00");
  EXPECT_EQ(Weekday(nullptr), 4);  // 2027-01-01 is a Friday
  EXPECT_EQ(FixClockAt("26.02.30", "10:00:00"), -1);
}

TEST_F(HostDates, ComparisonsAndDifferences) {
  // The result is the first date minus the second in days, so 18 less 16 gives 2.
  EXPECT_EQ(CompareDates("26.12.18", "26.12.16"), 2);
  EXPECT_EQ(CompareDates("24.03.01", "24.02.28"), 2);  // leap year
  EXPECT_EQ(CompareDates("26.12.18", "26.12.18"), 0);
  EXPECT_LT(CompareDates("", "26.12.18"), 0);
  // Both dates come before both times, and the result is the second moment minus the first in
  // seconds: 23:00 to 01:30 the next day is 2.5 hours, 9000.
  EXPECT_EQ(DateTimeDiff("26.12.18", "26.12.19", "23:00:00", "01:30:00"), 9000);
  EXPECT_EQ(DateTimeDiff("26.12.19", "26.12.18", "01:30:00", "23:00:00"), -9000);
  EXPECT_EQ(DateTimeDiff("26.12.18", "26.12.18", "12:00", "12:01:05"), 65);
  EXPECT_EQ(DateTimeDiff("", "26.12.18", "", "12:00:00"), 0);  // not a date
  ASSERT_EQ(FixClockAt("26.12.18", "12:00:00"), 0);
  EXPECT_EQ(DateTimeDiff("26.12.18", nullptr, "11:00:00", nullptr), 3600);  // null = now

  EXPECT_EQ(IsDateInRange("26.12.18", "26.12.18", "26.12.19"), 1);
  EXPECT_EQ(IsDateInRange("26.12.20", "26.12.18", "26.12.19"), 0);
  // An empty bound leaves that side open, but the lower one still holds, so the 17th is out.
  EXPECT_EQ(IsDateInRange("26.12.17", "26.12.18", ""), 0);
  EXPECT_EQ(IsDateInRange("26.12.17", "", ""), 1);

  // 0 means inside, -1 before and 1 after; both ends belong to the range.
  EXPECT_EQ(CompareDateTimeRange("26.12.18", "12:00:00", "26.12.18", "11:00:00", "26.12.18", "14:00:00"), 0);
  EXPECT_EQ(CompareDateTimeRange("26.12.18", "10:59:59", "26.12.18", "11:00:00", "26.12.18", "14:00:00"), -1);
  EXPECT_EQ(CompareDateTimeRange("26.12.18", "14:00:01", "26.12.18", "11:00:00", "26.12.18", "14:00:00"), 1);
  EXPECT_EQ(CompareDateTimeRange("26.12.18", "14:00:00", "26.12.18", "11:00:00", "26.12.18", "14:00:00"), 0);
  // The moment left out is the clock's, still pinned at noon above, which is exactly the upper
  // end.
  EXPECT_EQ(CompareDateTimeRange(nullptr, nullptr, "26.12.18", "00:00:00", "26.12.18", "12:00:00"), 0);
}

TEST_F(HostDates, WeekdaysDisplayFormAndAddedDays) {
  EXPECT_EQ(Weekday("26.12.14"), 0);  // Monday
  EXPECT_EQ(Weekday("26.12.20"), 6);  // Sunday
  EXPECT_EQ(Weekday("xx"), -1);
  char display[11], out[9];
  EXPECT_STREQ(ConvertDateText(display, "00.01.01"), "2000.01.01");
  EXPECT_STREQ(ConvertDateText(display, "2026.12.18"), "2026.12.18");
  EXPECT_STREQ(ConvertDateText(display, ""), "");
  EXPECT_STREQ(AddDays(out, "26.12.31", 1), "27.01.01");
  EXPECT_STREQ(AddDays(out, "24.03.01", -1), "24.02.29");
  EXPECT_STREQ(AddDays(out, "26.13.01", 1), "");
}

}  // namespace

namespace {

// Differences are real elapsed time over a change of summer time.
TEST(HostDatesSummerTime, DifferencesAreElapsedTime) {
  if (access("/usr/share/zoneinfo/Europe/Warsaw", R_OK) != 0) GTEST_SKIP() << "no time zone data";
  const char* old = std::getenv("TZ");
  // Copied, because setenv below may overwrite the text getenv points to; later the pointer only
  // tells whether TZ was set.
  const std::string saved = old ? old : "";
  setenv("TZ", "Europe/Warsaw", 1);
  tzset();
  EXPECT_EQ(host::DateTimeDiff("26.10.25", "26.10.25", "01:00:00", "04:00:00"), 4 * 3600);  // clocks go back
  EXPECT_EQ(host::DateTimeDiff("26.03.29", "26.03.29", "01:00:00", "04:00:00"), 2 * 3600);  // clocks go forward
  // Moments of the change's day and of a day beside it, each asked twice
  // (the second time as the first): 02:30 does not exist on 29 March and
  // is taken as 03:30, after 03:15.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    EXPECT_EQ(CompareDateTimeRange("26.03.29", "02:30:00", "26.03.29", "03:15:00", "26.03.29", "04:00:00"), 0);
    EXPECT_EQ(CompareDateTimeRange("26.03.29", "01:59:59", "26.03.29", "03:00:00", "26.03.29", ""), -1);
    // The clock texts are 26 hours apart, less the hour skipped on the 29th.
    EXPECT_EQ(host::DateTimeDiff("26.03.28", "26.03.30", "23:00:00", "01:00:00"), 25 * 3600);
    EXPECT_EQ(CompareDateTimeRange("26.03.28", "23:59:59", "26.03.28", "00:00:00", "26.03.28", "23:59:58"), 1);
  }
  // Another zone set meanwhile is taken at once: the days beside the
  // change converted again.
  EXPECT_EQ(host::DateTimeDiff("26.10.24", "26.10.26", "12:00:00", "12:00:00"), 49 * 3600);
  setenv("TZ", "UTC", 1);
  tzset();
  // UTC has no repeated hour, so the same texts give 48; a conversion kept from Warsaw would still
  // give 49.
  EXPECT_EQ(host::DateTimeDiff("26.10.24", "26.10.26", "12:00:00", "12:00:00"), 48 * 3600);
  setenv("TZ", "Europe/Warsaw", 1);
  tzset();
  EXPECT_EQ(host::DateTimeDiff("26.10.24", "26.10.26", "12:00:00", "12:00:00"), 49 * 3600);
  EXPECT_EQ(host::FixClockAt("26.10.25", "12:00:00"), 0);
  char t[9];
  EXPECT_STREQ(host::CurrentTime(t), "12:00:00");
  host::ReleaseClock();
  // An unset TZ is removed and not set empty, since the two can mean different zones to the rest
  // of the process.
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

}  // namespace
