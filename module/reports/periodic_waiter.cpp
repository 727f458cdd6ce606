// The periodic waiter report.
#include "module/reports/periodic_waiter.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/inc/money.h"
#include "module/inc/trace.h"
#include "module/reports/open_bills_report.h"
#include "module/reports/report_common.h"
#include "module/reports/report_lines.h"
#include "module/reports/report_range.h"
#include "module/reports/report_totals.h"
#include "module/reports/waiter_report.h"

namespace mesora {

// Builds the waiter report for one operator, or for all with number 0, from the closed bills of a
// period. The accepted dialog range is stored and passed to RunPeriodicWaiterReport, which gathers
// everything in one register scan: totals, sales tallies, the operator's own bills, and all bills
// of the period for the voids. The register is closed before any line is written. The optional
// sections then follow the totals, and the lines are indexed before FinishReport takes them.
void PrintPeriodicWaiterReport(int16_t operatorNo, int16_t printedBy, int archiveMode) {
  MESORA_TRACE(-643501);
  ReportRangeRecord range{};
  ReadReportRange(kPeriodicWaiterKey, range);
  if (RunPeriodicWaiterRangeDialog(&range) != 0x5001) return;
  StoreReportRange(kPeriodicWaiterKey, range);
  RunPeriodicWaiterReport(range, operatorNo, printedBy, archiveMode);
}

int RunPeriodicWaiterReport(const ReportRangeRecord& range, int16_t operatorNo, int16_t printedBy, int archiveMode) {
  MESORA_TRACE(-643502);
  const int16_t o = range.options;
  CRachunki bills;
  if (bills.OtworzPlikRachunkowZakonczonych() != 0) {
    ReportMessage(archiveMode, "Błąd otwarcia rachunków zakończonych"_mz, 0x3C008);
    return 1;
  }
  const bool byPrinter = o & kWaiterPeriodPrinters, byProduct = o & kWaiterPeriodProducts;
  // Reading a bill's order is extra work per bill, so it is done only when a section built from
  // order lines is wanted.
  const bool readOrders = o & (kWaiterPeriodGroups | kWaiterPeriodPrinters | kWaiterPeriodProducts);
  ReportTotals totals;
  auto tallies = std::make_unique<SalesTallies>();
  std::vector<ClosedBillRecord> own, period;
  ReportRangeRecord covered{};
  // A cancel on the progress bar ends the report: nothing is written.
  ProgressHolder progress;
  const bool whole = ScanClosedBills(bills, [&](const ClosedBillRecord& bill) {
    const bool ofOperator = operatorNo == 0 || bill.NrOperatoraRozliczenia == operatorNo;
    // The voids are looked for on every bill of the period, whoever
    // settled it; the covered period is that of the operator's bills.
    ReportRangeRecord ignored{};
    if (!ClosedBillInRange(bill, range, ofOperator ? &covered : &ignored, o)) return;
    // Copies are kept because the reader's record is valid only until its next bill.
    period.push_back(bill);
    if (!ofOperator) return;
    AccumulateClosedBill(&totals, bill);
    // A bill whose IdentDok is 0 still counts in the totals and the bill lists but adds nothing to
    // the tallies.
    if (readOrders && bill.IdentDok) tallies->AddOrder(bill.IdentDok, byPrinter, byProduct);
    own.push_back(bill);
  }, &progress);
  bills.ZamknijPlikRachunkowZakonczonych();
  progress.Close();
  if (!whole) return 1;
  // Tests the operator's own bills, not the period's: if others settled bills but this operator
  // none, there is no report, even with voids to list.
  if (own.empty()) {
    NoReportData(archiveMode);
    return 1;
  }
  ReportLineBuffer lines;
  if (!StartReportLines(lines, archiveMode)) return 1;
  char text[128], name[41];
  lines.AddLine("** RAPORT KELNERA **");
  lines.AddLine("**    OKRESOWY    **");
  PrintCoveredPeriod(lines, covered, "numery rap. zmian:%04d - %04d");
  lines.AddLine("");
  lines.AddLine(nullptr);
  if (operatorNo) {
    std::snprintf(text, sizeof text, "Operator:%d %s", operatorNo, OperatorNameText(operatorNo, name));
    lines.AddLine(text);
  } else {
    lines.AddLine("Wszyscy operatorzy");
  }
  lines.AddLine(nullptr);
  PrintTotalsBlock(&lines, &totals);
  if (o & kWaiterPeriodForms) ListBillsByPaymentForm(&lines, own, true);
  if (o & kWaiterPeriodVoids) {
    lines.AddLine("");
    lines.AddLine(nullptr);
    lines.AddLine("Stornowane pozycje");
    lines.AddLine(nullptr);
    // Takes period, not own: with operator 3 chosen, a void by 3 on a bill settled by 5 is found
    // here, though that bill is in neither the totals nor the payment forms.
    ListClosedBillVoids(&lines, operatorNo, period);
  }
  PrintWaiterSales(&lines, *tallies, o & kWaiterPeriodGroups, byPrinter, byProduct);
  // Added lines wait in memory and the line count stays 0 after Clear until Reindex writes them,
  // so the text file could not be made before this.
  if (lines.Reindex() != 0) {
    ReportNotWritten(archiveMode);
    return 1;
  }
  // The archive entry carries the reported operator, while printing goes by printedBy.
  return FinishReport(lines, kReportPeriodicWaiter, operatorNo, printedBy, archiveMode);
}

}  // namespace mesora
