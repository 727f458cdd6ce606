// Quantities charged by elapsed time, the 24-hour report and the kitchen
// alarm.
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "module/core/tests/opcje_fixture.h"
#include "module/core/time_charges.h"

namespace {

using namespace mesora;

using TimeCharges = SettingsFolder;

// The arguments start with the unit and then the divisor, the reverse of the order of the struct's
// fields. A multiplier of 10000 stands for 1.0 per unit.
TimeTariff Tariff(int16_t unit, int16_t divisor, int16_t from, int16_t to, double multiplier, int16_t constant,
                  int16_t group) {
  TimeTariff t;
  t.divisor = divisor;
  t.unit = unit;
  t.from = from;
  t.to = to;
  t.multiplier = multiplier;
  t.constant = constant;
  t.group = group;
  return t;
}

// Each case runs one tariff from midnight, and the table pins the order of the steps. "Quarters by
// two": 2640 s / 900 = 2, by the divisor 2 = 1, so 10000. "Exactly one hour, started units": 3600
// / 3600 = 1, plus 1 = 2, so 20000; a full unit also gets the extra one.
TEST_F(TimeCharges, OneTariffCases) {
  struct Case {
    const char* what;
    // An unknown unit such as 9 counts 0 units yet keeps its constant: 0 x 10000 + 3 x 10000 =
    // 30000. Unit 0 drops the whole row, constant included, so "not in use" gives 0 despite its
    // constant 5.
    TimeTariff tariff;
    int flags;
    const char* end;  // from 0:00:00 the same day
    // The lower bound is subtracted as well as checked: range 1 to 2 at two hours gives (2 - 1) x
    // 10000. With from 5 above to 2 the check is off but the subtraction stays: 7 hours give
    // 20000, while 3 hours give -20000, which is dropped.
    double quantity;
  } cases[] = {
      {"2 h 59 min in hours", Tariff(1, 0, 0, 0, 10000, 0, 1), 0, "02:59:00", 20000},
      {"every started unit", Tariff(1, 0, 0, 0, 10000, 0, 1), kEveryStartedUnit, "02:59:00", 30000},
      {"exactly one hour", Tariff(1, 0, 0, 0, 10000, 0, 1), 0, "01:00:00", 10000},
      {"a second short of an hour", Tariff(1, 0, 0, 0, 10000, 0, 1), 0, "00:59:59", 0},
      {"exactly one hour, started units", Tariff(1, 0, 0, 0, 10000, 0, 1), kEveryStartedUnit, "01:00:00", 20000},
      {"quarters, 44 min", Tariff(5, 0, 0, 0, 10000, 0, 1), 0, "00:44:00", 20000},
      {"quarters, 45 min", Tariff(5, 0, 0, 0, 10000, 0, 1), 0, "00:45:00", 30000},
      {"quarters by two", Tariff(5, 2, 0, 0, 10000, 0, 1), 0, "00:44:00", 10000},
      {"half hours", Tariff(4, 1, 0, 0, 10000, 0, 1), 0, "01:29:59", 20000},
      {"minutes", Tariff(2, 1, 0, 0, 10000, 0, 1), 0, "00:10:30", 100000},
      {"a unit that is not one", Tariff(9, 1, 0, 0, 10000, 3, 1), 0, "05:00:00", 30000},
      {"above the range", Tariff(1, 0, 1, 2, 10000, 0, 1), 0, "03:00:00", 0},
      {"at the top of the range", Tariff(1, 0, 1, 2, 10000, 0, 1), 0, "02:00:00", 10000},
      {"below the range", Tariff(1, 0, 2, 0, 10000, 0, 1), 0, "01:59:00", 0},
      {"from above to: no range check", Tariff(1, 0, 5, 2, 10000, 0, 1), 0, "07:00:00", 20000},
      {"from above to, negative dropped", Tariff(1, 0, 5, 2, 10000, 0, 1), 0, "03:00:00", 0},
      {"constant -1 with no units", Tariff(1, 0, 0, 0, 10000, -1, 1), 0, "00:30:00", 0},
      {"constant +2", Tariff(1, 0, 0, 0, 10000, 2, 1), 0, "01:30:00", 30000},
      {"multiplier 2.5", Tariff(1, 0, 0, 0, 25000, 0, 1), 0, "03:00:00", 75000},
      {"multiplier rounded whole", Tariff(1, 0, 0, 0, 3333.4, 0, 1), 0, "03:00:00", 10000},
      {"not in use", Tariff(0, 1, 0, 0, 10000, 5, 1), 0, "03:00:00", 0},
  };
  for (const Case& c : cases) {
    // The two empty rows have unit 0 and are skipped, so group -1, which counts every group, sees
    // just the tariff under test.
    TimeTariff t[3] = {c.tariff, {}, {}};
    EXPECT_EQ(ComputeTimeCharge(c.flags, "26.12.18", "26.12.18", " 0:00:00", c.end, t, -1), c.quantity) << c.what;
  }
}

TEST_F(TimeCharges, GroupsAndOverlappingTariffs) {
  // Hours 1-2 of group 3, hours 3 and more of group 3, and minutes of group 4.
  TimeTariff t[3] = {Tariff(1, 1, 1, 2, 10000, 0, 3), Tariff(1, 1, 3, 0, 5000, 2, 3), Tariff(2, 1, 0, 0, 100, 0, 4)};
  // 4 hours: tariff 1 skipped (4 > 2), tariff 2: (4-3) x 0.5 + 2 = 2.5, tariff 3: 240 x 0.01 = 2.4.
  EXPECT_EQ(ComputeTimeCharge(0, "26.12.18", "26.12.18", "08:00:00", "12:00:00", t, 0), 49000);
  // A negative group acts like 0: both count all the tariffs, 25000 + 24000.
  EXPECT_EQ(ComputeTimeCharge(0, "26.12.18", "26.12.18", "08:00:00", "12:00:00", t, -1), 49000);
  EXPECT_EQ(ComputeTimeCharge(0, "26.12.18", "26.12.18", "08:00:00", "12:00:00", t, 3), 25000);
  EXPECT_EQ(ComputeTimeCharge(0, "26.12.18", "26.12.18", "08:00:00", "12:00:00", t, 4), 24000);
  EXPECT_EQ(ComputeTimeCharge(0, "26.12.18", "26.12.18", "08:00:00", "12:00:00", t, 5), 0);
  // Over midnight, and an end before the start.
  EXPECT_EQ(ComputeTimeCharge(0, "26.12.18", "26.12.19", "23:00:00", "01:00:00", t, 4), 12000);
  EXPECT_EQ(ComputeTimeCharge(0, "26.12.18", "26.12.18", "12:00:00", "08:00:00", t, 4), 0);
  // No end: now on the host's clock.
  ASSERT_EQ(HostTestFixClockAt("2026-12-18", "10:30:00"), 0);
  // The missing date and time both come from the fixed clock: 10:00 to 10:30 is 30 minutes, and 30
  // x 100 = 3000.
  EXPECT_EQ(ComputeTimeCharge(0, "26.12.18", nullptr, "10:00:00", nullptr, t, 4), 3000);

  // The zeroed page has timeOptions 0, so the first check fails on the switch alone, although
  // group 3 has tariffs.
  GlobalOptionsPage page{};
  std::memcpy(page.tariffs, t, sizeof t);
  EXPECT_EQ(IsTimeChargedProduct(3, &page), 0);  // charging off
  page.timeOptions = kTimeChargeOn;
  EXPECT_EQ(IsTimeChargedProduct(3, &page), 1);
  EXPECT_EQ(IsTimeChargedProduct(4, &page), 1);
  EXPECT_EQ(IsTimeChargedProduct(5, &page), 0);
}

TEST_F(TimeCharges, TariffRowsContinueTheRowBefore) {
  TimeTariff rows[3] = {Tariff(1, 0, 0, 3, 0, 1, 2), {}, {}};
  TariffUnitPicked(&rows[0]);
  // The unary plus hands EXPECT_EQ a copy of the value, so no reference into a packed row is
  // taken.
  EXPECT_EQ(+rows[0].divisor, 1);
  ASSERT_EQ(ContinueTariffRow(rows, 1), 1);
  EXPECT_EQ(+rows[0].from, 1);  // raised to at least 1
  EXPECT_EQ(+rows[0].multiplier, 10000);
  EXPECT_EQ(+rows[1].from, 4);
  EXPECT_EQ(+rows[1].to, 0);
  // The constant makes the rows join: at 3 hours row 0 gives (3 - 1) x 1.0 + 1 = 3, and at 4 hours
  // row 1 gives (4 - 4) x 1.0 + 4 = 4.
  EXPECT_EQ(+rows[1].constant, 4);  // (3 - 1 + 1) x 1.0 + 1
  EXPECT_EQ(+rows[1].group, 2);
  EXPECT_EQ(ContinueTariffRow(rows, 1), 0);  // no longer empty
  EXPECT_EQ(ContinueTariffRow(rows, 2), 0);  // row 2 runs to no bound: from > to
  // An upper bound closes row 1, which is what lets row 2 continue it.
  rows[1].to = 6;
  rows[1].multiplier = 5000;
  ASSERT_EQ(ContinueTariffRow(rows, 2), 1);
  EXPECT_EQ(+rows[2].from, 7);
  EXPECT_EQ(+rows[2].constant, 5);  // (6 - 4 + 1) x 0.5 + 4, truncated
  TimeTariff unused[3] = {Tariff(0, 0, 0, 0, 0, 0, 0), {}, {}};
  // The row before has no unit, so there is nothing to continue; in the next call row 0 has no row
  // before it at all.
  EXPECT_EQ(ContinueTariffRow(unused, 1), 0);
  EXPECT_EQ(ContinueTariffRow(unused, 0), 0);
}

// The newline that ends the last line adds no empty element, so the size equals the number of
// report lines. A file that cannot be opened gives an empty vector.
std::vector<std::string> Lines(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST_F(TimeCharges, DayReportHasTheFirstAndLastMinuteAndEveryChange) {
  // The middle row has group 0 and its column stays 0.0000. The last one counts days: within one
  // day that is 0 units, leaving its constant, 1.0000 on every line.
  TimeTariff t[3] = {Tariff(1, 1, 0, 0, 10000, 0, 1), Tariff(0, 0, 0, 0, 0, 0, 0), Tariff(3, 1, 0, 0, 10000, 1, 2)};
  const auto path = folder_ / "temp.txt";
  std::ofstream(path) << "old contents\n";
  HostTestCancelProgressAt(-1);
  // 25 lines are minute 0, the 23 changes at 1:00 to 23:00, and minute 1439, which is written
  // although nothing changes there.
  EXPECT_EQ(WriteTimeChargeDayReport(path.c_str(), 0, "26.12.18", t), 25);
  auto lines = Lines(path);
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], " 0:00:00\t0\t0\t0.0000\t0.0000\t1.0000");
  EXPECT_EQ(lines[1], " 1:00:00\t60\t1\t1.0000\t0.0000\t1.0000");
  EXPECT_EQ(lines[23], "23:00:00\t1380\t23\t23.0000\t0.0000\t1.0000");
  EXPECT_EQ(lines[24], "23:59:00\t1439\t23\t23.0000\t0.0000\t1.0000");

  // The progress display's cancel ends the report.
  HostTestCancelProgressAt(90);
  // The loop stops at minute 90, after the lines for 0:00 and 1:00; a cancelled report has no
  // closing 23:59 line.
  EXPECT_EQ(WriteTimeChargeDayReport(path.c_str(), 0, "26.12.18", t), 2);
  HostTestCancelProgressAt(-1);
}

TEST_F(TimeCharges, DayReportButtonAsksAndShowsTheViewer) {
  GlobalOptionsPage page{};
  page.tariffs[0] = Tariff(1, 1, 0, 0, 10000, 0, 1);
  // The moments are stored as start date, end date, start time, end time.
  std::strcpy(page.testMoments[0], "26.12.18");
  std::strcpy(page.testMoments[1], "26.12.18");
  std::strcpy(page.testMoments[2], "10:00:00");
  std::strcpy(page.testMoments[3], "13:15:00");
  HostTestQueueAnswer(0x5002);  // "no"
  EXPECT_EQ(RunTimeChargeDayReport(&page, folder_.c_str()), 0);
  // The test result is filled in before the question, so it is there even after "no": 3 h 15 min
  // gives 3 whole hours, 30000.
  EXPECT_EQ(+page.testResult, 30000);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "temp.txt"));
  // 0x5009 is the one answer that leads on to the report.
  HostTestQueueAnswer(0x5009);
  EXPECT_EQ(RunTimeChargeDayReport(&page, folder_.c_str()), 1);
  EXPECT_EQ(std::string(HostTestShownReport(0)), (folder_ / "temp.txt").string());
  EXPECT_EQ(std::string(HostTestShownReport(1)), "Raport");
  EXPECT_EQ(std::string(HostTestShownReport(2)),
            "c10Godz\rc13Czas w min.\rc13Czas w godz.\rp25Il. dla grupy 1\rp25Il. dla grupy 2\rp25Il. dla grupy 3");
  EXPECT_EQ(std::string(HostTestBoxText(1, 1)), "Czy pokazać przebieg zmian w czasie 24 godzin?");
}

// The tones depend on bit 1 of the options or on toneOnly 1, and the file is left out only for
// toneOnly 1. The 131073 in the expected text is the flag value 0x00020000 | 0x0001 in decimal.
TEST_F(TimeCharges, KitchenAlarmTonesAndFile) {
  const std::string tones =
      "tones:1800/60/1,2000/60/1,1800/60/1,2000/60/1,1800/60/1,2000/60/1,1800/60/1,2000/60/1,1800/60/1,2000/60/1;";
  COpcjeOgolne o;
  std::strcpy(o.Data().local.alarmSound, "alarm.wav");
  struct Case {
    uint16_t speaker;
    int toneOnly;
    std::string played;
  } cases[] = {
      {0, 1, tones},                              // the first "Test" button: tones, never the file
      {0, 2, "sound:alarm.wav/131073;"},          // speaker off: the file only
      {1, 2, tones + "sound:alarm.wav/131073;"},  // speaker on: tones, then the file
      {1, 0, tones + "sound:alarm.wav/131073;"},
      {1, 1, tones},
  };
  for (const Case& c : cases) {
    o.Data().local.alarmOptions = c.speaker;
    // Discards what was played before, so that each case is compared with its own sounds only.
    HostTestPlayedSounds(1);
    o.PlayKitchenAlarm(c.toneOnly);
    EXPECT_EQ(std::string(HostTestPlayedSounds(1)), c.played) << c.speaker << " " << c.toneOnly;
  }
  // With an empty file name and the speaker bit off neither branch has anything to play.
  o.Data().local.alarmSound[0] = 0;
  o.Data().local.alarmOptions = 0;
  o.PlayKitchenAlarm(0);
  EXPECT_EQ(std::string(HostTestPlayedSounds(1)), "");
}

}  // namespace
