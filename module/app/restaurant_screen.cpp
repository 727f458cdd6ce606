// The restaurant's start screen: login state, the rights on the buttons,
// the idle log-out and the commands that lead to the work screens.
#include "module/app/restaurant_screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/app/basic_options.h"
#include "module/operators/operator_chooser.h"
#include "module/operators/screen_services.h"
#include "module/billing/closed_list.h"
#include "module/screen/choice_lists.h"
#include "module/core/counters.h"
#include "module/core/log.h"
#include "module/login/login.h"
#include "module/login/login_logout.h"
#include "module/login/login_reader.h"
#include "module/core/messages.h"
#include "module/core/plugin.h"
#include "module/screen/runmode.h"
#include "module/floor/main_view.h"
#include "module/floor/restaurant_entry.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"
#include "module/kiosk/web_orders.h"
#include "module/orders/id_dok_zamowienia.h"
#include "module/order_window/order_window.h"
#include "module/products/product_catalogue.h"
#include "module/products/towary.h"
#include "module/reports/manager_tools.h"
#include "module/reports/reports_menu.h"
#include "module/reports/shift_start.h"

namespace mesora {
namespace {

// These three numbers tie HostMakeThunk to HandleSlot below: a thunk made for a slot without a
// branch there ends in WDialogBase's handler instead of the screen's.
constexpr int kEventSlot = 1;
constexpr int kListSlot = 22;
constexpr int kPanelSlot = 30;
constexpr int kAnswerYes = 0x5009;
constexpr int kOtherFunctionsTemplate = 31955;
constexpr int kSearchTemplate = 31909;
constexpr uint32_t kScreenColour = 0xE0FFFF;
// Other option: the operator is chosen again after leaving an order.
constexpr uint16_t kChooseOperatorAfterOrder = 0x08;

// The host's handler slots of a CRestauracja.
class RestauracjaSlots : public WDialogBase {
 public:
  // Keeps a reference, so the screen must outlive this object, and this object the thunks made
  // over it.
  explicit RestauracjaSlots(CRestauracja& owner) : owner_(owner) {}
  intptr_t HandleSlot(int slot, short a, short b) override {
    return GuardedCallback<intptr_t>(0, [&]() -> intptr_t {
      if (slot == kEventSlot) return owner_.HandleEvent(a, b);
      if (slot == kListSlot) return owner_.HandleEvent22(a);
      if (slot == kPanelSlot) return owner_.HandleEvent30(a);
      return WDialogBase::HandleSlot(slot, a, b);
    });
  }

 private:
  CRestauracja& owner_;
};

bool InRunMode() { return CurrentRunMode() != kRunModeNone; }

// A character that starts a card or key read: printable, but not a
// lower-case letter nor '<', '>' or '_'.
bool StartsCardRead(int c) {
  // 'A', '7' and the space pass; 'a' and control codes such as 27 or 16 do not, so those two reach
  // Command as ordinary controls.
  if (c < 0x20 || c > 0x7E) return false;
  if (c >= 'a' && c <= 'z') return false;
  return c != '<' && c != '>' && c != '_';
}

}  // namespace

// Works from its arguments alone, without touching the dialog. It writes thirteen entries, eleven
// from the table and then exit and other functions, so a row added to kRights needs a larger
// kRestaurantButtonCount.
void RestaurantButtonStates(const WaiterRecord* rec, int current, int loaded, bool runMode,
                            ButtonState out[kRestaurantButtonCount]) {
  static constexpr struct {
    int control;
    int bit;
  } kRights[] = {
      {kRsTables, 0},    {kRsConfiguration, 1}, {kRsReports, 2},          {kRsManager, 3},
      {kRsFastFood, 4},  {kRsWebOrders, 4},     {kRsOpenBills, 5},        {kRsClosedBills, 6},
      {kRsHomeBills, 8}, {kRsDriverSettlement, 9}, {kRsDeliveryAddresses, 10},
  };
  // With no operator the rights are 0, which turns off every button that depends on a bit.
  const uint16_t rights = rec ? rec->rights[0] : 0;
  const bool cook = rec && rec->type == kOperatorCook;
  int n = 0;
  for (const auto& r : kRights) {
    // The shift binds tighter than the mask: rights 0x30 have bits 4 and 5 set, which enables fast
    // food, web orders and open bills. A cook gets none of them, whatever the bits say.
    bool on = !cook && (rights >> r.bit & 1);
    // While at most one operator is loaded and that first one is chosen, configuration opens even
    // without its bit, so a fresh installation can still be set up.
    if (r.control == kRsConfiguration && loaded <= 1 && current == 1) on = true;
    out[n++] = {r.control, on};
  }
  // These two stand outside the table because they ignore the cook rule: exit needs run mode as
  // well as bit 7, other functions just a chosen operator.
  out[n++] = {kRsExit, runMode && (rights >> 7 & 1)};
  out[n++] = {kRsOther, current != 0};
}

CRestauracja::CRestauracja() {
  MESORA_TRACE(-23101);
  watchDog_.Init();
  // One row more than the operators, for the blank row 0 that stands for nobody logged in.
  listRows_ = LoadedCount() + 1;
}

CRestauracja::~CRestauracja() = default;

// A negative row asks for the row count, row 0 is the blank one, and higher rows are operator
// indexes. The text is returned as a pointer into row_, so the next call overwrites it.
intptr_t CRestauracja::HandleEvent22(int row) {
  MESORA_TRACE(-23102);
  // One-shot flag set after a work screen closes: the next request, whatever its row, is answered
  // with 0 and the one after it normally.
  if (skipListRefresh_) {
    skipListRefresh_ = 0;
    return 0;
  }
  if (row < 0) return listRows_ = LoadedCount() + 1;
  if (row == 0) {
    std::snprintf(row_, sizeof row_, " ");
    return reinterpret_cast<intptr_t>(row_);
  }
  const WaiterRecord* w = GetOperator(row);
  if (!w) return 0;
  // Number 7 named Bar gives "   7 Bar"; names are cut at 40 bytes.
  std::snprintf(row_, sizeof row_, "%4d %.40s", w->number, w->name);
  return reinterpret_cast<intptr_t>(row_);
}

// Same rows as HandleEvent22, except that row 0 offers logging out; AskOperator's chooser uses it.
intptr_t CRestauracja::HandleEvent30(int row) {
  MESORA_TRACE(-23103);
  if (row == 0) {
    // The literal is split after \x01 because a hex escape takes every hex digit that follows and
    // would swallow "c1" too.
    std::snprintf(row_, sizeof row_, "%s", "\x01" "c1Wyloguj się!"_mz);
    return reinterpret_cast<intptr_t>(row_);
  }
  return HandleEvent22(row);
}

// Outside login mode 0 it first takes a code waiting in the login input, so merely asking for the
// record can change the operator. A code that matches nobody logs the current one out. The answer
// is 1 with a record, 0 without.
int CRestauracja::CurrentOperatorRecord(WaiterRecord* out) {
  MESORA_TRACE(-23104);
  if (options_.GetLoginMode() != 0) {
    char code[256];
    if (LogerGetInput(code)) {
      const int index = FindOperatorByCode(nullptr, code);
      current_ = static_cast<int16_t>(index > 0 ? index : 0);
      HostUpdateDialogData(&current_, dialogs::kDataToControls);
    }
  }
  const WaiterRecord* w = current_ > 0 ? GetOperator(current_) : nullptr;
  // An index without a record is dropped here, so after this call a nonzero current_ has a record
  // behind it.
  if (!w) current_ = 0;
  if (out) {
    if (w) {
      *out = *w;
    } else {
      // Zeroed rather than left as it was, so callers may read rights and number with nobody
      // logged in.
      std::memset(out, 0, sizeof *out);
    }
  }
  return w ? 1 : 0;
}

// Returns 1 when it set the buttons, which HandleEvent turns into kShowData, and 0 when the
// operator is still the one last shown.
int CRestauracja::UpdateButtons(int event, const WaiterRecord* rec) {
  MESORA_TRACE(-23105);
  const bool start = event == dialogs::kStart;
  // buttonsShown_ is tested too, since before the first display lastShown_ says nothing about the
  // buttons.
  if (!start && buttonsShown_ && current_ == lastShown_) return 0;
  static const int32_t kClick[] = {1000, 1, 0, 0};
  HostPlayTones(kClick);
  lastShown_ = current_;
  buttonsShown_ = true;
  ButtonState states[kRestaurantButtonCount];
  RestaurantButtonStates(current_ ? rec : nullptr, current_, LoadedCount(), InRunMode(), states);
  for (const ButtonState& s : states) HostSetControlFlag(s.control, dialogs::kDisabled, s.enabled ? 0 : 1);
  if (!start) HostSetControlFlag(0, dialogs::kRepaint, 1);
  return 1;
}

// Asks in login modes 1 (PIN) and 0 (list) and returns 1 even when the user gave up; other modes
// return 0 with nothing asked. A PIN that was entered but matches nobody leaves no operator
// chosen.
int CRestauracja::AskOperator() {
  if (options_.GetLoginMode() == 1) {
    char pin[32];
    if (ReczneWpisaniePIN(this, pin, sizeof pin) == 0) {
      const int index = FindOperatorByCode(nullptr, pin);
      current_ = static_cast<int16_t>(index > 0 ? index : 0);
    }
    return 1;
  }
  if (options_.GetLoginMode() == 0) {
    RestauracjaSlots slots(*this);
    // The thunk points at the local slots object and the chooser uses the thunk, so the inner
    // block ends the chooser first, then the thunk is released, and slots goes last.
    HostThunk* rows = HostMakeThunk(&slots, kPanelSlot);
    int row;
    {
      OvSelectOperator chooser(rows, this);
      row = chooser.Select(current_);
      ReleaseButtonListDialog(&chooser);
    }
    HostReleaseThunk(rows);
    // Row 0 is a valid answer and logs out; cancel or a row beyond the loaded operators keeps the
    // current one.
    if (row != dialogs::kCancel && row >= 0 && row <= LoadedCount()) current_ = static_cast<int16_t>(row);
    return 1;
  }
  return 0;
}

// Conditions for starting work, in order: an open shift, no waiter report done for this operator,
// and the cash declaration. The first that fails gives -2 and the later ones are not tried; 0 lets
// the command go on.
int CRestauracja::Checks(const WaiterRecord& rec) {
  if (!IsShiftOpen()) {
    if (ShowMessageBox("Uwaga"_mz, "Nie otwarto jeszcze nowej zmiany.\nCzy otworzyć nową zmianę?"_mz, 0x16006) != kAnswerYes)
      return -2;
    SetShiftOpen(0);
  }
  if (options_.WaiterReportDone(nullptr, rec.number)) {
    ShowMessageBoxF("Uwaga"_mz,
                    "Operator: %s. Wykonano już raport kelnera.\nNie można pracować do końca tej zmiany.\n"
                    "Wydrukuj raport zmiany w celu dalszej pracy."_mz,
                    0x3c008, rec.name);
    return -2;
  }
  return DeclareCashBeforeWork(options_, rec.number) ? 0 : -2;
}

// Runs one button or key for the operator in rec and returns the dialog's answer. Branches that
// open a work screen end in refresh, since the operator may have changed there; the others mostly
// return kHandled.
int CRestauracja::Command(int controlId, const WaiterRecord& rec, bool checked) {
  switch (checked ? 0 : controlId) {
    case kRsFastFood:
    case kRsTables:
    case kRsOpenBills:
    case kRsFindByNumber:
    case kRsFindByItemCode:
      if (Checks(rec) != 0) return dialogs::kHandled;
      break;
    default:
      break;
  }
  // Built on first use and owned by catalogue_, but loaded again on every call. The branches that
  // reset catalogue_ make the next screen build a new one.
  auto catalogue = [&]() -> CTowaryGastro* {
    if (!catalogue_) catalogue_ = std::make_unique<CTowaryGastro>();
    catalogue_->LoadCatalogue(0);
    return catalogue_.get();
  };
  auto refresh = [&] {
    // The screens run from here may have logged the operator out.
    HostUpdateDialogData(&current_, dialogs::kDataToControls);
    WaiterRecord now;
    CurrentOperatorRecord(&now);
    UpdateButtons(dialogs::kCommand, &now);
    skipListRefresh_ = 1;
    HostSetControlFlag(0, dialogs::kRepaint, 1);
    return dialogs::kShowData;
  };
  // The order window gets the address of this copy and may change it, so each branch must store op
  // back in current_ before refresh reads it.
  short op = current_;
  switch (controlId) {
    case kRsFastFood:
      // No table, hall 0; the window works in fast food (a finished order
      // is followed by the next one, a table typed in takes an order out).
      PokazOknoZamowienia(-1, 0, &op, 0, 1, 1, 3, catalogue(), 0, 1);
      current_ = op;
      // Lets HandleEvent ask for the operator again on a later event, if that option is set.
      firstPass_ = 0;
      return refresh();
    case kRsTables:
      current_ = static_cast<int16_t>(RunMainWindow(current_));
      return refresh();
    case kRsOpenBills:
    case kRsHomeBills: {
      const int kind = controlId == kRsOpenBills ? 1 : 2;
      int r;
      // The open bills list comes back after results 0, 4 and 5 as long as the operator has bit 5;
      // the home bills list is shown once.
      do {
        // No table or hall: every table's and every hall's orders.
        r = PokazOknoZamowienia(-1, -1, &op, 0, 0, 1, kind, catalogue(), 0);
      } while (controlId == kRsOpenBills && (r == 0 || r == 4 || r == 5) && (rec.rights[0] >> 5 & 1));
      current_ = op;
      return refresh();
    }
    case kRsDriverSettlement:
    case kRsDeliveryAddresses:
      PokazOknoZamowienia(-1, -1, &op, 0, 0, 1, controlId == kRsDriverSettlement ? 4 : 22, catalogue(), 0);
      current_ = op;
      return refresh();
    case kRsWebOrders:
      ProcessInternetOrdersFromStartScreen(&op, rec.number, catalogue());
      current_ = op;
      return refresh();
    case kRsClosedBills:
      ShowClosedBillsList(-1, -1, "Rachunki zamknięte"_mz, rec.number);
      return refresh();
    case kRsReports:
      current_ = static_cast<int16_t>(RunReportsMenu(current_));
      return refresh();
    case kRsConfiguration:
      RunBasicOptions(&rec);
      // Options and operators are read again because the configuration may have changed them, and
      // the catalogue is dropped below for the same reason.
      COpcjeOgolne::ForgetLoaded();
      options_.Load();
      if (OtworzPlikTabeliKelner() == 0) {
        WczytajKelnerow(kAllOperatorTypes);
        ZamknijPlikTabeliKelner();
      }
      if (catalogue_) catalogue_.reset();
      return refresh();
    case kRsManager:
      // Bit 3 enables the button, but the operator's type decides here, so the right alone does
      // not open the dialog.
      if (rec.type == kOperatorManager) {
        ShowManagerDialog(rec.number);
        catalogue_.reset();
      } else {
        ShowMessageBox("Uwaga"_mz, "Funkcja dostępna wyłącznie dla menedżera"_mz, 0x3c008);
      }
      return dialogs::kHandled;
    case 27:
      return InRunMode() ? dialogs::kHandled : dialogs::kDefault;
    case 16:
      showDecoded_ = !showDecoded_;
      return dialogs::kHandled;
    case kRsOther: {
      // Just three answers are carried out, and none of them leads back to this case, so the
      // recursion is one level deep.
      const int chosen = HostRunDataDialog(kOtherFunctionsTemplate, nullptr, nullptr);
      if (chosen != kRsCalculator && chosen != kRsFindByNumber && chosen != kRsFindByItemCode)
        return dialogs::kHandled;
      return Command(chosen, rec, true);
    }
    case kRsCalculator:
      HostRunCalculator();
      return dialogs::kHandled;
    case kRsFindByNumber:
    case kRsFindByItemCode:
      return FindOpenOrder(controlId == kRsFindByNumber);
    case kRsClock:
      watchDog_.Activate(1);
      catalogue_.reset();
      return dialogs::kHandled;
    case kRsTitle:
      catalogue_.reset();
      return dialogs::kHandled;
    case kRsPaste: {
      char text[256] = {};
      if (HostClipboardText(text, sizeof text) > 0) HostTypeText(text);
      return dialogs::kHandled;
    }
    // The login keys did their work above; the screen stays whether the
    // operator changed or not.
    case kRsOperator:
    case kRsPin:
      return dialogs::kHandled;
    default:
      return dialogs::kDefault;
  }
}

// Looks up an open order by its number or by an item's code and opens the order window on it. A
// cancelled or failed search leaves the operator and the screen alone.
int CRestauracja::FindOpenOrder(bool byNumber) {
  char text[41] = {};
  if (HostRunDataDialog(kSearchTemplate, text, nullptr) == dialogs::kCancel) return dialogs::kHandled;
  const char* begin = text;
  while (*begin == ' ') ++begin;
  // begin skips leading blanks and the terminator moves back over trailing ones: " 12 " becomes
  // "12", and a text of blanks becomes empty.
  char* end = text + std::strlen(text);
  while (end > begin && end[-1] == ' ') *--end = '\0';
  int ident = 0;
  int number = 0;
  if (byNumber) {
    number = std::atoi(begin);
    // atoi gives 0 for text without leading digits, so "abc" is not looked up and is reported as
    // order 0 not found.
    ident = number >= 1 ? ZnajdzIdentZamowieniaWgNumeruZamowienia(number) : 0;
  } else if (*begin) {
    ident = FindOpenOrderByItemCode(begin);
  }
  if (ident <= 0) {
    if (byNumber) {
      ShowMessageBoxF("Uwaga"_mz, "Nie znaleziono zamówienia nr %d"_mz, 0x3c008, number);
    } else {
      ShowMessageBoxF("Uwaga"_mz, "Nie znaleziono pozycji o kodzie %s\nw otwartych zamówieniach"_mz, 0x3c008, begin);
    }
    return dialogs::kHandled;
  }
  if (!catalogue_) catalogue_ = std::make_unique<CTowaryGastro>();
  catalogue_->LoadCatalogue(0);
  short op = current_;
  PokazOknoZamowienia(0, 0, &op, 1, 0, 1, 1, catalogue_.get(), ident);
  current_ = op;
  skipListRefresh_ = 1;
  return dialogs::kShowData;
}

// Ticks, start, closing and card reads are dealt with first and return. Any other event takes the
// list's choice into current_, may change the operator, brings the buttons up to date and, if it
// is a command, ends in Command.
int CRestauracja::HandleEvent(short controlId, short eventCode) {
  MESORA_TRACE(-23106);
  // Control ids above 32767 (F11, F12) come as negative shorts.
  const int control = static_cast<uint16_t>(controlId);
  if (eventCode == dialogs::kTick) {
    // Ticks return before the reset further down, so any other event starts the idle count anew.
    ++idleTicks_;
    if (IsAutoLogoutDue(&options_.Data(), idleTicks_)) {
      WylogujOperatora();
      current_ = 0;
      idleTicks_ = 0;
      HostUpdateDialogData(&current_, dialogs::kDataToControls);
      WaiterRecord none;
      CurrentOperatorRecord(&none);
      // When the log-out changed the buttons, this tick ends here and web orders are looked at on
      // the next one.
      if (UpdateButtons(eventCode, &none)) return dialogs::kShowData;
    }
    const int waiting = HostPendingWebOrderCount();
    if (waiting > 0) {
      char sound[260] = {};
      const int settings = HostWebOrderSettings(-1, sound, sizeof sound);
      HostWebOrderAlert(settings & 1, (settings & 2) ? sound : nullptr);
      ShowMessageBoxF("Uwaga"_mz, "Zamówienia internetowe do obsłużenia: %d"_mz, 0x2001, waiting);
    }
    return dialogs::kHandled;
  }
  idleTicks_ = 0;
  if (eventCode == dialogs::kStart) {
    showDecoded_ = 0;
    // Comes before the timer and control setup, so a start that hands over to a running instance
    // ends the dialog with nothing to undo.
    if (InRunMode() && ActivateRunningInstance(1) != 0) return dialogs::kEndAsOk;
    HostSetDialogTimer(1000);
    HostSetControlColor(kRsBackground, kScreenColour);
    HostSetControlColor(kRsTitle, 0xC888C0FF);
    HostSetControlIcon(kRsOperator, 28038, -1, 0, nullptr);
    HostSetControlIcon(kRsOther, 28006, 28226, 0, nullptr);
    // The clock on its control (none when the control cannot take it) and
    // the work buttons' pictures.
    clockShown_ = HostAttachClock(kRsClock) == 0;
    pictures_ = LoadButtonPictures();
    WaiterRecord rec;
    CurrentOperatorRecord(&rec);
    UpdateButtons(eventCode, &rec);
    return dialogs::kDefault;
  }
  if (eventCode == dialogs::kClosing) {
    // Hosts that ask for it get their screen state back as it was.
    if (QueryHostCode3() == 1) HostScreenReset(-1, -1, 0, 3, 3, 3, 3, 3);
    return dialogs::kDefault;
  }
  const bool typed = (eventCode == dialogs::kTypedKey || eventCode == dialogs::kCommand) && StartsCardRead(control);
  if (typed) {
    // The character that raised this event is already consumed, so it is posted back for
    // ReadCardCode to see the code from its first character.
    HostPostKey(control);
    char code[256];
    // A failed read keeps the current operator, while a complete code that matches nobody sets it
    // to 0.
    if (ReadCardCode(code, sizeof code, options_.GetLoginMode(), &options_.Data(), showDecoded_) == 0) {
      const int index = FindOperatorByCode(nullptr, code);
      current_ = static_cast<int16_t>(index > 0 ? index : 0);
      HostUpdateDialogData(&current_, dialogs::kDataToControls);
      WaiterRecord rec;
      CurrentOperatorRecord(&rec);
      if (current_) RecordLoginTime(rec.number, 0);
      if (UpdateButtons(eventCode, &rec)) return dialogs::kShowData;
    }
    return dialogs::kHandled;
  }
  // Must precede every later change of current_, or the controls' old value would overwrite the
  // new operator.
  HostUpdateDialogData(&current_, dialogs::kControlsToData);
  // Commands and list selections are left out, so the question does not cut in on a button press;
  // firstPass_ then keeps it from being repeated on every event.
  if (firstPass_ == 0 && eventCode != dialogs::kCommand && eventCode != dialogs::kSelect &&
      (options_.Data().local.otherOptions & kChooseOperatorAfterOrder)) {
    AskOperator();
    firstPass_ = 1;
  }
  if (eventCode == dialogs::kCommand && control == kRsOperator) {
    // The operator button depends on the login mode: 0 and 1 ask on screen, 8 and 12 read a card,
    // 2 and 9 to 11 log out, and the rest just show that a login is required.
    switch (options_.GetLoginMode()) {
      case 0:
      case 1:
        AskOperator();
        break;
      case 8:
      case 12: {
        char code[256];
        if (ReadCardCode(code, sizeof code, options_.GetLoginMode(), &options_.Data(), showDecoded_) != 0)
          return dialogs::kHandled;
        const int index = FindOperatorByCode(nullptr, code);
        current_ = static_cast<int16_t>(index > 0 ? index : 0);
        break;
      }
      case 2:
      case 9:
      case 10:
      case 11:
        WylogujOperatora();
        current_ = 0;
        break;
      default:
        ShowTimedMessageF(1000, "Uwaga"_mz, "%s", 0x200, "Wymagane zalogowanie!"_mz);
        break;
    }
    HostUpdateDialogData(&current_, dialogs::kDataToControls);
  }
  WaiterRecord rec;
  CurrentOperatorRecord(&rec);
  if (current_) RecordLoginTime(rec.number, 0);
  // If the operator changed during this event, the command is not run: the button was pressed
  // under the previous operator's rights, and the new ones have just been set.
  if (UpdateButtons(eventCode, &rec)) return dialogs::kShowData;
  if (eventCode != dialogs::kCommand) return dialogs::kDefault;
  return Command(control, rec);
}

// Blocks until the dialog ends and returns its answer. The dialog works directly on the screen's
// operator data, so screen must live until then.
int RunRestaurantScreen(CRestauracja* screen) {
  MESORA_TRACE(-23107);
  RestauracjaSlots slots(*screen);
  HostThunk* handlers[2] = {HostMakeThunk(&slots, kEventSlot), HostMakeThunk(&slots, kListSlot)};
  struct Release {
    HostThunk** t;
    ~Release() {
      // Destructors are noexcept by default, so an exception leaving this one would end the
      // program. As release is declared after slots, the thunks go before the object they call.
      GuardedCallback([this] {
        HostReleaseThunk(t[0]);
        HostReleaseThunk(t[1]);
      });
    }
  } release{handlers};
  return HostRunDialog(&slots, kRestaurantScreenTemplate, screen->CurrentOperatorData(), handlers, 2);
}

}  // namespace mesora
