// The waiter report X and Z.
#include "module/reports/waiter_report.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/operators/kelner.h"
#include "module/core/messages.h"
#include "module/core/opcje.h"
#include "module/core/settings_store.h"
#include "module/inc/money.h"
#include "module/inc/trace.h"
#include "module/printing/print_jobs.h"
#include "module/reports/report_common.h"
#include "module/reports/report_lines.h"
#include "module/reports/report_totals.h"
#include "module/reports/shift_report.h"
#include "module/reports/shift_start.h"

namespace mesora {

namespace {

// Builds a waiter's report in a line buffer from the closed bills that waiter settled, then
// stores, archives and, outside archive mode, previews and prints it. One scan of the bills file
// feeds three collections: the totals, the sales tallies and a copy of the waiter's own records,
// from which the later blocks are printed. The X asks for its options and saves them; the Z takes
// the saved ones and ends the waiter's shift. That step must stay after the report has been
// stored, because a finished waiter is refused any further report.
constexpr uint32_t kCashRecordFlag = 0x2000;
constexpr int kYes = 20489;


// The nine payment forms of the bill lists: their amount in a bill and the
// form their heading is named after (0: the second currency).
struct Form {
  int name;
  double (*amount)(const ClosedBillRecord&);
};
// The order here is the order of the blocks in the report. Cash is taken less the change given
// back, so 100.00 handed over with 20.00 returned counts as 80.00.
const Form kForms[] = {
    {1, [](const ClosedBillRecord& b) { return b.Gotowka - b.Reszta; }},
    {0, [](const ClosedBillRecord& b) { return b.Euro; }},
    {12, [](const ClosedBillRecord& b) { return b.Karta; }},
    {3, [](const ClosedBillRecord& b) { return b.Czek; }},
    {13, [](const ClosedBillRecord& b) { return b.Bon; }},
    {2, [](const ClosedBillRecord& b) { return b.Przelew; }},
    {5, [](const ClosedBillRecord& b) { return b.Forma5; }},
    {6, [](const ClosedBillRecord& b) { return b.Forma6; }},
    {7, [](const ClosedBillRecord& b) { return b.Forma7; }},
};

}  // namespace

// Writes into the caller's buffer and returns it, so the text lasts until that buffer is used
// again. Table 4 gives "Stolik:4" in hall 1 and "Stolik:4/2" in hall 2; hall 0 means no table and
// gives dashes.
const char* BillTableText(int16_t hall, int16_t table, char (&out)[32]) {
  if (hall == 0)
    std::snprintf(out, sizeof out, "------");
  else if (hall == 1)
    std::snprintf(out, sizeof out, "Stolik:%d", table);
  else
    std::snprintf(out, sizeof out, "Stolik:%d/%d", table, hall);
  return out;
}

// Goes through all the bills once per payment form, so a bill paid in two forms is listed under
// both with its part of the amount. The running number starts again at 1 for each form.
void ListBillsByPaymentForm(ReportLineBuffer* lines, const std::vector<ClosedBillRecord>& bills, bool withShift) {
  char text[128], table[32];
  for (const Form& f : kForms) {
    int running = 0;
    for (const ClosedBillRecord& b : bills) {
      const double amount = f.amount(b);
      // Cash records have no document identifier and are left to the totals block.
      if (!b.IdentDok || IsZeroAmount(amount)) continue;
      // The heading waits for the first matching bill, so an unused form prints nothing.
      if (running == 0) {
        lines->AddLine(nullptr);
        lines->AddLine(f.name ? PaymentFormText(f.name) : SecondCurrencyText());
        lines->AddLine(nullptr);
      }
      // A star marks a part payment: for a bill of 80.00 paid with 50.00 cash and 30.00 by card,
      // both lines get one.
      const char* mark = IsZeroAmount(amount - b.Wartosc) ? "" : "*";
      if (withShift)
        std::snprintf(text, sizeof text, "%3d #%04d/%-4d %s%s", ++running, b.NrZamowienia, b.NrRaportuZmiany,
                      BillTableText(b.NrSali, b.NrStolika, table), mark);
      else
        std::snprintf(text, sizeof text, "%3d #%04d %s%s", ++running, b.NrZamowienia,
                      BillTableText(b.NrSali, b.NrStolika, table), mark);
      lines->AddLine(text, 0, amount, kLineValue);
    }
  }
}

// The groups block is printed whenever it is chosen, while printers and products also need
// something tallied. The tallies must have been filled with matching options beforehand.
void PrintWaiterSales(ReportLineBuffer* lines, SalesTallies& tallies, bool groups, bool printers, bool products) {
  if (groups) {
    lines->AddLine(nullptr);
    lines->AddLine("Sprzedaż wg grup"_mz);
    lines->AddLine(nullptr);
    PrintGroupLines(lines, tallies);
    lines->AddLine(nullptr);
  }
  if (printers && !IsZeroAmount(tallies.printerSum)) {
    lines->AddLine(nullptr);
    lines->AddLine("Sprzedaż wg drukarek"_mz);
    lines->AddLine(nullptr);
    PrintPrinterLines(lines, tallies);
    lines->AddLine("");
  }
  if (products && tallies.products.Count() > 0) {
    lines->AddLine(nullptr);
    lines->AddLine("Sprzedaż wg towarów"_mz);
    lines->AddLine(nullptr);
    PrintProductLines(lines, tallies, groups, kLineBoth);
    lines->AddLine("");
  }
}

// Returns 0 when the report is done, 2 when the closed bills cannot be opened, and 1 when it is
// refused, cancelled, empty or not stored.
int PrintWaiterReport(int operatorNo, int archiveMode, int z, int16_t shiftOptions) {
  MESORA_TRACE(-643901);
  COpcjeOgolne settings;
  settings.Load();
  // With null totals this call just asks whether the waiter has finished; the call near the end
  // passes the totals to record it.
  if (settings.WaiterReportDone(nullptr, operatorNo)) {
    ShowMessageBox("Uwaga", "Raport kelnera wykonano już wcześniej."_mz, 0x2001);
    return 1;
  }
  CashDeclarationRecord declaration{};
  // Both option bits must be set, and the declaration belongs to the Z alone.
  const bool declare = z && (shiftOptions & (kShiftDeclarationAtZ | kShiftDeclarationPerWaiter)) ==
                                (kShiftDeclarationAtZ | kShiftDeclarationPerWaiter);
  if (declare && RunCashDeclarationDialog(&declaration) == dialogs::kCancel) return 1;
  int options = 0;
  IniFileCall(1, "Gastro", "RaportKelnera", "%d", &options);
  if (!z) {
    uint16_t boxes = static_cast<uint16_t>(options);
    // Both dialogs come before the bills file is opened, so a cancel here has nothing to close.
    if (HostRunDataDialog(31862, &boxes, nullptr) != dialogs::kOk) return 1;
    options = boxes;
    IniFileCall(2, "Gastro", "RaportKelnera", "%d", options);
  }
  CRachunki bills;
  if (bills.OtworzPlikRachunkowZakonczonych() != 0) {
    ReportMessage(archiveMode, "Błąd otwarcia rachunków zakończonych"_mz, 0x3C008);
    return 2;
  }
  const int16_t shift = static_cast<int16_t>(settings.ShiftNumber(0));
  ReportLineBuffer lines;
  if (lines.Clear() != 0) {
    bills.ZamknijPlikRachunkowZakonczonych();
    ReportMessage(archiveMode, "Nie udało się zapisać raportu - raport nie został wydrukowany"_mz, 0x3C008);
    return 1;
  }
  char text[128], name[41];
  lines.AddLine(z ? "** RAPORT KELNERA Z **" : "** RAPORT KELNERA X **");
  std::snprintf(text, sizeof text, "Zmiana nr:%04d", shift);
  lines.AddLine(text);
  lines.AddLine("");
  lines.AddLine(nullptr);
  std::snprintf(text, sizeof text, "Operator:%d %s", operatorNo, OperatorNameText(operatorNo, name));
  lines.AddLine(text);
  lines.AddLine(nullptr);

  ReportTotals totals;
  auto tallies = std::make_unique<SalesTallies>();
  std::vector<ClosedBillRecord> own;
  // A cancel on the progress bar ends the report: nothing is written.
  ProgressHolder progress;
  const bool whole = ScanClosedBills(bills, [&](const ClosedBillRecord& b) {
    // Skips records with report flag 0x02, records that are neither a bill nor a flagged cash
    // record, and those settled by another operator. The flag is not set here, so the bills stay
    // available to the shift report.
    if ((b.FlagiRaportu & 0x02) || !(b.IdentDok != 0 || (b.StatusZam & kCashRecordFlag)) ||
        b.NrOperatoraRozliczenia != operatorNo)
      return;
    AccumulateClosedBill(&totals, b);
    own.push_back(b);
    // Cash records have no order to tally, and the orders are not read when no sales block is
    // chosen.
    if (b.IdentDok && (options & (kWaiterGroups | kWaiterPrinters | kWaiterProducts)))
      tallies->AddOrder(b.IdentDok, (options & kWaiterPrinters) != 0, (options & kWaiterProducts) != 0);
  }, &progress);
  // Closing comes before the check for a cancelled scan, so both outcomes release the file.
  bills.ZamknijPlikRachunkowZakonczonych();
  progress.Close();
  if (!whole) return 1;
  PrintTotalsBlock(&lines, &totals);
  if (options & kWaiterBills) ListBillsByPaymentForm(&lines, own, false);
  PrintWaiterSales(&lines, *tallies, options & kWaiterGroups, options & kWaiterPrinters, options & kWaiterProducts);
  int reported = static_cast<int>(own.size());
  if (options & kWaiterBills) {
    // Open bills count as content, so a waiter with no closed bills can still have a report. A
    // negative result ends the report before anything is stored.
    const int open = ListOpenBills(&lines, operatorNo, archiveMode);
    if (open < 0) return 1;
    reported += open;
  }
  // Archive mode stops on an empty report; otherwise the user may still choose to go on, which
  // lets a waiter without sales finish the shift.
  if (reported == 0) {
    if (archiveMode) {
      HostMessageBox("Uwaga", "Brak danych do wydrukowania", 0x2001);
      return 1;
    }
    if (ShowMessageBox("Uwaga",
                       "Brak danych do wydrukowania.\nCzy mimo to zakończyć pracę kelnera na zmianie\ni wydrukować "
                       "raport?"_mz,
                       0x26006) != kYes)
      return 1;
  }
  // Differences are expected less declared: 600.00 expected and 580.00 counted gives 20.00, so a
  // positive figure is a shortage.
  if (declare)
    PrintCashDeclaration(&lines, &declaration, totals.ExpectedCash() - declaration.cash,
                         totals.cheque - declaration.cheques, totals.voucher - declaration.vouchers);
  // The waiter's shift ends only with a report stored whole.
  const int skipZero = (settings.Data().local.printOptions & 0x20) != 0;
  // The steps run in this order and stop at the first failure, which returns before the waiter is
  // marked as finished.
  if (lines.Reindex() != 0 || lines.WriteTextFile(nullptr, skipZero) != 0 ||
      lines.Archive(kReportWaiterX, static_cast<int16_t>(operatorNo), shift, archiveMode) != 0) {
    ReportMessage(archiveMode,
                  z ? "Nie udało się zapisać raportu - praca kelnera nie została zakończona"_mz
                    : "Nie udało się zapisać raportu - raport nie został wydrukowany"_mz,
                  0x3C008);
    return 1;
  }
  if (z) {
    settings.WaiterReportDone(&totals, operatorNo);
    CKelner operators;
    operators.RecordLoginTime(operatorNo, 1);
  }
  // The report is already stored and any Z recorded by now, so the preview and the print do not
  // affect the result.
  if (!archiveMode) {
    lines.ShowPreview(0);
    PrintReport(ReportTextPath().c_str(), operatorNo, 0);
  }
  return 0;
}

}  // namespace mesora
