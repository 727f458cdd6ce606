// Moving items between the two orders of a split: quantities, "half" and
// the sum check.
#include "module/orders/move_items.h"

#include <cmath>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/inc/order_records.h"
#include "module/inc/trace.h"
#include "module/orders/zamowienie2.h"

namespace mesora {
namespace {

constexpr int kQuantityPadTemplate = 2289;

void SayMoveFailed() { ShowMessageBox("Uwaga", "Błąd przeniesienia pozycji towarowej."_mz, 0x3C008); }

}  // namespace

// For a quantity of 2500, cell 0 gives 2500 and cell 2 gives 1000; for 600 both give 600. The pad
// opens only for a positive quantity, and an answer below zero counts as cancelled.
int AskQuantityToMove(const char* lineName, int32_t quantity, int cell) {
  MESORA_TRACE(-637501);
  if (cell == 0) return quantity;
  if (cell == 2) return quantity > 1000 ? 1000 : quantity;
  if (quantity <= 0) return 0;
  const int typed = HostNumberPad(lineName, quantity, kQuantityPadTemplate, quantity);
  return typed > 0 ? typed : 0;
}

// Adds the values stored in the lines without recalculating them, so they have to be up to date
// before the call.
double ValueOfBothOrders(CZamowienie2& w) {
  MESORA_TRACE(-637502);
  double sum = 0;
  for (int l = 0; l < 3; ++l) {
    for (int i = 0; i < w.counts[l]; ++i) sum += w.lists[l][i].WartoscBrutto;
    for (int i = 0; i < w.savedCounts[l]; ++i) sum += w.savedLists[l][i].WartoscBrutto;
  }
  return sum;
}

int MoveHalfOfEveryLine(CZamowienie2& w) {
  MESORA_TRACE(-637503);
  const int current = w.currentList;
  int moved = 0;
  for (int l = 0; l < 3; ++l) {
    // The move call receives no list number, so the window's current list is switched to the one
    // being walked and put back at the end.
    w.currentList = l;
    // Lines go as they are moved: walk from the end so every line is seen once.
    for (int i = w.counts[l] - 1; i >= 0; --i) {
      // One move can take away more than one line, leaving i past the new end of the list.
      if (i >= w.counts[l]) continue;
      // A copy, because the move changes the list the line sits in.
      const OrderItemRecord line = w.lists[l][i];
      if (line.Status & (kItemAddOn | kItemSetComponent)) continue;
      // An odd quantity leaves the larger part behind: of 1001, 500 moves and 501 stays. A
      // quantity of 1 gives 0 and is skipped.
      const int32_t half = HalfQuantity(line.Ilosc);
      if (half == 0) continue;
      const int set = (line.Status & kItemSetMain) ? line.NrZestawu : 0;
      if (w.MoveItemQuantity(half, line.NrTowaru, set, w.lists, w.counts, w.savedLists, w.savedCounts) < 0) {
        SayMoveFailed();
        break;
      }
      ++moved;
    }
  }
  w.currentList = current;
  return moved;
}

// The value in before must come from ValueOfBothOrders ahead of the move. A mismatch is only
// reported; nothing is moved back. The tolerance applies to money times 10,000, so it absorbs
// floating-point noise only: 249900 against 250000 is reported as 24.99 and 25.00.
int CheckSumsAfterMove(CZamowienie2& w, double before) {
  MESORA_TRACE(-637504);
  w.RebuildCurrentList();
  w.RebuildCurrentList(w.savedLists, w.savedCounts);
  const double after = ValueOfBothOrders(w);
  if (std::fabs(after - before) < 0.00001) return 1;
  ShowMessageBoxF("Uwaga",
                  "Po przeniesieniu pozycji suma wartości zamówień (%.2f)\njest inna niż przed przeniesieniem "
                  "pozycji( %.2f)."_mz,
                  0x2001, after / 10000, before / 10000);
  return 0;
}

}  // namespace mesora
