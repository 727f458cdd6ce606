// A cancel on the progress bar ends every report that reads the closed
// bills under it: nothing is written, archived or printed.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "hostapi/host_slots.h"
#include "module/orders/rachunki.h"
#include "module/inc/text_field.h"
#include "module/reports/drivers_report.h"
#include "module/reports/periodic_shift.h"
#include "module/reports/periodic_waiter.h"
#include "module/reports/report_range.h"
#include "module/reports/tables_report.h"
#include "module/reports/tests/reports_fixture.h"
#include "module/reports/waiter_report.h"

namespace mesora {
namespace {

// Stores three closed bills that all five reports can use, then runs each report twice, first to
// the end and then cancelled. The first run matters because a report that finds no data can also
// return 1, which would look like a cancel.
class ProgressCancel : public test::ReportsFolder {
 protected:
  void SetUp() override {
    ReportsFolder::SetUp();
    EnsureBillSumFields();
    char today[16] = {};
    HostTodayDate(today);
    CRachunki bills;
    for (int n = 1; n <= 3; ++n) {
      ClosedBillRecord b{};
      b.IdentDok = 100 + n;
      b.NrZamowienia = static_cast<int16_t>(n);
      b.RodzajDok = 1;
      b.Wartosc = b.Gotowka = 10 * 10000.0;
      b.StatusZam = 0x100;  // a delivery bill too
      b.NrOperatora = b.NrOperatoraRozliczenia = 1;
      PutText(b.DataZamkniecia, today);
      PutText(b.GodzZamkniecia, "10:00:00");
      ASSERT_EQ(bills.AppendClosedBillRecord(b), 0);
    }
  }
  void TearDown() override {
    // The cancel step is kept by the host, not by the fixture, so it would carry over into the
    // next test.
    HostTestCancelProgressAt(-1);
    ReportsFolder::TearDown();
  }
};

TEST_F(ProgressCancel, EveryReportEndsWithNothingWritten) {
  ReportRangeRecord range{};
  range.kind = kRangeByDates;
  // The bills carry no shift report number and so belong to the current shift; with neither bit
  // set the periodic reports would find nothing.
  range.options = kRangeCurrentShift | kRangeClosedShifts;
  DriversRangeRecord drivers{};
  // Set one by one because the elements are 16-bit: a memset with 1, as used for the byte array
  // below, would store 257.
  for (int16_t& g : drivers.groups) g = 1;
  TablesRangeRecord tables{};
  tables.range = range;
  uint8_t groups[kReportGroupCount];
  std::memset(groups, 1, sizeof groups);
  const struct {
    const char* name;
    std::function<int()> run;
  } reports[] = {
      {"waiter X",
       [] {
         // Queued inside the callable so that both runs get their own key press.
         HostTestSetDialogScript("key F12\n");  // its options as they stand
         return PrintWaiterReport(1, 1, 0, 0);
       }},
      {"periodic shift", [&] { return RunPeriodicShiftReport(range, groups, 1, 1); }},
      {"periodic waiter", [&] { return RunPeriodicWaiterReport(range, 1, 1, 1); }},
      {"tables", [&] { return RunTablesReport(tables, 1, 1); }},
      {"drivers", [&] { return RunDriversReport(drivers, 1, 1); }},
  };
  for (const auto& r : reports) {
    SCOPED_TRACE(r.name);
    // Made whole first: the bills are there and make a report.
    HostTestCancelProgressAt(-1);
    // Without this a file left by the previous report would satisfy the check below. Removing a
    // file that does not exist is no error.
    std::filesystem::remove(ReportTextPath());
    // Counted afresh for each report, since the earlier ones have already added their entries.
    const size_t archived = ArchiveRecords().size();
    EXPECT_EQ(r.run(), 0);
    EXPECT_TRUE(std::filesystem::exists(ReportTextPath()));
    EXPECT_EQ(ArchiveRecords().size(), archived + 1);
    // Cancelled at the first step: nothing.
    HostTestCancelProgressAt(0);
    std::filesystem::remove(ReportTextPath());
    EXPECT_EQ(r.run(), 1);
    EXPECT_FALSE(std::filesystem::exists(ReportTextPath()));
    // Still one more than before, the entry of the completed run; a cancelled run that archived
    // would make it two.
    EXPECT_EQ(ArchiveRecords().size(), archived + 1);
  }
}

}  // namespace
}  // namespace mesora
