// The working screen's login gate and its notices (tables whose dishes
// are ready, reservations about to begin).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/operators/operator_chooser.h"
#include "module/screen/choice_lists.h"
#include "module/login/login.h"
#include "module/login/login_logout.h"
#include "module/login/login_reader.h"
#include "module/core/messages.h"
#include "module/floor/main_view.h"
#include "module/floor/table_modes.h"
#include "module/inc/trace.h"
#include "module/buttons/order_captions.h"

namespace mesora {
namespace {

constexpr int kRedrawAfterRefresh = 0x1002;
// The notice list grows by this many entries at a time, so the 11th notice makes it room for 20.
constexpr int kNoticeStep = 10;
constexpr int kRed = 255;

// One right can open several buttons: 0x1000 and 0x2000 open three each. Bit 0x0080 has no button
// here.
const struct {
  uint16_t bit;
  int command;
} kRights[] = {
    {0x0001, 16642}, {0x0002, 16643}, {0x0004, 16644}, {0x0008, 16645}, {0x0010, 16646}, {0x0020, 16647},
    {0x0040, 16648}, {0x0100, 16650}, {0x0200, 16651}, {0x0400, 16652}, {0x0800, 16653}, {0x1000, 16654},
    {0x1000, 16655}, {0x1000, 16656}, {0x2000, 16731}, {0x2000, 16732}, {0x2000, 16733}, {0x4000, 16649},
    {0x8000, 16657},
};

// In these modes CurrentWaiterRecord takes the operator from the code last entered, and the
// position in the dialog is a result. In the other modes the dialog's position decides.
bool ReaderMode(int mode) { return mode >= 1 && mode <= 13; }

// A bill gives a notice when bit 0x40 is set and both 0x80 and 0x8000 are clear: 0x40 is taken,
// 0xC0 is not. Skipped bills answer 1, as stored ones do, so 0 means that the list could not grow.
int FromOpenBill(const OrderHeaderRecord* bill, void* data) {
  auto** list = static_cast<NoticeList**>(data);
  const uint32_t f = bill->StatusZam;
  if ((f & 0x8000) || !(f & 0x40) || (f & 0x80)) return 1;
  return AddNotice(bill->NrSali, bill->NrStolika, list, 0);
}

}  // namespace

// --- the login gate

void CGlowneOkno::CurrentWaiterRecord(WaiterRecord* out) {
  MESORA_TRACE(-610401);
  const int loginMode = options.GetLoginMode();
  if (ReaderMode(loginMode)) {
    char code[256];
    // No code, or a code no operator has, gives position 0 and a blank record. This method
    // therefore changes operatorIndex as well as filling the record.
    operatorIndex = LogerGetInput(code) ? static_cast<int16_t>(std::max(operators.FindOperatorByCode(out, code), 0)) : 0;
    if (operatorIndex == 0) std::memset(out, 0, sizeof *out);
    return;
  }
  const WaiterRecord* w = operatorIndex > 0 ? operators.GetOperator(operatorIndex) : nullptr;
  if (w)
    *out = *w;
  else
    std::memset(out, 0, sizeof *out);
}

void CGlowneOkno::EnableModeButtons(uint16_t rights) {
  MESORA_TRACE(-610402);
  // The flag disables, so a granted right sets it to 0. The blank record of a logged-out screen
  // has no rights, which disables every button in the table.
  for (const auto& r : kRights) HostSetControlsFlag(dialogs::kDisabled, (rights & r.bit) ? 0 : 1, r.command, -1);
}

const char* CGlowneOkno::ModeCaption(int tableMode) { return TableModeInfoOf(tableMode).caption; }

// The lowest of the first seven right bits wins: rights 0x000C hold bits 2 and 3, and the answer
// is mode 3. With none of the seven set the mode is 0.
int CGlowneOkno::DefaultModeOfWaiter(const WaiterRecord& w) {
  for (int m = 1; m <= 7; ++m)
    if (w.rights[1] & (1u << (m - 1))) return m;
  return 0;
}

int CGlowneOkno::OperatorChange(bool atStart, bool readDialog, bool fromReader, short eventCode) {
  MESORA_TRACE(-610403);
  // In the reader modes the dialog is not read, since the operator is worked out from the entered
  // code just below.
  if (readDialog && !ReaderMode(options.GetLoginMode())) HostUpdateDialogData(&operatorIndex, dialogs::kControlsToData);
  CurrentWaiterRecord(&waiter);
  UpdateOperatorCaption(operatorIndex, waiter);
  // A waiter whose report is done is refused whichever way he came in
  // (the key, a reader, the list, a card).
  if (operatorIndex != shownOperator) RefuseAfterReport(waiter);
  // A refused waiter arrives here as position 0. If nobody was shown before, the call ends here;
  // otherwise the change to nobody is carried through. LoginCommand turns the -1 into a handled
  // event.
  if (operatorIndex == shownOperator && !atStart) return eventCode == dialogs::kCommand ? -1 : dialogs::kDefault;
  static const int32_t kTone[] = {1000, 1, 0, 0};
  HostPlayTones(kTone);
  shownOperator = operatorIndex;
  HostSetControlValue(kOperatorChoice, operatorIndex);
  idleTicks = 0;
  EnableModeButtons(waiter.rights[1]);
  // The mode starts again from the waiter's rights, so a mode chosen by the previous operator does
  // not carry over.
  mode = static_cast<int16_t>(DefaultModeOfWaiter(waiter));
  if (!fromReader && waiter.number > 0) operators.RecordLoginTime(waiter.number, 0);
  HostSetControlText(kModeCaption, ModeCaption(mode));
  SetHint("");
  const int home = HomeHall(waiter);
  // A waiter without a home hall stays on the hall shown. The new hall must be loaded before
  // RefreshHall, which then makes it the current one.
  if (home > 0 && home != viewHall) {
    viewHall = home;
    if (numberButton) numberButton->value = home;
    LoadAndRenderHall(home);
  }
  RefreshHall(viewHall, 1, 1);
  // The amounts on the tables follow the login when only a logged-in
  // waiter sees them.
  constexpr uint16_t kTablesAmountOnlyLoggedIn = 0x0040;
  // Needed besides the refresh, which refills the buttons when tables, bills or reservations have
  // changed. A login alone changes none of these.
  if (options.Data().global.restaurantOptions & kTablesAmountOnlyLoggedIn) FillTableButtons();
  if (atStart) return dialogs::kDefault;
  HostSetControlFlag(0, dialogs::kRepaint, 1);
  return kRedrawAfterRefresh;
}

// Answers 0 when the waiter may work on, which includes nobody being logged in.
int CGlowneOkno::RefuseAfterReport(const WaiterRecord& who) {
  MESORA_TRACE(-610406);
  if (who.number <= 0 || !options.WaiterReportDone(nullptr, who.number)) return 0;
  ShowMessageBox("Uwaga"_mz,
                 "Wykonano już raport kelnera dla tego operatora.\nNa tej zmianie dalsza praca niemożliwa."_mz,
                 0x3C008);
  WylogujOperatora();
  // OperatorChange passes waiter itself as who, so this clears both. Anything needed from who must
  // be read before this point.
  std::memset(&waiter, 0, sizeof waiter);
  operatorIndex = 0;
  // The controls must show nobody too, otherwise the next tick would read the refused operator
  // back from them.
  HostUpdateDialogData(&operatorIndex, dialogs::kDataToControls);
  return 1;
}

int CGlowneOkno::LoginCommand() {
  MESORA_TRACE(-610404);
  const int loginMode = options.GetLoginMode();
  // The login mode decides what the key does: type a PIN, pick from the list, read a card, log
  // out, or show the reminder. Apart from a failed card read, each way ends in OperatorChange,
  // which finds out whether the operator is a new one.
  switch (loginMode) {
    case 1: {
      char pin[256];
      ReczneWpisaniePIN(this, pin, sizeof pin);
      break;
    }
    case 0:
      ChooseFromLoginList();
      break;
    case 8:
    case 12: {
      char code[256];
      if (ReadCardCode(code, sizeof code, loginMode, &options.Data(), 0) != 0) return dialogs::kHandled;
      break;
    }
    case 2:
    case 9:
    case 10:
    case 11:
      WylogujOperatora();
      break;
    default:
      // A timed box: it goes by itself, the screen is not held up.
      ShowMessageBoxF("Uwaga", "Użyj identyfikatora!"_mz, 0x200);
      break;
  }
  const int answer = OperatorChange(false, false, false, dialogs::kCommand);
  return answer == -1 ? dialogs::kHandled : answer;
}

void CGlowneOkno::ChooseFromLoginList() {
  MESORA_TRACE(-610407);
  // Slot 30 leads to HandleEvent30. The inner block ends the chooser before its row callback is
  // released.
  HostThunk* rows = HostMakeThunk(this, 30);
  {
    OvSelectOperator chooser(rows, &operators);
    const int row = chooser.Select(operatorIndex);
    ReleaseButtonListDialog(&chooser);
    // Row 0 is a valid choice and logs out. Cancelling or a row past the loaded operators leaves
    // the operator as he was.
    if (row != dialogs::kCancel && row >= 0 && row <= operators.LoadedCount()) {
      operatorIndex = static_cast<int16_t>(row);
      // Sent to the controls because the tick that follows the prompt reads the operator from them
      // in OperatorChange.
      HostUpdateDialogData(&operatorIndex, dialogs::kDataToControls);
    }
  }
  HostReleaseThunk(rows);
}

void CGlowneOkno::PromptLoginAgain() {
  MESORA_TRACE(-610408);
  constexpr uint16_t kAskOperatorAfterOrder = 0x0008;
  // Cleared after a table command and 1 from the start, so opening the screen does not prompt.
  if (loginPrompted == 0 && (options.Data().local.otherOptions & kAskOperatorAfterOrder)) {
    const int loginMode = options.GetLoginMode();
    if (loginMode == 1) {
      char pin[256];
      ReczneWpisaniePIN(this, pin, sizeof pin);
    } else if (loginMode == 0) {
      ChooseFromLoginList();
    }
  }
  // Set even when the option is off or the login mode has no prompt, so one command asks once at
  // most.
  loginPrompted = 1;
}

void UpdateOperatorCaption(int operatorIndex, const WaiterRecord& w) {
  MESORA_TRACE(-610409);
  SetOperatorCaption(operatorIndex > 0 && w.name[0] ? w.name : nullptr);
}

int CGlowneOkno::CardCharacter(int character) {
  MESORA_TRACE(-610405);
  HostKeyboardReaderInput(character, 0);
  char code[256];
  const int loginMode = options.GetLoginMode();
  // Until this answers 0 the character has merely been fed to the reader, and the event counts as
  // handled.
  if (ReadCardCode(code, sizeof code, loginMode, &options.Data(), 0) != 0) return dialogs::kHandled;
  const int before = operatorIndex;
  CurrentWaiterRecord(&waiter);
  UpdateOperatorCaption(operatorIndex, waiter);
  // The same operator's card changes nothing, so the plan is not reloaded.
  if (operatorIndex == before) return dialogs::kHandled;
  OperatorChange(false, false, true, dialogs::kCommand);
  return kRedrawAfterRefresh;
}

// --- notices

int AddNotice(int hall, int table, NoticeList** list, int reservation) {
  MESORA_TRACE(-610301);
  NoticeList* l = *list;
  if (!l || l->count >= l->capacity) {
    const int32_t capacity = (l ? l->capacity : 0) + kNoticeStep;
    // The first call passes null, which realloc treats as a plain allocation. If it fails, the old
    // block is still valid and still in the caller's pointer, so the notices already listed are
    // kept.
    void* grown = std::realloc(l, sizeof(NoticeList) + sizeof(NoticeEntry) * size_t(capacity));
    if (!grown) return 0;
    l = static_cast<NoticeList*>(grown);
    // New memory holds no count yet. The caller's pointer is still null at this point just for a
    // first block, which is why it is stored afterwards.
    if (!*list) l->count = 0;
    l->capacity = capacity;
    *list = l;
  }
  NoticeEntries(l)[l->count++] = NoticeEntry{static_cast<int16_t>(hall), static_cast<int16_t>(table),
                                             static_cast<int16_t>(reservation)};
  return 1;
}

// Orders by hall, then table. Two notices of one table compare equal, so their order between
// themselves is not fixed.
int CompareNotices(const void* a, const void* b) {
  const auto* x = static_cast<const NoticeEntry*>(a);
  const auto* y = static_cast<const NoticeEntry*>(b);
  if (x->hall != y->hall) return x->hall < y->hall ? -1 : 1;
  return x->table < y->table ? -1 : (x->table > y->table ? 1 : 0);
}

void NoticeHallMask(uint32_t mask[4], const NoticeList* list) {
  std::memset(mask, 0, 4 * sizeof(uint32_t));
  if (!list) return;
  for (int32_t i = 0; i < list->count; ++i) {
    // Hall 37 sets bit 5 of word 1. Numbers outside 0 to 127 have no bit and are left out.
    const int h = NoticeEntries(list)[i].hall;
    if (h >= 0 && h < 128) mask[h / 32] |= 1u << (h % 32);
  }
}

void NoticeTableMask(uint32_t mask[32], const NoticeList* list, int hall) {
  std::memset(mask, 0, 32 * sizeof(uint32_t));
  if (!list) return;
  for (int32_t i = 0; i < list->count; ++i) {
    const NoticeEntry& e = NoticeEntries(list)[i];
    if (e.hall == hall && e.table >= 0 && e.table < 1024) mask[e.table / 32] |= 1u << (e.table % 32);
  }
}

int CGlowneOkno::CheckNotices() {
  MESORA_TRACE(-610302);
  const int minutes = options.Data().global.reservationNotice;
  Reload(minutes, currentHall);
  // Counts with the same test that adds the entries below, so a newly due reservation has the list
  // made again even when the bills are unchanged.
  int due = 0;
  for (int32_t i = 0; i < CRezerwacje::count; ++i) {
    const ReservationRecord& r = items[i];
    if (IsReservationDue(&r, minutes) && r.status != 3 && r.status != 4 && r.noticed == 0) ++due;
  }
  int today = -1;
  CRezerwacje::CheckNotices(notices, minutes, 0, &today);
  char name[260];
  int64_t time = 0, size = 0;
  const bool stamped = HostBuildRegisterFileName(1858, name, "MMM", ".UNR", 'U') && HostFileStamp(name, &time, &size) == 1;
  // Without a stamp there is nothing to compare, so the bills count as changed and are read.
  const bool billsChanged = !stamped || time != billsTime || size != billsSize;
  bool hadReservations = false;
  // A listed reservation may since have ended or been acknowledged, so any such entry has the list
  // made again.
  if (notices)
    for (int32_t i = 0; i < notices->count; ++i)
      if (NoticeEntries(notices)[i].reservation != 0) hadReservations = true;
  if (billsChanged || due > 0 || hadReservations) {
    // The list is made afresh from both sources, so neither a ready dish
    // nor a stale reservation is kept or lost by the other's change.
    if (notices) notices->count = 0;
    bool billsRead = false;
    if (OtworzPlikRachunkow(1858) == 0) {
      billsRead = ForEachOpenBill(&FromOpenBill, &notices) >= 0;
      ZamknijPlikRachunkow();
    }
    for (int32_t i = 0; i < CRezerwacje::count; ++i) {
      const ReservationRecord& r = items[i];
      if (IsReservationDue(&r, minutes) && r.status != 3 && r.status != 4 && r.noticed == 0)
        if (!AddNotice(r.hall, r.table, &notices, r.number)) break;
    }
    if (notices && notices->count > 1)
      std::qsort(NoticeEntries(notices), size_t(notices->count), sizeof(NoticeEntry), &CompareNotices);
    // The stamp is kept only after a full read, so a failed one is tried again next time. It was
    // taken before the reading, so a write in between shows up as a change at the next check.
    if (billsRead && stamped) {
      billsTime = time;
      billsSize = size;
    }
  }
  NoticeHallMask(noticeHalls, notices);
  uint32_t fresh[32];
  NoticeTableMask(fresh, notices, currentHall);
  // A change of today's reservations refreshes the hall, so the tables'
  // reservation marks follow.
  if (today >= 0 && today != todayReservations) {
    // Stored before the refresh, because RefreshHall calls this method again; the inner call then
    // finds the same number and goes no deeper.
    todayReservations = today;
    // Read again by the refresh (the check above took the file's stamp),
    // so the buttons are filled with them.
    CRezerwacje::fileTime = 0;
    RefreshHall(viewHall, 0, 1);
  }
  if (std::memcmp(fresh, noticeTables, sizeof fresh) != 0) {
    std::memcpy(noticeTables, fresh, sizeof fresh);
    // Colours the tables at once instead of at the next tick.
    BlinkNotices();
    return 1;
  }
  return 0;
}

int CGlowneOkno::HasNotices() const {
  for (uint32_t w : noticeHalls)
    if (w) return 1;
  for (uint32_t w : noticeTables)
    if (w) return 1;
  return 0;
}

int CGlowneOkno::BlinkNotices() {
  MESORA_TRACE(-610303);
  int halls = 0, lastHall = 0;
  for (int h = 0; h <= 99; ++h)
    if ((noticeHalls[h / 32] >> (h % 32)) & 1u) {
      ++halls;
      lastHall = h;
    }
  // Switches between red and -1, the value for no colour of its own, so each call shows the other
  // half of the blink.
  const int colour = blinkColour == -1 ? kRed : -1;
  bool recoloured = false;
  // The hall number blinks when a notice lies in another hall. A notice in the current hall alone
  // shows on its table, and the hall number is left as it is.
  if (halls > 1 || (halls == 1 && lastHall != currentHall)) {
    HostSetControlColor(kHallNumberControl, static_cast<uint32_t>(colour));
    HostRedrawControl(kHallNumberControl);
    recoloured = true;
  } else if (blinkColour != -1) {
    HostSetControlColor(kHallNumberControl, static_cast<uint32_t>(colour));
    HostRedrawControl(kHallNumberControl);
  }
  // Every button loses its colour first, so a table whose notice has ended does not stay red.
  for (OvStolikButton* b : tableButtons)
    if (b) b->fixedColour = kNoColour;
  for (int t = 0; t < 1024; ++t) {
    if (!((noticeTables[t / 32] >> (t % 32)) & 1u)) continue;
    // The slot counts from 0 here. A table without a slot or a button on this plan is passed over.
    const int slot = SlotOfTable(t);
    if (slot < 0 || !tableButtons[slot]) continue;
    tableButtons[slot]->fixedColour = static_cast<COLORREF>(colour);
    recoloured = true;
  }
  HostSetControlFlag(0, dialogs::kRepaint, 1);
  // The phase moves on only when something was coloured in this call.
  if (recoloured) blinkColour = colour;
  return recoloured ? 1 : 0;
}

void CGlowneOkno::NoticeAlarm() {
  MESORA_TRACE(-610304);
  ++alarmsPlayed;
  options.PlayKitchenAlarm(0);
}

}  // namespace mesora
