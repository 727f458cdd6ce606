// Voided lines of open and closed bills; the open-bills and voids reports.
#include "module/reports/open_bills_report.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/inc/money.h"
#include "module/inc/trace.h"
#include "module/orders/zamowienie.h"
#include "module/reports/report_common.h"
#include "module/reports/report_lines.h"
#include "module/reports/shift_report.h"
#include "module/reports/waiter_report.h"

namespace mesora {

namespace {


// The voided lines of an order by the operator (all for 0) under a heading
// made when there is one: whether any was listed.
bool ListVoidedLines(ReportLineBuffer* lines, CZamowienie& order, int32_t identDok, int operatorNo,
                     int billOperator, const char* heading, bool blankAfterHeading) {
  // An order that cannot be opened or read gives false, the same answer as one without matching
  // voids, so the callers go on to the next bill. The file is closed before the read result is
  // tested, so both outcomes leave it closed.
  if (order.OtworzPlikZamowienia(identDok) != 0) return false;
  const bool read = order.WczytajZamowienie() == 0;
  order.ZamknijPlikZamowienia();
  if (!read) return false;
  bool any = false;
  char text[128], name[41];
  for (int i = 0; i < order.counts[3]; ++i) {
    const OrderItemRecord& l = order.lists[3][i];
    // The filter goes by who voided the line, not by whose bill it is; operator 0 lets every line
    // through.
    if (operatorNo && l.NrOperatoraStorno != operatorNo) continue;
    // The heading waits for the first matching line, so a bill whose voids were all made by other
    // operators leaves no trace in the report.
    if (!any) {
      lines->AddLine("");
      lines->AddLine(heading);
      if (blankAfterHeading) lines->AddLine("");
    }
    any = true;
    // Voids are listed as negatives: a voided quantity of 2 worth 15.00 goes in as -2 and -15.00.
    lines->AddLine(l.Nazwa, -l.IloscStorno, -l.WartoscStorno, kLineBoth);
    if (l.NrOperatoraStorno != billOperator) {
      std::snprintf(text, sizeof text, "  Stornowane przez:%-20.20s", OperatorNameText(l.NrOperatoraStorno, name));
      lines->AddLine(text);
    }
  }
  return any;
}

}  // namespace

// Returns how many bills had a void listed, not how many lines, or -1 when the register cannot be
// opened; in that case nothing has been added to the buffer yet.
int ListVoidsOnOpenBills(ReportLineBuffer* lines, int operatorNo, int archiveMode) {
  MESORA_TRACE(-644101);
  CRachunki bills;
  if (bills.OtworzPlikRachunkow(1858) != 0) {
    ReportMessage(archiveMode, "Błąd otwarcia rachunków otwartych"_mz, 0x3C008);
    return -1;
  }
  lines->AddLine("");
  lines->AddLine(nullptr);
  lines->AddLine("Storna na rachunkach otwartych");
  lines->AddLine(nullptr);
  std::vector<OrderHeaderRecord> open;
  // The read must come before Current() is used, as it fills that record; the first failed read
  // ends the loop. The headers are copied so that the register can be closed before the order
  // files are opened one by one.
  for (int i = 0; i < bills.openCount && bills.OdczytajRekordRachunku(i) == 0; ++i)
    if (CRachunki::Current()->IdentDok) open.push_back(*CRachunki::Current());
  bills.ZamknijPlikRachunkow();
  auto order = std::make_unique<CZamowienie>();
  int listed = 0;
  ProgressHolder progress;
  for (size_t i = 0; i < open.size(); ++i) {
    progress.Step(static_cast<int>(i), static_cast<int>(open.size()));
    const OrderHeaderRecord& h = open[i];
    char heading[96], name[41];
    // The number after the slash is a fixed 0 here, where closed bills show NrRaportuZmiany: order
    // 12 starts "#0012/0".
    std::snprintf(heading, sizeof heading, "#%04d/%-4d %4d/%-3d %-20.20s", h.NrZamowienia, 0, h.NrStolika, h.NrSali,
                  OperatorNameText(h.NrOperatora, name));
    if (ListVoidedLines(lines, *order, h.IdentDok, operatorNo, h.NrOperatora, heading, false)) ++listed;
  }
  if (!listed) lines->AddLine("Brak stornowań na r. otwartych"_mz);
  return listed;
}

// Adds neither a section title nor a "none" line; both are left to the caller, which can tell from
// a result of 0 that nothing was listed.
int ListClosedBillVoids(ReportLineBuffer* lines, int operatorNo, const std::vector<ClosedBillRecord>& bills) {
  auto order = std::make_unique<CZamowienie>();
  int listed = 0;
  ProgressHolder progress;
  for (size_t i = 0; i < bills.size(); ++i) {
    progress.Step(static_cast<int>(i), static_cast<int>(bills.size()));
    const ClosedBillRecord& b = bills[i];
    // The bill's void total is tested first, which spares opening the order file of a bill without
    // voids.
    if (!b.IdentDok || IsZeroAmount(b.WartoscStorn)) continue;
    char heading[96], name[41], table[32];
    std::snprintf(heading, sizeof heading, "#%04d/%-4d %s %-20.20s", b.NrZamowienia, b.NrRaportuZmiany,
                  BillTableText(b.NrSali, b.NrStolika, table), OperatorNameText(b.NrOperatora, name));
    if (ListVoidedLines(lines, *order, b.IdentDok, operatorNo, b.NrOperatora, heading, true)) ++listed;
  }
  return listed;
}

int ListVoidsOnClosedBills(ReportLineBuffer* lines, int operatorNo, int archiveMode, int shiftNo) {
  MESORA_TRACE(-644102);
  CRachunki bills;
  if (bills.OtworzPlikRachunkowZakonczonych() != 0) {
    ReportMessage(archiveMode, "Błąd otwarcia rachunków zakończonych"_mz, 0x3C008);
    return -1;
  }
  lines->AddLine("");
  lines->AddLine(nullptr);
  lines->AddLine("Storna");
  lines->AddLine(nullptr);
  std::vector<ClosedBillRecord> voided;
  ClosedBillReader reader(bills);
  while (const ClosedBillRecord* b = reader.Next()) {
    // A shift number picks the bills by NrRaportuZmiany whatever their flags: 7 takes those of
    // report 7. With 0 the choice falls on bills whose 0x02 bit in FlagiRaportu is clear.
    const bool ofShift = shiftNo ? b->NrRaportuZmiany == shiftNo : !(b->FlagiRaportu & 0x02);
    if (ofShift && b->IdentDok && !IsZeroAmount(b->WartoscStorn)) voided.push_back(*b);
  }
  bills.ZamknijPlikRachunkowZakonczonych();
  const int listed = ListClosedBillVoids(lines, operatorNo, voided);
  if (!listed) lines->AddLine("Brak stornowań na r. zamkniętych"_mz);
  return listed;
}

void PrintOpenBillsReport(int16_t operatorNo, int16_t printedBy, int archiveMode) {
  MESORA_TRACE(-644103);
  ReportLineBuffer lines;
  if (lines.Clear() != 0) return;
  const int n = ListOpenBills(&lines, operatorNo, archiveMode);
  if (n < 0) return;
  // Zero bills gives a message in place of a printout, while a negative count has already ended
  // the run above.
  if (n == 0) {
    ReportMessage(archiveMode, "Brak danych do wydrukowania", archiveMode ? 0x2001 : 0x3C008);
    return;
  }
  if (lines.Reindex() == 0) FinishReport(lines, kReportOpenBills, operatorNo, printedBy, archiveMode);
}

// Both listings fill one buffer, open bills first, and a -1 from either drops the whole report
// after that listing has shown its own message.
void PrintVoidsReport(int16_t operatorNo, int16_t printedBy, int archiveMode) {
  MESORA_TRACE(-644104);
  ReportLineBuffer lines;
  if (lines.Clear() != 0) return;
  const int open = ListVoidsOnOpenBills(&lines, operatorNo, archiveMode);
  if (open < 0) return;
  const int closed = ListVoidsOnClosedBills(&lines, operatorNo, archiveMode, 0);
  if (closed < 0) return;
  // The counts decide, not the buffer, which already holds titles and "none" lines by now. With 0
  // open and 2 closed the report is still printed, the open section saying there were none.
  if (open + closed == 0) {
    ReportMessage(archiveMode, "Brak danych do wydrukowania", archiveMode ? 0x2001 : 0x3C008);
    return;
  }
  if (lines.Reindex() == 0) FinishReport(lines, kReportVoids, operatorNo, printedBy, archiveMode);
}

}  // namespace mesora
