// The order's lines to the kitchen: sends of the order, a course or one
// line, reprints, lists marked sent, and changed quantities announced.
#include <cstring>
#include <string>
#include <vector>

#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/kitchen/kitchen_send.h"
#include "module/kitchen/kuchnia.h"
#include "module/printing/print_preview.h"
#include "module/orders/zamowienie.h"

namespace mesora {

namespace {

constexpr int kKitchenLists = 3;
constexpr int kAllPrinters = 0x0FFF;
constexpr uint16_t kAskForKitchenPrinters = 0x0800;
constexpr uint16_t kHeldBack = 0x0002;
constexpr uint16_t kHoldOnce = 0x0010;
constexpr uint16_t kTakenByExclusive = 0x1000;
constexpr int kMessageStyle = 0x3C008;

const char* const kLineNotPrinted =
    "Problem z wydrukiem w kuchni.\nPozycja: %.40s\nPozycja zostanie wydrukowana następnym razem"_mz;
const char* const kSomePrinterFailed = "Problem z wydrukiem w kuchni.\nNa jednej z drukarek nie wydrukowano zamówienia"_mz;
const char* const kPrintedCount = "Ilość wydrukowanych pozycji w kuchni: %d"_mz;

// The order's identity for the kitchen, over the lists given.
PrintOrder KitchenView(const CZamowienie& o, OrderItemRecord* const* lists, const int* counts,
                       const OrderHeaderRecord* bill) {
  PrintOrder v;
  for (int l = 0; l < kKitchenLists; ++l) {
    v.lists[l] = lists[l];
    v.counts[l] = lists[l] ? counts[l] : 0;
  }
  v.hall = o.stoliki.currentHall;
  v.table = o.tableNumber;
  v.operatorNumber = o.stoliki.operatorNumber;
  v.orderNumber = o.orderNumber;
  v.deliveryWord = (o.status & 0x100) ? o.takeawayValue : 0;
  v.description = o.opis;
  v.bill = bill;
  return v;
}

int ToTerminal(const CZamowienie& o, PrintOrder& v, int mask) {
  return SendItemsToKitchenTerminal(v.lists, v.counts, v.hall, v.table, v.operatorNumber, v.orderNumber, o.Ident_dok,
                                    static_cast<int>(o.status), mask, "");
}

// Whether a line needs the kitchen at all and waits for it now.
bool PendingForKitchen(const OrderItemRecord& l) {
  return !(l.Status & kItemNoPreparation) && !(l.Status & kItemCourseSeparator) && !(l.Status2 & kHeldBack) &&
         l.Ilosc != l.IloscKuchnia;
}

void MarkKnown(OrderItemRecord* line) {
  line->IloscKuchnia = line->Ilosc;
  RecalcOrderItem(line, 0);
}

// A line whose printers did not print goes out with the next send.
void SayLineNotPrinted(const CZamowienie& o, const OrderItemRecord& line) {
  if (!o.failureMessages) return;
  char name[sizeof line.Nazwa];
  PutText(name, std::string(line.Nazwa, strnlen(line.Nazwa, sizeof line.Nazwa)).c_str());
  ShowMessageBoxF("Uwaga", kLineNotPrinted, kMessageStyle, name);
}

// Whether the line reached the kitchen: printed on one of its printers, or
// with no kitchen printer in use, shown on the kitchen display (whose send
// marked it).
bool ReachedKitchen(const OrderItemRecord& line, int printResult, int printed) {
  if (printResult == 2) return line.Ilosc == line.IloscKuchnia;
  return (line.Drukarki & printed & kAllPrinters) != 0;
}

// One line on its own to the kitchen printers and display; it counts as
// known only when it reached the kitchen, else it stays pending and the
// waiter is told.
void SendSingleLine(CZamowienie& o, OrderItemRecord* line) {
  OrderItemRecord* lists[kKitchenLists] = {line, nullptr, nullptr};
  const int counts[kKitchenLists] = {1, 0, 0};
  PrintOrder view = KitchenView(o, lists, counts, nullptr);
  const int32_t kitchenBefore = line->IloscKuchnia;
  int printed = 0;
  const int result = PrintKitchenTickets(view, &printed, 0, 0, o.zoneNumber, kAllPrinters);
  ToTerminal(o, view, result == 2 ? kAllPrinters : printed);
  if (ReachedKitchen(*line, result, printed)) {
    MarkKnown(line);
    return;
  }
  line->IloscKuchnia = kitchenBefore;
  SayLineNotPrinted(o, *line);
}

// Restores a field of a line when it goes out of scope.
class RestoreNotes {
 public:
  explicit RestoreNotes(OrderItemRecord* line) : line_(line) { std::memcpy(saved_, line->Uwagi, sizeof saved_); }
  ~RestoreNotes() { std::memcpy(line_->Uwagi, saved_, sizeof saved_); }
  RestoreNotes(const RestoreNotes&) = delete;
  RestoreNotes& operator=(const RestoreNotes&) = delete;

 private:
  OrderItemRecord* line_;
  char saved_[sizeof(OrderItemRecord::Uwagi)];
};

// Only course `course` of list `list` goes: every other line is held back.
void HoldBackOtherCourses(OrderItemRecord* const* lists, const int* counts, int list, int course) {
  for (int l = 0; l < kKitchenLists; ++l) {
    int current = 1;
    for (int i = 0; lists[l] && i < counts[l]; ++i) {
      OrderItemRecord& line = lists[l][i];
      if (line.Status & kItemCourseSeparator) ++current;
      if (l == list && current == course) line.Status2 = static_cast<uint16_t>(line.Status2 & ~kHeldBack);
      else line.Status2 = static_cast<uint16_t>(line.Status2 | kHeldBack);
    }
  }
}

template <class F>
void ForEachKitchenLine(CZamowienie& o, F f) {
  for (int l = 0; l < kKitchenLists; ++l)
    for (int i = 0; o.lists[l] && i < o.counts[l]; ++i) f(l, o.lists[l][i]);
}

// A copy of line `index` of the current list printed as if nothing of it
// had been sent (with the fire flag: on the "NaOgien" template); the order
// is not changed. Non-zero when one of the line's printers printed it.
int PrintLineInFull(const CZamowienie& o, int index, int fire) {
  if (o.currentList < 0 || o.currentList >= kKitchenLists || index < 0 || index >= o.counts[o.currentList]) return 0;
  OrderItemRecord copy;
  std::memcpy(&copy, &o.lists[o.currentList][index], sizeof copy);
  if (copy.Status & (kItemCourseSeparator | kItemNoPreparation | kItemCancelled)) return 0;
  copy.IloscKuchnia = 0;
  copy.Status2 = static_cast<uint16_t>(copy.Status2 & ~(kHeldBack | kTakenByExclusive));
  OrderItemRecord* view[kKitchenLists] = {&copy, nullptr, nullptr};
  const int viewCounts[kKitchenLists] = {1, 0, 0};
  PrintOrder order = KitchenView(o, view, viewCounts, nullptr);
  int printed = 0;
  const int result = PrintKitchenTickets(order, &printed, 0, fire, o.zoneNumber, kAllPrinters);
  return result == 0 && (copy.Drukarki & printed & kAllPrinters) != 0 ? 1 : 0;
}

}  // namespace

bool LineWaitsForKitchen(const OrderItemRecord& line) { return PendingForKitchen(line); }

int CZamowienie::SendToKitchen(int showCount, int printMode, int noTerminal, int list, int course, int printersDone,
                              const std::function<void(int)>* printerSent) {
  MESORA_TRACE(-31500);
  // 1-3. The held-back marks of this send.
  if (course > 0) {
    HoldBackOtherCourses(lists, counts, list, course);
  } else if (course == 0) {
    ForEachKitchenLine(*this, [](int, OrderItemRecord& l) { l.Status2 = static_cast<uint16_t>(l.Status2 & ~kHeldBack); });
  }
  ForEachKitchenLine(*this, [](int, OrderItemRecord& l) {
    if (l.Status2 & kHoldOnce) l.Status2 = static_cast<uint16_t>(l.Status2 | kHeldBack);
    l.Status2 = static_cast<uint16_t>(l.Status2 & ~kTakenByExclusive);
  });

  // 4. The printers chosen by the waiter.
  int mask = kAllPrinters;
  if ((opcje.Data().local.printOptions & kAskForKitchenPrinters) && printMode == 0 && noTerminal == 0) {
    const int chosen = ChooseKitchenPrinters(kRoleKitchen, 1, -1);
    if (chosen < 0) return -1;
    mask = chosen;
  }

  // The lines waiting for the kitchen are taken before anything is sent:
  // the display's send marks what it shows, and a line whose printers all
  // failed must still be found pending afterwards.
  std::vector<std::pair<OrderItemRecord*, int32_t>> pending;
  ForEachKitchenLine(*this, [&](int, OrderItemRecord& l) {
    const int32_t before = l.IloscKuchnia;
    if (PendingForKitchen(l)) pending.emplace_back(&l, before);
  });

  // 5-6. Printers, then the display.
  PrintOrder view = KitchenView(*this, lists, counts, CRachunki::Current());
  int printed = 0;
  const int result = PrintKitchenTickets(view, &printed, printMode, 0, zoneNumber, mask & ~printersDone, printerSent);
  const bool shown = !noTerminal && ToTerminal(*this, view, result == 2 ? kAllPrinters : printed) == 0;
  if (result == 2 && !shown) {
    for (auto& [line, before] : pending) line->IloscKuchnia = before;
    return -1;
  }

  // 7. What went.
  int sent = 0;
  bool partial = false;
  for (auto& [line, before] : pending) {
    const int own = line->Drukarki & kAllPrinters;
    if (result != 2 && (own & ~printed)) partial = true;
    if (ReachedKitchen(*line, result, printed)) {
      MarkKnown(line);
      ++sent;
      continue;
    }
    line->IloscKuchnia = before;
    SayLineNotPrinted(*this, *line);
  }

  // 8-11.
  ForEachKitchenLine(*this, [](int, OrderItemRecord& l) { l.Status2 = static_cast<uint16_t>(l.Status2 & ~kHoldOnce); });
  if (partial && failureMessages) ShowMessageBoxF("Uwaga", "%s", kMessageStyle, kSomePrinterFailed);
  if (showCount && sent > 0 && failureMessages) ShowMessageBoxF("Uwaga", kPrintedCount, kMessageStyle, sent);
  status &= ~0xC0u;
  return result;
}

int CZamowienie::SendLineToKitchen(int index) {
  MESORA_TRACE(-31501);
  if (currentList < 0 || currentList >= kKitchenLists || index < 0 || index >= counts[currentList]) return 1;
  OrderItemRecord* line = &lists[currentList][index];
  line->Status2 = static_cast<uint16_t>(line->Status2 & ~kHeldBack);
  SendSingleLine(*this, line);
  return 1;
}

void CZamowienie::ReprintLineInKitchen(int index) {
  MESORA_TRACE(-31502);
  PrintLineInFull(*this, index, 0);
}

int CZamowienie::FireLine(int index) {
  MESORA_TRACE(-31506);
  return PrintLineInFull(*this, index, 1);
}

int CZamowienie::PrintKitchenCopy(int list, int course) {
  MESORA_TRACE(-31505);
  // The copy prints from copies of the lines as if nothing had been sent;
  // the order's own kitchen quantities stay as they are.
  std::vector<OrderItemRecord> copies[kKitchenLists];
  OrderItemRecord* view[kKitchenLists] = {};
  int viewCounts[kKitchenLists] = {};
  for (int l = 0; l < kKitchenLists; ++l) {
    if (!lists[l] || counts[l] <= 0) continue;
    copies[l].assign(lists[l], lists[l] + counts[l]);
    for (OrderItemRecord& c : copies[l]) {
      c.IloscKuchnia = 0;
      c.Status2 = static_cast<uint16_t>(c.Status2 & ~(kHeldBack | kHoldOnce | kTakenByExclusive));
    }
    view[l] = copies[l].data();
    viewCounts[l] = counts[l];
  }
  if (course > 0) HoldBackOtherCourses(view, viewCounts, list, course);
  PrintOrder order = KitchenView(*this, view, viewCounts, CRachunki::Current());
  int printed = 0;
  const int result = PrintKitchenTickets(order, &printed, 0, 0, zoneNumber, kAllPrinters);
  if (result != 0) return result;
  // A printer that failed counts as handled: the copy went only when every
  // line it held reached one of its printers.
  for (int l = 0; l < kKitchenLists; ++l)
    for (const OrderItemRecord& c : copies[l])
      if (PendingForKitchen(c) && (c.Drukarki & kAllPrinters) && !ReachedKitchen(c, result, printed)) return 1;
  return 0;
}

void CZamowienie::MarkListSentWithoutPrinting(int list) {
  MESORA_TRACE(-31503);
  if (list < 0 || list >= kOrderLists) return;
  for (int i = 0; lists[list] && i < counts[list]; ++i)
    if (!(lists[list][i].Status & kItemNoPreparation)) MarkKnown(&lists[list][i]);
}

int CZamowienie::AnulujPozycjeZamowieniaWKuchni(int index) {
  MESORA_TRACE(-31504);
  if (currentList < 0 || currentList >= kKitchenLists || index < 0 || index >= counts[currentList]) return 1;
  OrderItemRecord* list = lists[currentList];
  OrderItemRecord* line = &list[index];
  // The names of its add-ons (at most four, ten letters each) stand in
  // for its notes on the ticket.
  std::string addOns;
  int taken = 0;
  for (int i = 0; i < counts[currentList] && taken < 4; ++i) {
    const OrderItemRecord& a = list[i];
    if (i == index || !(a.Status & kItemAddOn) || a.Ilosc < 1 || a.NrTowaru != line->NrTowaru) continue;
    if ((a.Status & kItemSetComponent) && (a.OpcjeSkladnika & 0x2)) continue;
    if (taken++) addOns += ',';
    addOns.append(a.Nazwa, strnlen(a.Nazwa, 10));
  }
  {
    const RestoreNotes notes(line);
    if (!addOns.empty()) PutText(line->Uwagi, addOns.c_str());
    line->Status2 = static_cast<uint16_t>(line->Status2 & ~kHeldBack);
    SendSingleLine(*this, line);
    LogOrderLine(line, "AnulujPozycjeZamowieniaWKuchni");
  }
  return 1;
}

}  // namespace mesora
