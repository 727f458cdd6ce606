// Finishing an order from the order window: the bill, the quick closes in
// one payment form, closes without fiscalisation, the RW and the hotel
// charge, and what the window does with the bill functions' answer.
//
// The header's finishing flag (0x1000) is set only once every check has
// passed, right before the bill function runs, and cleared again when it
// reports that the order was not finished: a refusal never leaves it set
// (it would keep the next close from being fiscalised).
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/hotels/hotel.h"
#include "module/billing/closing_journal.h"
#include "module/billing/rachunek.h"
#include "module/core/messages.h"
#include "module/inc/money.h"
#include "module/inc/trace.h"
#include "module/buttons/order_commands.h"
#include "module/order_window/symbol_button.h"
#include "module/order_window/user_programs.h"
#include "module/printing/print_jobs.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {
namespace {

constexpr uint32_t kOrderFinishing = 0x1000;

// The payment form a close puts the amount into.
enum class Form { kCash, kCard, kVoucher, kTransfer };

struct Close {
  int command;
  Form form;
  bool typed;  // the typed amount (or the amount to pay), else the whole value
};
constexpr Close kCloses[] = {
    {0x414D, Form::kCash, true},     {0x414E, Form::kCard, true},      {0x414F, Form::kVoucher, true},
    {0x4150, Form::kTransfer, true}, {0x416B, Form::kCash, false},     {0x416C, Form::kCard, false},
    {0x416D, Form::kVoucher, false}, {0x416E, Form::kTransfer, false}, {0x4175, Form::kCash, false},
    {0x4176, Form::kCard, false},    {0x4177, Form::kVoucher, false},  {0x4178, Form::kTransfer, false},
    {0x418F, Form::kCash, true},
};
constexpr int kPaymentMachine = 0x418F;

constexpr int kNonFiscalCash[] = {0x4154, 0x00E7};
constexpr int kNonFiscalVoucher = 0x417E;
constexpr int kRw = 0x417D;
constexpr int kHotel = 0x4191;
constexpr int kQuickCash = 0xA700;
constexpr int kQuickCard = 0xA900;
constexpr int kTakeawaySlip = 0x4158;
// "Rachunek" (rights word 5): the permission to approve without
// fiscalisation, and the forbidden forms.
constexpr uint16_t kMayApproveNonFiscal = 0x0040;
constexpr uint16_t kNoCash = 0x0400;
constexpr uint16_t kNoCard = 0x0800;

void Refuse(const char* text) { ShowMessageBox("Uwaga", text, 0x3C008); }

void ClearPayments(OrderHeaderRecord* h) { h->Gotowka = h->Karta = h->Bon = h->Czek = h->Euro = h->Przelew = 0; }

void SetFormAmount(OrderHeaderRecord* h, Form f, double amount) {
  switch (f) {
    case Form::kCard: h->Karta = amount; break;
    case Form::kVoucher: h->Bon = amount; break;
    case Form::kTransfer: h->Przelew = amount; break;
    default: h->Gotowka = amount; break;
  }
}

}  // namespace

bool OrderFinished(int code, bool rw) { return rw ? code == 2 : code == 0 || code == 2 || code == 5; }

double CZamowienie2::TypedAmount() const {
  char text[sizeof typedEntry] = {};
  std::memcpy(text, typedEntry, sizeof text - 1);
  for (char& c : text)
    if (c == ',') c = '.';
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text) return -1;
  return std::round(v * 10000.0);
}

OrderHeaderRecord* CZamowienie2::SaveForFinishing() {
  MESORA_TRACE(-320405);
  lineSaveResult = ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr);
  if (lineSaveResult != 0) {
    ShowMessageBoxF("Uwaga", "Nie zapisano pozycji zamówienia (%d)."_mz, 0x3C008, lineSaveResult);
    return nullptr;
  }
  OrderHeaderRecord* h = CRachunki::Current();
  CopyToHeader(h);
  h->IdentDok = Ident_dok;
  return h;
}

int CZamowienie2::FinishingCommand(int command) {
  MESORA_TRACE(-320401);
  if (command == kQuickCash || command == kQuickCard) return QuickClose(command);
  if (command == kCmdPreBill || command == kTakeawaySlip) return PreBillCommand(command);
  if (command == kCmdPayCash || command == kCmdPayCard || command == kCmdPayVoucher) return PresetPaymentForm(command);
  if (CountNonEmptyLists() == 0) return dialogs::kHandled;
  if (command == kCmdNonFiscalBill) {
    // A second press takes the request back.
    nonFiscalRequest = !nonFiscalRequest;
    if (!nonFiscalRequest) return dialogs::kHandled;
    command = kCmdBill;
  } else if (command == kCmdBill || command == kCmdNewOrder) {
    nonFiscalRequest = 0;
  }
  if (command == kCmdBill || command == kCmdNewOrder) return BillCommand(command);
  // The closes with the header's payment and with the whole amount set
  // by the window skip the card's check.
  const bool cardChecked = command != kCmdFinishPreset && (command < 0x4175 || command > 0x4178);
  if (cardChecked && LoyaltyCardCommand(1) == 2) return dialogs::kHandled;
  if (PrepareForClosing(true, true, true)) return dialogs::kHandled;
  if (CheckOrderLimit()) return dialogs::kHandled;
  if (runMode != kWindowSelfService && !CheckAddOnsBeforeApprove(1)) return dialogs::kHandled;
  if (ApplyPromotionsBeforeClosing()) return dialogs::kShowData;
  const uint16_t billRights = windowOperator.rights[4];
  const bool nonFiscal = command == kNonFiscalCash[0] || command == kNonFiscalCash[1] ||
                         command == kNonFiscalVoucher || command == kRw;
  if (nonFiscal && !(billRights & kMayApproveNonFiscal)) {
    Refuse("Brak uprawnień do zatwierdzania paragonu bez fiskalizacji"_mz);
    return dialogs::kHandled;
  }
  // Every check of the close runs on the window's own header values
  // before anything is stored.
  OrderHeaderRecord* h = SaveForFinishing();
  if (!h) return dialogs::kHandled;
  const double value = OrderValueTotal(nullptr, nullptr, 1);
  h->Wartosc = value;
  int fiscalise = 1;
  bool rw = false;
  const OrderHeaderRecord before = *h;
  const int16_t presetBefore = paymentMethod;
  auto undo = [&] {
    *h = before;
    paymentMethod = presetBefore;
  };
  // The payments against a delivery order's preset form and the card
  // amount against the value (said when refused).
  auto paymentRefused = [&] {
    if (CheckDeliveryPaymentForm(command, h)) return true;
    if (value > 0 && h->Karta > value + 0.5) {
      Refuse("Zbyt duża wartość płatności kartą."_mz);
      return true;
    }
    return false;
  };
  if (nonFiscal) {
    ClearPayments(h);
    SetFormAmount(h, command == kNonFiscalVoucher ? Form::kVoucher : Form::kCash, value);
    fiscalise = 0;
    rw = command == kRw;
  } else if (command == kHotel) {
    if (HotelClose(h, value) != 0) {
      undo();
      return dialogs::kHandled;
    }
    rw = true;
  } else if (command != kCmdFinishPreset) {
    const Close* close = nullptr;
    for (const Close& c : kCloses)
      if (c.command == command) close = &c;
    if (!close) return dialogs::kDefault;
    double amount = value;
    if (close->typed) {
      const double typed = amountShown ? -1 : TypedAmount();
      if (typed >= 0) {
        amount = std::round(typed / 100.0) * 100.0;
      } else {
        std::snprintf(typedEntry, sizeof typedEntry, " %.2f", value / 10000.0);
        ShowTotalOnSymbolButton(typedEntry, nullptr);
        amountShown = 1;
      }
    }
    if (CardForbidsClose(command)) {
      undo();
      return dialogs::kHandled;
    }
    ClearPayments(h);
    SetFormAmount(h, close->form, amount);
    if (paymentRefused()) {
      undo();
      return dialogs::kHandled;
    }
    // The payment must cover the order before anything is paid: a typed
    // amount below the total is never taken at the machine.
    if (ShowChangeText() < 0) {
      undo();
      return dialogs::kHandled;
    }
    if (command == kPaymentMachine) {
      double paid = 0, change = 0;
      if (HostPaymentMachinePay(amount, &paid, &change) != 0) {
        undo();
        return dialogs::kHandled;
      }
      h->Gotowka = paid;
      h->Reszta = change;
    }
  } else if (paymentRefused()) {
    undo();
    return dialogs::kHandled;
  }
  // Now the finishing begins: the flag as stored tells whether an earlier
  // finishing of this order was cut short (then no second fiscalisation).
  const bool wasFinishing = (h->StatusZam & kOrderFinishing) != 0;
  if (wasFinishing || nonFiscalRequest) fiscalise = 0;
  h->StatusZam |= kOrderFinishing;
  status |= kOrderFinishing;
  ZapiszNaglowekZamowieniaWOtwartych(1, 0);
  OrderHeaderRecord record = *h;
  const void* card = CardInUse() ? &cardBlock : nullptr;
  const int code =
      rw ? FinishOrderFromBillRecord(0, 0, tableNumber, stoliki.currentHall, windowOperator.number, orderNumber,
                                     Ident_dok, card, &record)
         : ZakonczZamowienieParagonFiskalizujDrukuj(fiscalise, 1, 1, tableNumber, stoliki.currentHall,
                                                    windowOperator.number, orderNumber, Ident_dok, card, &record);
  nonFiscalRequest = 0;
  return AfterFinishing(code, rw);
}

int CZamowienie2::HotelClose(OrderHeaderRecord* h, double value) {
  MESORA_TRACE(-320407);
  CHotelDialog hotel;
  hotel.ReadConfig();
  // The order's own reservation, else the waiter chooses one; what the
  // hotel program tells of the stay (guest, limit) goes into the question.
  HotelReservationRecord stay{};
  const bool reserved = h->IdRezerwacjiHotel != 0 || h->NrPokoju != 0;
  // Programs that keep no reservations to look up (answer 1) go by the
  // order's room; a room not occupied now ends the close.
  if (!reserved && hotel.ChooseReservation(h) != 0) return 1;
  const int looked = hotel.GetBillReservation(&stay, h, 1);
  if (looked == 3) return 1;
  if (looked != 0) stay = HotelReservationRecord{};
  char limit[64] = "";
  if (stay.amountLimit > 0.00001) std::snprintf(limit, sizeof limit, "Limit: %.2f ", stay.amountLimit / 10000.0);
  stay.guest[sizeof stay.guest - 1] = 0;
  if (ShowMessageBoxF("Uwaga", "Pokój: %d\n%s%s\nCzy zamknąć kredytem hotelowym?"_mz, 0x2009,
                      static_cast<int>(h->NrPokoju != 0 ? h->NrPokoju : stay.room), stay.guest, limit) != 0x5009)
    return 1;
  // Charged once: a charge the hotel took before (an earlier close whose
  // RW did not end) is not sent again. The closing it begins is this
  // window's until the order's header holds the stay charged (held, so
  // the header's write is not refused as another's change).
  ClosingClaim claim(Ident_dok);
  const int charged = ChargeHotelOnce(
      Ident_dok, [&] { return hotel.SendBillToHotel(h, lists, counts, 1); },
      [&] { return hotel.ChargedBefore(Ident_dok); });
  if (charged != kHotelCharged) return 1;
  hotelReservationId = h->IdRezerwacjiHotel;
  ZapiszNaglowekZamowieniaWOtwartych(1, 0);
  PrintHotelCharge(PrintViewOf(*this, h), h->NrPokoju);
  ShowMessageBox("Uwaga", "Dopisano do rezerwacji hotelowej."_mz, 0x3C008);
  ClearPayments(h);
  h->Przelew = value;
  return 0;
}

int CZamowienie2::AfterFinishing(int code, bool rw) {
  MESORA_TRACE(-320402);
  lastFinishingCode = code;
  if (!OrderFinished(code, rw)) {
    if (code == 7)
      Refuse("Błąd. Nie jest skonfigurowana drukarka fiskalna. Zdefiniuj drukarkę fiskalną."_mz);
    // The order stays open on the window, its finishing flag clear.
    OrderHeaderRecord* h = CRachunki::Current();
    h->StatusZam &= ~kOrderFinishing;
    status &= ~kOrderFinishing;
    ZapiszNaglowekZamowieniaWOtwartych(1, 0);
    return dialogs::kHandled;
  }
  return OrderDone(true);
}

int CZamowienie2::OrderDone(bool workChecks) {
  MESORA_TRACE(-320406);
  // Fast food: the next order at once in the same window; otherwise the
  // window closes over the finished order (never stored again).
  if (!fastFood) {
    finishedOrder = 1;
    return dialogs::kEndAsOk;
  }
  if (workChecks) return NextFastFoodOrder();
  StartNewOrder();
  RunUserProgramHook(kProgramEnter);
  UnlockBillRecords();
  itemsListChanged[0] = 1;
  return dialogs::kShowData;
}

int CZamowienie2::BillCommand(int command) {
  MESORA_TRACE(-320403);
  if (CountNonEmptyLists() == 0) return dialogs::kHandled;
  LogOrderChange(-4);
  const bool newOrder = command == kCmdNewOrder;
  if (newOrder) {
    if (PrepareForClosing(true, true, false)) return dialogs::kHandled;
  } else {
    if (LoyaltyCardCommand(1) == 2) return dialogs::kHandled;
    if (PrepareForClosing(false, false, true)) return dialogs::kHandled;
    if (!CheckAddOnsBeforeApprove(1) || CheckOrderLimit()) return dialogs::kHandled;
    // A delivery order pays its zone's delivery cost.
    if ((status & kOrderTakeaway) && zoneNumber > 0) AddDeliveryCostByZone(zoneNumber, 0);
    // The host's promotions first: a changed value is shown before the bill.
    if (ApplyPromotionsBeforeClosing()) return dialogs::kShowData;
    // The receipt's own program runs only when a receipt is to print (an
    // order charged to a hotel reservation or settled by a limited card
    // prints none) and the bill panel turned to the detailed bill for it.
    // -2 asks for the order to be shown again first.
    if (BillPrintsReceipt() && SetBillPanelMode(8) == 1) {
      const int next = RunUserProgramHook(kProgramBeforeFinalBill);
      if (next > 0) return HandleEvent(static_cast<short>(next), dialogs::kCommand);
      if (next == -2) itemsListChanged[0] = 1;
    }
    if (const int next = RunUserProgramHook(kProgramBeforeFinalBill); next > 0)
      return HandleEvent(static_cast<short>(next), dialogs::kCommand);
  }
  OrderHeaderRecord* h = SaveForFinishing();
  if (!h) return dialogs::kHandled;
  ZapiszNaglowekZamowieniaWOtwartych(1, 0);
  if (newOrder) {
    // The order stays open as it is; the window takes the next one.
    StartNewOrder();
    RunUserProgramHook(kProgramEnter);
    UnlockBillRecords();
    itemsListChanged[0] = 1;
    return dialogs::kShowData;
  }
  const int answer = SettleOrderBill(stoliki.currentHall, tableNumber, windowOperator.number, orderNumber, Ident_dok,
                                     CardInUse() ? &cardBlock : nullptr);
  lastFinishingCode = answer;
  SetBillPanelMode(6);
  TakeBackBillValues();
  // A closing key of the payment dialog (WZ, receipt, invoice, RW): the
  // order as the bill left it is read, then the window is done with it
  // (the closed bill is never written back to the open orders). OK and
  // Cancel left the bill open: the order as the bill left it, and the
  // window stays on it.
  const bool closingKey = answer == 0x4000 || answer == 0x4100 || answer == 0x4200 || answer == 0x4300;
  if (closingKey || answer == dialogs::kOk || answer == dialogs::kCancel) {
    if (OtworzPlikZamowienia(Ident_dok) == 0) {
      WczytajZamowienie();
      ZamknijPlikZamowienia();
    }
    itemsListChanged[0] = 1;
    if (!closingKey) return dialogs::kShowData;
  }
  // The bill ends with its closing key only once it is closed: its header
  // left the open orders and the window never writes it back there.
  return OrderDone(false);
}

void CZamowienie2::TakeBackBillValues() {
  const OrderHeaderRecord& h = *CRachunki::Current();
  if (Ident_dok == 0 || h.IdentDok != Ident_dok) return;
  guestCount = h.IloscOsob;
  serviceAmount = h.KwotaSerwisu;
  hotelReservationId = h.IdRezerwacjiHotel;
  amountLimit = h.LimitKwoty;
  contractorId = h.IdentKon;
  takeawayDeliveryMethod = h.WynosSposobDostawy;
  std::memcpy(takeawayTaxId, h.WynosNip, sizeof takeawayTaxId);
}

int CZamowienie2::QuickClose(int command) {
  MESORA_TRACE(-320404);
  if (CountNonEmptyLists() == 0) return dialogs::kHandled;
  const double value = OrderValueTotal(nullptr, nullptr, 1);
  const double typed = amountShown ? -1 : TypedAmount();
  if (typed < 0 && !amountShown) {
    // The first press shows what is to pay (or the change); the next one closes.
    if (opcje.Record().restaurantOptions & 0x0010) return dialogs::kHandled;
    std::snprintf(typedEntry, sizeof typedEntry, value < 0 ? "Zwrot: %.2f" : " %.2f", std::fabs(value) / 10000.0);
    ShowTotalOnSymbolButton(typedEntry, nullptr);
    amountShown = 1;
    return dialogs::kHandled;
  }
  const uint16_t billRights = windowOperator.rights[4];
  if (command == kQuickCash && (billRights & kNoCash)) {
    Refuse("Operator ma zabronioną płatność gotówkową."_mz);
    return dialogs::kHandled;
  }
  if (command == kQuickCard && (billRights & kNoCard)) {
    Refuse("Operator ma zabronioną płatność kartą."_mz);
    return dialogs::kHandled;
  }
  if (CardForbidsClose(command)) return dialogs::kHandled;
  // The lines and the header first (a new order gets its header here),
  // then the payment goes into it.
  OrderHeaderRecord* h = SaveForFinishing();
  if (!h) return dialogs::kHandled;
  const OrderHeaderRecord before = *h;
  ClearPayments(h);
  SetFormAmount(h, command == kQuickCash ? Form::kCash : Form::kCard, typed >= 0 ? typed : value);
  if (ShowChangeText() < 0) {
    *h = before;
    return dialogs::kHandled;
  }
  amountShown = 0;
  return FinishingCommand(kCmdFinishPreset);
}

}  // namespace mesora
