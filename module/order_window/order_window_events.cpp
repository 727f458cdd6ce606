// The order window's event procedure: the start of the window, its tick,
// logging in, the typed entry, the search and keyboard switches, the
// commands on the whole order and the closing of the window.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/registers.h"
#include "module/core/settings_store.h"
#include "module/floor/stoliki.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/login/login_logout.h"
#include "module/order_window/choosers.h"
#include "module/buttons/order_captions.h"
#include "module/buttons/order_commands.h"
#include "module/order_window/order_input.h"
#include "module/order_lists/ordered_items_list.h"
#include "module/order_window/user_programs.h"
#include "module/inc/table_button_state.h"
#include "module/order_window/order_window.h"
#include "module/order_window/product_panel.h"
#include "module/order_window/self_service_kiosk.h"
#include "module/order_window/symbol_button.h"
#include "module/order_window/window_services.h"
#include "module/order_window/zamowienie2.h"
#include "module/orders/ready_display.h"

namespace mesora {
namespace {

constexpr int kListButton = 0x410B;
constexpr int kSymbolButton = 0x45C7;
constexpr int kOperatorField = 0x4121;
constexpr int kEntryField = 0x45C8;
constexpr int kKeyF12 = 0x8600;
constexpr int kKeyEnter = 0x000D;
constexpr int kKeyEsc = 0x001B;
constexpr int kKeyDel = 0x5300;
constexpr int kKeyBackspace = 0x0008;
constexpr int kAccept = 0xA600;
constexpr uint32_t kBlinkColour = 0xC80000FF;
constexpr uint32_t kArmedColour = 0xC8FF00FF;
constexpr uint32_t kDefaultColour = 0xFFFFFFFF;
constexpr int kOrderChanged = -4;  // the kind of the order log's change line
// Order options: the catalogue is read again after each order.
constexpr uint16_t kReloadCatalogueOnExit = 0x0040;
// Other options: another waiter logging in at the window leaves the order.
constexpr uint16_t kWaiterChangeLeaves = 0x0002;
constexpr int kWaiterChangeRefused = 0x1013;  // the window's end code then
// Other options: a table typed in keeps the order in fast food.
constexpr uint16_t kTableKeepsFastFood = 0x0800;

bool IsEntryCharacter(int c) {
  if (c == ' ' || c == '#' || c == '%' || c == '*' || c == '+' || c == ',' || c == '-' || c == '.' || c == '/')
    return true;
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return IsPolishLetter(static_cast<unsigned char>(c));
}

}  // namespace

// The window's events go to its families in this order; a family answers
// kNotMine for what is not its own. A new family is one line here.
using EventFamily = int (CZamowienie2::*)(short controlId, short eventCode);
using CommandFamily = int (CZamowienie2::*)(int command);
namespace {
// Every event, before the commands: the window's lists, then its own.
constexpr EventFamily kEventFamilies[] = {
    &CZamowienie2::WindowEvent,      // start, tick, closing, login field
};
// Commands (event 1 and typed keys) once the login gate let them through.
constexpr CommandFamily kCommandFamilies[] = {
    &CZamowienie2::WindowCommand,    // the whole order, search, keyboard
    &CZamowienie2::WindowControlCommand,  // label, symbol button, typed price
    &CZamowienie2::CardCommand,      // customer cards
    &CZamowienie2::EventCommand,     // events (banquets)
    &CZamowienie2::PagerCommand,     // the order's pager
    &CZamowienie2::WindowServicesCommand,  // kitchen preview, clock, Ctrl+V, simulation
    &CZamowienie2::KitchenStationCommand,  // kitchen message, no kitchen, scale, other stations
    &CZamowienie2::ItemCommand,      // item commands: armed modes, add-ons, timers
    &CZamowienie2::TypedCommand,     // typed characters and macros (last)
};
}  // namespace

int CZamowienie2::HandleEvent(short controlId, short eventCode) {
  MESORA_TRACE(-6248);
  const uint64_t before = LinesFingerprint();
  const int applications = cardApplications;
  const int answer = WindowHandleEvent(controlId, eventCode);
  // The card in use follows an order the event changed, unless the event
  // applied a card itself.
  if (CardInUse() && cardApplications == applications && LinesFingerprint() != before) {
    ReapplyCustomerCard();
    RebuildCurrentList();
    itemsListChanged[0] = 1;
  }
  return answer;
}

int CZamowienie2::WindowHandleEvent(short controlId, short eventCode) {
  MESORA_TRACE(-6240);
  if (eventCode != dialogs::kTick) idleTicks = 0;
  // The sales simulation turns ticks into commands.
  if (eventCode == dialogs::kTick && salesSimulation) {
    int command = 0, handled = 0;
    TestStep(&command, &handled, ++simulationTicks);
    if (handled) return dialogs::kShowData;
    if (command) return HandleEvent(static_cast<short>(command), dialogs::kCommand);
  }
  if (int answer = 0; productPanel && productPanel->Offer(controlId, eventCode, &answer)) return answer;
  for (EventFamily family : kEventFamilies) {
    const int answer = (this->*family)(controlId, eventCode);
    if (answer != kNotMine) return answer;
  }
  if (eventCode != dialogs::kCommand && eventCode != dialogs::kTypedKey) return 0;
  int id = static_cast<uint16_t>(controlId);  // ids above 0x7FFF arrive negative
  // Keys with a command of the settings.
  if (eventCode == dialogs::kTypedKey) id = static_cast<unsigned char>(controlId);
  id = buttonBar.Command(CommandForKey(id));
  if (id == 0 || id == -1) return dialogs::kHandled;
  if (id == kCmdTaken) return dialogs::kHandled;
  if (id == kCmdLogin) return LoginCommand();
  // "PIN" beside the operator field logs in by the PIN (never the
  // customer's on the kiosk).
  if (id == kCmdPinLogin) return runMode == kWindowSelfService ? dialogs::kHandled : LogIn(-1);
  // A tap on the operator field only takes the focus there.
  if (id == kOperatorField) return dialogs::kHandled;
  if (operatorIndex == 0 && id != kCmdExit && id != kKeyEsc && runMode != kWindowSelfService) {
    ShowMessageBox("Uwaga", "Proszę zalogować operatora"_mz, 0x3C008);
    return dialogs::kHandled;
  }
  // Rights word 7 holds for a command however it came.
  if (!CommandAllowed(id)) {
    ShowMessageBox("Uwaga", "Brak uprawnień do tego polecenia."_mz, 0x3C008);
    return dialogs::kHandled;
  }
  for (CommandFamily family : kCommandFamilies) {
    const int answer = (this->*family)(id);
    if (answer != kNotMine) return answer;
  }
  return 0;
}

uint64_t CZamowienie2::LinesFingerprint() const {
  // FNV-1a over what a card's answer depends on: the lines' products,
  // quantities, prices and states.
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  for (int l = 0; l < 3; ++l) {
    mix(&counts[l], sizeof counts[l]);
    for (int i = 0; i < counts[l] && lists[l]; ++i) {
      const OrderItemRecord& x = lists[l][i];
      mix(&x.Identyfikator, sizeof x.Identyfikator);
      mix(&x.NrMag, sizeof x.NrMag);
      mix(&x.Ilosc, sizeof x.Ilosc);
      mix(&x.CenaBrutto, sizeof x.CenaBrutto);
      mix(&x.Status, sizeof x.Status);
    }
  }
  return h;
}

int CZamowienie2::WindowEvent(short controlId, short eventCode) {
  MESORA_TRACE(-63500);
  switch (eventCode) {
    case dialogs::kStart: {
      // The stored view is read once per run of the program.
      static bool viewRead = false;
      if (!viewRead) {
        viewRead = true;
        SaveKeyboardView(1);
      }
      // One key shows in the keyboard's place and its picture tells the
      // view; the other key of the place is the window's own command.
      HostSetControlIcon(kCmdKeyboard, KeyboardView() ? 0x4051 : 0x6D67, -1, 0, nullptr);
      HostSetControlFlag(kCmdKeyboard2, dialogs::kHidden, 1);
      HostSetDialogTimer(1000);
      // The host's mode flags with 0x10 while the window runs; given back
      // when it closes.
      savedModeFlags = HostModeFlags();
      HostModeFlags() = savedModeFlags | 0x10;
      // The login key's pictures, and the name tap switch's as the tap
      // stands.
      HostSetControlIcon(kCmdLogin, 0x6D86, 0x6DA3, 0, nullptr);
      ShowNameTapPicture();
      SetOperatorCaption(operatorIndex > 0 ? windowOperator.name : nullptr);
      ApplyOperatorRights(operatorIndex > 0 ? windowOperator.number : 0);
      // The NIP button's caption before the bar shows it.
      UpdateNipButton();
      buttonBar.Start(operatorIndex > 0 ? windowOperator.buttonLayout : nullptr);
      ShowWaiterBar();
      if (productPanel) productPanel->Start();
      FollowKeyboardView();
      // The waiter's default group comes before the group shown last.
      ShowDefaultGroup(WaiterDefaultGroup(windowOperator));
      AttachClockButton(kCmdClock);
      AttachSymbolButton(kSymbolButton);
      AttachOrderCaption();
      HostSetControlText(0x5802, "");
      HostSetControlText(kSymbolButton, "");
      char caption[32];
      std::snprintf(caption, sizeof caption, "\001c\001Lista %d", currentList + 1);
      HostSetControlText(kListButton, caption);
      UpdateTitle();
      // The happy-hours label as the hour stands.
      StartHappyHours();
      // The installation's program for entering an order.
      RunUserProgramHook(kProgramEnter);
      // Typed keys go to the hidden entry field.
      return kEntryField;
    }
    case dialogs::kTypedKey:
      // Backspace typed into the hidden entry field is the window's key
      // (the last line cancelled, or the entry shortened), as the key is.
      if (controlId == kKeyBackspace || IsEntryCharacter(static_cast<unsigned char>(controlId))) return kNotMine;
      return dialogs::kHandled;
    case dialogs::kTick: {
      ++windowTicks;
      ++idleTicks;
      UpdateTitle();
      // Happy hours began or ended: the order's prices follow.
      if (const int answer = HappyHoursTick(); answer != 0) return answer;
      // Orders from the internet shop: said when more arrived.
      AnnounceWebOrders(&webOrdersSaid);
      // An idle window logs its operator out when the settings say so.
      if (operatorIndex > 0 && runMode != kWindowSelfService && IsAutoLogoutDue(&opcjeOkna.Data(), idleTicks)) {
        LogOutOperator();
        idleTicks = 0;
        DisarmOtherModes(0);
        return dialogs::kShowData;
      }
      // Serial weighing reads the next weight barcode.
      if (SerialWeighingTick()) return dialogs::kShowData;
      // The list button blinks while two or more lists hold lines.
      if (CountNonEmptyLists() > 1) {
        HostSetControlColor(kListButton, windowTicks % 2 ? kBlinkColour : kDefaultColour);
        HostRedrawControl(kListButton);
      }
      return dialogs::kHandled;
    }
    case dialogs::kClosing: {
      // The kiosk's idle program goes with its screen.
      if (runMode == kWindowSelfService)
        if (SelfServiceKiosk* kiosk = InstalledSelfServiceKiosk()) kiosk->IdleProgramCheck(*this, 0);
      if (!finishedOrder) {
        // A fast-food order without a table asks for one when the settings
        // say so, then goes to the kitchen when leaving sends it.
        PrepareForClosing(true, false, false);
        if (runMode != kWindowSelfService) PrepareForClosing(false, true, false);
      }
      // The lines first: a failed save keeps the window open, so nothing
      // the waiter entered is lost and the order keeps its number. A
      // finished order is closed already: nothing of it is stored again.
      if (runMode != kWindowSelfService && !finishedOrder) {
        lineSaveResult = ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr);
        if (lineSaveResult != 0) {
          ShowMessageBoxF("Uwaga", "Nie zapisano pozycji zamówienia (%d).\nZamówienie pozostaje otwarte."_mz,
                          0x3C008, lineSaveResult);
          return dialogs::kHandled;
        }
      }
      OrderHeaderRecord* h = CRachunki::Current();
      if (!finishedOrder) {
        CopyToHeader(h);
        if (Ident_dok) h->IdentDok = Ident_dok;
      }
      // Only a keyboard switched on by its button opens with the next window.
      if (KeyboardView() != 2) KeyboardView() = 0;
      SaveKeyboardView(2);
      HostShowScreenKeyboard(0);
      HostSelectScreenKeyboard(2);
      viewKeyboardShown = false;
      EndHappyHours();
      HostModeFlags() = savedModeFlags;
      return 0;
    }
    case 4:
      if (controlId == kOperatorField) return FieldLogIn();
      return 0;
    case dialogs::kHold:
      return HoldEvent(controlId);
    case dialogs::kCommand:
      return kNotMine;
    case dialogs::kChange:
      // The operator typed into the operator field logs in.
      if (controlId == kOperatorField) return FieldLogIn();
      return dialogs::kHandled;
    default:
      return 0;
  }
}

int CZamowienie2::WindowCommand(int id) {
  MESORA_TRACE(-63501);
  switch (id) {
    case kCmdButtons:
      buttonBar.Switch();
      ShowWaiterBar();
      ColourBarAsArmed();
      return dialogs::kHandled;
    case kCmdListSwitch: {
      const int lists = CountNonEmptyLists() + 1;
      int next = (currentList + 1) % (lists < 3 ? lists : 3);
      currentList = next;
      char caption[32];
      std::snprintf(caption, sizeof caption, "\001c\001Lista %d", currentList + 1);
      HostSetControlText(kListButton, caption);
      HostRedrawControl(kListButton);
      return dialogs::kHandled;
    }
    case kKeyF12:
      RebuildCurrentList();
      return dialogs::kShowData;
    case kCmdTableChoice:
      AskTableNumber((opcje.Data().local.otherOptions & kTableKeepsFastFood) ? 1 : 0);
      UpdateTitle();
      return dialogs::kHandled;
    case kCmdToKitchen:
      return KitchenCommand(0);
    case kCmdOrderCopy:
      // The copy is printed from copies of the lines; the kitchen
      // quantities stay (later cancellations still see what was sent).
      return KitchenCommand(1);
    case kCmdBill:
    case kCmdNonFiscalBill:
    case kCmdFinishPreset:
    case 0x414D: case 0x414E: case 0x414F: case 0x4150:
    case 0x416B: case 0x416C: case 0x416D: case 0x416E:
    case 0x4175: case 0x4176: case 0x4177: case 0x4178:
    case 0x4154: case 0x00E7: case 0x417E: case 0x417D: case 0x4191: case 0x418F:
    case 0xA700: case 0xA900:
    case kCmdNewOrder: case kCmdPreBill: case 0x4158:
    case kCmdPayCash: case kCmdPayCard: case kCmdPayVoucher:
      return FinishingCommand(id);
    case kCmdCashIn: case kCmdCashOut: case 0x4155: case 0x4156:
    case kCmdTip: case 0x417B: case kCmdReturnAll: case 0x4197:
      return PayingCommand(id);
    case kCmdSearchByName:
    case kCmdSearchByCode: {
      const int mode = id == kCmdSearchByName ? 1 : 2;
      if (searchMode == mode) {
        searchMode = 0;
        searchText[0] = 0;
        ColourCommand(kCmdSearchByName, kDefaultColour);
        ColourCommand(kCmdSearchByCode, kDefaultColour);
        HostSetControlText(kSymbolButton, "");
        // The search's keyboard goes; the view's comes back with the view.
        HostShowScreenKeyboard(0);
        KeyboardView() = keyboardBeforeSearch;
        if (viewKeyboardShown) PlaceScreenKeyboard(6, 1);
        if (productPanel) productPanel->ApplySearchFilter(nullptr, 0);
        return dialogs::kShowData;
      }
      keyboardBeforeSearch = KeyboardView();
      // The search types its text on the keyboard's text layout.
      PlaceScreenKeyboard(7, 2);
      searchMode = mode;
      searchText[0] = 0;
      ColourCommand(id, kArmedColour);
      ColourCommand(mode == 1 ? kCmdSearchByCode : kCmdSearchByName, kDefaultColour);
      HostSetControlText(kSymbolButton, mode == 1 ? "Początek nazwy:"_mz : "Początek kodu:"_mz);
      if (productPanel) productPanel->ApplySearchFilter("", mode);
      return dialogs::kShowData;
    }
    case kCmdKeyboard:
    case kCmdKeyboard2:
      if (searchMode) HandleEvent(static_cast<short>(searchMode == 1 ? kCmdSearchByName : kCmdSearchByCode), 1);
      // The shown key switches the view on and off again; on by it, the
      // view opens with the next window too. The window's own key only
      // switches it off.
      KeyboardView() = id == kCmdKeyboard && KeyboardView() == 0 ? 2 : 0;
      HostSetControlIcon(kCmdKeyboard, KeyboardView() ? 0x4051 : 0x6D67, -1, 0, nullptr);
      FollowKeyboardView();
      return 0x45C6;
    case kCmdNip: {
      char nip[sizeof takeawayTaxId] = {};
      std::snprintf(nip, sizeof nip, "%.*s", static_cast<int>(sizeof nip - 1), typedEntry);
      TrimBlanks(nip);
      if (!nip[0] && !takeawayTaxId[0]) {
        ShowMessageBox("Uwaga", "Najpierw wpisz NIP", 0x3C008);
        return dialogs::kHandled;
      }
      if (nip[0]) {
        if (!HostIsValidNip(nip)) ShowMessageBox("Uwaga", "Niewłaściwy format numeru NIP"_mz, 0x3C008);
        std::memcpy(takeawayTaxId, nip, sizeof nip);
        std::memcpy(CRachunki::Current()->WynosNip, nip, sizeof nip);
      }
      typedEntry[0] = 0;
      HostSetControlText(kSymbolButton, "");
      // The bar's NIP button shows the number now held.
      if (UpdateNipButton()) {
        ShowButtonSet(buttonBar.shown);
        ShowWaiterBar();
      }
      return dialogs::kHandled;
    }
    case kCmdNameTapSwitch:
      return SwitchNameTap();
    case kCmdReady:
      // The kitchen's ready mark; the dish is not carried yet.
      status = (status | kOrderKitchenReady) & ~static_cast<uint32_t>(kOrderDishCarried);
      RebuildCurrentList();
      return dialogs::kShowData;
    case kCmdJoinSimilar:
      MergeSimilarLines();
      RebuildCurrentList();
      LogOrderChange(kOrderChanged);
      return dialogs::kShowData;
    case kCmdDiscountAll:
    case kCmdSurchargeAll:
      SetListDiscountPercent(id == kCmdDiscountAll ? 0 : 1);
      LogOrderChange(kOrderChanged);
      return dialogs::kShowData;
    case kCmdAmountDiscount:
      // The waiter's own maximum bounds the amount.
      DiscountDialog(kDiscountByAmount, 0, &windowOperator);
      LogOrderChange(kOrderChanged);
      return dialogs::kShowData;
    case kCmdDefinedDiscounts:
      ApplyDefinedDiscount();
      LogOrderChange(kOrderChanged);
      return dialogs::kShowData;
    case kCmdPriceLevel1:
    case kCmdPriceLevel2:
    case kCmdPriceLevel3:
    case kCmdPriceLevel4:
    case kCmdPriceLevel5:
      return PriceLevelCommand(id);
    case kCmdChargeTime:
      EndTimeCharge();
      return dialogs::kShowData;
    case kCmdDeleteOrder:
      return CancelWholeOrder();
    case kCmdDelivery:
      return EditDeliveryData();
    case 0x414B:
    case 0x417A:
    case 0x414C:
      SetQuantityFactor(id);
      return dialogs::kHandled;
    case kCmdOpenDrawer:
      HostOpenCashDrawer();
      return dialogs::kHandled;
    case kCmdSendToTv:
      SendOrderNumberToTv(orderNumber);
      return dialogs::kHandled;
    case kCmdUserProgram: {
      // Pressed again while it waits for a line: it waits no more.
      if (IsArmed(kCmdUserProgram)) {
        ToggleArmed(kCmdUserProgram);
        return dialogs::kHandled;
      }
      // The program sees the order as stored.
      if (CountNonEmptyLists() > 0) {
        lineSaveResult = ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr);
        if (lineSaveResult != 0) return dialogs::kHandled;
        CopyToHeader(CRachunki::Current());
        ZapiszNaglowekZamowieniaWOtwartych(1, 0);
      }
      // "Czekaj i uruchom po wybraniu pozycji" (and keeping the mode after
      // a line, which waits too): the program runs for the line tapped next.
      if (opcje.Data().local.userProgramFlags & (kUserProgramWaitsForLine | kUserProgramStaysArmed)) {
        ToggleArmed(kCmdUserProgram);
        return dialogs::kHandled;
      }
      int position = -1;
      if (ListaZamowionych* items = ItemsList(0)) position = RowToLineIndexOwn(items->CurrentIndex());
      const int command = RunHookUserProgram(*this, position, currentList);
      itemsListChanged[0] = 1;
      if (command > 0) return HandleEvent(static_cast<short>(command), dialogs::kCommand);
      return dialogs::kShowData;
    }
    case kCmdExit:
    case kKeyEsc:
      // "Odswież bazę produktów po każdorazowym wyjściu z zamówienia": the
      // next order reads the products again.
      if (catalogue && (opcje.Data().local.orderOptions & kReloadCatalogueOnExit)) catalogue->SetNeedsLoading();
      if (CheckOrderLimit()) return dialogs::kHandled;
      // The program for leaving may answer with a command instead.
      if (const int command = RunUserProgramHook(kProgramExit); command > 0)
        return HandleEvent(static_cast<short>(command), dialogs::kCommand);
      return 0;
    case kKeyEnter:
    case kAccept:
    case '=':
      return AcceptEntry();
    case kKeyDel:
    case kKeyBackspace: {
      // Backspace cancels the last line unless the key options give it to the entry.
      if (id == kKeyBackspace && !searchMode && !(opcje.Record().disabledKeys & kKeyOffBackspace)) return CancelLastLine();
      char* text = searchMode ? searchText : typedEntry;
      const size_t n = std::strlen(text);
      if (n > 0) text[n - 1] = 0;
      if (searchMode && productPanel) productPanel->ApplySearchFilter(searchText, searchMode);
      HostSetControlText(kSymbolButton, text);
      HostRedrawControl(kSymbolButton);
      return dialogs::kHandled;
    }
    case '+':
      // Unless the key is switched off: then it is typed like any other.
      if (!searchMode && typedEntry[0] && !(opcje.Data().global.disabledKeys & kKeyOffNote)) return NoteForLastLine();
      break;
    default:
      break;
  }
  return kNotMine;
}

int CZamowienie2::PriceLevelCommand(int command) {
  MESORA_TRACE(-686001);
  const int level = command == kCmdPriceLevel1   ? 0
                    : command == kCmdPriceLevel2 ? 1
                    : command == kCmdPriceLevel3 ? 2
                    : command == kCmdPriceLevel4 ? 3
                                                 : 4;
  if (!IsPriceLevelAllowed(level)) {
    ShowMessageBox("Uwaga", "Dla tego operatora ten\npoziom cenowy jest zabroniony"_mz, 0x3C008);
    return dialogs::kHandled;
  }
  SetPriceLevelAll(level);
  forcedPriceLevel = level;
  RebuildCurrentList();
  LogOrderChange(kOrderChanged);
  if (productPanel) productPanel->ShowGroupNumber(productPanel->CurrentGroup());
  itemsListChanged[0] = 1;
  return dialogs::kShowData;
}

int CZamowienie2::TypedCommand(int id) {
  MESORA_TRACE(-63502);
  // Macros 1-7: the host plays macro n for the key 0xAC + n - 1.
  if (id >= kCmdMacro1 && id <= kCmdMacro7) {
    HostPushKey(0xAC + id - kCmdMacro1);
    return dialogs::kHandled;
  }
  if (id > 0 && id < 0x100 && IsEntryCharacter(id) && !searchMode) return ScannedEntry(id);
  if (id > 0 && id < 0x100 && IsEntryCharacter(id)) {
    char* text = searchMode ? searchText : typedEntry;
    const size_t size = searchMode ? sizeof searchText : sizeof typedEntry;
    const size_t n = std::strlen(text);
    if (amountShown) {
      amountShown = 0;
      typedEntry[0] = 0;
    }
    if (n + 1 < size) {
      text[n] = static_cast<char>(id);
      text[n + 1] = 0;
    } else {
      static const int32_t tone[] = {2000, 300, 0, 0};
      HostPlayTones(tone);
    }
    if (searchMode && productPanel) productPanel->ApplySearchFilter(searchText, searchMode);
    HostSetControlText(kSymbolButton, text);
    HostRedrawControl(kSymbolButton);
    return dialogs::kHandled;
  }
  return kNotMine;
}

int CZamowienie2::ScannedEntry(int first) {
  MESORA_TRACE(-63581);
  if (amountShown) {
    amountShown = 0;
    typedEntry[0] = 0;
  }
  // A scanner's code comes whole with its end key; keys typed by hand come
  // one at a time. Either way they join the entry.
  const size_t had = std::strlen(typedEntry);
  char read[sizeof typedEntry] = {};
  const int end = ReadScannerInput(read, first, static_cast<int>(sizeof typedEntry - had));
  std::memcpy(typedEntry + had, read, std::strlen(read) + 1);
  HostSetControlText(kSymbolButton, typedEntry);
  HostRedrawControl(kSymbolButton);
  if (end == kKeyEnter || end == '=' || end == kAccept || end == -0x5A00 || end == 0x1016) return AcceptEntry();
  return dialogs::kHandled;
}

int CZamowienie2::AcceptEntry() {
  MESORA_TRACE(-6241);
  if (searchMode) return HandleEvent(static_cast<short>(searchMode == 1 ? kCmdSearchByName : kCmdSearchByCode), 1);
  // An operator's code typed or scanned logs him in and is never shown.
  WaiterRecord found{};
  const int index = FindOperatorByCode(&found, typedEntry);
  if (index > 0) {
    std::memset(typedEntry, 0, sizeof typedEntry);
    HostSetControlText(kSymbolButton, "");
    return LogIn(index);
  }
  char text[sizeof typedEntry];
  std::memcpy(text, typedEntry, sizeof text);
  char code[sizeof typedEntry] = {};
  int32_t quantity = 0;
  double price = 0, percent = 0;
  const int flags = ParseOrderInput(text, code, sizeof code, &quantity, &price, &percent,
                                    InputKindsSwitchedOff(opcje.Data().global.disabledKeys));
  if (flags < 0) {
    static const int32_t tone[] = {2000, 300, 0, 0};
    HostPlayTones(tone);
    return dialogs::kHandled;
  }
  if (flags & kInputQuantity) enteredQuantity = quantity / 1000.0;
  if (flags & kInputPrice) enteredPrice = price / 10000.0;
  if (flags & kInputPercent) presetDiscount = static_cast<int32_t>(percent / 10);
  if (flags & kInputCode) {
    typedEntry[0] = 0;
    HostSetControlText(kSymbolButton, "");
    return AddProductByCode(code, quantity, (flags & kInputQuantity) != 0);
  }
  return dialogs::kHandled;
}

int CZamowienie2::NoteForLastLine() {
  MESORA_TRACE(-6242);
  char note[256] = {};
  std::snprintf(note, sizeof note, "%s", typedEntry);
  TrimBlanks(note);
  HostFoldCase(note);
  const int list = currentList;
  if (list < 0 || list > 2 || counts[list] <= 0 || !lists[list]) return dialogs::kHandled;
  OrderItemRecord& last = lists[list][counts[list] - 1];
  // The note is cut to the line's field and always ends within it.
  std::memset(last.Uwagi, 0, sizeof last.Uwagi);
  std::memcpy(last.Uwagi, note, std::min(std::strlen(note), sizeof last.Uwagi - 1));
  typedEntry[0] = 0;
  HostSetControlText(kSymbolButton, "");
  // The row shows its new note.
  RebuildCurrentList();
  RefreshOrderedItemsList();
  return dialogs::kShowData;
}

int CZamowienie2::LoginCommand() {
  MESORA_TRACE(-63504);
  if (searchMode) HandleEvent(static_cast<short>(searchMode == 1 ? kCmdSearchByName : kCmdSearchByCode), 1);
  switch (opcjeOkna.GetLoginMode()) {
    case 0: {
      // The waiter chooses himself from the list (row 0 asks to log in).
      const int row = RunWindowChooser(*this, 22, false);
      return row >= 1 && row != dialogs::kCancel ? LogIn(row) : dialogs::kHandled;
    }
    case 1:
      return LogIn(-1);
    case 2:
    case 9:
    case 10:
    case 11:
      // The reader logs the next operator in.
      LogOutOperator();
      return dialogs::kShowData;
    case 3:
      return dialogs::kHandled;
    default:
      // A card or key mode: only the reader's code logs in, never a text
      // typed at the window.
      ShowTimedMessageF(1000, "Uwaga", "%s", 0x2001, "Użyj identyfikatora!"_mz);
      return dialogs::kHandled;
  }
}

int CZamowienie2::FieldLogIn() {
  if (!operatorField) return dialogs::kHandled;
  HostUpdateDialogData(operatorField, dialogs::kControlsToData);
  const int index = *operatorField;
  fieldOperator = -1;  // the field shows the outcome again
  if (index == operatorIndex) return dialogs::kHandled;
  // Choosing oneself by position is the list's login; where the settings
  // ask for a PIN the operator typed gives his own, and where they ask for
  // a card the field gives no way round it.
  const int mode = opcjeOkna.GetLoginMode();
  if (mode != 0 && mode != 1) {
    const int answer = LoginCommand();
    return answer == dialogs::kHandled ? dialogs::kShowData : answer;
  }
  if (index <= 0 || !GetOperator(index)) {
    ShowMessageBox("Uwaga", "Nieznany operator."_mz, 0x3C008);
    return dialogs::kShowData;
  }
  if (mode == 1) {
    const int pin = static_cast<int>(HostPinPad("Podaj pin operatora"_mz, 2147483647));
    if (pin < 0) return dialogs::kShowData;
    char code[16];
    std::snprintf(code, sizeof code, "%d", pin);
    WaiterRecord found{};
    if (FindOperatorByCode(&found, code) != index) {
      ShowMessageBox("Uwaga", "Nieznany operator."_mz, 0x3C008);
      return dialogs::kShowData;
    }
  }
  const int answer = LogIn(index);
  // Refused: the field shows again who stays logged in.
  if (operatorIndex != index && answer == dialogs::kHandled) return dialogs::kShowData;
  return answer;
}

int CZamowienie2::LogIn(int index) {
  MESORA_TRACE(-6243);
  if (index < 0) {
    // The PIN on the number pad; the code itself is never shown.
    const int pin = static_cast<int>(HostPinPad("Podaj pin operatora"_mz, 2147483647));
    if (pin < 0) return dialogs::kHandled;
    char code[16];
    std::snprintf(code, sizeof code, "%d", pin);
    WaiterRecord found{};
    index = FindOperatorByCode(&found, code);
    if (index <= 0) {
      ShowMessageBox("Uwaga", "Nieznany operator."_mz, 0x3C008);
      return dialogs::kHandled;
    }
  }
  const WaiterRecord* op = index > 0 ? GetOperator(index) : nullptr;
  if (!op) return dialogs::kHandled;
  // A waiter whose Z report of the shift is printed works no more.
  if (opcjeOkna.WaiterReportDone(nullptr, op->number)) {
    ShowMessageBox("Uwaga",
                   "Wykonano już raport kelnera dla tego operatora.\nNa tej zmianie dalsza praca niemożliwa."_mz,
                   0x3C008);
    LogOutOperator();
    return dialogs::kShowData;
  }
  const OrderHeaderRecord* h = CRachunki::Current();
  if (h->NrOperatora != 0 && h->NrOperatora != op->number && !(op->rights[2] & kRightContinueOthers)) {
    ShowMessageBoxF("Uwaga", "Operator %s nie ma uprawnień\ndo kontynuowania czyjegoś zamówienia."_mz, 0x3C008,
                    op->name);
    // Nobody stays logged in on another waiter's order without the right.
    LogOutOperator();
    return dialogs::kShowData;
  }
  const bool changed = index != operatorIndex;
  // "Zmiana kelnera w zamówieniu powoduje wyjście z zamówienia": the
  // waiter of the window stays and the window closes.
  if (changed && operatorIndex > 0 && (opcje.Data().local.otherOptions & kWaiterChangeLeaves)) {
    HostEndDialog(kWaiterChangeRefused);
    return dialogs::kHandled;
  }
  // Another waiter taking over the order must serve its table.
  if (changed && tableNumber > 0 && !CStoliki::IsOperatorTable(op->number, stoliki.currentHall, tableNumber)) {
    ShowMessageBoxF("Uwaga", "Operator %s nie ma uprawnień\ndo obsługi stolika nr %d"_mz, 0x3C008, op->name,
                    tableNumber);
    LogOutOperator();
    return dialogs::kShowData;
  }
  operatorIndex = static_cast<short>(index);
  windowOperator = *op;
  stoliki.operatorNumber = op->number;
  SetOperatorCaption(op->name);
  ApplyOperatorRights(op->number);
  if (changed) buttonBar.Start(op->buttonLayout);
  ShowWaiterBar();
  if (changed) ColourBarAsArmed();
  if (changed) {
    RecordLoginTime(op->number, 0);
    static const int32_t tone[] = {1000, 100, 0, 0};
    HostPlayTones(tone);
    lastOperatorIndex = index;
    // The new waiter's lines take his own price level, not the one the
    // waiter before chose by a price-level command (an event's stays
    // with its order); his idle time counts from now.
    forcedPriceLevel = -1;
    idleTicks = 0;
  }
  return dialogs::kShowData;
}

}  // namespace mesora
