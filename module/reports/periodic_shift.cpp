// The periodic shift report.
#include "module/reports/periodic_shift.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/operators/kelner.h"
#include "module/inc/trace.h"
#include "module/reports/report_common.h"
#include "module/reports/report_lines.h"
#include "module/reports/report_range.h"
#include "module/reports/report_sections.h"
#include "module/reports/report_totals.h"

namespace mesora {

namespace {

// Turns the closed bills of a chosen period into the printed shift report. The dialog step hands
// its range and group filter to RunPeriodicShiftReport, which scans the register once and feeds
// each accepted bill to the running totals and the sales sections. Only after the scan are the
// lines written to the buffer, indexed, sorted and passed to FinishReport.
constexpr int kCategoryMarks = 506;

}  // namespace

void PrintPeriodicShiftReport(int16_t printedBy, int archiveMode) {
  MESORA_TRACE(-643401);
  HostSelectMarks(kCategoryMarks, 0);
  ReportRangeRecord range{};
  ReadReportRange(kPeriodicShiftKey, range);
  uint8_t groups[kReportGroupCount];
  ReadGroupFilter(kPeriodicShiftGroupsKey, groups);
  // Any answer but 0x5001 leaves before the two stores below, so the remembered range and groups
  // stay as they were.
  if (RunPeriodicShiftRangeDialog(&range, groups) != 0x5001) return;
  StoreReportRange(kPeriodicShiftKey, range);
  StoreGroupFilter(kPeriodicShiftGroupsKey, groups);
  RunPeriodicShiftReport(range, groups, printedBy, archiveMode);
}

int RunPeriodicShiftReport(const ReportRangeRecord& range, const uint8_t* groups, int16_t printedBy,
                           int archiveMode) {
  MESORA_TRACE(-643402);
  const int16_t o = range.options;
  HostSelectMarks(kCategoryMarks, 0);
  HostLoadMarks();
  CRachunki bills;
  if (bills.OtworzPlikRachunkowZakonczonych() != 0) {
    ReportMessage(archiveMode, "Błąd otwarcia rachunków zakończonych"_mz, 0x3C008);
    return 1;
  }
  const bool byOperator = o & kPeriodicByOperator;
  // Entry 0 sums every accepted bill; entries from 1 on belong to single operators, in the order
  // their first bill is met.
  std::vector<ReportTotals> totals(1);
  std::unordered_map<int, size_t> operatorAt;
  SalesSections sections(o, byOperator);
  ReportRangeRecord covered{};
  int taken = 0;
  // A cancel on the progress bar ends the report: nothing is written.
  ProgressHolder progress;
  const bool whole = ScanClosedBills(bills, [&](const ClosedBillRecord& bill) {
    if (!ClosedBillInRange(bill, range, &covered, o)) return;
    if ((o & kPeriodicWithoutRw) && (bill.RodzajDok == kClosedKindRw || bill.RodzajDok == kClosedKindRwRawMaterial))
      return;
    AccumulateClosedBill(&totals[0], bill);
    if (byOperator) {
      // The size is taken before the vector grows, so it is the index of the entry about to be
      // added: the first operator gets 1, the next new one 2. An index is kept because growth can
      // move the entries.
      auto [it, added] = operatorAt.try_emplace(bill.NrOperatoraRozliczenia, totals.size());
      if (added) {
        totals.emplace_back();
        totals.back().operatorNo = bill.NrOperatoraRozliczenia;
      }
      AccumulateClosedBill(&totals[it->second], bill);
    }
    sections.AddBill(bill, groups, true);
    ++taken;
  }, &progress);
  bills.ZamknijPlikRachunkowZakonczonych();
  progress.Close();
  if (!whole) return 1;
  // With no bill accepted the user decides; answer 20489 goes on and prints a report of empty
  // totals.
  if (taken == 0 &&
      ReportMessage(archiveMode, "Brak danych do wydrukowania\nCzy mimo to wykonać raport?"_mz, 0x16006) != 20489)
    return 1;

  ReportLineBuffer lines;
  if (!StartReportLines(lines, archiveMode)) return 1;
  char text[128];
  lines.AddLine("** RAPORT ZMIANY **");
  lines.AddLine("**    OKRESOWY   **");
  PrintCoveredPeriod(lines, covered, "numery rap:%04d - %04d");
  lines.AddLine("");
  PrintTotalsBlock(&lines, &totals[0]);
  // Starts at 1 because entry 0 is already printed; without the operator option the loop has
  // nothing to do.
  for (size_t i = 1; i < totals.size(); ++i) {
    char name[41];
    lines.AddLine(nullptr);
    std::snprintf(text, sizeof text, "Operator:%d %s", totals[i].operatorNo, OperatorNameText(totals[i].operatorNo, name));
    lines.AddLine(text);
    lines.AddLine(nullptr);
    PrintTotalsBlock(&lines, &totals[i]);
  }
  sections.Print(lines, totals);
  // The sort rearranges the index that Reindex builds, so it must come second. A failed Reindex
  // skips it and leaves FinishReport to check the lines.
  if (lines.Reindex() == 0 && lines.SortMarkedRuns(sections.SortMode()) != 0) {
    ReportNotWritten(archiveMode);
    return 1;
  }
  return FinishReport(lines, kReportPeriodicShift, printedBy, printedBy, archiveMode);
}

}  // namespace mesora
