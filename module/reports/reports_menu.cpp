/*
 * Runs the reports window in two forms: the everyday menu, which works for a recognised operator,
 * and the archive menu, which has none. HandleEvent receives the window's events and hands them
 * straight to HandleEvent3 in archive mode. Otherwise most events work out the current operator
 * first, then refresh the caption and the buttons that operator's rights allow, and only then does
 * a command reach Command. The member `selected` ties these steps together: it is the operator's
 * 1-based place in the list, 0 for nobody. Command and ArchiveCommand choose whose figures to
 * report and pass the shift options on to the printing functions.
 */
#include "module/reports/reports_menu.h"

#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/core/register_catalogue.h"
#include "module/core/counters.h"
#include "module/screen/custom_background.h"
#include "module/login/login.h"
#include "module/login/login_logout.h"
#include "module/login/login_reader.h"
#include "module/core/messages.h"
#include "module/inc/run_dialog.h"
#include "module/inc/trace.h"
#include "module/operators/operator_list.h"
#include "module/buttons/order_captions.h"
#include "module/reports/open_bills_report.h"
#include "module/reports/bill_purges.h"
#include "module/reports/drivers_report.h"
#include "module/reports/periodic_shift.h"
#include "module/reports/periodic_waiter.h"
#include "module/reports/report_common.h"
#include "module/reports/tables_report.h"
#include "module/reports/shift_report.h"
#include "module/reports/waiter_report.h"
#include "module/reports/work_time.h"

namespace mesora {
namespace {

constexpr int kRefusal = 0x3C008;
constexpr int kYesNo = 0x16006;
// Both places that ask a yes/no question compare with this value, so any other answer counts as
// no.
constexpr int kAnswerYes = 0x5009;
constexpr uint32_t kBackgroundColour = 0xE0FFFF;
constexpr uint32_t kTitleColour = 0xC888C0FF;

const char* ShiftClosedText() { return "Zmiana została zamknięta.\nNie można wykonać raportu."_mz; }

bool IsManager(const WaiterRecord& op) { return op.type == kOperatorManager; }

// A null operator has no rights at all. The word mixes two senses: bits that enable a button when
// set, and the kRightNo... bits, which forbid something when set.
uint16_t ReportRights(const WaiterRecord* op) { return op ? op->rights[kReportRightsWord] : 0; }

// Both stay null until SetOpenBillsHostListHooks is called, so ShiftZ tests each one before
// calling it.
void (*gRemoveOpenBills)() = nullptr;
void (*gAddOpenBills)() = nullptr;

}  // namespace

void SetOpenBillsHostListHooks(void (*remove)(), void (*add)()) {
  gRemoveOpenBills = remove;
  gAddOpenBills = add;
}

// Returns the number of matching open bills, or -1 when the file can't be opened or read. An
// operatorNo of 0 counts every operator's bills. The station limits the count only when `flags`
// holds kShiftPerStation; otherwise the filter's station is 0, which matches all stations. With
// station 2 and operator 5, a bill of operator 5 at station 3 is not counted.
int CountOpenBillsOfStation(int quiet, int flags, int operatorNo) {
  MESORA_TRACE(-643511);
  struct Filter {
    int station, operatorNo, count;
  } filter{(flags & kShiftPerStation) ? StationNumberSetting() : 0, operatorNo, 0};
  CRachunki bills;
  if (bills.OtworzPlikRachunkow(GASTRO_RACHUNKI) != 0) {
    ReportMessage(quiet, "Błąd otwarcia rachunków otwartych"_mz, kRefusal);
    return -1;
  }
  const int read = bills.ForEachOpenBill(
      [](const OrderHeaderRecord* bill, void* data) {
        auto* f = static_cast<Filter*>(data);
        // A bill with an IdentDok of 0 is never counted, whatever its station and operator.
        if (bill->IdentDok != 0 && (f->station == 0 || bill->NrStanowiska == f->station) &&
            (f->operatorNo == 0 || bill->NrOperatora == f->operatorNo))
          ++f->count;
        return 1;
      },
      &filter);
  // Closed before the result is tested, so a failed read doesn't leave the file open.
  bills.ZamknijPlikRachunkow();
  if (read < 0) {
    ReportMessage(quiet, "Błąd otwarcia rachunków otwartych"_mz, kRefusal);
    return -1;
  }
  return filter.count;
}

// Gives the button enabled by one bit of the rights word: bit 3 is the shift Z button. Bits 12 to
// 15 and anything outside 0..15 give 0, which UpdateReportButtons takes as no button to set.
int16_t ReportRightButton(int bit) {
  static constexpr int16_t kButtons[16] = {kReportsWaiterZ,        kReportsVoids,   kReportsShiftX,  kReportsShiftZ,
                                           kReportsOpenBills,      kReportsPeriodicShift,
                                           kReportsPeriodicWaiter, kReportsTables,  kReportsDrivers, kReportsFiscal,
                                           kReportsWorkTime,       kReportsWaiterX, 0,               0,
                                           0,                      0};
  return bit >= 0 && bit < 16 ? kButtons[bit] : 0;
}

CRaportyKelnerskie::CRaportyKelnerskie() {
  MESORA_TRACE(-643501);
  settings_.Load();
  // One row more than the operators loaded, because row 0 is not an operator; operators start at
  // row 1.
  operatorRows = static_cast<int16_t>(operators_.LoadedCount() + 1);
}

CRaportyKelnerskie::~CRaportyKelnerskie() = default;

int16_t CRaportyKelnerskie::ShiftOptions() const {
  // Only these three bits of the numbering flags matter to the shift reports; masking keeps the
  // others from reaching the printing functions.
  return static_cast<int16_t>(settings_.Data().global.numberingFlags &
                              (kCashDeclarationRequired | kCashPerOperator | kShiftPerStation));
}

int CRaportyKelnerskie::RunMenu() {
  MESORA_TRACE(-643502);
  // Set before the dialog runs, since HandleEvent reads it from the first event on.
  archive_ = false;
  return RunDialogWithSlots(this, 31848, nullptr);
}

int CRaportyKelnerskie::RunArchiveMenu() {
  MESORA_TRACE(-643503);
  archive_ = true;
  return RunDialogWithSlots(this, 31882, nullptr);
}

intptr_t CRaportyKelnerskie::HandleSlot(int slot, short a, short b) {
  switch (slot) {
    case 3:
      return HandleEvent3(a, b);
    case 22:
      return HandleEvent22(a);
    case 30:
      return HandleEvent30(a, b);
    default:
      return WDialogBase::HandleSlot(slot, a, b);
  }
}

// Answers the host's question about a list row: -1 asks for the number of rows, anything else for
// that row's text. The text is built in the member row_ so that the pointer outlives the call, but
// the next operator row overwrites it.
intptr_t CRaportyKelnerskie::HandleEvent22(int row) {
  if (row == -1) return operatorRows;
  // Works once: the flag is cleared and this single request gets no text, then rows are answered
  // as usual.
  if (suppressRow) {
    suppressRow = 0;
    return 0;
  }
  if (row == 0) return reinterpret_cast<intptr_t>(" ");
  const WaiterRecord* op = operators_.GetOperator(row);
  if (!op) return 0;
  std::snprintf(row_, sizeof row_, "%4d %s", op->number, op->name);
  return reinterpret_cast<intptr_t>(row_);
}

intptr_t CRaportyKelnerskie::HandleEvent30(int row, int /*column*/) {
  // The literal is split after \x01 because a hex escape takes in every hex digit that follows, so
  // an unsplit "\x01c1" would be read as one character.
  if (row == 0) return reinterpret_cast<intptr_t>("\x01" "c1Wyloguj się!"_mz);
  return HandleEvent22(row);
}

// Fills `out` with the current operator, or with zeros when there is none, which leaves no rights
// and operator number 0. In login modes 1 to 13 the identifier held by the login code decides, and
// `selected` is changed to match it. In other modes `selected` itself decides, as set from the
// list or by RunReportsMenu.
void CRaportyKelnerskie::CurrentOperatorRecord(WaiterRecord* out) {
  MESORA_TRACE(-643504);
  std::memset(out, 0, sizeof *out);
  const int mode = settings_.GetLoginMode();
  if (mode >= 1 && mode <= 13) {
    char code[256] = {};
    if (LogerGetInput(code)) {
      const int index = operators_.FindOperatorByCode(out, code);
      selected = static_cast<int16_t>(index > 0 ? index : 0);
      // Cleared again so that a failed search leaves nothing of a record behind for the caller to
      // take rights from.
      if (index <= 0) std::memset(out, 0, sizeof *out);
    } else {
      selected = 0;
    }
    return;
  }
  if (selected > 0)
    if (const WaiterRecord* op = operators_.GetOperator(selected)) *out = *op;
}

// Returns 1 when the buttons were set, 0 when the operator is the same as last time. The start
// event always sets them, as the dialog's controls are new then. A rights word of 0x0008 leaves
// only the shift Z button enabled among the twelve in ReportRightButton's table.
int CRaportyKelnerskie::UpdateReportButtons(short /*controlId*/, short eventCode, const WaiterRecord* op) {
  MESORA_TRACE(-643505);
  if (buttonsSet_ && selected == buttonsOperator && eventCode != dialogs::kStart) return 0;
  buttonsSet_ = true;
  buttonsOperator = selected;
  const uint16_t rights = ReportRights(op);
  for (int bit = 0; bit < 16; ++bit)
    if (const int16_t button = ReportRightButton(bit))
      HostSetControlFlag(button, dialogs::kDisabled, (rights >> bit & 1) ? 0 : 1);
  if (eventCode != dialogs::kStart) HostSetControlFlag(0, dialogs::kRepaint, 1);
  return 1;
}

void CRaportyKelnerskie::RefreshCaption() {
  // HandleEvent22 gives the same "number name" text as the list row; with nobody selected the
  // caption gets null.
  const char* text = selected > 0 ? reinterpret_cast<const char*>(HandleEvent22(selected)) : nullptr;
  SetOperatorCaption(text);
}

// Returns an operator number, 0 for all operators or -1 when nothing was chosen, so callers must
// test for below 0 and not for 0.
int CRaportyKelnerskie::ChooseOperatorNumber() {
  CKelner list;
  const int index = ShowOperatorList(list, 1);  // with its "BEZ OPERATORA"
  if (index == -2) return 0;  // "BEZ OPERATORA": all operators
  if (index < 0) return -1;
  // The list answers from 0 while GetOperatorNumber counts from 1, so the first line, index 0, is
  // asked for as 1.
  return list.GetOperatorNumber(index + 1);
}

int CRaportyKelnerskie::HandleEvent(short controlId, short eventCode) {
  MESORA_TRACE(-643506);
  if (archive_) return HandleEvent3(controlId, eventCode);
  if (eventCode == dialogs::kTick) {
    // Ticks count only idle time, since any other event sets them back to 0 below. When logout is
    // due, the typed characters and the selection go too, so the next identifier starts clean.
    if (IsAutoLogoutDue(&settings_.Data(), ++ticks)) {
      WylogujOperatora();
      typed_[0] = 0;
      selected = 0;
      ticks = 0;
      SetOperatorCaption(nullptr);
    }
    return dialogs::kDefault;
  }
  ticks = 0;
  if (eventCode == dialogs::kStart) {
    HostSetDialogTimer(1000);
    OvCustomBackground::Create(kReportsBackground, kBackgroundColour);
    HostSetControlColor(kReportsTitle, kTitleColour);
    RefreshCaption();
    WaiterRecord op;
    CurrentOperatorRecord(&op);
    UpdateReportButtons(controlId, eventCode, &op);
    return dialogs::kDefault;
  }
  if (eventCode == dialogs::kTypedKey) {
    const int c = static_cast<unsigned char>(controlId);
    // These characters are left to the host and never become part of an identifier; capital
    // letters and digits do.
    if (c == '<' || c == '>' || c == '_' || (c >= 'a' && c <= 'z')) return dialogs::kDefault;
    if (c >= 32 && c <= 126) {
      // The characters typed so far are the reader's identifier, as a
      // keyboard-like reader types its code.
      const size_t used = std::strlen(typed_);
      // A full buffer drops further characters but keeps its terminating zero. With "12" typed, a
      // 3 goes to place 2 and the zero to place 3, so "123" is offered as the identifier.
      if (used + 1 < sizeof typed_) {
        typed_[used] = static_cast<char>(c);
        typed_[used + 1] = 0;
      }
      LogerSetInput(typed_);
      WaiterRecord op;
      CurrentOperatorRecord(&op);
      // An identifier read whole names its operator; the next character
      // typed starts the next identifier.
      if (selected > 0) typed_[0] = 0;
      RefreshCaption();
      return UpdateReportButtons(controlId, eventCode, &op) ? dialogs::kShowData : dialogs::kHandled;
    }
  } else if (eventCode == dialogs::kCommand && controlId == kReportsOperatorCaption) {
    // The code isn't used after the switch: the operator is looked up by CurrentOperatorRecord
    // below, from the login code's own input.
    char code[256] = {};
    switch (settings_.GetLoginMode()) {
      case 0: {
        const int index = ShowOperatorList(operators_, 0);
        // A cancelled list keeps the present operator; otherwise index 0 becomes `selected` 1.
        if (index >= 0) selected = static_cast<int16_t>(index + 1);
        break;
      }
      case 1:
        ReczneWpisaniePIN(this, code, sizeof code);
        break;
      case 8:
      case 12:
        ReadCardCode(code, sizeof code, settings_.GetLoginMode(), &settings_.Data(), 0);
        break;
      case 2:
      case 9:
      case 10:
      case 11:
        WylogujOperatora();
        typed_[0] = 0;
        break;
      default:
        HostMessageBox("Uwaga", "Użyj identyfikatora!"_mz, 0);
        break;
    }
  }
  WaiterRecord op;
  // Must come before the caption and the buttons, because it may change `selected`, which both of
  // them read.
  CurrentOperatorRecord(&op);
  RefreshCaption();
  const bool changed = UpdateReportButtons(controlId, eventCode, &op) != 0;
  if (eventCode != dialogs::kCommand) return changed ? dialogs::kShowData : dialogs::kDefault;
  const int answer = Command(controlId, op);
  // A command's own answer wins; only when Command did not know the control does a change of
  // operator turn the answer into a request to show the data again.
  return answer == dialogs::kDefault && changed ? dialogs::kShowData : answer;
}

// Returns -1 when the shift is closed or the operator may not close it with bills open, otherwise
// the report's own result. FiscalReport goes on only after 0.
int CRaportyKelnerskie::ShiftZ(const WaiterRecord& op) {
  if (!IsShiftOpen()) {
    ShowMessageBox("Uwaga", ShiftClosedText(), kRefusal);
    return -1;
  }
  if ((ReportRights(&op) & kRightNoShiftZWhileStationOpen) && CountOpenBillsOfStation(0, ShiftOptions(), 0) > 0) {
    ShowMessageBox("Uwaga", "Nie masz uprawnień do zamykania zmiany,\ngdy są nie zamknięte wszystkie rachunki."_mz,
                   kRefusal);
    return -1;
  }
  HostOpenCashDrawer();
  const int result = PrintShiftReport(&op, 1, 0, ShiftOptions());
  if (!HostSkipBillPurgeFlag()) {
    // The two hooks enclose both purges: removal comes before the bill files change, and adding
    // comes after the last purge.
    if (gRemoveOpenBills) gRemoveOpenBills();
    PurgeOldClosedBills(2);
    PurgeFinishedOpenBills();
    if (gAddOpenBills) gAddOpenBills();
  }
  return result;
}

// Returns 0 when printed, 1 when the host's report failed and -1 when refused or stopped by the
// shift report.
int CRaportyKelnerskie::FiscalReport(const WaiterRecord& op) {
  MESORA_TRACE(-643515);
  if ((ReportRights(&op) & kRightNoShiftZWhileStationOpen) && CountOpenBillsOfStation(0, ShiftOptions(), 0) > 0) {
    ShowMessageBox("Uwaga", "Nie masz uprawnień do zamykania zmiany,\ngdy są nie zamknięte wszystkie rachunki."_mz,
                   kRefusal);
    return -1;
  }
  // The shift report Z first when the station is set so (a shift already
  // closed needs none); a refused, cancelled or failed one leaves the
  // fiscal report unmade.
  if (FiscalReportBeforeShiftZ(settings_) && IsShiftOpen() && ShiftZ(op) != 0) return -1;
  if (HostFiscalDailyReport(1, 0, 0) != 0) {
    HostJobFailed("Raport fiskalny dobowy nie został wydrukowany."_mz);
    return 1;
  }
  return 0;
}

int CRaportyKelnerskie::Command(short controlId, const WaiterRecord& op) {
  MESORA_TRACE(-643507);
  const int16_t me = op.number;
  const uint16_t rights = ReportRights(&op);
  // A manager picks the operator (0 all, -1 cancelled); others are themselves.
  auto reported = [&](bool askAll) -> int {
    // Anyone but a manager gets their own number without being asked, so `askAll` matters to
    // managers only.
    if (!IsManager(op)) return me;
    if (askAll && ShowMessageBox("Uwaga", "Czy drukować raport dla wszystkich operatorów?"_mz, kYesNo) == kAnswerYes)
      return 0;
    return ChooseOperatorNumber();
  };
  switch (controlId) {
    case kReportsWaiterX:
    case kReportsWaiterZ: {
      const int z = controlId == kReportsWaiterZ;
      if (!IsShiftOpen()) {
        ShowMessageBox("Uwaga", ShiftClosedText(), kRefusal);
        break;
      }
      if (z && (rights & kRightNoWaiterZWhileStationOpen) && CountOpenBillsOfStation(0, ShiftOptions(), 0) > 0) {
        ShowMessageBox("Uwaga", "Nie masz uprawnień do wykonania raportu,\ngdy są nie zamknięte wszystkie rachunki."_mz,
                       kRefusal);
        break;
      }
      // Asked after the checks that don't depend on the choice, so nobody picks an operator for a
      // report that would be refused anyway.
      const int who = reported(false);
      if (who < 0) break;
      // Applies only to the operator's own report: a manager numbered 5 who picks 7 passes, while
      // picking 5 counts the open bills of operator 5.
      if (z && (rights & kRightNoOwnWaiterZWhileOwnOpen) && who == me && CountOpenBillsOfStation(0, ShiftOptions(), me) > 0) {
        ShowMessageBox("Uwaga", "Nie masz uprawnień do wykonania swojego raportu,\ngdy masz niezamknięte rachunki"_mz,
                       kRefusal);
        break;
      }
      PrintWaiterReport(who, 0, z, ShiftOptions());
      break;
    }
    case kReportsVoids:
    case kReportsOpenBills: {
      const int who = reported(true);
      if (who < 0) break;
      if (controlId == kReportsVoids)
        PrintVoidsReport(static_cast<int16_t>(who), me, 0);
      else
        PrintOpenBillsReport(static_cast<int16_t>(who), me, 0);
      break;
    }
    case kReportsShiftX:
      if (!IsShiftOpen())
        ShowMessageBox("Uwaga", ShiftClosedText(), kRefusal);
      else
        PrintShiftReport(&op, 0, 0, ShiftOptions());
      break;
    case kReportsShiftZ:
      ShiftZ(op);
      break;
    case kReportsPeriodicShift:
      PrintPeriodicShiftReport(me, 0);
      break;
    case kReportsPeriodicWaiter: {
      // Here the list is shown to every operator, not just to managers.
      const int who = ChooseOperatorNumber();
      if (who >= 0) PrintPeriodicWaiterReport(static_cast<int16_t>(who), me, 0);
      break;
    }
    case kReportsTables:
      PrintTablesReport(me, 0);
      break;
    case kReportsDrivers:
      PrintDriversReport(me, 0);
      break;
    case kReportsFiscal:
      FiscalReport(op);
      break;
    case kReportsWorkTime:
      PrintWorkTimeReport(&op, 0);
      break;
    // This button has no bit in ReportRightButton's table, so UpdateReportButtons never disables
    // it.
    case kReportsTerminal:
      if (HostPaymentTerminalReport(0) != 0) HostJobFailed("Raport terminala płatniczego nie został wykonany."_mz);
      break;
    case kReportsExit:
      HostEndDialog(dialogs::kCancel);
      break;
    // HandleEvent has already done the caption's work by now; the case only marks both controls as
    // handled.
    case kReportsOperatorCaption:
    case kReportsTitle:
      break;
    default:
      return dialogs::kDefault;
  }
  return dialogs::kHandled;
}

int CRaportyKelnerskie::HandleEvent3(short controlId, short eventCode) {
  MESORA_TRACE(-643508);
  // Only commands matter here; there is no operator to recognise, so ticks and typed keys go back
  // to the host.
  if (eventCode != dialogs::kCommand) return dialogs::kDefault;
  return ArchiveCommand(controlId);
}

// The archive counterpart of Command: no rights and no open shift are checked, and the reports get
// operator 0 or null with the archive argument set to 1. Controls without a case, such as the
// fiscal report, are left to the host.
int CRaportyKelnerskie::ArchiveCommand(short controlId) {
  const int16_t options = ShiftOptions();
  switch (controlId) {
    case kReportsWaiterX:
    case kReportsWaiterZ: {
      const int who = ChooseOperatorNumber();
      if (who >= 0) PrintWaiterReport(who, 1, controlId == kReportsWaiterZ, options);
      break;
    }
    case kReportsShiftX:
      PrintShiftReport(nullptr, 0, 1, options);
      break;
    case kReportsShiftZ:
      // Open bills lead to a question here instead of a refusal; with none open, the report prints
      // without asking.
      if (CountOpenBillsOfStation(1, options, 0) > 0 &&
          HostMessageBox("uwaga", "Nie wszystkie rachunki są zamknięte. Czy zakończyć zmianę?"_mz, kYesNo) !=
              kAnswerYes)
        break;
      PrintShiftReport(nullptr, 1, 1, options);
      // Only closed bills are purged from the archive menu; ShiftZ also purges finished open
      // bills.
      if (!HostSkipBillPurgeFlag()) PurgeOldClosedBills(2);
      break;
    case kReportsOpenBills: {
      const int who = ChooseOperatorNumber();
      if (who >= 0) PrintOpenBillsReport(static_cast<int16_t>(who), 0, 1);
      break;
    }
    case kReportsPeriodicShift:
      PrintPeriodicShiftReport(0, 1);
      break;
    case kReportsPeriodicWaiter: {
      const int who = ChooseOperatorNumber();
      if (who >= 0) PrintPeriodicWaiterReport(static_cast<int16_t>(who), 0, 1);
      break;
    }
    case kReportsTables:
      PrintTablesReport(0, 1);
      break;
    case kReportsDrivers:
      PrintDriversReport(0, 1);
      break;
    case kReportsWorkTime:
      PrintWorkTimeReport(nullptr, 1);
      break;
    case kReportsVoids: {
      // Yes keeps 0, meaning all operators; any other answer opens the list, where cancelling
      // gives -1 and prints nothing.
      int who = 0;
      if (HostMessageBox("uwaga", "Czy drukować raport dla wszystkich operatorów?"_mz, kYesNo) != kAnswerYes)
        who = ChooseOperatorNumber();
      if (who >= 0) PrintVoidsReport(static_cast<int16_t>(who), 0, 1);
      break;
    }
    default:
      return dialogs::kDefault;
  }
  return dialogs::kHandled;
}

// Takes and returns a place in the operator list, not an operator number. The caller gets back
// whoever was selected when the window closed, or 0 after a logout.
int16_t RunReportsMenu(int16_t operatorIndex) {
  MESORA_TRACE(-643509);
  CRaportyKelnerskie window;
  window.selected = operatorIndex;
  window.RunMenu();
  return window.selected;
}

void RunReportsMenuFromArchive() {
  MESORA_TRACE(-643510);
  CRaportyKelnerskie window;
  window.RunArchiveMenu();
}

}  // namespace mesora
