// The waiters' work-time report: spans summed per operator within the
// shift range, empty and backward spans left out, and a range without
// records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/operators/kelner.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/inc/text_field.h"
#include "module/reports/tests/reports_fixture.h"
#include "module/reports/work_time.h"

namespace mesora {
namespace {

// Stores work-time spans for operator 3, runs PrintWorkTimeReport with a scripted shift range and
// checks the report text and the message boxes. SetUp saves that operator under the name Anna,
// Span builds one record and Store writes a list of them as the register file the report reads.
// Spans must be stored and the dialog script set before the report is run.
class WorkTime : public test::ReportsFolder {
 protected:
  void SetUp() override {
    ReportsFolder::SetUp();
    CKelner operators;
    WaiterRecord w{};
    w.number = 3;
    w.type = 1;
    PutText(w.name, "Anna");
    ASSERT_EQ(operators.SaveOperator(&w), 0);
  }
  static WorkTimeRecord Span(int op, int shift, const char* startDate, const char* startTime, const char* endDate,
                             const char* endTime) {
    WorkTimeRecord r{};
    r.operatorNumber = static_cast<int16_t>(op);
    r.shiftNumber = static_cast<int16_t>(shift);
    PutText(r.startDate, startDate);
    PutText(r.startTime, startTime);
    PutText(r.endDate, endDate);
    PutText(r.endTime, endTime);
    return r;
  }
  static void Store(const std::vector<WorkTimeRecord>& spans) {
    char name[260] = {};
    BuildRegisterFileName(1873, 0, name);
    ASSERT_EQ(HostWriteRegisterFile(name, ModuleDescriptor(1282), spans.data(), static_cast<int32_t>(spans.size())), 1);
  }
};

// Seconds are dropped, not rounded: 3725 s is 1 h 2 min 5 s and prints as 1 h 2 min, while 59 s
// prints as 0 min. A negative time prints as zero. Hours are right-aligned in five columns and
// minutes in two, so 100 h keeps the same width.
TEST(WorkTimeText, HoursAndMinutes) {
  struct Case {
    int seconds;
    const char* text;
  };
  for (const Case& c : {Case{3725, "    1 h  2 min"}, Case{59, "    0 h  0 min"}, Case{-60, "    0 h  0 min"},
                        Case{100 * 3600 + 59 * 60, "  100 h 59 min"}}) {
    char out[32];
    FormatWorkTime(c.seconds, out);
    EXPECT_STREQ(out, c.text) << c.seconds;
  }
}

TEST_F(WorkTime, SpansOfTheRange) {
  Store({
      Span(3, 5, "26.03.14", "08:00:00", "26.03.14", "09:02:05"),  // 3,725 s
      Span(3, 5, "26.03.14", "10:00:00", "26.03.14", "10:00:00"),  // no time
      Span(3, 5, "26.03.14", "12:00:00", "26.03.14", "11:00:00"),  // ends before it starts
      Span(3, 9, "26.03.15", "08:00:00", "26.03.15", "16:00:00"),  // outside 4-6
  });
  // The range 4 to 6 takes in the three spans of shift 5 and leaves out the one of shift 9.
  ASSERT_EQ(HostTestSetDialogScript("set 0x4101 \"4\"\nset 0x4102 \"6\"\nkey F12\n"), 0);
  ASSERT_EQ(PrintWorkTimeReport(nullptr, 1), 0);
  const std::string r = Report();
  EXPECT_NE(r.find("Zakres nr zmiany:4 - 6"), std::string::npos) << r;
  EXPECT_NE(r.find("2026.03.14 08:00   5 -     1 h  2 min"), std::string::npos) << r;
  // The total equals the single valid span, 09:02:05 less 08:00:00. If the backward span were
  // summed, its minus one hour would leave 2 min.
  EXPECT_NE(r.find("Razem czas pracy:     1 h  2 min"), std::string::npos) << r;
  // No valid span starts at 10:00 or 12:00, so finding either text would mean that a rejected span
  // was listed.
  EXPECT_EQ(r.find("10:00"), std::string::npos) << r;
  EXPECT_EQ(r.find("12:00"), std::string::npos) << r;
  // The range is kept; a range without records says so.
  ASSERT_EQ(HostTestSetDialogScript("expect-value 0x4101 4\nset 0x4101 \"20\"\nset 0x4102 \"30\"\nkey F12\n"), 0);
  HostTestClearBoxes(0);
  // A range without records still returns 0 and is told by its message box; a cancelled dialog
  // returns 1.
  ASSERT_EQ(PrintWorkTimeReport(nullptr, 1), 0);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_EQ(Boxes(), "Brak zapisów w zadanym zakresie raportów zmiany\n");
  ASSERT_EQ(HostTestSetDialogScript("key Esc\n"), 0);
  EXPECT_EQ(PrintWorkTimeReport(nullptr, 1), 1);
}

}  // namespace
}  // namespace mesora
