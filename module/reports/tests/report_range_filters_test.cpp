// The filters of the periodic shift report's dialog: F4 moves the groups
// chosen in the host's group chooser in or out of the report, F5 stores the
// category marks; neither ends the dialog, and a cancelled dialog stores
// neither the period nor the groups.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "module/reports/periodic_shift.h"
#include "module/reports/report_range.h"
#include "module/reports/tests/reports_fixture.h"

namespace mesora {
namespace {

using test::ReportsFolder;

TEST_F(ReportsFolder, PeriodDialogGroupAndCategoryFilters) {
  ReportRangeRecord r{};
  r.options = kRangeCurrentShift;
  uint8_t groups[kReportGroupCount];
  std::memset(groups, 1, sizeof groups);
  // Category 3 is the one marked.
  std::vector<uint8_t> marks(8192, 0);
  marks[0] = 1u << 3;
  ASSERT_EQ(HostWriteMarkSet(506, marks.data()), 0);
  // Group 5 out, group 7 out, group 5 back in; then the chooser is closed;
  // the categories' chooser is left as it was.
  HostTestQueueGroupChoice(-2);
  for (int g : {5, 7, 5}) HostTestQueueGroupChoice(g);
  ASSERT_EQ(HostTestSetDialogScript("key F4\nkey F5\nclick 20482\nclick 0x4113\nkey F12\n"), 0);
  EXPECT_EQ(RunPeriodicShiftRangeDialog(&r, groups), dialogs::kOk);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_EQ(groups[5], 1);
  EXPECT_EQ(groups[7], 0);
  EXPECT_EQ(groups[6], 1);
  EXPECT_EQ(r.options, kRangeCurrentShift | kPeriodicGroups);
  EXPECT_EQ(Boxes(), "Grupa 5 pominięta w raporcie\nGrupa 7 pominięta w raporcie\nGrupa 5 w raporcie\n");
  // The category marks were stored as the set the report reads.
  HostSelectMarks(506, 0);
  HostLoadMarks();
  EXPECT_NE(HostMarkBitmap(), nullptr);

  // Through the report: a cancelled dialog stores nothing.
  HostTestClearBoxes(0);
  HostTestQueueGroupChoice(9);
  ASSERT_EQ(HostTestSetDialogScript("key F4\nkey Esc\n"), 0);
  PrintPeriodicShiftReport(1, 0);
  uint8_t stored[kReportGroupCount];
  EXPECT_FALSE(ReadGroupFilter(kPeriodicShiftGroupsKey, stored));
  EXPECT_EQ(Boxes(), "Grupa 9 pominięta w raporcie\n");
}

}  // namespace
}  // namespace mesora
