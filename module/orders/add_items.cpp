// Lines entering an order: item numbering and merging of a repeated
// product.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/register_catalogue.h"
#include "module/core/messages.h"
#include "module/inc/money.h"
#include "module/inc/trace.h"
#include "module/orders/order_line_lists.h"
#include "module/orders/zamowienie.h"
#include "module/products/order_line.h"

namespace mesora {
namespace {

// Puts a line into the current order list, either by adding its quantity to a matching line or by
// appending it. InsertItem chooses by its mode, asks Mergeable about the stored lines from the top
// down, and numbers new lines one above HighestItemNumber. The number queries read the same
// current list and give 0 when there is none.
constexpr uint16_t kNoMerge = kItemAddOn | kItemSetComponent | kItemSetMain | kItemCourseSeparator;

short HighestItemNumber(const OrderItemRecord* list, int count) {
  short highest = 0;
  for (int i = 0; i < count; ++i)
    if (list[i].NrTowaru > highest) highest = list[i].NrTowaru;
  return highest;
}

// A stored line qualifies only while its IloscKuchnia is 0 and the item agrees with it in every
// field compared here; a different CenaBrutto alone keeps the two apart.
bool Mergeable(const OrderItemRecord* list, int count, int at, const OrderItemRecord& item) {
  const OrderItemRecord& l = list[at];
  if ((l.Status & kNoMerge) || l.IloscKuchnia != 0) return false;
  if (l.FlagiTow & 0x4) return false;
  if (l.NrMag != item.NrMag || l.Identyfikator != item.Identyfikator || l.CenaBrutto != item.CenaBrutto ||
      l.NrOperatora != item.NrOperatora || l.NrSali != item.NrSali || l.NrStolika != item.NrStolika ||
      l.NrZamowienia != item.NrZamowienia || l.MinutaWpisu != item.MinutaWpisu || l.Mnoznik != item.Mnoznik)
    return false;
  if ((l.Status & 0x2000) != (item.Status & 0x2000) || (l.Status2 & 0x1) != (item.Status2 & 0x1) ||
      (l.FlagiTow & 0x4000) != (item.FlagiTow & 0x4000))
    return false;
  if (std::memcmp(l.Uwagi, item.Uwagi, sizeof l.Uwagi) != 0 || std::memcmp(l.Symbol, item.Symbol, sizeof l.Symbol) != 0)
    return false;
  // A later line with the same number, such as an add-on, belongs to this one, and a later
  // separator closes its course, so either one rules the merge out.
  for (int j = at + 1; j < count; ++j)
    if (list[j].NrTowaru == l.NrTowaru || (list[j].Status & kItemCourseSeparator)) return false;
  return true;
}

}  // namespace

int CZamowienie::InsertItem(short mode, const OrderItemRecord* item, OrderItemRecord** lineLists, int* lineCounts) {
  MESORA_TRACE(-3610);
  if (!item) return -1;
  OrderItemRecord** ls = lineLists ? lineLists : lists;
  int* cs = lineCounts ? lineCounts : counts;
  const int c = currentList;
  if (c < 0 || c >= kOrderLists) return -1;
  const int count = cs[c];
  OrderItemRecord copy = *item;  // the item may lie in the list itself
  if (!GrowOrderLines(ls[c], count + 1)) return -1;
  OrderItemRecord* list = ls[c];
  // Mode -2 appends the item with the number it brings, while -1 and -3 fill in a number only
  // where it is 0; none of the three merges.
  if (mode != -2) {
    // The numbers are those of the list being filled (also when the caller
    // passes arrays of its own).
    const short highest = HighestItemNumber(list, count);
    if (mode == -1 || mode == -3) {
      if (copy.NrTowaru == 0) copy.NrTowaru = static_cast<int16_t>(highest + 1);
    } else if ((copy.Status & kItemAddOn) && mode >= 0) {
      // The add-on takes the number of the nearest line at or above mode that is not an add-on:
      // with a product numbered 3 at index 0, its add-on at index 1 and mode 1, the search steps
      // back to index 0 and copies 3.
      for (int j = mode < count ? mode : count - 1; j >= 0; --j) {
        if (!(list[j].Status & kItemAddOn)) {
          copy.NrTowaru = list[j].NrTowaru;
          break;
        }
      }
    } else {
      for (int j = 0; j < count; ++j) {
        if (!Mergeable(list, count, j, copy)) continue;
        list[j].Ilosc += copy.Ilosc;
        list[j].IloscKuchnia += copy.IloscKuchnia;
        RecalcOrderItem(&list[j], 0);
        return j;
      }
      // Add-ons and set components that get here keep their number; another line gets 5 when the
      // highest is 4.
      if ((copy.Status & (kItemAddOn | kItemSetComponent)) == 0) copy.NrTowaru = static_cast<int16_t>(highest + 1);
    }
  }
  list[count] = copy;
  RecalcOrderItem(&list[count], 0);
  cs[c] = count + 1;
  return count;
}

short CZamowienie::MaxItemNumber() {
  MESORA_TRACE(-3611);
  const int c = currentList;
  if (c < 0 || c >= kOrderLists || !lists[c]) return 0;
  return HighestItemNumber(lists[c], counts[c]);
}

short CZamowienie::MaxSetNumber() {
  MESORA_TRACE(-3612);
  const int c = currentList;
  if (c < 0 || c >= kOrderLists || !lists[c]) return 0;
  short highest = 0;
  for (int i = 0; i < counts[c]; ++i)
    if (lists[c][i].NrZestawu > highest) highest = lists[c][i].NrZestawu;
  return highest;
}

}  // namespace mesora
