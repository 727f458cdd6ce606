// The self-service screen around the order window.
#include "module/kiosk/kiosk_screen.h"
#include "module/kiosk/order_mail.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/rachunek.h"
#include "module/orders/rachunki.h"
#include "module/core/binding.h"
#include "module/login/login.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/order_lists/ordered_items_list.h"
#include "hostapi/trubek.h"
#include "module/order_window/user_programs.h"
#include "module/kiosk/kiosk_dialogs.h"
#include "module/kiosk/kiosk_layout.h"
#include "module/printing/print_jobs.h"
#include "module/kiosk/card_kiosk.h"
#include "module/order_window/product_panel.h"

namespace mesora {
namespace {

// This bit is set in the bill's StatusZam and in the window's status together while an order is
// being paid and closed; both are cleared again when the order stays open.
constexpr uint32_t kOrderFinishing = 0x1000;
constexpr int kNumberPadTemplate = 2290;
constexpr int kWelcomeSize = 576;
constexpr int kListHeader = 0x5801;
constexpr int kBasketList = 16385;
constexpr uint16_t kWarnStock = 0x0020;  // general settings: order options
constexpr int kKioskOperatorTypes = 3;   // operators and managers
constexpr int kPointCall = 6;            // a step point of a call to a peer (kill tests)
// The finish button's pictures: finish and pay, finish.
constexpr int kFinishAndPayPicture = 0x4192;
constexpr int kFinishPicture = 0x6E4F;

// Null until SetKioskScreenModeEntry gives an entry, so it is tested before each call.
void (*g_screenModeEntry)(int on) = nullptr;
KioskScreen* g_runningScreen = nullptr;

// The screen's dialog: the items list takes its share first, then the
// screen's procedure (which passes on to the order window's).
class KioskDialog : public WDialogBase {
 public:
  explicit KioskDialog(KioskScreen& s) : s_(s) {}
  int HandleEvent(short controlId, short eventCode) override {
    return GuardedDialogEvent(controlId, eventCode, [&] {
      int handled = 0;
      // At the start the order is reversed: the screen and its window set themselves up before the
      // items list is offered the event, and the list's answer is not used.
      if (eventCode == dialogs::kStart) {
        const int answer = s_.HandleEvent4(controlId, eventCode);
        s_.w.OfferToItemsList(this, controlId, eventCode, &handled);
        return answer;
      }
      const int answer = s_.w.OfferToItemsList(this, controlId, eventCode, &handled);
      return handled ? answer : s_.HandleEvent4(controlId, eventCode);
    });
  }
  // The tap on a row goes to the screen, not straight to the window, because the screen must
  // notice when the tap emptied the order.
  intptr_t HandleSlot(int slot, short a, short b) override {
    switch (slot) {
      case CZamowienie2::kItemsRowSlot:
        return GuardedCallback<intptr_t>(0, [&] { return s_.w.HandleEvent25(a, b); });
      case CZamowienie2::kItemsTapSlot:
        return GuardedCallback<intptr_t>(0, [&] { return s_.ItemRowTapped(); });
      default:
        return WDialogBase::HandleSlot(slot, a, b);
    }
  }

 private:
  KioskScreen& s_;
};

// The basket 31973: its procedure and the rows of its list.
class KioskBasketDialog : public WDialogBase {
 public:
  explicit KioskBasketDialog(KioskScreen& s) : s_(s) {}
  int HandleEvent(short controlId, short eventCode) override {
    return GuardedDialogEvent(controlId, eventCode, [&] {
      MESORA_TRACE(-270070);
      const int id = static_cast<uint16_t>(controlId);
      if (eventCode == dialogs::kStart) {
        char text[80];
        std::snprintf(text, sizeof text, "\x01" "c\x01" "Zamawiam (%.2f zł)"_mz, s_.w.OrderValueTotal() / 10000.0);
        HostSetControlText(dialogs::kOk, text);
        return 0;
      }
      if (eventCode == dialogs::kCommand && (id == 18688 || id == 20736)) return kBasketList;
      return 0;
    });
  }
  // Any slot other than the event slot is taken as a request for a row of the list, with the row
  // number in the first argument.
  intptr_t HandleSlot(int slot, short a, short b) override {
    if (slot == dialogs::kEventSlot) return HandleEvent(a, b);
    return GuardedCallback<intptr_t>(0, [&] { return s_.BasketRow(a); });
  }

 private:
  KioskScreen& s_;
};

std::string Cut(const std::string& text, std::size_t size) {
  if (text.size() < size) return text;
  // The size counts the ending zero and must be at least 1. A cut inside a UTF-8 character moves
  // back to its first byte: the four bytes of "aał" with size 4 would be cut between the two bytes
  // of "ł", so only "aa" is kept.
  std::size_t n = size - 1;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

}  // namespace

// True for the codes after which FinishOrder takes back the finishing mark and leaves the order on
// the screen. With other codes it goes on to the closing text and the next customer's order.
bool KioskClosingKeepsOrder(int code) {
  // 2: the bill is closed and paid, only its fiscal receipt is missing (the
  // closed bill says so); tried again, the open order would come back.
  return code == 1 || code == 3 || code == 4 || code == 7;
}

KioskScreen::KioskScreen(CZamowienie2& window) : w(window) {}

bool KioskScreen::HasItems() { return w.CountNonEmptyLists() > 0; }

// The change mark is set before the refresh, so that the list is treated as changed.
void KioskScreen::ShowLines() {
  w.itemsListChanged[0] = 1;
  w.RefreshOrderedItemsList(0);
  HostSetControlFlag(0, dialogs::kRepaint, 1);
}

int KioskScreen::Tell(const char* text, int style) {
  // A customer who walked away leaves no box open: it closes by itself
  // after the abandon time.
  return ShowTimedMessageF(KioskAutoCloseValue(), "Uwaga"_mz, "%s", style, text);
}

// The activity time is renewed after the box has closed, so the time spent reading it does not
// count towards abandoning the order.
int KioskScreen::Refuse(const char* text, int style) {
  Tell(text, style);
  activity.Touch();
  return dialogs::kHandled;
}

int KioskScreen::KioskAutoCloseValue() const { return w.DialogAutoCloseTime(); }

// The time is held in three places: the configuration, the activity watch and the window. Change
// it only through here, or they will disagree. The configuration's copy has 16 bits.
void KioskScreen::SetAbandonTime(int seconds) {
  config.abandonSeconds = static_cast<int16_t>(seconds);
  activity.abandonSeconds = seconds;
  w.abandonSeconds = seconds;
}

// Applies a language to all the texts of the screen. With a null or empty code the host's language
// stays as it is and only the texts are renewed, which AskAbandonedOrder uses when the language
// has already changed during its question.
void KioskScreen::SetKioskLanguage(const char* code) {
  MESORA_TRACE(-270071);
  if (code && *code) HostSetCurrentLanguage(code);
  language = HostCurrentLanguage();
  const char* hint = texts.Wording(kTextHint, language.c_str());
  welcome = Cut(MarkedUtf8(hint ? hint : texts.Text(kTextHint)), kWelcomeSize);
  // Makes the next tick show the welcome text again, now in the new language.
  started = 0;
  const bool pay = (config.endOptions & kKioskEndPaymentRequired) != 0;
  const char* finish = texts.Wording(pay ? kTextFinishAndPay : kTextFinish, language.c_str());
  const std::string caption =
      std::string("\xEF\xBB\xBF\x01" "c\x01") + (finish ? finish : texts.Text(pay ? kTextFinishAndPay : kTextFinish));
  HostSetControlText(kKioskFinishCommand, caption.c_str());
  HostSetControlIcon(kKioskFinishCommand, pay ? kFinishAndPayPicture : kFinishPicture, -1, 2, nullptr);
  // The list header: quantity, name over the rest, value.
  HostPlacement quantity{}, value{};
  HostGetControlPlacement(0x4501, &quantity);
  HostGetControlPlacement(0x4503, &value);
  auto word = [&](int entry) {
    const char* t = texts.Wording(entry, language.c_str());
    return MarkedUtf8(t ? t : texts.Text(entry));
  };
  char header[400];
  // The strings returned by word() are temporaries that live until this call ends; their pointers
  // must not be kept for later.
  std::snprintf(header, sizeof header, "fdxp%d%s\rl%d%s\rp%d%s", quantity.width, word(kTextQuantity).c_str(), -1,
                word(kTextProducts).c_str(), value.width, word(kTextValue).c_str());
  HostSetControlText(kListHeader, header);
  // The summary line of the order list in the same language.
  auto plain = [&](int entry) {
    const char* t = texts.Wording(entry, language.c_str());
    t = t ? t : texts.Text(entry);
    return t ? std::string(t + DetectTextBom(t)) : std::string();
  };
  w.summaryWords.amountDue = plain(kTextToPay);
  w.summaryWords.discount = plain(kTextDiscount);
  w.summaryWords.massUnit = plain(kTextUnit1);
  w.summaryWords.volumeUnit = plain(kTextUnit2);
  // The language can be set before the window has its items list, as in the start event, so the
  // list is refreshed only when it exists.
  if (w.ItemsList(0)) {
    w.itemsListChanged[0] = 1;
    w.RefreshOrderedItemsList(0);
  }
}

int KioskScreen::ChooseKioskLanguage() {
  MESORA_TRACE(-270072);
  const std::vector<std::string> languages = SplitLanguages(config.languages);
  // With one language or none there is nothing to ask, and that counts as success. Only a
  // cancelled chooser gives -1.
  if (languages.size() <= 1) return 0;
  const int chosen = ChooseLanguage(languages);
  if (chosen < 0) return -1;
  if (strcasecmp(languages[static_cast<size_t>(chosen)].c_str(), HostCurrentLanguage()) != 0)
    SetKioskLanguage(languages[static_cast<size_t>(chosen)].c_str());
  return 0;
}

int KioskScreen::AskAbandonedOrder() {
  MESORA_TRACE(-270073);
  const char* text = texts.Wording(kTextAbandoned);
  char copy[61];
  PutText(copy, HostCurrentLanguage());
  const int answer =
      HostAskWithLanguage(KioskAutoCloseValue(), text ? text : texts.Text(kTextAbandoned), copy, 0x40C009);
  // When the host's language no longer matches the copy after the question, the screen's own texts
  // have to follow. Left alone, nothing is renewed.
  if (answer != kAutoCloseEnd && strcasecmp(copy, HostCurrentLanguage()) != 0) SetKioskLanguage(nullptr);
  return answer;
}

// Step 0 or 1 loads variant 1 or 2 without asking; any other step lets the customer choose where
// both are offered. The result is the variant loaded, 0 when none was, or -1 when the language or
// variant question was cancelled or left alone.
int KioskScreen::ChooseMenuVariant(int step) {
  MESORA_TRACE(-270074);
  auto load = [&](int v) {
    const std::size_t i = static_cast<std::size_t>(v - 1);
    // The catalogue keeps the filters by address: copies of the screen's own.
    static thread_local short warehouses[2][101];
    // The buffers are static so that they outlive this call, and each variant has its own set, so
    // that loading one does not overwrite the filters of the other.
    static thread_local short groups[2][451];
    static thread_local char categories[2][8192];
    std::memcpy(warehouses[i], config.warehouses[i], sizeof warehouses[i]);
    std::memcpy(groups[i], config.groups[i], sizeof groups[i]);
    // The variant's category choice (the host's item set): the categories
    // whose bits it sets are left out; none read, none left out.
    std::memset(categories[i], 0, sizeof categories[i]);
    // An item that cannot be read and one holding only zeros are treated alike: a null category
    // filter is passed.
    const bool chosen = HostReadWriteDataItem(-1, CategoryItemOfVariant(v), categories[i], sizeof categories[i]) > 0 &&
                        std::any_of(std::begin(categories[i]), std::end(categories[i]), [](char c) { return c != 0; });
    if (w.catalogue) {
      // The filter is set before the catalogue is loaded, so the load already works with this
      // variant's choice.
      w.catalogue->SetFilter(warehouses[i], groups[i], chosen ? categories[i] : nullptr);
      w.catalogue->LoadCatalogue(0);
    }
    return v;
  };
  if (step == 0 || step == 1) return load(step + 1);
  const int offered = config.activeVariants & 3;
  // A lastActivity of 0 marks a turn that has not begun. The language is asked here only when a
  // single variant or none is offered; with both, the variant dialog has language buttons of its
  // own.
  if (config.abandonSeconds != 0 && activity.lastActivity == 0) {
    if (offered != 3 && ChooseKioskLanguage() < 0) return -1;
    activity.idleStart = HostTickCount();
    activity.Touch();
    HostSetControlFlag(0, dialogs::kRepaint, 1);
  }
  if (offered == 0) return 0;
  if (offered == 1) return load(1);
  if (offered == 2) return load(2);
  OvWariantDialog dialog(KioskAutoCloseValue(), runningDialog, &texts, &config);
  char code[61];
  PutText(code, HostCurrentLanguage());
  const int answer = dialog.Run(code, sizeof code);
  // The language is taken over before the answer is judged, so one chosen before the dialog closed
  // by itself still applies to the screen.
  if (strcasecmp(code, HostCurrentLanguage()) != 0) SetKioskLanguage(code);
  if (answer == kAutoCloseEnd || answer == dialogs::kCancel) return -1;
  if (answer == kVariant1Button) return load(1);
  if (answer == kVariant2Button) return load(2);
  return 0;
}

// Reads the current placements from the host, lets ComputeKioskLayout work out the new ones and
// applies them. Returns 0 with nothing changed unless this is the self-service window on an
// upright screen.
int KioskScreen::LayoutSelfService() {
  MESORA_TRACE(-270075);
  if (w.runMode != kWindowSelfService || !(config.options & kKioskVerticalScreen)) return 0;
  KioskLayoutInput in;
  int rows = 0;
  while (rows < 450 && HostProductGroupTable(rows)) ++rows;
  in.groups = rows;
  in.buttonLayout = config.buttonLayout;
  HostPlacement first{};
  HostGetControlPlacement(kKioskFirstGroupButton, &first);
  in.groupButtonHeight = first.height;
  HostGetControlPlacement(kKioskBaseArea, &in.base);
  HostGetControlPlacement(kKioskLinesList, &in.linesList);
  HostPlacement cell{};
  HostGetControlPlacement(kKioskLineCell, &cell);
  // At least 1, as the layout divides the list's height by it.
  in.lineHeight = std::max<int>(1, cell.height);
  in.pageSize = kKioskLastGroupButton - kKioskFirstGroupButton + 1;
  const KioskLayout layout = ComputeKioskLayout(in);
  for (const KioskPlacedControl& c : layout.controls) {
    if (c.hidden) {
      HostSetControlFlag(c.control, dialogs::kHidden, 1);
    } else {
      HostSetControlPlacement(c.control, &c.place);
      HostSetControlFlag(c.control, dialogs::kHidden, 0);
    }
  }
  // These controls follow the bottom edge of the lines list, up or down, by the same distance. One
  // that the template lacks is skipped.
  for (int below : kKioskBelowList) {
    HostPlacement p{};
    if (HostGetControlPlacement(below, &p) < 0) continue;
    p.y = static_cast<int16_t>(p.y + layout.listShift);
    HostSetControlPlacement(below, &p);
  }
  // The lines list shows the rows its new height holds.
  if (ListaZamowionych* lines = w.ItemsList(0)) lines->SetVisibleRows(std::max(1, layout.visibleRows));
  return 1;
}

// Serves the basket's list: row -1 asks for the number of rows, -2 for the total line, and 0
// upwards for the lines. Texts are returned as pointers into basketRow_, so each is valid only
// until the next text is built.
intptr_t KioskScreen::BasketRow(short row) {
  MESORA_TRACE(-270076);
  int total = 0;
  for (int l = 0; l < 3; ++l) total += w.lists[l] ? w.counts[l] : 0;
  if (row == -1) return total;
  char text[400];
  if (row == -2) {
    std::snprintf(text, sizeof text, "Razem: %.2f", w.OrderValueTotal() / 10000.0);
    basketRow_ = text;
    return reinterpret_cast<intptr_t>(basketRow_.c_str());
  }
  // The three lists are shown as one. With 3 and 2 lines, row 4 passes the first list and becomes
  // 4 - 3 = 1, the second line of the second list.
  int n = row;
  for (int l = 0; l < 3; ++l) {
    if (!w.lists[l]) continue;
    if (n < w.counts[l]) {
      const OrderItemRecord& line = w.lists[l][n];
      // The record's fields may be filled to their last byte without an ending zero; the zeroed
      // copies are one byte longer, so the text always ends.
      char name[sizeof line.Nazwa + 1] = {}, unit[sizeof line.Jm + 1] = {};
      std::memcpy(name, line.Nazwa, sizeof line.Nazwa);
      std::memcpy(unit, line.Jm, sizeof line.Jm);
      // A line with this status bit keeps its number and its place but shows empty columns. For
      // the others, a quantity of 1500 is shown as 1.5 and a value of 123400 as 12.34.
      if (line.Status & 0x4000)
        std::snprintf(text, sizeof text, "%d\r\r\r\r\r\r", row + 1);
      else
        std::snprintf(text, sizeof text, "%d\r%s\r%g\r%s\r%.2f\r", row + 1, name, line.Ilosc / 1000.0, unit,
                      line.WartoscBrutto / 10000.0);
      basketRow_ = text;
      return reinterpret_cast<intptr_t>(basketRow_.c_str());
    }
    n -= w.counts[l];
  }
  return 0;
}

int KioskScreen::RunKioskBasket() {
  MESORA_TRACE(-270077);
  KioskBasketDialog dialog(*this);
  // 0 means the customer confirmed the basket; anything else stops FinishOrder before any later
  // question or payment.
  return RunDialogWithSlots(&dialog, kBasketTemplate, nullptr, 2) == dialogs::kOk ? 0 : 1;
}

// Gives 0 when the delivery line was added or changed and 2 when it already stood. For a line not
// there before, the engine's own code is passed on, of which FinishOrder refuses 1 and 3.
int KioskScreen::AddDeliveryCostProduct(int product, int warehouse) {
  MESORA_TRACE(-270078);
  // Looked up before the engine is called, because afterwards a line just added could not be told
  // from one that was there already.
  bool there = false;
  for (int l = 0; l < 3 && !there; ++l)
    for (int i = 0; w.lists[l] && i < w.counts[l]; ++i)
      if (w.lists[l][i].Identyfikator == product && w.lists[l][i].NrMag == warehouse) there = true;
  const int r = w.EnsureFixedCostItem(product, warehouse, 0);
  // The line standing unchanged is 2 (the engine says 0 for it).
  if (there) return r == 4 ? 0 : 2;
  return r;
}

void KioskScreen::DropOrder() {
  MESORA_TRACE(-270079);
  if (w.Ident_dok != 0) {
    // Stored already (sent to the kitchen, perhaps paid): it stays an open
    // bill for the staff; the screen starts afresh.
    ModuleLogF("Samoobsluga: porzucone zamowienie #%04d (%d) pozostaje otwartym rachunkiem", w.orderNumber,
               w.Ident_dok);
    w.NextFastFoodOrder();
    ShowLines();
    return;
  }
  // RebuildCurrentList works on the window's current list, so each list is made current in turn
  // and the customer's own one is put back at the end. Setting the quantities to 0 first is what
  // empties them.
  const int current = w.currentList;
  for (int l = 0; l < 3; ++l) {
    if (!w.lists[l]) continue;
    for (int i = 0; i < w.counts[l]; ++i) w.lists[l][i].Ilosc = 0;
    w.currentList = l;
    w.RebuildCurrentList();
  }
  w.currentList = current;
  ShowLines();
}

// Called at ticks while no variant is chosen. Each step remembers its success in cardAccepted or
// operatorNumber, so a turn that fails at the second step does not ask for the card again.
int KioskScreen::LoginAtStart() {
  MESORA_TRACE(-270084);
  if ((config.specialOptions & kKioskSpecialAuthorise) && !cardAccepted) {
    HostModalOverlay(1);
    // The authorisation copies up to 41 bytes into cardId, so that buffer must not be made
    // smaller.
    const bool accepted = AuthoriseCustomerCard(cardId, 0);
    HostModalOverlay(0);
    if (!accepted) {
      cardId[0] = 0;
      return 0;
    }
    cardAccepted = true;
  }
  if ((config.specialOptions & kKioskSpecialCardLogin) && operatorNumber == 0) {
    WaiterRecord chosen{};
    if (!ChooseOperatorOfTypes(kKioskOperatorTypes, &chosen)) return 0;
    // Zero means that nobody has logged in, so an operator without a positive number is kept as
    // -1; otherwise the choice would be asked again.
    operatorNumber = chosen.number > 0 ? chosen.number : -1;
  }
  return 1;
}

// Clears all that belongs to one customer, so that the next one has to scan a card and log in
// again. The limit is cleared in both places, since FinishOrder copies the bill's limit back into
// the window.
void KioskScreen::EndTurnLogin() {
  cardId[0] = 0;
  cardAccepted = false;
  operatorNumber = 0;
  // The card's limit was this customer's only.
  w.amountLimit = 0;
  if (OrderHeaderRecord* h = CRachunki::Current()) h->LimitKwoty = 0;
}

// Stops at the first line whose quantity is refused and returns 1. Lines without a product or with
// no positive quantity are passed over.
int KioskScreen::CheckOrderStock() {
  MESORA_TRACE(-270085);
  for (int l = 0; l < 3; ++l)
    for (int i = 0; w.lists[l] && i < w.counts[l]; ++i) {
      OrderItemRecord& line = w.lists[l][i];
      if (line.Identyfikator == 0 || line.Ilosc <= 0) continue;
      if (w.CheckQuantityChange(line.Ilosc, &line) != 0) return 1;
    }
  return 0;
}

// Takes in all four lists of the window, where the order's other loops here cover three. A missing
// bill header leaves the description empty, and a failed print is logged and returned.
int KioskScreen::PrintOrderTicket() {
  MESORA_TRACE(-270086);
  PrintOrder order;
  for (int l = 0; l < 4; ++l) {
    order.lists[l] = w.lists[l];
    order.counts[l] = w.lists[l] ? w.counts[l] : 0;
  }
  order.hall = w.stoliki.currentHall;
  order.table = w.tableNumber;
  order.operatorNumber = w.windowOperator.number;
  order.orderNumber = w.orderNumber;
  const OrderHeaderRecord* h = CRachunki::Current();
  order.description = h ? h->Opis : nullptr;
  order.bill = h;
  const int r = PrintReceiptCopy(order, 1);
  if (r != 0) ModuleLogF("Samoobsluga: bon zamowienia #%04d nie wydrukowany (%d)", w.orderNumber, r);
  return r;
}

// Runs in stages: checks that may refuse, questions to the customer, storing, card payment,
// kitchen, closing, then ticket, mail and closing text. Up to the storing a stop leaves the order
// to be changed and finished again. The order of payment and kitchen must stay: nothing is
// prepared before the card is charged.
int KioskScreen::FinishOrder() {
  MESORA_TRACE(-270080);
  // Finishing an empty order only resets the turn: the next tick shows the welcome text and asks
  // for the variant again.
  if (!HasItems()) {
    variant = 0;
    started = 0;
    return dialogs::kHandled;
  }
  if (config.deliveryProduct != 0) {
    const int r = AddDeliveryCostProduct(config.deliveryProduct, config.deliveryWarehouse);
    if (r == 1)
      return Refuse(
          "Towar będący kosztem dostawy nie został odnaleziony w liście dostępnych towarów i nie zostanie "
          "dopisany.\nNie można zakończyć zamówienia."_mz);
    if (r == 3)
      return Refuse(
          "Jest zdefiniowany koszt dostawy.\nJednak wystąpił problem i koszt nie został dopisany.\nNie można "
          "zakończyć zamówienia."_mz);
    // The finish stops after adding the line so that the customer sees the new total. On the next
    // press the line is found standing, the answer is 2, and the finish goes on.
    if (r == 0) {
      Tell("Dodano koszt dostawy/opakowania.\n"_mz, 0x2001);
      ShowLines();
      activity.Touch();
      return dialogs::kShowData;
    }
  }
  // The stock of every product line, when the settings ask for it.
  if ((w.opcje.Data().local.orderOptions & kWarnStock) && CheckOrderStock() != 0) {
    activity.Touch();
    return dialogs::kHandled;
  }
  // The variant's limits and the two unit limits.
  KioskOrderSums sums;
  sums.pieces = static_cast<int>(w.OrderQuantityTotal());
  sums.massKg = static_cast<int64_t>(w.OrderQuantityInUnits(nullptr, nullptr, 0, "kg", static_cast<const char*>(nullptr)));
  sums.value = w.OrderValueTotal();
  sums.inUnit[0] = static_cast<int64_t>(w.OrderQuantityInUnits(nullptr, nullptr, 0, config.unit1, static_cast<const char*>(nullptr)));
  sums.inUnit[1] = static_cast<int64_t>(w.OrderQuantityInUnits(nullptr, nullptr, 0, config.unit2, static_cast<const char*>(nullptr)));
  KioskLimits limits;
  // Without a chosen variant the first three limits keep the defaults of KioskLimits; the two unit
  // limits apply in either case.
  if (variant == 1 || variant == 2) {
    limits.maxPieces = variant == 1 ? config.variant1MaxPieces : config.variant2MaxPieces;
    limits.maxMass = variant == 1 ? config.variant1MaxMass : config.variant2MaxMass;
    limits.maxValue = variant == 1 ? config.variant1MaxValue : config.variant2MaxValue;
  }
  limits.maxUnit[0] = config.maxQuantity1;
  limits.maxUnit[1] = config.maxQuantity2;
  limits.unit[0] = config.unit1;
  limits.unit[1] = config.unit2;
  limits.autoCloseMs = KioskAutoCloseValue();
  if (CheckKioskLimits(sums, limits) != 0) {
    activity.Touch();
    return dialogs::kHandled;
  }
  // The limit of the customer's card (copied into the open bill by the
  // authorisation at the start of the turn).
  w.amountLimit = CRachunki::Current()->LimitKwoty;
  if (w.CheckOrderLimit() != 0) {
    activity.Touch();
    return dialogs::kHandled;
  }
  if ((config.specialOptions & kKioskSpecialStockRange) && w.CheckQuantityLimits() != 0) {
    activity.Touch();
    return dialogs::kHandled;
  }
  const int promotions = ZastosujPromocjeZProgramu(w);
  if (promotions == 2 || promotions == 3) {
    ShowLines();
    // With 2 the value has changed, so the customer must see it and press finish again. With 3 the
    // lines are redrawn and the finish continues.
    if (promotions == 2) {
      Tell("Naliczono promocje, zmieniła się wartość zamówienia."_mz, 1);
      return dialogs::kShowData;
    }
  }
  if ((config.endOptions & kKioskEndSummary) && RunKioskBasket() != 0) return dialogs::kHandled;
  // A negative answer here or at the number pad below ends the attempt through Expire. A number of
  // 0 keeps the order number already given.
  if ((config.endOptions & kKioskEndAskTable) && w.AskTableNumber() < 0) return activity.Expire();
  if (config.endOptions & kKioskEndAskOrderNumber) {
    const int number = HostTimedNumberPad(KioskAutoCloseValue(), "Podaj numer zamówienia"_mz, 9999,
                                          kNumberPadTemplate, 0);
    if (number < 0) return activity.Expire();
    if (number > 0) w.orderNumber = static_cast<int16_t>(number);
  }
  const bool pay = (config.endOptions & kKioskEndPaymentRequired) != 0;
  // Taken once, after promotions and delivery cost: the same amount is shown in the question,
  // written to the bill and charged to the card.
  const double value = w.OrderValueTotal(nullptr, nullptr, 1);
  if (pay) {
    OvPlatnoscDialog payNow(KioskAutoCloseValue());
    const int answer = payNow.AskPayNow(value, nullptr);
    if (answer < 0) return activity.Expire();
    if (answer == 0) return dialogs::kHandled;
  }
  // The order is stored first (the card's charge belongs to the stored
  // bill); an order whose lines cannot be stored goes no further.
  OrderHeaderRecord* h = w.SaveForFinishing();
  if (!h) {
    activity.Touch();
    return dialogs::kHandled;
  }
  KioskOrderDescription(h->Opis, sizeof h->Opis, config.notes, cardId);
  w.ZapiszNaglowekZamowieniaWOtwartych(1, 0);
  if (pay) {
    // The card is paid before the order reaches the kitchen: charged
    // through the bill's closing journal, so the closing below (and one
    // tried again, or resumed after a stop) never charges it twice.
    h->Gotowka = h->Bon = h->Czek = h->Euro = h->Przelew = 0;
    h->Karta = value;
    h->StatusZam |= kOrderFinishing;
    w.status |= kOrderFinishing;
    // The header is stored with the amount and the finishing mark before the charge begins, so a
    // stop in between leaves a record that shows how far the order got.
    w.ZapiszNaglowekZamowieniaWOtwartych(1, 0);
    HostStepPoint(kPointCall, "kiosk: karta");
    const int charged = ChargeCardBeforeClosing(w.Ident_dok, value);
    if (charged != 0) {
      // Not paid: nothing goes to the kitchen, the order stays on the
      // screen for another try.
      ModuleLogF("Samoobsluga: zamowienie #%04d nie oplacone karta (%d)", w.orderNumber, charged);
      lastCloseCode = 1;
      // Undoes what was set before the charge: the card amount and both finishing marks. The
      // header is then stored, so that the bill in the register is an unpaid open one again.
      h = CRachunki::Current();
      h->Karta = 0;
      h->StatusZam &= ~kOrderFinishing;
      w.status &= ~kOrderFinishing;
      w.ZapiszNaglowekZamowieniaWOtwartych(1, 0);
      activity.Touch();
      return dialogs::kShowData;
    }
  }
  // The paid (or unpaid by choice) order goes to the kitchen; its lines
  // are stored again with what reached the kitchen.
  HostStepPoint(kPointCall, "kiosk: kuchnia");
  // A failed sending is only logged. By now a paying customer has been charged, so the order still
  // goes on to its closing.
  if (w.SendToKitchen(0, 0, 0, 0, 0) < 0)
    ModuleLogF("Samoobsluga: zamowienie #%04d nie dotarlo do kuchni", w.orderNumber);
  // The pointer is taken anew from this second storing; the earlier one is not used past this
  // point.
  h = w.SaveForFinishing();
  if (!h) {
    activity.Touch();
    return dialogs::kHandled;
  }
  if (pay) {
    // The closing is given a copy of the header, so nothing it writes there reaches the open
    // bill's own record.
    OrderHeaderRecord record = *h;
    HostStepPoint(kPointCall, "kiosk: zamkniecie");
    const int code =
        ZakonczZamowienieParagonFiskalizujDrukuj(1, 1, 1, w.tableNumber, w.stoliki.currentHall,
                                                 w.windowOperator.number, w.orderNumber, w.Ident_dok, nullptr, &record);
    lastCloseCode = code;
    // The finishing marks are taken back here, but the card amount stays on the bill, unlike after
    // a refused charge: this time the card has been paid.
    if (KioskClosingKeepsOrder(code)) {
      h = CRachunki::Current();
      h->StatusZam &= ~kOrderFinishing;
      w.status &= ~kOrderFinishing;
      w.ZapiszNaglowekZamowieniaWOtwartych(1, 0);
      return dialogs::kShowData;
    }
    activity.Touch();
  }
  // The ticket with the order number. A paid order's closing printed the
  // receipt copy already: the customer gets one ticket, not two.
  if ((config.endOptions & kKioskEndPrintTicket) && !pay) PrintOrderTicket();
  if (config.specialOptions & kKioskSpecialMail) {
    HostStepPoint(kPointCall, "kiosk: e-mail");
    SendKioskOrderMail(w);
  }
  // The closing text with the order's number.
  const char* end = texts.Wording(kTextEnd);
  char filled[1024];
  // The end message of the configuration stands in when the texts have no wording. If nothing
  // remains after filling in the numbers, no box is shown.
  FillKioskTemplateFields(filled, sizeof filled, end ? end : config.endMessage, w.orderNumber, w.tableNumber);
  if (filled[0]) HostAskWithLanguage(KioskAutoCloseValue(), filled, HostCurrentLanguage(), 13);
  // The turn is over: a new order for the next customer (the program for
  // entering runs, this station's locks go).
  w.NextFastFoodOrder();
  ShowLines();
  variant = 0;
  started = 0;
  EndTurnLogin();
  activity.Expire();
  HostSetControlFlag(0, dialogs::kRepaint, 1);
  return dialogs::kShowData;
}

// The screen's own handling comes before the order window's. Ticks drive the turn: welcome text,
// login, variant, then the watch for an abandoned order. Commands renew the activity time and,
// apart from those the screen answers itself, are passed to the window.
int KioskScreen::HandleEvent4(short controlId, short eventCode) {
  MESORA_TRACE(-270081);
  const int id = static_cast<uint16_t>(controlId);
  if (eventCode == dialogs::kStart) {
    SetKioskLanguage(HostCurrentLanguage());
    variant = 0;
    started = 0;
    IdleProgramCheck(1);
    return w.HandleEvent(controlId, eventCode);
  }
  if (eventCode == dialogs::kTick) {
    const bool items = HasItems();
    // Shown once until something sets started back to 0: the end of a turn, an emptied order or a
    // change of language.
    if (!started) {
      const int bom = DetectTextBom(welcome.c_str());
      const std::string text = welcome.substr(static_cast<std::size_t>(bom));
      // The buffers are zeroed and the conversion is told of 2 bytes fewer than there are, so the
      // last character stays 0 and the text always ends.
      char16_t wide[1154 / 2] = {}, wrapped[1154 / 2] = {};
      trubek_Convert(trubek::kUtf8, trubek::kUtf16, text.c_str(), -1, reinterpret_cast<char*>(wide),
                     sizeof wide - 2);
      HostWrapText(wide, (config.options & kKioskVerticalScreen) ? 50 : 20, wrapped,
                   static_cast<int>(sizeof wrapped / sizeof wrapped[0]));
      char shown[1024] = "\xEF\xBB\xBF";
      // Written behind the three bytes of the byte-order mark already in the buffer. The line
      // break below is added only while there is still room for it and the ending zero.
      trubek_Convert(trubek::kUtf16, trubek::kUtf8, reinterpret_cast<const char*>(wrapped), -1, shown + 3,
                     1021 - 3);
      if (std::strlen(shown) + 1 < sizeof shown) std::strcat(shown, "\n");
      w.ShowKioskStartText(shown);
      started = 1;
    }
    if (variant == 0) {
      // Until the login succeeds the tick ends here: no variant is asked for and the window does
      // not get the event.
      if (LoginAtStart() == 0) return 0;
      const int chosen = ChooseMenuVariant(-1);
      if (chosen >= 1) {
        variant = chosen;
        w.itemsListChanged[0] = 1;
        // The layout follows the variant, because it counts the product groups, and the variant
        // has just loaded its own catalogue.
        LayoutSelfService();
        HostSetControlFlag(0, dialogs::kRepaint, 1);
        if (config.defaultGroup > 0) w.currentGroup = config.defaultGroup;
        activity.Touch();
      }
    }
    if (activity.Abandoned(Time64())) {
      if (items) {
        // Only an explicit wish to keep the order saves it. Any other answer, including no answer,
        // drops it and resets the turn for the next customer.
        if (AskAbandonedOrder() != kKioskKeep) {
          DropOrder();
          variant = 0;
          started = 0;
          EndTurnLogin();
          activity.Expire();
          w.MarkIdleStart(0);
          HostSetControlFlag(0, dialogs::kRepaint, 1);
          return dialogs::kShowData;
        }
        activity.Touch();
        w.MarkIdleStart(0);
      } else {
        // Nothing was ordered, so nobody is asked. The 0 marks the turn as not begun, which is
        // what ChooseMenuVariant tests.
        activity.lastActivity = 0;
      }
    }
    // The idle moment, once a program started from the screen has ended.
    w.MarkIdleStart(1);
    IdleProgramCheck(1);
    return w.HandleEvent(controlId, eventCode);
  }
  if (eventCode == dialogs::kCommand) {
    w.MarkIdleStart(0);
    activity.Touch();
    if (id == kKioskClock) {
      // The exit code is asked only once Tap reports the taps on the clock as complete; a single
      // tap does nothing visible.
      if (taps.Tap(HostTickCount())) return AskAdminExitCode(config.exitCode, KioskAutoCloseValue());
      return dialogs::kHandled;
    }
    if (id == 16675) return dialogs::kHandled;
    if (id == kKioskFinishCommand) return FinishOrder();
    // Other commands also bring the delivery line up to date first. The result is not needed here,
    // since FinishOrder checks again and tells the customer of a problem.
    if (config.deliveryProduct != 0) AddDeliveryCostProduct(config.deliveryProduct, config.deliveryWarehouse);
    int answer = w.HandleEvent(controlId, eventCode);
    activity.Touch();
    // A press the window leaves to the host would end the screen with its
    // id ("Wyjście" on the bar, Esc, a key it has no use for): the
    // customer's screen ends only by the staff's exit code.
    if (answer == dialogs::kDefault) answer = dialogs::kHandled;
    return answer;
  }
  const int answer = w.HandleEvent(controlId, eventCode);
  activity.Touch();
  return answer;
}

// Builds the look of the product buttons from the configuration: what they show, three text
// styles, the face, and the folder and scale of the pictures.
ProductButtonLook KioskProductButtonLook(const SelfServiceConfig& config) {
  MESORA_TRACE(-270087);
  ProductButtonLook look;
  // Bit 0 the name, 1 the PLU, 2 the gross price, 3 the picture: the
  // product button's caption, text A, text B and picture.
  look.showFlags = config.buttonContents & (kShowCaption | kShowTextA | kShowTextB | kShowPicture);
  for (int i = 0; i < 3; ++i) {
    // A style may fill its field without an ending zero, so it is copied into a zeroed buffer one
    // byte longer. It is then merged with the default, and if the result cannot be parsed, the
    // default alone is used.
    char typed[sizeof config.style[i] + 1] = {};
    std::memcpy(typed, config.style[i], sizeof config.style[i]);
    char style[sizeof config.style[i]];
    MergeStyleText(style, sizeof style, kDefaultStyleParts[i], typed);
    // Only style 1 gives the buttons' face.
    if (!ParseProductButtonStyle(style, &look.styles[i], i == 0 ? &look.face : nullptr))
      ParseProductButtonStyle(kDefaultStyleParts[i], &look.styles[i], i == 0 ? &look.face : nullptr);
  }
  // Copies as many bytes as the target holds, so the configuration's field must be at least that
  // long; the last byte is then forced to 0.
  std::memcpy(look.pictureFolder, config.picturesFolder, sizeof look.pictureFolder);
  look.pictureFolder[sizeof look.pictureFolder - 1] = 0;
  look.pictureScale = config.pictureScale;
  return look;
}

// Reads the settings before anything depends on them, prepares catalogue and product panel, and
// runs the dialog. The dialog and the panel are locals that the screen and its window point to, so
// those pointers must be cleared before they go.
int KioskScreen::RunSelfService() {
  MESORA_TRACE(-270082);
  ReadWriteSelfServiceConfig(-1, &config, &texts);
  // A negative time counts as 0.
  SetAbandonTime(std::max<int>(config.abandonSeconds, 0));
  language = HostCurrentLanguage();
  if (config.activeVariants & 3) {
    // Loads variant 1 if it is active, otherwise variant 2, without asking, so the window opens
    // with products in place. The start event sets the variant back to 0, and the first tick then
    // asks the customer.
    variant = ChooseMenuVariant((config.activeVariants & 1) ? 0 : 1);
  } else if (w.catalogue) {
    w.catalogue->LoadCatalogue(0);
  }
  if (config.defaultGroup > 0) w.currentGroup = config.defaultGroup;
  KioskDialog dialog(*this);
  // Clears runningDialog on every way out of the function, an exception included, so no question
  // is later shown over a dialog that no longer exists.
  struct Shown {
    WDialogBase*& at;
    Shown(WDialogBase*& a, WDialogBase* d) : at(a) { at = d; }
    ~Shown() { at = nullptr; }
  } shown(runningDialog, &dialog);
  char entry[31] = {};
  ProductPanel panel(w);
  panel.SetLook(KioskProductButtonLook(config));
  w.productPanel = &panel;
  const bool upright = (config.options & kKioskVerticalScreen) != 0;
  if (upright && g_screenModeEntry) g_screenModeEntry(1);
  struct Running {
    // Remembers the screen that was running before and puts it back at the end, so a nested run
    // does not leave a wrong pointer behind.
    KioskScreen* outer;
    explicit Running(KioskScreen* s) : outer(g_runningScreen) { g_runningScreen = s; }
    ~Running() { g_runningScreen = outer; }
  } running(this);
  const int answer = RunDialogWithSlots(&dialog, upright ? kKioskUprightTemplate : kKioskTemplate, entry);
  if (upright && g_screenModeEntry) g_screenModeEntry(0);
  w.productPanel = nullptr;
  return answer;
}

void SetKioskScreenModeEntry(void (*entry)(int on)) { g_screenModeEntry = entry; }

KioskScreen* RunningKioskScreen() { return g_runningScreen; }

int KioskScreen::ItemRowTapped() {
  MESORA_TRACE(-270096);
  const bool had = HasItems();
  const int answer = w.ItemRowTapped();
  // Only the step from some items to none resets the turn. A tap on a list that was already empty
  // changes nothing.
  if (had && !HasItems()) {
    variant = 0;
    started = 0;
  }
  return answer;
}

int KioskScreen::IdleProgramCheck(int active) {
  MESORA_TRACE(-270095);
  return activity.CheckIdle(active, !HasItems());
}

// Runs one self-service window with its own order from start to end. The bill header and the lists
// are cleared before an order number is taken, and the bill locks are released once the screen has
// ended.
int RunSelfServiceScreen(CTowaryGastro* catalogue) {
  MESORA_TRACE(-270083);
  CZamowienie2 w;
  w.catalogue = catalogue;
  w.runMode = kWindowSelfService;
  w.windowMode = kWindowSelfService;
  std::memset(CRachunki::Current(), 0, sizeof(OrderHeaderRecord));
  w.ClearLists(1);
  w.orderNumber = static_cast<int16_t>(w.opcje.NextOrderNumber(2));
  KioskScreen screen(w);
  const int answer = screen.RunSelfService();
  // The number is given back only when no bill was stored; a stored one goes on using it.
  if (w.Ident_dok == 0) w.opcje.ReleaseOrderNumber(w.orderNumber);
  w.UnlockBillRecords();
  return answer;
}

}  // namespace mesora
