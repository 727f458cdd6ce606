// The reports window's fiscal daily report and card terminal report on the
// fiscal printer simulator and the terminal fake, the shift report Z the
// fiscal report may start with, and the report archive's nested list of a
// report's lines, its print on the system printer and the preview.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "module/core/counters.h"
#include "module/operators/kelner.h"
#include "module/login/login.h"
#include "module/login/login_reader.h"
#include "module/core/opcje.h"
#include "module/core/register_files.h"
#include "module/inc/text_field.h"
#include "module/printer_settings/printers.h"
#include "module/reports/manager_tools.h"
#include "module/reports/report_browse.h"
#include "module/reports/report_lines.h"
#include "module/reports/reports_menu.h"
#include "module/reports/tests/report_peers.h"
#include "module/reports/tests/reports_fixture.h"

namespace mesora {
namespace {

constexpr int kYes = 20489;

class ReportPeers : public test::ReportPeersFolder {
 protected:
  void SetUp() override {
    ReportPeersFolder::SetUp();
    WylogujOperatora();
    HostTestListLog(1);
  }
  void TearDown() override {
    WylogujOperatora();
    ReportPeersFolder::TearDown();
  }
  // Operator 1 of the type with the report rights given (beside manager 9,
  // so that the one is not made the station's manager); its list index.
  static int16_t Operator(int16_t type, uint16_t rights) {
    CKelner operators;
    for (int number : {1, 9}) {
      WaiterRecord w{};
      w.number = static_cast<int16_t>(number);
      w.type = number == 1 ? type : kOperatorManager;
      w.rights[kReportRightsWord] = number == 1 ? rights : 0;
      PutText(w.name, number == 1 ? "Ewa" : "Kierownik");
      EXPECT_EQ(operators.SaveOperator(&w), 0);
    }
    CKelner loaded;
    for (int i = 1; i <= loaded.LoadedCount(); ++i)
      if (loaded.GetOperatorNumber(i) == 1) return static_cast<int16_t>(i);
    return 0;
  }
  static void SetOptions(uint16_t otherOptions, uint16_t numberingFlags) {
    COpcjeOgolne o;
    o.Load();
    o.Data().local.otherOptions = otherOptions;
    o.Data().global.numberingFlags = numberingFlags;
    o.Save();
  }
  std::string DailyReports() const { return Printouts('Z'); }
  static bool Has(const std::string& log, const std::string& part) { return log.find(part) != std::string::npos; }
};

TEST_F(ReportPeers, FiscalAndTerminalReportsReachTheirPeers) {
  const int16_t index = Operator(kOperatorManager, 1u << 9);
  terminal_.Handle("CHARGE R1 2500 0");
  terminal_.Handle("CHARGE R2 1000 0");
  terminal_.Handle("VOID R2");
  ASSERT_EQ(HostTestSetDialogScript("click 16651\nclick 16654\nclick 16654\nclick 17409\n"), 0);
  RunReportsMenu(index);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_EQ(Boxes(), "");
  EXPECT_EQ(DailyReports(), "Z 1 0 0\n");
  // The voided charge is not in the batch; the second report has a new,
  // empty batch.
  ASSERT_EQ(terminal_.Reports().size(), 2u);
  EXPECT_EQ(terminal_.Reports()[0].count, 1);
  EXPECT_EQ(terminal_.Reports()[0].total, 2500);
  EXPECT_EQ(terminal_.Reports()[1].count, 0);
  const std::string log = HostTestReportServicesLog(1);
  EXPECT_TRUE(Has(log, "daily-report 1 1 0 0\n")) << log;
  EXPECT_TRUE(Has(log, "terminal-report 0 1 1 2500\nterminal-report 0 2 0 0\n")) << log;

  // Without the peers each report says why it was not made.
  Connect(false);
  HostTestClearBoxes(0);
  ASSERT_EQ(HostTestSetDialogScript("click 16651\nclick 16654\nclick 17409\n"), 0);
  RunReportsMenu(index);
  EXPECT_EQ(Boxes(),
            "Raport fiskalny dobowy nie został wydrukowany.\nDrukarka fiskalna nie jest skonfigurowana\n"
            "Raport terminala płatniczego nie został wykonany.\nTerminal płatniczy nie jest skonfigurowany\n");
  EXPECT_EQ(DailyReports(), "Z 1 0 0\n");
}

TEST_F(ReportPeers, FiscalReportAfterTheShiftReportZWhenSetSo) {
  constexpr uint16_t kShiftZ = 1u << 3, kFiscal = 1u << 9, kNoZWhileOpen = 1u << 15;
  const int16_t index = Operator(kOperatorWaiter, kShiftZ | kFiscal);
  SetShiftOpen(0);
  // A cancelled cash declaration stops the shift report Z and with it the
  // fiscal report.
  SetOptions(kFiscalReportAfterShiftZ, kCashDeclarationRequired);
  ASSERT_EQ(HostTestSetDialogScript("click 16651\nkey Esc\nclick 17409\n"), 0);
  RunReportsMenu(index);
  EXPECT_EQ(DailyReports(), "");
  EXPECT_TRUE(IsShiftOpen());

  // Without the declaration the shift is closed first (no bills: the user
  // confirms an empty report), then the daily report is printed.
  SetOptions(kFiscalReportAfterShiftZ, 0);
  HostTestQueueAnswer(kYes);
  // (The report printers' chooser is closed: none is set up.)
  ASSERT_EQ(HostTestSetDialogScript("click 16651\nkey Esc\nclick 17409\n"), 0);
  RunReportsMenu(index);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  ASSERT_FALSE(ArchiveRecords().empty());
  EXPECT_EQ(ArchiveRecords().back().kind, kReportShiftZ);
  EXPECT_FALSE(IsShiftOpen());
  EXPECT_EQ(DailyReports(), "Z 1 0 0\n");

  // A closed shift needs no report Z: the fiscal report is made at once.
  const size_t archived = ArchiveRecords().size();
  ASSERT_EQ(HostTestSetDialogScript("click 16651\nclick 17409\n"), 0);
  RunReportsMenu(index);
  EXPECT_EQ(ArchiveRecords().size(), archived);
  EXPECT_EQ(DailyReports(), "Z 1 0 0\nZ 2 0 0\n");

  // The right that forbids the shift's closing while bills are open holds
  // for the fiscal report too (nothing open here: it goes on).
  Operator(kOperatorWaiter, kFiscal | kNoZWhileOpen);
  ASSERT_EQ(HostTestSetDialogScript("click 16651\nclick 17409\n"), 0);
  RunReportsMenu(index);
  EXPECT_EQ(DailyReports(), "Z 1 0 0\nZ 2 0 0\nZ 3 0 0\n");
}

TEST_F(ReportPeers, ManagerToolsDailyReportAsksFirst) {
  CMenagerDialog dialog(1);
  HostTestQueueAnswer(20490);  // no
  dialog.HandleEvent(static_cast<short>(0x3C00), dialogs::kCommand);
  EXPECT_EQ(DailyReports(), "");
  EXPECT_EQ(Boxes(), "Czy wydrukować raport fiskalny dobowy?\n");
  HostTestClearBoxes(0);
  HostTestQueueAnswer(kYes);
  dialog.HandleEvent(static_cast<short>(0x3C00), dialogs::kCommand);
  EXPECT_EQ(DailyReports(), "Z 1 0 0\n");
  EXPECT_EQ(Boxes(), "Czy wydrukować raport fiskalny dobowy?\n");
}

class ReportArchiveLines : public test::ReportsFolder {
 protected:
  void SetUp() override {
    ReportsFolder::SetUp();
    HostTestReportServicesLog(1);
    HostTestListLog(1);
  }
  void TearDown() override {
    WriteSystemPrinterOptions(0, 0, 0);
    HostTestListLog(1);
    ReportsFolder::TearDown();
  }
  static ReportArchiveRecord Archived() {
    ReportLineBuffer b;
    EXPECT_EQ(b.Clear(), 0);
    b.AddLine("raport");
    EXPECT_EQ(b.Reindex(), 0);
    EXPECT_EQ(b.Archive(kReportShiftX, 1, 7, 0), 0);
    return ArchiveRecords().back();
  }
  static int Press(int code, const ReportArchiveRecord& row, short* reload) {
    RegisterDescriptor d{};
    d.registerId = 1276;
    ReportArchiveRecord copy = row;
    void* records[1] = {&copy};
    return BrowseReportArchive(code, 1865, nullptr, records, nullptr, &d, nullptr, nullptr, nullptr, 0, reload);
  }
  static std::string LineFile(int number) {
    char name[260] = {};
    BuildRegisterFileName(1864, number, name);
    return name;
  }
};

TEST_F(ReportArchiveLines, NestedListPrintOnSystemPrinterAndPreview) {
  const ReportArchiveRecord r = Archived();
  const std::string file = LineFile(r.fileNumber);
  // F4: the lines as a list nested in the archive's.
  short reload = 0;
  EXPECT_EQ(Press(0x3E00, r, &reload), 1);
  EXPECT_EQ(reload, 1);
  EXPECT_EQ(std::string(HostTestListLog(1)), "suspend 1276\nprepare\nbrowse-file 1864 " + file + " 1275\nresume 1276\n");
  // F6: the lines in the browser with its print asked for at once.
  reload = 0;
  EXPECT_EQ(Press(0x4000, r, &reload), 1);
  EXPECT_EQ(reload, 1);
  EXPECT_EQ(std::string(HostTestListLog(1)), "prepare\npost -5\npost 2009\nbrowse-file 1864 " + file + " 1275\n");
  EXPECT_EQ(std::string(HostTestReportServicesLog(1)), "keybar 1275 F1|F4|F3|F2\n");
  EXPECT_EQ(Boxes(), "");

  // A report whose lines are gone: nothing nested, the list goes on as it was.
  std::filesystem::remove(file);
  reload = 0;
  EXPECT_EQ(Press(0x3E00, r, &reload), 1);
  EXPECT_EQ(reload, 0);
  EXPECT_EQ(std::string(HostTestListLog(1)), "suspend 1276\nprepare\nresume-unchanged 1276\n");
  EXPECT_EQ(Press(0x4000, r, &reload), 1);
  EXPECT_EQ(Boxes(), "Brak pliku raportu - raport usunięto z archiwum\nBrak pliku raportu - raport usunięto z archiwum\n");
}

TEST_F(ReportArchiveLines, PreviewOnlyWhenTheStationPrintsReportsOnTheSystemPrinter) {
  ReportLineBuffer b;
  ASSERT_EQ(b.Clear(), 0);
  b.AddLine("pierwsza");
  b.AddLine("druga");
  ASSERT_EQ(b.Reindex(), 0);
  EXPECT_EQ(b.ShowPreview(0), 1);
  EXPECT_EQ(std::string(HostTestListLog(1)), "");
  WriteSystemPrinterOptions(0x10, 0, 0);
  EXPECT_EQ(b.ShowPreview(0), 0);
  EXPECT_EQ(std::string(HostTestListLog(1)), "browse-file 1864 " + LineFile(b.FileNumber()) + " 1275\n");
  // The buffer reads its lines again afterwards.
  EXPECT_EQ(b.ReadLine(1), 0);
  EXPECT_STREQ(b.Current().text, "druga");
  // A buffer that never had lines shows nothing.
  ReportLineBuffer empty;
  EXPECT_EQ(empty.ShowPreview(1), 1);
}

}  // namespace
}  // namespace mesora
