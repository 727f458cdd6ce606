// The order window's checks around a close: the customer card's check and
// the forms it forbids, a delivery order's preset payment form, the
// fast-food table question and the send to the kitchen the settings ask
// for, the promotions, the payment-form presets, and the next order of a
// fast-food window with the waiter's Z report and cash declaration.
#include <cmath>
#include <cstring>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/core/messages.h"
#include "module/delivery/na_wynos.h"
#include "module/inc/trace.h"
#include "module/order_window/product_panel.h"
#include "module/order_window/self_service_kiosk.h"
#include "module/buttons/order_commands.h"
#include "module/order_window/user_programs.h"
#include "module/order_window/zamowienie2.h"
#include "module/reports/shift_start.h"

namespace mesora {
namespace {

constexpr double kZero = 0.00001;
constexpr int kYesNo = 0x16006;
constexpr int kYes = 0x5009;
// The card service's kind of a card with a daily or monthly limit: such a
// card is settled by voucher only.
constexpr int kLimitedCardKind = 36;
// The forbidden-forms byte of the card record (the bill reads it too).
constexpr size_t kCardForbiddenFormsAt = 973;
// Forms of the card's byte.
constexpr uint8_t kFormCash = 0x1, kFormCard = 0x2, kFormVoucher = 0x4, kFormTransfer = 0x8;
// Preset payment forms of the header.
constexpr int16_t kPresetCash = 1, kPresetTransfer = 2, kPresetCard = 12, kPresetVoucher = 13;
// Local "other options": the send on leaving the order and on the bill,
// the fast-food table question and its keeping the order.
constexpr uint16_t kSendOnExit = 0x0001;
constexpr uint16_t kSendOnBill = 0x0080;
constexpr uint16_t kFastFoodAsksTable = 0x0400;
constexpr uint16_t kFastFoodTableKeepsOrder = 0x0800;
// Delivery options of record 183: the preset form's warning may be ignored.
constexpr uint16_t kMayIgnorePresetForm = 0x0001;

void Refuse(const char* text) { ShowMessageBox("Uwaga", text, 0x3C008); }
bool Ask(const char* text) { return ShowMessageBox("Uwaga", text, kYesNo) == kYes; }

// The form a close puts its amount into (its bit in the card's byte).
uint8_t FormOfClose(int command) {
  switch (command) {
    case 0x414D: case 0x416B: case 0x4175: case 0x418F: case 0xA700: return kFormCash;
    case 0x414E: case 0x416C: case 0x4176: case 0xA900: return kFormCard;
    case 0x414F: case 0x416D: case 0x4177: return kFormVoucher;
    case 0x4150: case 0x416E: case 0x4178: return kFormTransfer;
    default: return 0;
  }
}

int16_t PresetOfForm(uint8_t form) {
  switch (form) {
    case kFormCash: return kPresetCash;
    case kFormCard: return kPresetCard;
    case kFormVoucher: return kPresetVoucher;
    case kFormTransfer: return kPresetTransfer;
    default: return 0;
  }
}

double AmountOfForm(const OrderHeaderRecord& h, uint8_t form) {
  switch (form) {
    case kFormCash: return h.Gotowka;
    case kFormCard: return h.Karta;
    case kFormVoucher: return h.Bon;
    case kFormTransfer: return h.Przelew;
    default: return 0;
  }
}

bool Same(double a, double b) { return std::fabs(a - b) < kZero; }

}  // namespace

bool CZamowienie2::BillPrintsReceipt() const { return hotelReservationId == 0 && !LimitedCard(); }

bool CZamowienie2::LimitedCard() const { return CardInUse() && cardBlock.kind == kLimitedCardKind; }

uint8_t CZamowienie2::CardForbiddenForms() const {
  if (!CardInUse()) return 0;
  return reinterpret_cast<const uint8_t*>(&cardBlock)[kCardForbiddenFormsAt];
}

int CZamowienie2::LoyaltyCardCommand(int command) {
  MESORA_TRACE(-6690020);
  if (command != 1) {
    CardCommand(command);
    return 0;
  }
  // The card is asked again about the order as it now stands; a card
  // without the points the order uses stops the close.
  if (!CardInUse()) return 0;
  return ApplyCustomerCard(1, 0) == 2 ? 2 : 0;
}

int CZamowienie2::CardForbidsClose(int command) {
  MESORA_TRACE(-6690021);
  if (!CardInUse()) return 0;
  const uint8_t form = FormOfClose(command);
  const bool quick = command == 0xA700 || command == 0xA900;
  if (LimitedCard() && form != kFormVoucher) {
    Refuse(quick ? "Karta limitowa.\nNie można kończyć gotówką lub kartą."_mz
                 : "Ta forma płatności jest zabroniona\ndla tej karty."_mz);
    return 1;
  }
  if (CardForbiddenForms() & form) {
    Refuse("Ta forma płatności jest zabroniona\ndla tej karty."_mz);
    return 1;
  }
  return 0;
}

int CZamowienie2::CheckDeliveryPaymentForm(int command, OrderHeaderRecord* h) {
  MESORA_TRACE(-6690022);
  if (!(status & kOrderTakeaway)) return 0;
  const bool mayIgnore = (opcje.Record().deliveryOptions & kMayIgnorePresetForm) != 0;
  const double value = h->Wartosc;
  if (command == kCmdFinishPreset) {
    if (paymentMethod == 0) {
      // No form preset: the payments tell it.
      if (Same(h->Karta, value)) paymentMethod = kPresetCard;
      else if (Same(h->Gotowka, value)) paymentMethod = kPresetCash;
      h->SposobPlatnosci = paymentMethod;
      return 0;
    }
    const char* question = nullptr;
    char refusal[256] = {};
    if (paymentMethod == kPresetCard) {
      if (Same(h->Karta, value)) return 0;
      question = "Karta ustalona jako płatność\nChcesz kontynuować?"_mz;
      std::snprintf(refusal, sizeof refusal, "%s",
                    "Ta dostawa do domu ma ustaloną płatność kartą.\nNie są dopuszczalne inne formy płatności."_mz);
    } else if (paymentMethod == kPresetCash) {
      if (Same(h->Gotowka, value)) return 0;
      question = "Gotówka ustalona jako płatność\nChcesz kontynuować?"_mz;
      std::snprintf(refusal, sizeof refusal, "%s",
                    "Ta dostawa do domu ma ustaloną płatność gotówką.\nNie są dopuszczalne inne formy płatności."_mz);
    } else {
      question = "Ustalony inny sposób płatności\nChcesz kontynuować?"_mz;
      const char* name = PaymentFormName(paymentMethod);
      std::snprintf(refusal, sizeof refusal,
                    "Ta dostawa do domu ma ustaloną płatność: %s.\nNie są dopuszczalne inne formy płatności."_mz,
                    name ? name : "");
    }
    if (mayIgnore) return Ask(question) ? 0 : 1;
    Refuse(refusal);
    return 1;
  }
  if (paymentMethod == 0) return 0;
  const uint8_t form = FormOfClose(command);
  if (PresetOfForm(form) == paymentMethod && std::fabs(AmountOfForm(*h, form)) >= kZero) return 0;
  if (mayIgnore) return Ask("Ustalony inny sposób płatności.\nChcesz kontynuować?"_mz) ? 0 : 1;
  Refuse("Zamówienie ma ustalony sposoób płatności.\nTaką płatnością nie można zakończyć!"_mz);
  return 1;
}

int CZamowienie2::PrepareForClosing(bool askTable, bool exitSend, bool billSend) {
  MESORA_TRACE(-6690023);
  const uint16_t options = opcje.Data().local.otherOptions;
  if (askTable && fastFood && (options & kFastFoodAsksTable) && tableNumber <= 0 && CountNonEmptyLists() > 0) {
    if (AskTableNumber((options & kFastFoodTableKeepsOrder) ? 1 : 0) < 0) return 1;
    UpdateTitle();
  }
  if (!((exitSend && (options & kSendOnExit)) || (billSend && (options & kSendOnBill)))) return 0;
  // A new order is saved first: the kitchen's tickets name its identifier.
  if (Ident_dok == 0) {
    lineSaveResult = ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr);
    if (lineSaveResult != 0) {
      ShowMessageBoxF("Uwaga", "Nie zapisano pozycji zamówienia (%d)."_mz, 0x3C008, lineSaveResult);
      return 1;
    }
  }
  if (!CheckAddOnsBeforeKitchen(1)) return 1;
  if (const int next = RunUserProgramHook(kProgramBeforePrint); next > 0)
    HandleEvent(static_cast<short>(next), dialogs::kCommand);
  SendToKitchen(0, 0, 0, 0, 0);
  itemsListChanged[0] = 1;
  return 0;
}

int CZamowienie2::ApplyPromotionsBeforeClosing() {
  MESORA_TRACE(-6690024);
  const int promotions = ZastosujPromocjeZProgramu(*this);
  if (promotions != 2 && promotions != 3) return 0;
  itemsListChanged[0] = 1;
  if (promotions == 3) return 0;
  ShowMessageBox("Uwaga", "Naliczono promocje, zmieniła się wartość zamówienia."_mz, 1);
  return 1;
}

int CZamowienie2::NextFastFoodOrder() {
  MESORA_TRACE(-6690025);
  StartNewOrder();
  RunUserProgramHook(kProgramEnter);
  UnlockBillRecords();
  itemsListChanged[0] = 1;
  if (runMode == kWindowSelfService) {
    // The self-service settings say where the next customer starts.
    SelfServiceKiosk* kiosk = InstalledSelfServiceKiosk();
    const SelfServiceStart start = kiosk ? kiosk->NextCustomerStart() : SelfServiceStart{};
    ShowDefaultGroup(start.defaultGroup);
    if (start.defaultHall > 0) stoliki.currentHall = start.defaultHall;
    if (start.defaultTable > 0) tableNumber = start.defaultTable;
  } else {
    // A waiter whose Z report is printed works no more this shift.
    if (opcje.WaiterReportDone(nullptr, windowOperator.number)) {
      ShowMessageBoxF("Uwaga",
                      "Operator: %s. Wykonano już raport kelnera.\nNie można pracować do końca tej zmiany.\n"
                      "Wydrukuj raport zmiany w celu dalszej pracy."_mz,
                      0x2001, windowOperator.name);
      return dialogs::kEndAsOk;
    }
    DeclareCashBeforeWork(opcje, windowOperator.number);
    ShowDefaultGroup(WaiterDefaultGroup(windowOperator));
  }
  return dialogs::kShowData;
}

void CZamowienie2::ShowDefaultGroup(int group) {
  MESORA_TRACE(-6890002);
  if (group <= 0) return;
  currentGroup = group;
  if (productPanel) productPanel->ShowGroupNumber(group);
}

int CZamowienie2::PresetPaymentForm(int command) {
  MESORA_TRACE(-6690026);
  const int16_t form = command == kCmdPayCash ? kPresetCash : command == kCmdPayCard ? kPresetCard : kPresetVoucher;
  paymentMethod = form;
  CRachunki::Current()->SposobPlatnosci = form;
  ShowDiscountCaption(cardDiscount);
  return dialogs::kHandled;
}

}  // namespace mesora
