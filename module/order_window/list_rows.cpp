// The order window's rows of a folded list: the line of a row and a line
// moved to a row.
#include "module/orders/order_line_lists.h"

#include <climits>
#include <cstdlib>

#include "hostapi/host_slots.h"
#include "module/inc/growable_array.h"
#include "module/inc/trace.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {
namespace {

constexpr int16_t kWeighedProduct = 0x0004;  // FlagiTow
constexpr uint16_t kComponentQuantityOne = 0x0040;
constexpr uint16_t kComponentHidden = 0x0080;

}  // namespace

// Without folding, the row is the index and comes back unchecked. When folded, the visible lines
// are counted up to the row: with a closed set of one main line and two components followed by a
// plain line, row 1 gives index 3. A row past the last visible line gives -1.
int CZamowienie2::RowToLineIndex(int row, OrderItemRecord* const* arrays, const int* lineCounts, int list) const {
  MESORA_TRACE(-31245);
  if (!setsFolded) return row;
  if (!arrays || !lineCounts || list < 0 || list >= kOrderLists || row < 0) return -1;
  int visible = 0;
  for (int i = 0; i < lineCounts[list]; ++i) {
    const OrderItemRecord& l = arrays[list][i];
    const bool component = (l.Status & kItemSetComponent) && !(l.Status & kItemSetMain);
    // A component shows only while its own set is the open one, and even then not if its own
    // options hide it.
    const bool hidden = component && (l.NrZestawu != openSet || (l.OpcjeSkladnika & kComponentHidden));
    if (hidden) continue;
    if (visible == row) return i;
    ++visible;
  }
  return -1;
}

OrderItemRecord* CZamowienie2::RowToLine(OrderItemRecord* const* arrays, const int* lineCounts, int row,
                                         int list) const {
  MESORA_TRACE(-31246);
  return LineAtIndex(arrays, lineCounts, RowToLineIndex(row, arrays, lineCounts, list), list);
}

// The bounds are checked here because an unfolded row arrives unchecked; a bad index gives null.
OrderItemRecord* CZamowienie2::LineAtIndex(OrderItemRecord* const* arrays, const int* lineCounts, int i, int list) {
  if (!arrays || !lineCounts || list < 0 || list >= kOrderLists || i < 0 || i >= lineCounts[list]) return nullptr;
  return &arrays[list][i];
}

// Puts the tapped line at the ordering position and steps that position on. From A B C D with
// position 1, tapping D gives A D B C and position 2. Tapping a line above the position moves
// nothing and returns 1.
int CZamowienie2::MoveLineToPosition(int row) {
  MESORA_TRACE(-31247);
  const int n = counts[currentList];
  const int tapped = RowToLineIndexOwn(row);
  const int position = RowToLineIndexOwn(orderingPosition);
  OrderItemRecord* ls = lists[currentList];
  if (tapped < 0 || tapped >= n || position < 0 || position >= n) return 1;
  if (tapped == position) {
    ++orderingPosition;
  } else if (tapped > 0 && tapped > position) {
    // The copy comes first because the shift overwrites the tapped slot.
    const OrderItemRecord moved = ls[tapped];
    std::memmove(&ls[position + 1], &ls[position], static_cast<size_t>(tapped - position) * sizeof(OrderItemRecord));
    ls[position] = moved;
    ++orderingPosition;
  } else {
    return 1;
  }
  // Also 1 once the position has passed the last line, so 0 means another line can be placed.
  return RowToLineIndexOwn(orderingPosition) < 0 || RowToLineIndexOwn(orderingPosition) >= n ? 1 : 0;
}

}  // namespace mesora
