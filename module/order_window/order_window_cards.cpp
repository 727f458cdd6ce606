// Customers' cards on the order window: the card asked for (template
// 31929, a code meant for a reader), the host's card service asked about
// it, and its answer applied to the order: a discount, a price level, an
// amount, points used or earned, a cash movement, the card removed.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "hostapi/card_records.h"
#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/inc/run_dialog.h"
#include "module/inc/trace.h"
#include "module/billing/cash_documents.h"
#include "module/buttons/order_commands.h"
#include "module/orders/order_document.h"
#include "module/order_window/order_input.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {
namespace {

constexpr int kCardTemplate = 31929;
constexpr int kCardTextSize = 256;
// Order values are doubles that are divided by 10000 for display, so a difference below this
// tolerance counts as no change.
constexpr double kZero = 0.00001;
constexpr int kCashRecordKind = 7;
// Kinds after which the card record stays the card in use.
bool KeepsCard(int kind) {
  // RestoreCardOfOrder keeps a narrower set: it leaves out 15, 16, 33 to 35, 38 and 39.
  return (kind >= 1 && kind <= 4) || kind == 11 || kind == 15 || kind == 16 || (kind >= 21 && kind <= 39);
}

// Turns a window command into the operation number HostCardService takes. Command 0, which a
// reapplied card uses, falls to 17 like the discount card.
int OperationOf(int command) {
  switch (command) {
    case kCmdCardUnload: return 19;
    case kCmdCardCheck: return 21;
    case kCmdCardWithdraw: return 25;
    case kCmdCardTopUp: return 49;
    default: return 17;
  }
}

// The order's lines as the host's sales-document lines, freed with the
// object.
class DocumentLines {
 public:
  DocumentLines(OrderItemRecord* const* lists, const int* counts) {
    RegisterDescriptor* d = HostGetRegisterDescriptor(45);
    int total = 0;
    for (int l = 0; l < 3; ++l) total += counts[l];
    int32_t loaded = 0;
    // One record more than the order has lines is asked for, so an empty order still asks for one.
    // On failure lines_ stays null and count_ 0, and the service is then asked without lines.
    if (!d || HostLoadTableRecords(&lines_, total + 1, &loaded, 0, d, nullptr) != 1 || !lines_) {
      lines_ = nullptr;
      return;
    }
    static char header[kDocumentHeaderSize];
    std::memset(header, 0, sizeof header);
    char* at = static_cast<char*>(lines_);
    for (int l = 0; l < 3; ++l)
      for (int i = 0; lists[l] && i < counts[l]; ++i) {
        char* line = at + static_cast<size_t>(count_) * kDocumentLineSize;
        OrderItemToDocumentLine(line, &lists[l][i], 0);
        // count_ moves on only when the host takes the line, so a refused line's place is
        // overwritten by the next. With three lines and the second refused, the third lands in
        // place 1 and count_ ends at 2.
        if (HostAddDocumentItem(0, line, header, 1) == 0) ++count_;
      }
  }
  ~DocumentLines() {
    if (lines_) GuardedCallback(0, [&] { HostFreeTableRecords(lines_); return 0; });
  }
  // A copy would free the same host records a second time.
  DocumentLines(const DocumentLines&) = delete;
  DocumentLines& operator=(const DocumentLines&) = delete;
  void* lines() const { return lines_; }
  int count() const { return count_; }

 private:
  void* lines_ = nullptr;
  int count_ = 0;
};

// The card number of a "Karta:" text: 16 characters, empty otherwise.
void CardNumberOf(const char* text, char (&number)[17]) {
  // At most 16 of the 17 zeroed bytes are filled, so the number always ends with a zero:
  // "Karta:12345" gives "12345".
  std::memset(number, 0, sizeof number);
  if (std::strncmp(text, "Karta:", 6) == 0) std::memcpy(number, text + 6, strnlen(text + 6, 16));
}

}  // namespace

// The holder's first character alone tells whether a card is in use, so clearing cardBlock also
// ends its use.
bool CZamowienie2::CardInUse() const { return cardBlock.holder[0] != 0; }

// Bit n of allowedPrices permits level n: 0x0005 allows levels 0 and 2. The range check comes
// first because a negative shift is undefined.
int CZamowienie2::IsPriceLevelAllowed(int level) const {
  if (level < 0 || level > 15) return 0;
  return (windowOperator.allowedPrices >> level) & 1;
}

// The default level of the settings wins when the operator may use it, then the lowest allowed of
// 0 to 2. On -1 the callers leave the prices as they are.
int CZamowienie2::DefaultAllowedPriceLevel() const {
  const int level = opcjeOkna.Data().local.defaultPriceLevel;
  if (IsPriceLevelAllowed(level)) return level;
  for (int l = 0; l < 3; ++l)
    if (IsPriceLevelAllowed(l)) return l;
  return -1;
}

void CZamowienie2::RemoveCardEffect() {
  ApplyDiscountWithCap(0, nullptr);
  cardDiscount = 0;
  cardPriceLevel = -1;
  cardFurtherValue = -1;
  const int level = DefaultAllowedPriceLevel();
  if (level >= 0) SetPriceLevelAll(level);
}

int CZamowienie2::AskCardNumber(char* text, int size) {
  MESORA_TRACE(-63510);
  char record[kCardTextSize] = {};
  // HandleEvent3 reaches the typed text through this pointer while the dialog runs. It is cleared
  // right after, since record dies with this call.
  cardEntryData_ = record;
  // A code meant for a reader.
  WindowEventDialog<&CZamowienie2::HandleEvent3> dialog(*this);
  const int r = RunDialogWithSlots(&dialog, kCardTemplate, record);
  cardEntryData_ = nullptr;
  if (r == dialogs::kCancel || r == -1) return 0;
  record[kCardTextSize - 1] = 0;
  std::snprintf(text, static_cast<size_t>(size), "%s", record);
  return 1;
}

int CZamowienie2::HandleEvent3(short controlId, short eventCode) {
  MESORA_TRACE(-63511);
  (void)controlId;
  // Only a reader's code stays: slow typing is wiped after a second.
  if (!(cardSettings & kCardReaderOnly)) return 0;
  return ScanOnlyFieldEvent(eventCode, cardEntryData_, kCardTextSize, cardEntryTimers_);
}

// Gets the card's text, asks the host's card service, and lets the answered kind decide what
// happens to the order. Returns 1 when something was applied or the card changed, 2 when the card
// has too few points, 0 otherwise.
int CZamowienie2::ApplyCustomerCard(int reapply, int command) {
  MESORA_TRACE(-63512);
  // Counted before any early return: HandleEvent compares this counter to see that the event
  // applied a card itself, and then does not reapply one.
  ++cardApplications;
  CardStateRecord state{};
  HostCardStateInit(&state);
  // Kind 15 puts this record back at the end, because paying with points must not displace the
  // card in use.
  const CardRecord before = cardBlock;
  CardRecord* hostCard = static_cast<CardRecord*>(HostCardRecord());
  if (!hostCard) return 0;

  std::optional<DocumentLines> document;
  if (command == kCmdDiscountCard || command == 0) document.emplace(lists, counts);

  const double orderValue = OrderValueTotal();
  CardParametersRecord parameters{};
  const bool haveParameters = HostCardParameters(&parameters) == 0;
  parameters.orderValue = orderValue;

  char typed[kCardTextSize] = {};
  // A reapplied card, a withdrawal and a number already at hand need no dialog. Cancelling it
  // leaves here, before the card in use is touched.
  if (!reapply && command != kCmdCardWithdraw && !(state.flags460 & kCardNumberAtHand)) {
    if (!AskCardNumber(typed, sizeof typed)) return 0;
  }
  char cardText[kCardTextSize + 8];
  if (reapply)
    std::snprintf(cardText, sizeof cardText, "Karta:%.16s", cardBlock.holder);
  else
    std::snprintf(cardText, sizeof cardText, "Karta:%s", typed);

  int32_t value = 0;
  double limit = 0;
  const int kind =
      HostCardService(&value, document ? document->lines() : nullptr, document ? document->count() : 0, cardText,
                      reapply ? OperationOf(0) : OperationOf(command), reapply ? 1 : 0, orderValue, &limit,
                      haveParameters ? parameters.value1 : 0, haveParameters ? parameters.value2 : 0);

  // The service's value counts as the first amount for kind 0 and as the card amount for kind 39;
  // the other is 0. Returning here keeps the card in use as it was. Other kinds go on below.
  if (command == kCmdCardTopUp && (kind == 39 || kind == 0)) {
    // A cash payment in or out with the card.
    const double amount = kind == 0 ? value : 0;
    const double cardAmount = kind == 39 ? value : 0;
    if (AppendCashRecord(kCashRecordKind, amount, cardAmount, windowOperator.number, ShiftNumberForNewOrder(),
                         cardText, StationNumberForNewOrder()) != 0)
      ShowMessageBox("Uwaga", "Błąd zapisania informacji o wpłacie/wypłacie."_mz, 0x3C008);
    return 0;
  }

  char number[17];
  CardNumberOf(cardText, number);
  // Both comparisons need the old holder, so they must stay ahead of the clearing of cardBlock.
  const bool wasInUse = CardInUse();
  bool changed = std::strncmp(number, cardBlock.holder, 16) != 0;
  // Another card first takes back what the old one gave. Kinds 15 and 16 deal in points and leave
  // the old discount and price level standing.
  if (wasInUse && changed && kind != 15 && kind != 16) RemoveCardEffect();

  std::memset(&cardBlock, 0, sizeof cardBlock);
  // Set before the copy, so that cardBlock carries the kind too. A kind that is not kept leaves
  // the window without a card.
  hostCard->kind = kind;
  if (KeepsCard(kind)) cardBlock = *hostCard;
  // An unknown card typed with none in use changes nothing on the window.
  if (!wasInUse && !CardInUse()) changed = false;

  const double points = paidWithPoints;
  int result = 0;
  switch (kind) {
    case 1:
    case 36: {
      result = 1;
      if (value == 0) break;
      // The discount goes to 0 first, so valueBefore is measured without it and the comparison
      // below shows what this card changed.
      ApplyDiscountWithCap(0, nullptr);
      const double valueBefore = OrderValueTotal() - points;
      // With a limit of 500000 and 600000 left after points, the message shows 50.00 and the
      // discount stays at 0. The option bit skips this check.
      if (kind == 36 && valueBefore > limit + kZero && !(state.options & kCardLimitWaived)) {
        ShowMessageBoxF("Uwaga",
                        "Przekroczony limit dziennym/miesięcznym dla tej karty)\nMaksymalnie można wykorzystać:%.2f"_mz,
                        0x2001, limit / 10000);
        result = 0;
        break;
      }
      const int answer = ApplyDiscountWithCap(value, kind == 36 ? &limit : nullptr);
      const double valueAfter = OrderValueTotal() - points;
      const bool moved = std::fabs(valueAfter - valueBefore) > kZero;
      if (answer & 3) {
        // The cap was hit (1) or not every line could take the discount (2).
        cardDiscount = 0;
        // A reapplied card reports any changed value. A new card reports only lines that could not
        // take the discount; when the cap was hit, nothing is said here.
        if (moved && reapply)
          ShowMessageBoxF("Uwaga",
                          "Nastąpiła zmiana wartości zamówienia.\n(Przekroczony limit dziennym/miesięcznym dla tej "
                          "karty)\nNowa wartość:%.2f"_mz,
                          answer & 1 ? 0x2001 : 1, valueAfter / 10000);
        else if (moved && !(answer & 1))
          ShowMessageBoxF("Uwaga",
                          "Nie można udzielić rabatu na wszystkie pozycje.\n(Przekroczony limit dziennym/miesięcznym "
                          "dla tej karty)\nNowa wartość:%.2f"_mz,
                          0x2001, valueAfter / 10000);
      } else {
        cardDiscount = value;
      }
      break;
    }
    case 37:
    case 38:
    case 2: {
      char key[16];
      std::snprintf(key, sizeof key, "%d", cardBlock.group);
      bool applied = false;
      // Kinds 37 and 38 try the group's amounts first and fall back to its percents; kind 2 goes
      // straight to the percents.
      if (kind != 2) applied = ApplyGroupDiscountAmounts(key, kind == 38 ? 1 : 0);
      if (!applied) applied = ApplyGroupDiscountPercents(key);
      result = applied ? 1 : 0;
      break;
    }
    case 3:
    case 4:
    case 21: case 22: case 23: case 24: case 25:
    case 26: case 27: case 28: case 29: case 30:
      if (!reapply) ApplyDiscountWithCap(0, nullptr);
      // Kinds 3 and 4 give levels 0 and 1, kinds 21 to 30 give levels 0 to 9.
      cardPriceLevel = kind <= 4 ? kind - 3 : kind - 21;
      SetPriceLevelAll(cardPriceLevel);
      result = 1;
      break;
    case 11: {
      const double valueBefore = OrderValueTotal();
      DiscountAll(value, 0, 1, nullptr, 0, 0);
      const double valueAfter = OrderValueTotal();
      if (reapply && std::fabs(valueAfter - valueBefore) > kZero)
        ShowMessageBoxF("Uwaga", "Nastąpiła zmiana wartości zamówienia.\nNowa wartość:%.2f"_mz, 0x2001,
                        valueAfter / 10000);
      result = 1;
      break;
    }
    case 13:
    case 34:
    case 35:
      // The same reset as RemoveCardEffect, needed here because that call is passed over when the
      // card's number has not changed.
      ApplyDiscountWithCap(0, nullptr);
      cardDiscount = 0;
      cardPriceLevel = -1;
      cardFurtherValue = -1;
      if (haveParameters) parameters.card436 = 0;
      {
        const int level = DefaultAllowedPriceLevel();
        if (level >= 0) SetPriceLevelAll(level);
      }
      result = 1;
      break;
    case 15:
      // Booked points count as a payment and leave the lines alone. Otherwise they become an
      // amount discount, and only what the lines took is charged: of 1000 points' value with 800
      // given, 800 goes to the card.
      if (state.options & kCardPointsBooked) {
        HostCardPoints(value, &cardBlock, 0);
        paidWithPoints += value;
      } else {
        const double given = DiscountAll(value, 0, 1, nullptr, 0, 0);
        if (std::fabs(given) < kZero)
          ShowMessageBox("Uwaga", "Nie rozładowano punktów przez upust\nkwotowy pozycji."_mz, 0x3C008);
        else
          HostCardPoints(given, &cardBlock, 0);
      }
      cardBlock = before;
      result = 1;
      break;
    case 16:
      if (value != 0) HostCardPoints(value, &cardBlock, 1);
      result = 1;
      break;
    case 33:
      if (reapply)
        ShowMessageBox("Uwaga",
                       "Na karcie nie ma wystarczającej liczby punktów.\nWycofaj użycie karty lub zmodyfikuj dokument."_mz,
                       0x2001);
      result = 2;
      break;
    default:
      result = 0;
      break;
  }

  if (result == 1) {
    // The lines keep what they were given; only the remembered discount and price level are
    // dropped.
    if (cardBlock.flags706 & kCardNoLastingEffect) {
      cardDiscount = 0;
      cardPriceLevel = -1;
    }
    // The card's follow-up command runs next, through the keyboard.
    if (!reapply && cardBlock.followUpCommand > 0) HostPushKey(cardBlock.followUpCommand + 0xAB);
  }
  // Runs after the follow-up command, so a mere change of card makes the result 1 without pushing
  // a key.
  if (changed) {
    customerCaptionDirty = true;
    ShowCustomerCaption();
    result = 1;
  }
  // The header keeps the card for the next opening of the order.
  char* stored = CRachunki::Current()->KartaRabatowa;
  // Zeroed first, so a shorter number leaves no tail of the last one, and with no card in use the
  // header's number becomes empty.
  std::memset(stored, 0, sizeof CRachunki::Current()->KartaRabatowa);
  std::memcpy(stored, cardBlock.holder, strnlen(cardBlock.holder, 16));
  return result;
}

int CZamowienie2::CardCommand(int command) {
  MESORA_TRACE(-63513);
  switch (command) {
    // Unloading is refused while a card is in use; the other card commands may follow one another.
    case kCmdCardUnload:
      if (CardInUse()) {
        ShowMessageBox("Uwaga", "Karta już użyta.\nNie można rozładować po użyciu karty."_mz, 0x3C008);
        return dialogs::kHandled;
      }
      break;
    case kCmdDiscountCard:
    case kCmdCardCheck:
    case kCmdCardWithdraw:
    case kCmdCardTopUp:
      break;
    default:
      return kNotMine;
  }
  ApplyCustomerCard(0, command);
  RebuildCurrentList();
  return dialogs::kShowData;
}

void CZamowienie2::ReapplyCustomerCard() {
  MESORA_TRACE(-63514);
  if (CardInUse()) ApplyCustomerCard(1, 0);
}

void CZamowienie2::RestoreCardOfOrder(const char* number) {
  // The state is reset before the checks, so an order without a number ends with no card in use.
  MESORA_TRACE(-63515);
  cardBlock = CardRecord{};
  cardDiscount = 0;
  cardPriceLevel = -1;
  if (!number || !number[0]) return;
  CardRecord* hostCard = static_cast<CardRecord*>(HostCardRecord());
  if (!hostCard) return;
  // The order's lines already carry what the card gave: only the card's
  // state comes back.
  char cardText[32];
  std::snprintf(cardText, sizeof cardText, "Karta:%.16s", number);
  int32_t value = 0;
  double limit = 0;
  const int kind = HostCardService(&value, nullptr, 0, cardText, 0, 0, OrderValueTotal(), &limit, 0, 0);
  hostCard->kind = kind;
  const bool keep = (kind >= 1 && kind <= 4) || kind == 11 || (kind >= 21 && kind <= 32) || kind == 36 || kind == 37;
  if (keep) cardBlock = *hostCard;
  if ((kind == 1 || kind == 36) && value > 0) cardDiscount = value;
  if (kind == 3 || kind == 4) cardPriceLevel = kind - 3;
  if (kind >= 21 && kind <= 30) cardPriceLevel = kind - 21;
  customerCaptionDirty = true;
}

}  // namespace mesora
