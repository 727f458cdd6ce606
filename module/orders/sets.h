#pragma once
// Sets in an order: the price level of a line's price mask, the value of a
// set's extra components and the set price that grows with them. The set
// operations of the order itself (the set pricing) are members of
// CZamowienie, in sets.cpp; the window's (AddSetToOrder) are in
// module/order_window/set_adding.cpp.
#include "module/inc/order_records.h"
#include "module/products/product_records.h"

namespace mesora {

class CTowaryGastro;

// The lowest set bit among bits 0-9 of a line's price mask (NrCeny): the
// price column 0-9 it selects; 0 when none of them is set.
int PriceLevelFromMask(int mask);

// The sum of the prices B at `level` of the products of the set's
// components (Status & 0x300 = 0x100, not cancelled) among `count` lines,
// the first `freeCount` of them in list order left out; products not in
// the catalogue add nothing.
double SetExtraComponentsValue(const OrderItemRecord* lines, int count, int setNumber, int level, int freeCount,
                               CTowaryGastro* catalogue);
// The same sum at a price index, the first `skip` components left out
// when skip is above 0 (set_prices.cpp).
double SumSetLinePrices(const OrderItemRecord* lines, int count, int setNumber, int priceIndex, int skip,
                        CTowaryGastro* catalogue);

// The value of the set's component lines (Status 0x100 without 0x200, not
// cancelled) among the lines, money x 10,000 (set_prices.cpp).
double SumSetComponentValues(const OrderItemRecord* lines, unsigned count, int setNumber);

// A set's component among the catalogue's groups: the shown groups in
// their display order first, then any group (a group the screen hides
// still holds the product); null when no group has it.
ProductEntry* FindComponentInGroups(CTowaryGastro* catalogue, short productId, short warehouse);

// Component flags of a set's slot as the order takes them.
inline constexpr uint16_t kSlotLeftOut = 0x0001;     // not taken, unless also kSlotTaken
inline constexpr uint16_t kSlotDeselected = 0x0020;  // taken at quantity 0, cancelled
inline constexpr uint16_t kSlotTaken = 0x8000;

// The main line and the components of a set.
inline constexpr uint16_t kMainOrComponent = kItemSetMain | kItemSetComponent;
// A set's component, not its main line.
inline bool IsComponentOnly(const OrderItemRecord& l) { return (l.Status & kMainOrComponent) == kItemSetComponent; }
// The set's lines of one list (main and components), each given to f.
template <typename F>
void ForSetLines(OrderItemRecord* lines, int count, int setNumber, F f) {
  for (int i = 0; lines && i < count; ++i)
    if (lines[i].NrZestawu == setNumber && (lines[i].Status & kMainOrComponent)) f(lines[i]);
}

}  // namespace mesora
