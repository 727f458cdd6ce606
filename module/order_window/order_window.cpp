// Opening the order window and running it: the order chosen for a table,
// the waiter's rights on the way, the order's state moved into the
// window, and what is kept when the window is left.
#include "module/order_window/order_window.h"

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/closed_list.h"
#include "module/billing/closing_journal.h"
#include "module/orders/rachunki.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/register_catalogue.h"
#include "module/core/registers.h"
#include "module/core/settings_store.h"
#include "module/core/udp.h"
#include "module/floor/stoliki.h"
#include "module/inc/run_dialog.h"
#include "module/inc/table_button_state.h"
#include "module/inc/trace.h"
#include "module/login/login_logout.h"
#include "module/login/login_reader.h"
#include "module/operators/screen_services.h"
#include "module/orders/id_dok_zamowienia.h"
#include "module/buttons/order_captions.h"
#include "module/buttons/order_commands.h"
#include "module/order_window/product_panel.h"
#include "module/order_window/self_service_kiosk.h"
#include "module/order_window/zamowienie2.h"
#include "module/products/groups.h"
#include "module/products/order_screen_catalogue.h"
#include "module/products/product_catalogue.h"

namespace mesora {
namespace {

constexpr int kOrderTemplate = 31824;

#pragma pack(push, 1)
// The order window's data record in the order of its fields.
struct OrderWindowRecord {
  int16_t operatorIndex;  // the operator field: the logged-in operator's position, 0 none
  char entry[31];         // the hidden field that takes typed keys
};
#pragma pack(pop)
static_assert(sizeof(OrderWindowRecord) == 33 && offsetof(OrderWindowRecord, operatorIndex) == 0);
// The hand-out dialog's "Usuń" (F6).
constexpr int kIssueRemoveOrder = 0x4000;
// Groups the window remembers a position in.
constexpr int kMaxGroupPosition = 450;
// Other options of the station's settings.
constexpr uint16_t kLogOutAfterOrder = 0x0004;
constexpr uint16_t kAskGuestsOfNewOrder = 0x0040;

// The order window's dialog: every event goes to the window's handler.
class OrderWindowDialog : public WDialogBase {
 public:
  explicit OrderWindowDialog(CZamowienie2& w) : w_(w) {}
  int HandleEvent(short controlId, short eventCode) override {
    return GuardedDialogEvent(controlId, eventCode, [&] {
      // The items list takes its share first; at the start after the
      // window's own start (which empties the summary line).
      int handled = 0;
      if (eventCode == dialogs::kStart) {
        const int answer = w_.HandleEvent(controlId, eventCode);
        w_.OfferToItemsList(this, controlId, eventCode, &handled);
        return answer;
      }
      int answer = w_.OfferToItemsList(this, controlId, eventCode, &handled);
      if (!handled) answer = w_.HandleEvent(controlId, eventCode);
      if (eventCode != dialogs::kTick) w_.ShowSymbolButtonForLayout();
      // The operator field shows who is logged in, whatever logged him in
      // or out.
      w_.ShowOperatorField();
      return answer;
    });
  }
  intptr_t HandleSlot(int slot, short a, short b) override {
    switch (slot) {
      case CZamowienie2::kItemsRowSlot:
        return GuardedCallback<intptr_t>(0, [&] { return w_.HandleEvent25(a, b); });
      case CZamowienie2::kItemsTapSlot:
        return GuardedCallback<intptr_t>(0, [&] { return w_.ItemRowTapped(); });
      default:
        return WDialogBase::HandleSlot(slot, a, b);
    }
  }

 private:
  CZamowienie2& w_;
};

// Rights word 7 of the operator: the commands each bit allows.
struct CommandRight {
  int command;
  uint16_t bit;
};
constexpr CommandRight kWord7Rights[] = {
    {0x4162, 0x0001}, {0x419D, 0x0002}, {0x419F, 0x0004}, {0x45C2, 0x0008}, {0x45C3, 0x0010},
    {0x419B, 0x0020}, {0x419E, 0x0040}, {0x419C, 0x0080}, {0x4163, 0x0100}, {0x41A3, 0x0200},
    {0x45C4, 0x0400}, {0x41A0, 0x0800}, {0x41A1, 0x1000}, {0x415F, 0x2000}, {0x415B, 0x4000},
    {0x415C, 0x4000}, {0x415D, 0x4000}, {0x4160, 0x8000}, {0x4161, 0x8000},
};

void LogWindow(const char* what, int orderNumber, int operatorNumber) {
  if (orderNumber >= 0)
    ModuleLogF("PC=%s: %c PokazOknoZamowienia - %s #%04d nr kelnera:%d", GetCachedComputerName(), ' ', what,
               orderNumber, operatorNumber);
  else
    ModuleLogF("PC=%s: %c PokazOknoZamowienia - %s", GetCachedComputerName(), ' ', what);
}

// The hand-out of a finished order at the counter (31934); after "Usuń"
// its open bill is deleted.
int HandOutFinishedOrder(CZamowienie2& w, int identDok) {
  const OrderHeaderRecord h = *CRachunki::Current();
  // The order stays locked for this station while it is handed out.
  // An order whose closing was cut short stays in the open orders until
  // that closing is finished (it moves the bill itself).
  if (IssueOrderQuantities(identDok) == kIssueRemoveOrder &&
      !RefusedForPendingClosing(identDok, "HandOutFinishedOrder")) {
    CRachunki bills;
    if (bills.OtworzPlikRachunkow(GASTRO_RACHUNKI) == 0) {
      const int removed = bills.UsunRekordRachunkuWgStolikaSaliNrZamowienia(identDok, h.NrSali, h.NrStolika,
                                                                             h.NrZamowienia);
      bills.ZamknijPlikRachunkow();
      ModuleLogF("PC=%s: %c PokazOknoZamowienia - wydane zamowienie #%04d usuniete z otwartych (%d)",
                 GetCachedComputerName(), removed == 0 ? '+' : 'X', h.NrZamowienia, removed);
      if (removed != 0)
        ShowMessageBoxF("Uwaga", "Nie usunięto zamówienia #%04d z otwartych rachunków."_mz, 0x3C008, h.NrZamowienia);
    } else {
      ShowMessageBox("Uwaga", "Błąd otwarcia rejestru otwartych rachunków."_mz, 0x3C008);
    }
  }
  w.UnlockBillRecords();
  return kOpenRan;
}

// The happy hours of an order opened on the window: those active now. A
// delivery order under happy hours none of which is for home delivery
// goes without them, on the catalogue's own prices; an order with a
// discount card keeps them on but sells from the catalogue's own prices.
void HappyHoursOnOpening(CZamowienie2& w, bool withCard) {
  w.happy.SetActive(w.happy.ActiveMask());
  if (!w.happy.Active() || !w.catalogue) return;
  const bool delivery = (w.status & kOrderTakeaway) != 0;
  if (!withCard && !(delivery && w.happy.ActiveForHomeDelivery() == 0)) return;
  if (!withCard) w.happy.SetActive(0);
  w.catalogue->SetNeedsLoading();
  w.catalogue->LoadCatalogue(3);
}

}  // namespace

void CZamowienie2::NewOrderReset() {
  MESORA_TRACE(-6231);
  ClearLists(1);
  std::memset(CRachunki::Current(), 0, sizeof(OrderHeaderRecord));
  status = 0;
  driverNumber = zoneNumber = 0;
  eventId = 0;
  guestCount = 0;
  amountLimit = 0;
  hotelReservationId = 0;
  contractorId = 0;
  opis[0] = 0;
  currentList = 0;
  takeawaySymbol[0] = takeawayName[0] = takeawayAddress[0] = takeawayInfo[0] = takeawayTaxId[0] = 0;
  takeawayTime[0] = takeawayDay[0] = 0;
  takeawayValue = 0;
  takeawayDeliveryMethod = 0;
  hasDeliveryData = 0;
  serviceAmount = paidWithPoints = 0;
  // The next save makes a file of its own: the previous order's stays.
  Ident_dok = 0;
  cardDiscount = 0;
  cardPriceLevel = -1;
  forcedPriceLevel = -1;
  eventPriceLevel = -1;
  cardBlock = CardRecord{};
  orderNumber = static_cast<int16_t>(opcje.NextOrderNumber(windowMode == kWindowSelfService ? 2 : 1));
  enteredPrice = enteredQuantity = 0;
  typedEntry[0] = 0;
  orderLabel[0] = 0;
  amountShown = 0;
  UpdateTitle();
}

bool CZamowienie2::CommandAllowed(int command) const {
  if (windowOperator.number == 0) return true;  // the login gate decides
  for (const CommandRight& r : kWord7Rights)
    if (r.command == command) return (windowOperator.rights[6] & r.bit) != 0;
  return true;
}

void CZamowienie2::ApplyOperatorRights(int operatorNumber) {
  MESORA_TRACE(-6232);
  for (int id = kBarFirstButton; id <= kBarLastButton; ++id) HostSetControlFlag(id, dialogs::kDisabled, 1);
  WaiterRecord op{};
  if (operatorNumber > 0) FindOperatorByNumber(&op, operatorNumber);
  auto allowed = [&](int command) {
    for (const CommandRight& r : kWord7Rights)
      if (r.command == command) return (op.rights[6] & r.bit) != 0;
    return true;
  };
  for (const CommandRight& r : kWord7Rights)
    HostSetControlFlag(r.command, dialogs::kDisabled, operatorNumber > 0 && !allowed(r.command) ? 1 : 0);
  // The bar buttons of the set on show: those of a command the rights
  // allow (every command outside the rights word) are enabled again.
  if (operatorNumber <= 0) return;
  for (int p = 0; p < kBarPositions; ++p) {
    const int command = buttonBar.Command(kBarFirstButton + p);
    if (command > 0 && allowed(command)) FlagCommandsOnBar(buttonBar.shown, dialogs::kDisabled, 0, command, 0);
  }
}

void CZamowienie2::ResolveWindowOperator(WaiterRecord* out, int announce) {
  MESORA_TRACE(-6233);
  // The login devices are read by the login screens; here the window's
  // operator position decides in every login mode.
  const WaiterRecord* op = operatorIndex > 0 ? GetOperator(operatorIndex) : nullptr;
  if (op)
    *out = *op;
  else
    std::memset(out, 0, sizeof *out);
  stoliki.operatorNumber = out->number;
  if (announce) SetOperatorCaption(op ? out->name : nullptr);
}

int CZamowienie2::RunOrderWindow(int mode) {
  MESORA_TRACE(-6234);
  windowMode = mode;
  look_.Read();
  long addOns = -1;
  if ((IniFileCall(1, "Gastro", "ZamTrybDodatkow", "%ld", &addOns) & 0xFFFF) == 0 && addOns >= 0)
    addOnMode = static_cast<int>(addOns);
  int settings = 0;
  if ((IniFileCall(1, "Gastro", "ZamKartaOpcje", "%d", &settings) & 0xFFFF) == 0) cardSettings = settings;
  char key[32];
  int operatorNumber = operatorIndex > 0 ? GetOperatorNumber(operatorIndex) : 0;
  std::snprintf(key, sizeof key, "ZamLastPos%d", operatorNumber);
  int group = 0;
  if ((IniFileCall(1, "Gastro", key, "%d", &group) & 0xFFFF) == 0) currentGroup = group;
  // A stored position from another catalogue or a damaged file: the first group.
  if (currentGroup < 0 || currentGroup > kMaxGroupPosition) currentGroup = 0;
  // The caption is the window's own: its start shows it (the screen
  // under the window keeps its captions).
  ResolveWindowOperator(&windowOperator, 0);
  // Every event of the window goes to its handler.
  OrderWindowDialog dialog(*this);
  // The data record: the operator field, then the hidden field that takes
  // typed keys.
  OrderWindowRecord record{};
  record.operatorIndex = operatorIndex;
  operatorField = &record.operatorIndex;
  ProductPanel panel(*this);
  productPanel = &panel;
  const int answer = RunDialogWithSlots(&dialog, kOrderTemplate, &record);
  productPanel = nullptr;
  operatorField = nullptr;
  fieldOperator = -1;
  operatorNumber = operatorIndex > 0 ? GetOperatorNumber(operatorIndex) : operatorNumber;
  std::snprintf(key, sizeof key, "ZamLastPos%d", operatorNumber);
  IniFileCall(2, "Gastro", key, "%d", currentGroup);
  return answer;
}

void CZamowienie2::ShowOperatorField() {
  if (!operatorField || fieldOperator == operatorIndex) return;
  // The hidden field's text is taken first, so only the operator changes.
  HostUpdateDialogData(operatorField, dialogs::kControlsToData);
  *operatorField = operatorIndex;
  HostUpdateDialogData(operatorField, dialogs::kDataToControls);
  fieldOperator = operatorIndex;
}

int PokazOknoZamowienia(int table, int hall, short* op, int mode, int offerNew, int showList, int kind,
                        CTowaryGastro* catalogue, int bill, int fastFood) {
  MESORA_TRACE(-6235);
  CZamowienie2 w;
  w.catalogue = catalogue;
  w.windowMode = mode;
  w.fastFood = fastFood || mode == kWindowOperatorSelfService ? 1 : 0;
  w.offerNew = offerNew;
  w.stoliki.currentHall = hall;
  w.tableNumber = table > 0 ? table : 0;
  if (bill == 0) std::memset(CRachunki::Current(), 0, sizeof(OrderHeaderRecord));
  const short position = op ? *op : 0;
  const WaiterRecord* who = position > 0 ? w.GetOperator(position) : nullptr;
  const int whoNumber = who ? who->number : 0;
  int chosen = bill;
  OrderHeaderRecord hotelCopy{};
  if (mode != 6) {
    if (!chosen) {
      OrderChoiceCriteria c;
      c.table = table;
      c.hall = hall;
      c.lock = 1;
      c.displayFlags = showList ? 0x8000 : 0;
      const int k = kind & 0x17;
      if ((k == 1 || k == 2 || k == 3) && table <= 0) c.displayFlags |= 0x81;
      if (k == 4) c.displayFlags |= 0x06;
      if (k == 22) c.displayFlags |= 0x78;
      c.kindFlags = kind;
      c.waiter = position;
      chosen = ChooseOpenOrder(c);
      if (chosen < 0) return kOpenCancelled;
    }
    if (chosen == 0) {
      if (kind == 1) {
        const int typed = HostNumberPad("Podaj numer stolika", 999, 0, 0);
        if (typed < 0) return kOpenNothing;
        const int typedHall = FindHallOfTable(typed, nullptr, 0);
        if (typedHall < 0) return kOpenNothing;
        if (!CStoliki::IsOperatorTable(whoNumber, typedHall, typed)) {
          ShowMessageBoxF("Uwaga", "Nie masz uprawnień\ndo obsługi stolika nr %d"_mz, 0x3C008, typed);
          return kOpenNothing;
        }
        OrderHeaderRecord* h = CRachunki::Current();
        h->NrStolika = static_cast<int16_t>(typed);
        h->NrSali = static_cast<int16_t>(typed ? typedHall : 0);
        w.tableNumber = typed;
        w.stoliki.currentHall = typed ? typedHall : 0;
      } else if (table == -1) {
        if (hall != 0) {
          ShowMessageBox("Uwaga", "Brak otwartych rachunków."_mz, 0x3C008);
          return kOpenNothing;
        }
      } else if (table > 0 && !(who && (who->rights[1] & kRightOpenNewOrder))) {
        ShowMessageBox("Uwaga", "Nie masz upranień do otwarcia nowego zamówienia."_mz, 0x3C008);
        return kOpenNothing;
      }
    }
    if (mode == kWindowHotelCredit) {
      // The order's hotel status alone; a new order goes on to the window.
      const int marked = w.MarkHotelCredit(chosen, &hotelCopy);
      if (marked != CZamowienie2::kHotelCreditGoOn) return marked;
    } else if (chosen > 0 && (CRachunki::Current()->StatusZam & kOrderFinishedWaiting)) {
      // A finished order waiting at the counter is not opened: it is
      // handed out, and "Usuń" takes it off the open orders.
      return HandOutFinishedOrder(w, chosen);
    } else if (chosen > 0) {
      w.LoadHeaderFields();
      char card[sizeof CRachunki::Current()->KartaRabatowa + 1] = {};
      std::memcpy(card, CRachunki::Current()->KartaRabatowa, sizeof card - 1);
      if (w.eventId == 0) HappyHoursOnOpening(w, card[0] != 0);
      w.RestoreCardOfOrder(card);
      if (w.OtworzPlikZamowienia(w.Ident_dok) != 0 || w.WczytajZamowienie() != 0) {
        w.ZamknijPlikZamowienia();
        w.UnlockBillRecords();
        return kOpenUnreadable;
      }
      w.ZamknijPlikZamowienia();
      // An event's order offers what the event's plan still holds; the
      // next ordinary order reads the catalogue again.
      if (w.eventId != 0 && w.catalogue) {
        w.LoadEventOffer();
        w.catalogue->SetNeedsLoading();
      }
    }
  }
  if (w.orderNumber == 0) {
    w.orderNumber = static_cast<int16_t>(w.opcje.NextOrderNumber(1));
    // "Pytaj o ilość osób po otwarciu nowego zamówienia": a cancelled pad
    // leaves no guests.
    if (w.opcje.Data().local.otherOptions & kAskGuestsOfNewOrder) {
      const int guests = HostNumberPad("Podaj ilość osób"_mz, 100, 0, 0);
      if (guests >= 0) {
        w.guestCount = static_cast<int16_t>(guests);
        CRachunki::Current()->IloscOsob = w.guestCount;
      }
    }
  }
  w.operatorIndex = position;
  if (!who) {
    w.UnlockBillRecords();
    return kOpenUnknownOperator;
  }
  w.stoliki.operatorNumber = whoNumber;
  const OrderHeaderRecord* h = CRachunki::Current();
  if (mode != 6 && !(who->rights[2] & kRightContinueOthers) && h->NrOperatora != 0 && h->NrOperatora != whoNumber) {
    if (!offerNew) {
      ShowOrderOfOtherOperator();
      w.UnlockBillRecords();
      return kOpenOnlyShown;
    }
    if (ShowMessageBox("Uwaga", "Nie masz uprawnień do kontynuowania\nczyjegoś zamówienia. Czy otworzyć nowe?"_mz,
                       0x16006) != 0x5009) {
      w.UnlockBillRecords();
      return kOpenNewDeclined;
    }
    // Another waiter's order stays as it is; this one starts anew.
    w.UnlockBillRecords();
    w.NewOrderReset();
    chosen = 0;
  }
  LogWindow("start", w.orderNumber, whoNumber);
  w.RunOrderWindow(mode);
  LogWindow("koniec", -1, 0);
  OrderHeaderRecord* header = CRachunki::Current();
  if (header->NrZamowienia == 0) header->NrZamowienia = w.orderNumber;
  if (header->NrOperatora == 0) header->NrOperatora = static_cast<int16_t>(w.windowOperator.number);
  if (mode == kWindowHotelCredit) {
    header->IdRezerwacjiHotel = hotelCopy.IdRezerwacjiHotel;
    header->LimitKwoty = hotelCopy.LimitKwoty;
    header->NrPokoju = hotelCopy.NrPokoju;
  }
  if (w.lineSaveResult != 0) {
    // The lines could not be stored: the order keeps its number and what
    // was stored of it stays as it was.
    ModuleLogF("PC=%s: %c PokazOknoZamowienia - zapis pozycji #%04d nieudany (%d)", GetCachedComputerName(), 'X',
               w.orderNumber, w.lineSaveResult);
  } else if (w.finishedOrder) {
    // Closed at the window: its header left the open orders, it is never
    // written back there.
  } else if (w.Ident_dok != 0) {
    header->IdentDok = w.Ident_dok;
    w.ZapiszNaglowekZamowieniaWOtwartych(1, 0);
    if (w.HasOnlyCancelledItems()) {
      // Nothing is left to pay: the order goes to the closed bills.
      header->Gotowka = header->Karta = header->Bon = header->Czek = header->Euro = header->Reszta = 0;
      w.ZapiszNaglowekZamowieniaWOtwartych(1, 0);
      const int moved = w.PrzeniesZamowienieDoZamknietych(w.Ident_dok, 0, "", 0, 0, 0, "", 0, 0,
                                                          static_cast<int16_t>(w.windowOperator.number), 0, 0,
                                                          nullptr, 0);
      if (!MoveClosedTheBill(moved)) {
        ShowMessageBoxF("Uwaga", "Nie przeniesiono zamówienia do zamkniętych (%d).\nZamówienie pozostaje otwarte."_mz,
                        0x3C008, moved);
        ModuleLogF("PC=%s: %c PokazOknoZamowienia - #%04d tylko storna: przeniesienie nieudane (%d)",
                   GetCachedComputerName(), 'X', w.orderNumber, moved);
      }
    }
  } else {
    // A new order left without a line: its number goes back for the next.
    w.opcje.ReleaseOrderNumber(w.orderNumber);
  }
  w.UnlockBillRecords();
  if (op) *op = w.operatorIndex;
  // "Wyloguj po wyjściu z zamówienia", where the login mode lets a screen
  // log its operator out.
  if ((w.opcje.Data().local.otherOptions & kLogOutAfterOrder) && ShouldLogoutOperator(&w.opcje.Data())) {
    WylogujOperatora();
    if (op) *op = 0;
  }
  return chosen > 0 || w.Ident_dok != 0 ? kOpenRan : kOpenNothing;
}

int MenuOrderOnTable(int /*parameter*/) {
  MESORA_TRACE(-63506);
  const int pin = static_cast<int>(HostPinPad("Podaj pin operatora"_mz, 2147483647));
  if (pin < 0) return kOpenNothing;
  char code[16];
  std::snprintf(code, sizeof code, "%d", pin);
  CKelner operators;
  WaiterRecord who{};
  const int position = operators.FindOperatorByCode(&who, code);
  if (position <= 0) {
    ShowMessageBox("Uwaga", "Nieznany operator."_mz, 0x3C008);
    return kOpenNothing;
  }
  const int table = HostNumberPad("Podaj numer stolika", 999, 0, 0);
  if (table <= 0) return kOpenNothing;
  const int hall = FindHallOfTable(table, nullptr, 0);
  if (hall < 0) return kOpenNothing;
  short op = static_cast<short>(position);
  // The window's product panel sells from the catalogue of the day.
  CTowaryGastro catalogue;
  LoadOrderScreenCatalogue(catalogue);
  return PokazOknoZamowienia(table, hall, &op, 0, 1, 0, 3, &catalogue, 0);
}

int RunSelfServiceOrderWindow(CTowaryGastro* catalogue) {
  MESORA_TRACE(-6236);
  // The kiosk's screen, above the window: through the installed kiosk.
  SelfServiceKiosk* kiosk = InstalledSelfServiceKiosk();
  return kiosk ? kiosk->RunSelfServiceScreen(catalogue) : 0;
}

void FormatMoneyText(double amount, char* buffer, int width) {
  MESORA_TRACE(-6237);
  HostFormatAmount(amount, buffer, width, -1);
}

}  // namespace mesora
