// Moving quantities of order lines: between two orders (the split of an
// order on the item-moving screen) and into the cancelled list.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/register_catalogue.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/registers.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"
#include "module/orders/id_dok_zamowienia.h"
#include "module/orders/order_line_lists.h"
#include "module/orders/zamowienie.h"
#include "module/inc/run_dialog.h"

namespace mesora {
namespace {

constexpr int16_t kWeighedProduct = 0x0004;  // FlagiTow
constexpr uint16_t kRightSplitOthers = 0x20;  // rights word 3
constexpr const char* kSplitName = "PodzialZamowienia";

bool SameTargetLine(const OrderItemRecord& a, const OrderItemRecord& b) {
  return a.NrTowaru == b.NrTowaru && a.NrMag == b.NrMag && a.Identyfikator == b.Identyfikator &&
         a.CenaBrutto == b.CenaBrutto && a.NrOperatora == b.NrOperatora && a.NrSali == b.NrSali &&
         a.NrStolika == b.NrStolika && a.NrZamowienia == b.NrZamowienia && a.Mnoznik == b.Mnoznik &&
         (a.Status & kItemAddOn) == (b.Status & kItemAddOn);
}

}  // namespace

// Quantities are thousandths of a unit. The lines stay in the source list, if need be at quantity
// 0, and sourceCounts is not changed. The result counts the source lines that gave something, or
// is -1 when the target cannot grow, and then nothing has moved yet.
int CZamowienie::MoveItemQuantity(int32_t quantity, int itemNumber, int setNumber, OrderItemRecord** source,
                                  int* sourceCounts, OrderItemRecord** target, int* targetCounts) {
  MESORA_TRACE(-31200);
  const int l = currentList;
  const int n = sourceCounts[l];
  // A source line adds at most one target line, so room for n more is enough. The array does not
  // grow inside the loop, and `into` stays valid.
  if (!GrowOrderLines(target[l], targetCounts[l] + n)) return -1;
  OrderItemRecord* src = source[l];
  const OrderItemRecord* main = nullptr;
  for (int i = 0; i < n && !main; ++i)
    if (src[i].NrTowaru == itemNumber && !(src[i].Status & kItemAddOn)) main = &src[i];
  // Taken before the main line itself loses its part.
  const bool weighedMain = main && (main->FlagiTow & kWeighedProduct);
  const bool wholeMain = main && quantity >= main->Ilosc;
  int moved = 0;
  for (int i = 0; i < n; ++i) {
    OrderItemRecord& line = src[i];
    const bool ofItem = itemNumber != 0 && line.NrTowaru == itemNumber;
    const bool ofSet = line.NrZestawu != 0 && line.NrZestawu == setNumber;
    if (!ofItem && !ofSet) continue;
    // Each line gives at most what it holds. Moving 2000 from a line of 3000 with 2500 sent to the
    // kitchen takes 2000 of both and leaves 1000 and 500.
    int32_t amount = std::min(quantity, int32_t{line.Ilosc});
    int32_t kitchen = std::min(amount, int32_t{line.IloscKuchnia});
    // For a dish of 350 moved whole, the minimum above would take 350 of an add-on of 1000, so the
    // add-on's full quantity is taken instead. An add-on that is itself weighed keeps the minimum.
    if (weighedMain && &line != main && (line.Status & kItemAddOn) && !(line.FlagiTow & kWeighedProduct)) {
      // The add-ons of a weighed dish go with the whole dish only.
      if (!wholeMain) continue;
      amount = line.Ilosc;
      kitchen = line.IloscKuchnia;
    }
    if (amount <= 0) continue;
    OrderItemRecord copy = line;
    copy.Ilosc = amount;
    copy.IloscKuchnia = kitchen;
    line.Ilosc -= amount;
    line.IloscKuchnia -= kitchen;
    RecalcOrderItem(&line, 0);
    OrderItemRecord* into = nullptr;
    // targetCounts grows during the loop, so a line appended for an earlier source line can also
    // take this quantity.
    for (int t = 0; t < targetCounts[l] && !into; ++t)
      if (SameTargetLine(target[l][t], copy)) into = &target[l][t];
    if (into) {
      into->Ilosc += copy.Ilosc;
      into->IloscKuchnia += copy.IloscKuchnia;
      RecalcOrderItem(into, 0);
    } else {
      into = &target[l][targetCounts[l]++];
      *into = copy;
      RecalcOrderItem(into, 0);
    }
    ++moved;
  }
  return moved;
}

// Files a cancelled copy in list 3 and leaves the given line as it is. The cancelled quantity is
// the difference, so 3000 before and 1000 after give 2000.
void CZamowienie::PrzeniesPozycjeZamowieniaDoAnulowanych(const OrderItemRecord* line, int32_t before, int32_t after) {
  MESORA_TRACE(-31201);
  if (!line) return;
  const OrderItemRecord copy = *line;  // the line may lie in a list that moves
  if (!GrowOrderLines(lists[3], counts[3] + 1)) return;
  OrderItemRecord& c = lists[3][counts[3]];
  c = copy;
  c.IloscStorno = before - after;
  c.Status = static_cast<uint16_t>(c.Status | kItemCancelled);
  c.NrDania = 3;
  char date[16] = {}, time[16] = {};
  HostTodayDate(date);
  HostCurrentTime(time);
  PutText(c.DataStorno, date);
  PutText(c.GodzStorno, time);
  c.NrOperatoraStorno = static_cast<int16_t>(stoliki.operatorNumber);
  RecalcOrderItem(&c, 0);
  // Counted once the new line is complete; a failed growth above leaves the list and its count as
  // they were.
  ++counts[3];
  LogOrderLine(&c, "PrzeniesPozycjeZamowieniaDoAnulowanych");
}

}  // namespace mesora
