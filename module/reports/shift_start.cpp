// The start of a shift and the cash declaration.
#include "module/reports/shift_start.h"

#include <cstdio>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/core/opcje.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"
#include "module/billing/cash_documents.h"
#include "module/reports/report_common.h"
#include "module/reports/report_lines.h"

namespace mesora {

namespace {
// Runs the cash declaration at the start of an operator's shift. DeclareCashBeforeWork decides
// whether one is due and, once the user agrees, calls PrintShiftStart, which runs the dialog,
// prints the slip and stores the opening cash. While the dialog is open, its event procedure
// recomputes the cash amount when a count changes. The operator is marked as declared last, after
// PrintShiftStart has returned 0.
constexpr int kNominalsKey = 0x3D00;
constexpr int kFirstCount = 0x4120;
constexpr int kLastCount = 0x412D;
constexpr int16_t kDeclarationRows = 16;
}  // namespace

int CashDeclarationDialogProc(short controlId, short eventCode) {
  MESORA_TRACE(-643501);
  if (eventCode == dialogs::kCommand && controlId == kNominalsKey) {
    // The placement is read first and just its height replaced, so the rest of it stays as it was.
    HostPlacement place{};
    HostGetControlPlacement(0, &place);
    place.height = kDeclarationRows;
    HostSetControlPlacement(0, &place);
    HostSetControlFlag(0, dialogs::kRepaint, 1);
    return kFirstCount;
  }
  // Only a count changes the counted cash: an amount typed by hand stays.
  if (eventCode == dialogs::kChange && controlId >= kFirstCount && controlId <= kLastCount) {
    CashDeclarationRecord d{};
    // The whole record makes the round trip: fields other than the cash go back as they were read,
    // so amounts already entered survive the recount.
    HostUpdateDialogData(&d, dialogs::kControlsToData);
    d.cash = CountedCash(d);
    HostUpdateDialogData(&d, dialogs::kDataToControls);
    HostSetControlFlag(0, dialogs::kRepaint, 1);
    return 0x1002;
  }
  return dialogs::kDefault;
}

int RunCashDeclarationDialog(CashDeclarationRecord* declaration) {
  MESORA_TRACE(-643502);
  return HostRunDataDialog(31924, declaration, HostEdge<&CashDeclarationDialogProc, 0>);
}

// Returns 1 before anything is printed or recorded if the dialog is cancelled. A 0 means the
// declaration was confirmed: when the slip cannot be printed, the opening cash is still recorded.
int PrintShiftStart(int operatorNo, COpcjeOgolne* options) {
  MESORA_TRACE(-643503);
  CashDeclarationRecord d{};
  if (RunCashDeclarationDialog(&d) == dialogs::kCancel) return 1;
  COpcjeOgolne own;
  // A caller's options are used as they are; with none passed, a local set is loaded here, before
  // the shift number is read from it.
  COpcjeOgolne& o = options ? *options : own;
  if (!options) own.Load();
  const int16_t shift = static_cast<int16_t>(o.ShiftNumber(0));
  ReportLineBuffer lines;
  if (lines.Clear() == 0) {
    char text[96], today[9] = {}, display[11] = {}, now[9] = {};
    lines.AddLine("***POCZĄTEK ZMIANY ***"_mz);
    std::snprintf(text, sizeof text, "Nr:%04d", shift);
    lines.AddLine(text);
    HostTodayDate(today);
    HostConvertDateText(display, today);
    HostCurrentTime(now);
    std::snprintf(text, sizeof text, "%s %s", display, now);
    lines.AddLine(text);
    lines.AddLine("");
    lines.AddLine(nullptr);
    lines.AddLine("Deklaracja płatności"_mz);
    lines.AddLine(nullptr);
    lines.AddLine("Gotówka"_mz, 0, d.cash, kLineValue);
    PrintDenominations(&lines, &d);
    lines.AddLine("Czek", 0, d.cheques, kLineValue);
    lines.AddLine("Bon", 0, d.vouchers, kLineValue);
    if (lines.Reindex() == 0)
      FinishReport(lines, kReportShiftStart, static_cast<int16_t>(operatorNo), static_cast<int16_t>(operatorNo), 0);
    else
      ShowMessageBox("Uwaga", "Nie udało się zapisać raportu - raport nie został wydrukowany"_mz, 0x3C008);
  }
  // Paid into the drawer: stored negative like every opening-cash record.
  if (AppendCashRecord(kClosedKindOpeningCash, -d.cash, 0, operatorNo, shift, "", o.Data().local.stationNumber) != 0)
    ShowMessageBox("Uwaga", "Błąd zapisania informacji o logowaniu"_mz, 0x2001);
  return 0;
}

}  // namespace mesora

namespace mesora {

bool DeclareCashBeforeWork(COpcjeOgolne& o, int operatorNo) {
  MESORA_TRACE(-6690010);
  if (!(o.Data().global.numberingFlags & kCashDeclarationRequired) || o.CashDeclared(nullptr, 0, operatorNo)) return true;
  if (ShowMessageBox("Uwaga"_mz, "Przed rozpoczęciem pracy\nwymagana jest deklaracja gotówki."_mz, 0x16006) != 0x5009)
    return false;
  HostOpenCashDrawer();
  if (PrintShiftStart(operatorNo, &o) != 0) return false;
  const int on = 1;
  // A cancelled declaration has already returned above, so the operator stays unmarked and is
  // asked again next time.
  o.CashDeclared(&on, 1, operatorNo);
  return true;
}

}  // namespace mesora
