/*
 * Turns an order's lines into one ticket per kitchen printer and reports which printers are
 * finished with. PrintKitchenTickets loads each printer's settings and templates into one shared
 * holder, and RenderKitchenTicket reads them from there, so loading has to come first. The spool
 * file is shared too: it is rewritten for each printer, previewed, sent and removed after the last
 * one. The optional summary under a ticket is gathered by SummaryAddLine.
 */
#include "module/kitchen/kitchen_send.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/inc/trace.h"
#include "module/kitchen/kuchnia.h"
#include "module/printing/print_routing.h"
#include "module/printing/print_sender.h"
#include "module/printing/print_template.h"
#include "module/products/groups.h"

namespace mesora {

const char* const kKitchenPrintFailedNote = "----- Wydruk powyższy zakończony błędem ------"_mz;

namespace {

constexpr int kLists = 3;
constexpr int kPointCall = 6;  // a step point of a call to a peer (kill tests)
// Kitchen options of the printer: a summary of the whole order under the
// ticket, and without the cancelled lines.
constexpr uint16_t kPrinterSummary = 0x1;
constexpr uint16_t kPrinterSummaryWithoutCancelled = 0x8;

// Headers, footers and separators pass no lines, so index stays -1 and count 0. The ticket code
// takes a result above 0 as text written.
int Expand(CDrukarki& holder, FILE* spool, PrintContextRecord* c, CGrupyTowaroweDlaGastro* groups, int slot,
           const OrderItemRecord* lines = nullptr, int index = -1, int count = 0) {
  return ExpandPrintTemplate(spool, c, &holder.Local(), lines, index, holder.Layout().templates[slot].text, count,
                             groups);
}

// The template of a line that has something new, -1 when it prints nothing.
int NewLineTemplate(const OrderItemRecord& l) {
  // The tests run by precedence: a deducted line prints nothing whatever its other bits, and the
  // add-on bit wins over both set bits.
  if (l.Status & kItemDeducted) return -1;
  if (l.Status & kItemAddOn) return kDodatekKuch;
  if (l.Status & kItemSetMain) return kZestawKuch;
  if (l.Status & kItemSetComponent) return kSklZestawKuch;
  return kPozycjeKuch;
}

// Unlike in NewLineTemplate, a deducted line does get a template here, the same one as a set
// component.
int ReducedLineTemplate(const OrderItemRecord& l) {
  return (l.Status & (kItemDeducted | kItemSetComponent)) ? kDodatekStornoKuch : kStornoKuch;
}

// Adds in 64 bits and clamps: 2147483000 + 1000 gives 2147483647 instead of overflowing.
int32_t SaturatedSum(int32_t a, int32_t b) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX));
}

}  // namespace

int SummaryAddLine(OrderItemRecord* summary, int capacity, const OrderItemRecord* line) {
  MESORA_TRACE(-63240);
  OrderItemRecord l;
  std::memcpy(&l, line, sizeof l);
  if (l.Identyfikator == 0) return -1;
  if (l.Status & kItemSetComponent) {
    if ((l.Ilosc == 0 && l.IloscStorno == 0) || (l.OpcjeSkladnika & 0x2)) return -1;
  } else if (l.Status & kItemDeducted) {
    // Reached only by lines that are not set components, so a component that is also deducted can
    // still enter the summary.
    return -1;
  }
  // Such a line counts as 1000 whatever its Ilosc: two lines of 350 and 420 add up to 2000, not
  // 770.
  const bool oneUnit = (l.FlagiTow & 0x4) != 0;
  for (int i = 0; i < capacity; ++i) {
    OrderItemRecord e;
    std::memcpy(&e, &summary[i], sizeof e);
    // Used entries stand without gaps, so the first empty one proves the product is not there yet.
    if (e.Identyfikator == 0) {
      l.IloscKuchnia = 0;
      if (oneUnit) l.Ilosc = 1000;
      std::memcpy(&summary[i], &l, sizeof l);
      return i;
    }
    if (e.NrMag != l.NrMag || e.Identyfikator != l.Identyfikator) continue;
    e.Ilosc = SaturatedSum(e.Ilosc, oneUnit ? 1000 : l.Ilosc);
    e.IloscStorno = SaturatedSum(e.IloscStorno, l.IloscStorno);
    std::memcpy(&summary[i], &e, sizeof e);
    return i;
  }
  return -1;  // full: the summary never grows past the room it was given
}

// Works in two passes: the first gathers totals and masks over the lists, because the header needs
// them, the second writes the lines. Header and footer are written even when no line prints, so
// the caller must go by the result, not by the file. A failed close also gives -1.
int RenderKitchenTicket(CDrukarki& holder, const PrintOrder& order, int printer, const char* spoolPath, int fire,
                        int zone) {
  MESORA_TRACE(-41510);
  PrintContextRecord c;
  BuildPrintContext(&c, order, true, zone);
  // The restaurant's product groups, for the group names of the lines.
  CGrupyTowaroweDlaGastro groups;
  FILE* spool = std::fopen(spoolPath, "wb");
  if (!spool) return -1;
  const uint16_t bit = static_cast<uint16_t>(1u << printer);

  int nonEmpty = 0, lineCount = 0;
  bool anyCourseStart = false;
  uint16_t unionMask = 0;
  for (int li = 0; li < kLists; ++li) {
    if (!order.lists[li] || order.counts[li] <= 0) continue;
    ++nonEmpty;
    lineCount += order.counts[li];
    for (int i = 0; i < order.counts[li]; ++i) {
      const OrderItemRecord l = OrderLineAt(order.lists[li], i);
      if (l.Status & kItemCourseSeparator) anyCourseStart = true;
      unionMask = static_cast<uint16_t>(unionMask | l.Drukarki);
      // Ilosc 3000, IloscKuchnia 1000 and CenaBrutto 125000 add 2 * 12.5 = 25; a reduced line
      // lowers the total.
      if (l.Drukarki & bit) c.ticketIncreaseTotal += (l.Ilosc - l.IloscKuchnia) / 1000.0 * l.CenaBrutto / 10000.0;
    }
  }
  c.printerMask = static_cast<int16_t>(unionMask);

  // Tried on a copy, so whatever it fills in stays out of c; only its answer is used, to choose
  // the header.
  PrintContextRecord probe = c;
  const bool customer = FillPrintContextCustomer(&probe, order.deliveryWord, order.bill);
  Expand(holder, spool, &c, &groups, customer ? kNaglowekWynos : kNaglowekKuch);

  bool printed = false, lastWrote = false;
  for (int li = 0; li < kLists; ++li) {
    const OrderItemRecord* list = order.lists[li];
    const int count = order.counts[li];
    if (!list || count <= 0) continue;
    c.subCourse = static_cast<int16_t>(li);
    // The course heading waits until a line really prints, so a course with nothing for this
    // printer leaves no heading.
    bool separatorPending = anyCourseStart || nonEmpty > 1;
    int course = 1;
    int previousItem = -1, previousSet = -1;
    for (int i = 0; i < count; ++i) {
      const OrderItemRecord l = OrderLineAt(list, i);
      // Compared with the line just before in the list, even one this printer skips. NrTowaru 10
      // then 11 asks for a separator when NrZestawu is 0 on both, but not when it is 3 on both.
      const bool betweenLines =
          previousItem != -1 && l.NrTowaru != previousItem && !(l.NrZestawu != 0 && l.NrZestawu == previousSet);
      previousItem = l.NrTowaru;
      previousSet = l.NrZestawu;
      // Counted before the printer filter, so after two separators the course is 3 on each
      // printer's ticket, even if one had nothing in course 2.
      if (l.Status & kItemCourseSeparator) {
        separatorPending = true;
        ++course;
      }
      if ((l.Status2 & 0x2) || (l.Status2 & 0x1000) || (l.Status & kItemNoPreparation) || !(l.Drukarki & bit)) continue;
      // A set component is judged over the whole list, not by its own quantities as the other
      // lines are.
      if (l.Status & kItemSetComponent) {
        if (!SetComponentPending(list, count, i)) continue;
      } else if ((l.Status & kItemCancelled) || l.Ilosc == l.IloscKuchnia) {
        continue;
      }
      if (separatorPending) {
        c.course = static_cast<int16_t>(course);
        Expand(holder, spool, &c, &groups, kPodzialDania);
        separatorPending = false;
      } else if (betweenLines) {
        Expand(holder, spool, &c, &groups, kPodzialPozycji);
      }
      int wrote = 0;
      auto put = [&](int slot, const OrderItemRecord* lines = nullptr) {
        const int n = Expand(holder, spool, &c, &groups, slot, lines ? lines : list, i, count);
        if (n > 0) wrote += n;
      };
      if (fire) {
        put(kNaOgien);
      } else if (l.Ilosc > l.IloscKuchnia) {
        if (l.Status & kItemDeducted) continue;
        if (l.MinutaWpisu) put(kMinutnik);
        const int slot = NewLineTemplate(l);
        if (slot == kZestawKuch && PricedByComponents(l)) {
          // The set's price as its components make it, on a copy of the list.
          std::vector<OrderItemRecord> copy(list, list + count);
          PriceSetLineForPrint(&copy[static_cast<size_t>(i)], list, count, i);
          put(slot, copy.data());
        } else {
          put(slot);
        }
      } else {
        if ((l.Status & kItemDeducted) && l.MinutaWpisu) put(kMinutnik);
        put(ReducedLineTemplate(l));
      }
      lastWrote = wrote > 0;
      if (lastWrote) printed = true;
    }
  }

  const LocalPrinterRecord& local = holder.Local();
  if (!fire && (local.options & kPrinterSummary) && lastWrote) {
    // Room for each line of all four lists, as each may be a different product: 3 + 2 + 0 lines
    // and 1 cancelled give 6.
    const int capacity = lineCount + (order.lists[3] ? std::max(order.counts[3], 0) : 0);
    std::vector<OrderItemRecord> summary(static_cast<size_t>(capacity));
    std::memset(summary.data(), 0, summary.size() * sizeof(OrderItemRecord));
    for (int li = 0; li < 4; ++li)
      for (int i = 0; order.lists[li] && i < order.counts[li]; ++i) {
        const OrderItemRecord l = OrderLineAt(order.lists[li], i);
        if ((l.Status2 & 0x2) || l.Identyfikator == 0 || !(l.Drukarki & bit)) continue;
        if ((local.options & kPrinterSummaryWithoutCancelled) && l.Ilosc == 0) continue;
        SummaryAddLine(summary.data(), capacity, &l);
      }
    std::fputs("\r\nPodsumowanie:\r\n", spool);
    int used = 0;
    while (used < capacity && summary[static_cast<size_t>(used)].Identyfikator != 0) ++used;
    // Each entry goes through the add-on template, whatever kind of line it came from.
    for (int i = 0; i < used; ++i) Expand(holder, spool, &c, &groups, kDodatekKuch, summary.data(), i, used);
  }

  c.printerMask = static_cast<int16_t>(unionMask);
  Expand(holder, spool, &c, &groups, kStopkaKuch);
  // Text still in the buffer is written by the close; if that fails the ticket may be cut short
  // and must not be sent.
  const bool closed = std::fclose(spool) == 0;
  if (!closed) return -1;
  return printed ? 0 : 1;
}

// If printer 0 prints, 1 is left out by the waiter and 2 fails, *printedMask gets 1 + 2 = 3 and
// the result is 0.
int PrintKitchenTickets(PrintOrder& order, int* printedMask, int handheld, int fire, int zone, int printerMask,
                        const std::function<void(int)>* printerSent) {
  MESORA_TRACE(-41511);
  int printed = 0;
  bool anyKitchen = false, anyDone = false;
  CDrukarki holder;
  const std::string spool = SpoolFilePath("drkuch%d.txt");
  OrderItemRecord* const* lists = order.lists;
  const int* counts = order.counts;
  for (int p = 0; p < kPrinterCount; ++p) {
    GetLocalPrinterSettings(&holder.Local(), p, nullptr);
    const LocalPrinterRecord r = holder.Local();
    if (r.model == 0 || !(r.roles & kRoleKitchen)) continue;
    anyKitchen = true;
    const int bit = 1 << p;
    // A printer switched off, or one the waiter did not choose, counts as
    // done. The one the waiter left out has its bit set: its lines count
    // as gone. A switched-off one keeps its bit clear: it printed nothing,
    // so its lines stay to be printed (the caller says so).
    if (!(r.roles & kPrinterActive)) {
      anyDone = true;
      continue;
    }
    if (!(printerMask & bit)) {
      printed |= bit;
      anyDone = true;
      continue;
    }
    ApplyPrinterRouting(lists, counts, &r, p);
    holder.LoadKitchenPrinter(&holder.Layout(), p, nullptr);
    // Leaves before anyDone is set, so when each kitchen printer ends here the result is 1.
    if (RenderKitchenTicket(holder, order, p, spool.c_str(), fire, zone) != 0) continue;
    if (PreviewAndLogSpoolFile(p, spool.c_str(), &r, handheld ? 0x10 : 0x1) == -1) continue;
    // Called with 0 before the send and with 1 only after the send returned 0, so a failed send
    // never gets the second call.
    SetPrintedOnMark(0, lists, counts, p);
    if (WyslijDoDrukarek(holder, p, spool.c_str(), handheld) == 0) {
      printed |= bit;
      MarkExclusivePrinted(lists, counts, &r, p);
      SetPrintedOnMark(1, lists, counts, p);
      // Both checks are needed: the pointer may be null, and calling an empty std::function
      // throws.
      if (printerSent && *printerSent) (*printerSent)(p);
      HostStepPoint(kPointCall, "kuchnia: bon drukarki wysłany");
    } else {
      // Done, without its bit: the caller tells the waiter, the lines stay.
      LogPrinterNote(p, kKitchenPrintFailedNote, &r);
    }
    anyDone = true;
  }
  ::unlink(spool.c_str());
  if (printedMask) *printedMask = printed;
  return anyDone ? 0 : anyKitchen ? 1 : 2;
}

}  // namespace mesora
