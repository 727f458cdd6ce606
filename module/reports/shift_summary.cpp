// "Utarg" from the order window: what the shift took so far.
#include "module/reports/shift_summary.h"

#include <cstring>

#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/core/messages.h"
#include "module/inc/closed_bill_record.h"
#include "module/inc/table_button_state.h"
#include "module/inc/trace.h"
#include "module/printing/print_preview.h"
#include "module/reports/report_common.h"
#include "module/reports/report_lines.h"
#include "module/reports/report_totals.h"

namespace mesora {

// Adds up the closed bills and cash records not yet flagged as reported and shows the totals as
// text. It walks the register from its first record, feeds the accepted ones to
// AccumulateClosedBill, prints the totals into a line buffer, writes that to a file and previews
// it. No record is flagged here, so running it does not take bills away from a later report.
int PrintShiftSummary() {
  MESORA_TRACE(-5108020);
  CRachunki bills;
  ReportLineBuffer lines;
  if (bills.OtworzPlikRachunkowZakonczonych() != 0) {
    ShowMessageBox("Uwaga", "Błąd otwarcia rachunków zakończonych"_mz, 0x3C008);
    return 1;
  }
  lines.Clear();
  ReportTotals totals;
  {
    ProgressHolder progress;
    for (int i = 0; i < bills.closedCount; ++i) {
      progress.Step(i, bills.closedCount);
      if (progress.Cancelled()) {
        // The register is closed on this path too, and no file is written.
        bills.ZamknijPlikRachunkowZakonczonych();
        return 0;
      }
      if (bills.OdczytajRekordRachunkuZakonczonego(i) != 0) break;
      ClosedBillRecord b;
      std::memcpy(&b, CRachunki::ClosedCurrent(), sizeof b);
      if (b.FlagiRaportu & 0x02) continue;
      // A record without a document id counts only if it is flagged as a cash or login entry.
      if (b.IdentDok != 0 || (b.StatusZam & kOrderCashOrLoginRecord)) AccumulateClosedBill(&totals, b);
    }
  }
  bills.ZamknijPlikRachunkowZakonczonych();
  PrintTotalsBlock(&lines, &totals);
  lines.Reindex();
  const std::string path = ReportTextPath();
  if (lines.WriteTextFile(path.c_str(), 0) != 0) {
    ShowMessageBox("Uwaga", "Nie zapisano pliku raportu."_mz, 0x3C008);
    return 1;
  }
  PreviewTextFile(path.c_str());
  return 0;
}

}  // namespace mesora
