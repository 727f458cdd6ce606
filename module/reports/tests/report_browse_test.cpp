// The report archive's list keys: reprint (F7) of an archived report, a
// line without a report, an entry whose lines are gone, and Del.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/reports/report_browse.h"
#include "module/reports/report_lines.h"
#include "module/reports/tests/reports_fixture.h"

namespace mesora {
namespace {

class ReportArchiveList : public test::ReportsFolder {
 protected:
  // Calls the callback with the archive record as the list's current row.
  int Press(int code, const ReportArchiveRecord& row) {
    RegisterDescriptor d{};
    ReportArchiveRecord copy = row;
    void* records[1] = {&copy};
    short reload = 0;
    return BrowseReportArchive(code, 1865, nullptr, records, nullptr, &d, nullptr, nullptr, nullptr, 0, &reload);
  }
  // An archived report of one line.
  ReportArchiveRecord Archived(const char* text) {
    ReportLineBuffer b;
    EXPECT_EQ(b.Clear(), 0);
    b.AddLine(text);
    EXPECT_EQ(b.Reindex(), 0);
    EXPECT_EQ(b.Archive(kReportShiftZ, 1, 7, 0), 0);
    return ArchiveRecords().back();
  }
};

TEST_F(ReportArchiveList, ReprintDeleteAndEmptyLines) {
  const ReportArchiveRecord z = Archived("raport Z");
  // F7 writes the report file again from its lines.
  EXPECT_EQ(Press(0x4100, z), 1);
  EXPECT_EQ(Report(), std::string("raport Z") + std::string(37 - 8, ' ') + "\n");
  EXPECT_EQ(Boxes(), "");
  // A line without a report.
  ReportArchiveRecord none{};
  for (int key : {0x3E00, 0x4000, 0x4100}) {
    HostTestClearBoxes(0);
    EXPECT_EQ(Press(key, none), 1);
    EXPECT_EQ(Boxes(), "W tej linii brak raportu\n");
  }
  EXPECT_EQ(Press(0x5300, none), 0);
  // Del asks; "no" keeps the lines, "yes" removes them, and a reprint then
  // says so instead of printing an empty report.
  HostTestClearBoxes(0);
  HostTestQueueAnswer(20490);
  EXPECT_EQ(Press(0x5300, z), 1);
  HostTestQueueAnswer(20489);
  EXPECT_EQ(Press(0x5300, z), 0);
  char name[260] = {};
  BuildRegisterFileName(1864, z.fileNumber, name);
  EXPECT_FALSE(std::filesystem::exists(name));
  HostTestClearBoxes(0);
  std::filesystem::remove(ReportTextPath());
  EXPECT_EQ(Press(0x4100, z), 1);
  EXPECT_EQ(Boxes(), "Brak pliku raportu - raport usunięto z archiwum\n");
  EXPECT_FALSE(std::filesystem::exists(ReportTextPath()));
}

TEST_F(ReportArchiveList, ReportLinesRefuseEditing) {
  struct Case {
    int code, answer;
  };
  for (const Case& c : {Case{0x5200, 1}, Case{0x5300, 1}, Case{0x0500, 1}, Case{2009, 0}, Case{0x3E00, 0}}) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(BrowseReportLines(c.code, 1864, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr),
              c.answer);
  }
}

}  // namespace
}  // namespace mesora
