// The restaurant's working screen: start, refresh of the hall, the table
// buttons' order data, the timer, the hall keys and the operator rows.
#include "module/floor/main_view.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/trubek.h"
#include "hostapi/window_widgets.h"
#include "module/login/login.h"
#include "module/login/login_logout.h"
#include "module/login/login_reader.h"
#include "module/core/messages.h"
#include "module/floor/hall_choosers.h"
#include "module/floor/table_modes.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"
#include "module/buttons/button_bars.h"
#include "module/buttons/order_captions.h"
#include "module/buttons/order_commands.h"

namespace mesora {
namespace {

constexpr COLORREF kOwnTables = 0xFFFFFF;
// Restaurant options of the table buttons.
constexpr uint16_t kTablesShowTimeSinceChange = 0x0020;
constexpr uint16_t kTablesAmountOnlyLoggedIn = 0x0040;
// Run makes thunks for the event slot and for 22 and 23. Slot 30 gets its thunk in
// ChooseFromLoginList, for as long as the log-in list is open. HandleSlot must know each of these
// numbers.
constexpr int kRowsSlot = 22;
constexpr int kTableRowsSlot = 23;
// The host format of the open-orders list's status word (152 is the
// closed records' document kind).
constexpr int kOrderStatusFormat = 153;
constexpr int kLoginRowsSlot = 30;
constexpr int kRedrawAfterRefresh = 0x1002;

// The working screen's function buttons: the modes at the top, the bottom
// row and the right column, with their pictures (-1 none); captions are
// the template's.
const OrderCommand kWorkingScreenCommands[] = {
    {16721, -1, -1, nullptr, 0, nullptr}, {16656, -1, -1, nullptr, 0, nullptr},
    {16649, -1, -1, nullptr, 0, nullptr}, {16642, -1, -1, nullptr, 0, nullptr},
    {16647, -1, -1, nullptr, 0, nullptr}, {16648, -1, -1, nullptr, 0, nullptr},
    {16643, -1, -1, nullptr, 0, nullptr}, {16644, -1, -1, nullptr, 0, nullptr},
    {16645, -1, -1, nullptr, 0, nullptr}, {16657, 28032, -1, nullptr, 0, nullptr},
    {16653, 28082, -1, nullptr, 0, nullptr}, {16646, -1, -1, nullptr, 0, nullptr},
    {16731, -1, -1, nullptr, 0, nullptr}, {17409, -1, -1, nullptr, 0, nullptr},
    {16732, -1, -1, nullptr, 0, nullptr}, {16733, -1, -1, nullptr, 0, nullptr},
    {16654, -1, -1, nullptr, 0, nullptr}, {16655, -1, -1, nullptr, 0, nullptr},
    {16650, -1, -1, nullptr, 0, nullptr}, {16651, -1, -1, nullptr, 0, nullptr},
    {16652, -1, -1, nullptr, 0, nullptr}, {16658, 28130, -1, nullptr, 0, nullptr},
    {0, 0, 0, nullptr, 0, nullptr},
};

// The host's picture-table object over those commands, made once and kept
// for the module's life.
const HostPictureTable* WorkingScreenPictures() {
  // No row count is passed, just the size of one row, so the all-zero row has to stay last in the
  // table.
  static HostPictureTable* const pictures = HostPictureTableCreate(kWorkingScreenCommands, sizeof(OrderCommand));
  return pictures;
}

// The plan's large hint: light text at the bottom of a grey strip, in the
// host's first font made heavier.
constexpr uint32_t kPlanHintColour = 0xC0C0C0;
constexpr uint32_t kPlanHintInk = 0xC8F0F0F0;
constexpr unsigned kPlanHintFormat = 9;  // centred, at the bottom

void AttachPlanHint() {
  MESORA_TRACE(-610220);
  auto* hint = new OvBackgroundText(kPlanHint, "", kPlanHintColour);
  platform::FontDescription font;
  font.face = HostGetFont(1);
  font.height = 20;
  // FW_NORMAL is 400, so the test holds and the weight becomes 700, which is FW_BOLD.
  font.weight = FW_NORMAL <= 600 ? FW_NORMAL + 300 : 900;
  hint->SetFont(font);
  hint->SetTextFormat(kPlanHintFormat);
  hint->SetTextColour(kPlanHintInk);
  // A negative answer means the host did not take the object, so it is deleted here. Otherwise it
  // must stay alive, because SetHint fetches it back from the control.
  if (HostAttachStaticObject(kPlanHint, hint) < 0) {
    delete hint;
    return;
  }
  HostSetControlFlag(kPlanHint, dialogs::kDisabled, 1);
}


// Anything outside 1 to 99 becomes hall 1, so the 0 that MainViewHall holds at load opens the
// first hall.
int ClampHall(int hall) { return hall >= 1 && hall <= 99 ? hall : 1; }

}  // namespace

// Hands out a reference to a function-local static: RunMainWindow reads the hall from it before a
// run and writes it back after, so the next run opens on the same hall.
int16_t& MainViewHall() {
  static int16_t hall = 0;
  return hall;
}

// The row count is one more than the loaded operators, because row 0 of the list is the call to
// log in: 12 operators give 13 rows.
CGlowneOkno::CGlowneOkno() {
  MESORA_TRACE(-610201);
  options.Load();
  operatorRows = static_cast<int16_t>(operators.LoadedCount() + 1);
  watchDog.Init();
}

// The list block comes from realloc in AddNotice, so it must go back through free, not delete.
CGlowneOkno::~CGlowneOkno() {
  MESORA_TRACE(-610202);
  std::free(notices);
  notices = nullptr;
}

// The hall is copied out of raw record bytes with memcpy, which needs no alignment. An
// out-of-range number means no home hall and gives 0, unlike ClampHall, which would give hall 1.
int CGlowneOkno::HomeHall(const WaiterRecord& w) {
  int16_t hall;
  std::memcpy(&hall, w.reserved154, sizeof hall);
  return hall >= 1 && hall <= 99 ? hall : 0;
}

// For the row slots the first argument is the row, and a negative row asks for the number of rows.
// Slots not listed here go to the base class.
intptr_t CGlowneOkno::HandleSlot(int slot, short a, short b) {
  return GuardedCallback(intptr_t{0}, [&]() -> intptr_t {
    if (slot == dialogs::kEventSlot) return HandleEvent(a, b);
    if (slot == kRowsSlot) return HandleEvent22(a);
    if (slot == kTableRowsSlot) return HandleEvent23(a);
    if (slot == kLoginRowsSlot) return HandleEvent30(a);
    return OvWidokStolikow::HandleSlot(slot, a, b);
  });
}

int CGlowneOkno::Run() {
  MESORA_TRACE(-610203);
  HostThunk* handlers[3] = {HostMakeThunk(this, dialogs::kEventSlot), HostMakeThunk(this, kRowsSlot),
                           HostMakeThunk(this, kTableRowsSlot)};
  // The address of operatorIndex is the dialog's record. The later HostUpdateDialogData calls pass
  // the same address to move the choice between the controls and this field.
  const int end = HostRunDialog(this, kMainViewTemplate, &operatorIndex, handlers, 3);
  for (HostThunk* t : handlers) HostReleaseThunk(t);
  // The button pointers are cleared once the dialog has ended. FillTableButtons and BlinkNotices
  // skip null entries, so neither reaches a button of the ended dialog.
  std::memset(tableButtons, 0, sizeof tableButtons);
  numberButton = nullptr;
  planButton = nullptr;
  selectedTable = nullptr;
  return end;
}

// Returns the operator position at the end of the run, 0 for nobody. The hall is remembered after
// a normal end; when Run throws, MainViewHall keeps its earlier value.
short RunMainWindow(short operatorIndex) {
  MESORA_TRACE(-610204);
  auto* view = new CGlowneOkno;
  view->operatorIndex = operatorIndex;
  view->viewHall = MainViewHall();
  const int screenMode = HostSetScreenMode(1);
  // The destructor puts the screen mode back on both ways out, the normal return and the rethrow,
  // and in both cases after the view has been deleted.
  struct Restore {
    int mode;
    ~Restore() { GuardedCallback([&] { HostSetScreenMode(mode); }); }
  } restore{screenMode};
  try {
    view->Run();
  } catch (...) {
    delete view;
    throw;
  }
  MainViewHall() = static_cast<int16_t>(view->viewHall);
  const short result = view->operatorIndex;
  delete view;
  return result;
}

// The order matters: the hall masks come first, the controls are created before their icons and
// colours are set, and the hall is loaded before OperatorChange, which may move the view to the
// waiter's home hall.
void CGlowneOkno::Start() {
  MESORA_TRACE(-610205);
  hallCount = HallMask(hallMaskAll);
  std::memcpy(hallMask, hallMaskAll, sizeof hallMask);
  // With no halls there is nothing to choose from, so the hall number cannot be pressed.
  if (hallCount <= 0) HostSetControlFlag(kHallNumberControl, dialogs::kDisabled, 1);
  HostSetDialogTimer(1000);
  CreateControls(0);
  HostSetControlIcon(kNextHallKey, 28020, 28026, 3, nullptr);
  HostSetControlIcon(kPreviousHallKey, 28021, 28025, 3, nullptr);
  HostSetControlColor(kModeCaption, 0xC866AA4D);
  HostSetControlColor(kHintText, 0xC8E0FFFF);
  if (HostScreenKeyboardVisible()) HostSetScreenKeyboardColor(0xE0FFFF);
  HostSetControlIcon(kLoginKey, 28038, -1, 3, nullptr);
  CreateFunctionButtons(WorkingScreenPictures());
  HostAttachClock(kClockControl);
  AttachPlanHint();
  viewHall = ClampHall(viewHall);
  // Both hall fields start equal. viewHall is the hall asked for, while currentHall is the one the
  // button data is looked up for.
  currentHall = viewHall;
  if (numberButton) numberButton->value = viewHall;
  LoadAndRenderHall(viewHall);
  RefreshHall(viewHall, 1, 1);
  // The start flag makes OperatorChange run to its end even when the operator equals the one
  // shown, and return the default answer without a repaint.
  OperatorChange(true, true, false, dialogs::kStart);
}

// Refresh answers below 0 on failure, 0 for no change and anything else for a changed hall. A
// changed hall, or a change in the operator's own tables, rebuilds the buttons; changed bills or
// reservations just refill them.
void CGlowneOkno::RefreshHall(int hall, int withBills, int withReservations) {
  MESORA_TRACE(-610206);
  const int r = Refresh(hall);
  if (r < 0) {
    // On failure the method stops before currentHall, the bills and the notices are touched, so
    // the earlier data stays in use.
    ShowTableSlots();
    return;
  }
  currentHall = hall;
  // With nobody logged in there are no own tables to load, and 0 counts as unchanged.
  const int m = operatorIndex > 0 ? LoadOperatorTables(waiter.number) : 0;
  if (r != 0 || m != 0) RebuildTableButtons();
  int changed = 0;
  if (withBills && RefreshHallBills(hall) > 0) changed = 1;
  if (withReservations && Reload(options.Data().global.reservationNotice, hall) != 0) changed = 1;
  // Rebuilt buttons lost their orders: filled again with them.
  if (changed || r != 0 || m != 0) FillTableButtons();
  // CheckNotices may call RefreshHall again when today's reservations have changed, so this method
  // must bear being entered a second time from here.
  CheckNotices();
  if (r != 0) {
    ShowTableSlots();
    ValidateTableGeometry();
    ColourOperatorTables(kOwnTables, kPlanGrey);
  } else if (m != 0) {
    ColourOperatorTables(kOwnTables, kPlanGrey);
  }
}

// Joins three sources for each button: the loaded bills, the operators' names and the
// reservations. Tables without a usable slot, appearance or seat count are passed over, as are
// slots with no button.
void CGlowneOkno::FillTableButtons() {
  MESORA_TRACE(-610207);
  for (int32_t k = 0; k < tableCount; ++k) {
    const TableRecord& t = tables[k];
    if (t.slot < 1 || t.slot > kTableSlots || t.appearance > 2 || t.seats < 0 || t.seats > kMaxSeats) continue;
    // Slots count from 1 and the button array from 0, so slot 1 is element 0.
    OvStolikButton* b = tableButtons[t.slot - 1];
    if (!b || b->tableNumber <= 0) continue;
    int count = 0, first = -1, second = -1;
    const uint32_t flags = TableBillFlags(currentHall, b->tableNumber, &count, &first, &second);
    // A button has room for two orders. The full count is cut to 2 here, but the status flags
    // still cover every bill of the table.
    const int n = std::min(count, 2);
    // Empties the places without an order: with no bills both are cleared, with one bill place 1
    // is cleared, and with two or more nothing is.
    for (int d = 1; d >= n; --d) b->SetOrderInfo(d, nullptr);
    const int positions[2] = {first, second};
    for (int d = n - 1; d >= 0; --d) {
      // The position is valid here, because d stays below the bill count and TableBillFlags has
      // filled that many positions.
      const OrderHeaderRecord& bill = bills[positions[d]];
      WaiterRecord w{};
      const char* name = operators.FindOperatorByNumber(&w, bill.NrOperatora) > 0 ? w.name : "??????";
      TableButtonState state{};
      FillOrderButtonState(&state, name, &bill);
      const uint16_t shown = options.Data().global.restaurantOptions;
      // "Na stolikach pokaż czas od ostatniej modyfikacji zamówienia": the
      // time counts from the order's last change.
      if (shown & kTablesShowTimeSinceChange) {
        // A moment of 0 or less is not used, and the button then keeps the time set by
        // FillOrderButtonState.
        if (const int64_t changed = LastChangeMoment(bill); changed > 0) state.openedAt = changed;
      }
      // "Na stolikach wartość zamówienia pokaż tylko po zalogowaniu".
      if ((shown & kTablesAmountOnlyLoggedIn) && operatorIndex <= 0) state.amount = 0;
      b->SetOrderInfo(d, &state);
    }
    b->reservationNumber = TableReservation(currentHall, b->tableNumber);
    b->stateFlags = static_cast<int32_t>(flags);
  }
}

void CGlowneOkno::SetHint(const char* text) {
  MESORA_TRACE(-610208);
  char shown[300];
  // The literal is split on purpose: written as one piece, \x01c would be read as the single
  // character 0x1C instead of 0x01 followed by the letter c.
  std::snprintf(shown, sizeof shown, "\x01" "c\x01%s", text ? text : "");
  HostSetControlText(kHintText, shown);
  // The plan's large text is in the Windows code page.
  char large[256];
  std::snprintf(large, sizeof large, "%s", text ? text : "");
  // The cast gives null when AttachPlanHint could not attach its object. The text then goes to the
  // plain control as it is, without the change of code page.
  if (auto* hint = dynamic_cast<OvBackgroundText*>(HostControlObjectSlot(kPlanHint)))
    hint->SetText(HostRecodeText(large, trubek::kMazovia, trubek::kWindows1250));
  else
    HostSetControlText(kPlanHint, large);
  HostSetControlFlag(0, dialogs::kRepaint, 1);
}

int CGlowneOkno::TableBillCount(int hall, int table) const {
  int n = 0;
  for (int i = 0; i < billCount; ++i)
    if (bills[i].NrSali == hall && bills[i].NrStolika == table) ++n;
  return n;
}

// Any of the three output pointers may be null. The positions are written just for bills that
// exist, so a caller who reads them must preset them, as FillTableButtons does with -1.
uint32_t CGlowneOkno::TableBillFlags(int hall, int table, int* count, int* first, int* second) const {
  uint32_t flags = 0;
  int n = 0;
  for (int i = 0; i < billCount; ++i) {
    if (bills[i].NrSali != hall || bills[i].NrStolika != table) continue;
    flags |= bills[i].StatusZam;
    if (n == 0 && first) *first = i;
    if (n == 1 && second) *second = i;
    ++n;
  }
  if (count) *count = n;
  return flags;
}

// Answers -2 when the table has no bill, -1 when its bills belong to different waiters, and
// otherwise the waiter's number. Bills of waiters 5 and 5 give 5; bills of 5 and 7 give -1.
int CGlowneOkno::TableWaiter(int hall, int table) const {
  int who = -2;
  for (int i = 0; i < billCount; ++i) {
    if (bills[i].NrSali != hall || bills[i].NrStolika != table) continue;
    if (who == -2)
      who = bills[i].NrOperatora;
    else if (who != bills[i].NrOperatora)
      return -1;
  }
  return who;
}

// The sum stays in the unit of the bills, ten-thousandths. HandleEvent23 divides by 10000 to show
// it, so 125000 appears as 12.50.
double CGlowneOkno::TableAmount(int hall, int table) const {
  double sum = 0;
  for (int i = 0; i < billCount; ++i)
    if (bills[i].NrSali == hall && bills[i].NrStolika == table) sum += bills[i].Wartosc;
  return sum;
}

int CGlowneOkno::TableReservation(int hall, int table) {
  // The reservations are read on first need, so this lookup also works before RefreshHall has
  // loaded them.
  if (!CRezerwacje::loaded) Reload(options.Data().global.reservationNotice, hall);
  for (int32_t i = 0; i < CRezerwacje::count; ++i) {
    const ReservationRecord& r = items[i];
    if (r.hall == hall && r.table == table && IsReservationToday(&r) && r.status != 3 && r.status != 4)
      return r.number;
  }
  return 0;
}

// The control's button gives the table number, and the hall and table pair is then searched in the
// loaded tables. -1 means the control holds no table button or the table is not in the current
// hall.
int CGlowneOkno::TableIndexOfButton(int controlId) {
  auto* b = dynamic_cast<OvStolikButton*>(HostControlObjectSlot(controlId));
  if (!b) return -1;
  for (int32_t k = 0; k < tableCount; ++k)
    if (tables[k].hall == currentHall && tables[k].table == b->tableNumber) return k;
  return -1;
}

// The text is built in rowText, which HandleEvent23 and HandleEvent30 also use, so the returned
// pointer holds its row just until the next row is asked for. Operators count from 1, because row
// 0 is the prompt.
intptr_t CGlowneOkno::HandleEvent22(int row) {
  MESORA_TRACE(-610209);
  if (row < 0) return operatorRows;
  if (row == 0) {
    std::snprintf(rowText, sizeof rowText, "%s", " PROSZĘ SIĘ ZALOGOWAĆ!"_mz);
    return reinterpret_cast<intptr_t>(rowText);
  }
  const WaiterRecord* w = operators.GetOperator(row);
  if (!w) return 0;
  std::snprintf(rowText, sizeof rowText, "%4d %.40s", w->number, w->name);
  return reinterpret_cast<intptr_t>(rowText);
}

intptr_t CGlowneOkno::HandleEvent23(int row) {
  MESORA_TRACE(-610214);
  if (row < 0) return tableCount;
  // Tick sets this mark with every tenth-tick refresh. The first row asked for afterwards answers
  // 0 and clears it. Asking for the count leaves it set, since that is answered above.
  if (tableListStale) {
    tableListStale = 0;
    return 0;
  }
  if (row >= tableCount) return 0;
  const TableRecord& t = tables[row];
  int count = 0;
  const uint32_t flags = TableBillFlags(t.hall, t.table, &count, nullptr, nullptr);
  char who[16] = "";
  const int waiterNumber = TableWaiter(t.hall, t.table);
  if (waiterNumber == -1)
    std::snprintf(who, sizeof who, "%s", "Kilku");
  else if (waiterNumber != -2)
    std::snprintf(who, sizeof who, "%d", waiterNumber);
  char status[160];
  if (HostFormatFieldValue(status, 0, &flags, kOrderStatusFormat) < 0) {
    // A host without the status format: the flags as a number.
    if (flags)
      std::snprintf(status, sizeof status, "0x%X", flags);
    else
      status[0] = 0;
  }
  // The columns are parted by carriage returns. Hall 1, table 5, waiter 12, a sum of 125000 and
  // two bills give, after the first character, 1, 5, 12, 12.50 and 2, then the status text.
  std::snprintf(rowText, sizeof rowText, "%c\r%d\r%d\r%s\r%.2f\r%d\r%s", t.number == 1 ? '\xAF' : '\xAE', t.hall,
                t.table, who, TableAmount(t.hall, t.table) / 10000.0, count, status);
  return reinterpret_cast<intptr_t>(rowText);
}

// The log-in list differs from the operator rows in row 0 alone, which logs out here. The count
// and the names come from HandleEvent22.
intptr_t CGlowneOkno::HandleEvent30(int row) {
  MESORA_TRACE(-610210);
  if (row == 0) {
    std::snprintf(rowText, sizeof rowText, "%s", "\x01" "c\x01WYLOGUJ SIĘ!"_mz);
    return reinterpret_cast<intptr_t>(rowText);
  }
  return HandleEvent22(row);
}

int CGlowneOkno::ShowHall(int hall) {
  MESORA_TRACE(-610211);
  hall = ClampHall(hall);
  if (numberButton) {
    numberButton->value = hall;
    numberButton->Refresh();
  }
  // Both fields are compared because they can differ: OperatorChange sets viewHall to the home
  // hall, and currentHall follows only if the refresh succeeds. Asking for the hall again then
  // still loads it.
  if (hall == viewHall && hall == currentHall) return dialogs::kHandled;
  viewHall = hall;
  currentHall = hall;
  LoadAndRenderHall(hall);
  RefreshHall(hall, 1, 1);
  HostSetControlFlag(0, dialogs::kRepaint, 1);
  return kRedrawAfterRefresh;
}

int CGlowneOkno::Tick() {
  MESORA_TRACE(-610212);
  ++idleTicks;
  ++refreshTicks;
  ++blinkTicks;
  // The alarm at the first tick with notices and every 30 ticks after
  // while they last (ticks 1, 31, 61, ...).
  if (!HasNotices()) {
    // Back to 0 once the notices are gone, so the next one sounds at its first tick instead of
    // waiting out the 30.
    alarmTicks = 0;
  } else if (alarmTicks == 0 || ++alarmTicks > 30) {
    NoticeAlarm();
    // Set to 1 and not 0, because 0 means that no alarm has sounded yet and would play it again at
    // the very next tick.
    alarmTicks = 1;
  }
  if (blinkTicks >= 1) {
    BlinkNotices();
    blinkTicks = 0;
  }
  // This branch returns early, so the automatic logout, the web orders and the log-in prompt wait
  // for the next tick. User events reset the counter, so the ten ticks run from the last one.
  if (refreshTicks >= 10) {
    TableInfoPhase ^= 5;
    refreshTicks = 0;
    // The hall on the screen: a waiter's home hall only when it is the one
    // shown, so another hall's tables never land on this plan.
    RefreshHall(viewHall, 1, 1);
    tableListStale = 1;
    HostSetControlFlag(0, dialogs::kRepaint, 1);
    return kRedrawAfterRefresh;
  }
  if (IsAutoLogoutDue(&options.Data(), idleTicks)) {
    WylogujOperatora();
    if (operatorIndex != 0) {
      // The controls are read before the 0 is set; the other way round, the read would bring the
      // old operator back. The 0 is then sent to the controls, because OperatorChange below reads
      // the choice from them again.
      HostUpdateDialogData(&operatorIndex, dialogs::kControlsToData);
      operatorIndex = 0;
      HostUpdateDialogData(&operatorIndex, dialogs::kDataToControls);
      HostSetControlFlag(0, dialogs::kRepaint, 1);
    }
    idleTicks = 0;
  }
  // Internet orders waiting: the alert and the box when more arrived.
  AnnounceWebOrders(&webOrdersSaid);
  PromptLoginAgain();
  // Called as from a reader, so a change found by the timer does not record a login time. With the
  // same operator as before it returns the default answer.
  return OperatorChange(false, true, true, dialogs::kTick);
}

int CGlowneOkno::HandleEvent(short controlId, short eventCode) {
  MESORA_TRACE(-610213);
  if (eventCode == dialogs::kStart) {
    Start();
    return dialogs::kDefault;
  }
  if (eventCode == dialogs::kTick) return Tick();
  // Start and tick events have returned above, so whatever gets here counts as activity and puts
  // off both the automatic logout and the next timed refresh.
  idleTicks = 0;
  refreshTicks = 0;
  // The position is taken from the control's selection here, so OperatorChange is told not to read
  // the dialog again.
  if (eventCode == dialogs::kSelect && controlId == kOperatorChoice) {
    operatorIndex = static_cast<int16_t>(HostGetControlSelection(kOperatorChoice));
    return OperatorChange(false, false, false, eventCode);
  }
  if (eventCode != dialogs::kCommand) return dialogs::kDefault;
  switch (controlId) {
    case kNextHallKey:
      return ShowHall(NextHall(currentHall, hallMaskAll, 1));
    case kPreviousHallKey:
      return ShowHall(NextHall(currentHall, hallMaskAll, -1));
    case kHallNumberControl: {
      const int hall = ChooseHall(viewHall, hallMaskAll, noticeHalls, 2, kHallNumberControl);
      return hall > 0 && hall != viewHall ? ShowHall(hall) : dialogs::kHandled;
    }
    case kLoginKey:
      return LoginCommand();
    case 27:
      return HostRunMode() != 0 ? dialogs::kHandled : dialogs::kDefault;
    case kClockControl:
      watchDog.Activate(1);
      return dialogs::kHandled;
    case kPinKey:
      return dialogs::kHandled;
    default:
      break;
  }
  // View commands are tried first, then table buttons, and last the characters of a card reader.
  // kNotViewCommand means the identifier was not one of them and the search goes on.
  const int command = HandleViewCommand(this, controlId);
  if (command != kNotViewCommand) return command;
  if (TableSlotOfControl(controlId) > 0) {
    const int answer = HandleTableCommand(this, controlId, mode);
    // The refresh puts what the table command changed on the plan without waiting for the tenth
    // tick. Clearing loginPrompted lets PromptLoginAgain ask for the next operator at a coming
    // tick.
    RefreshHall(viewHall, 1, 1);
    loginPrompted = 0;
    return answer;
  }
  // Takes printable ASCII without the space, small letters, '<', '>' and '_'. The digit '7' is
  // 0x37 and goes to the card reader; 'a' falls through to the default answer.
  if (controlId >= 0x21 && controlId <= 0x7E && controlId != '<' && controlId != '>' && controlId != '_' &&
      !(controlId >= 'a' && controlId <= 'z'))
    return CardCharacter(controlId);
  return dialogs::kDefault;
}

}  // namespace mesora
