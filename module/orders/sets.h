#pragma once
// Sets in an order: the price level of a line's price mask, the value of a
// set's extra components and the set price that grows with them. The set
// operations of the order objects themselves (AddSetToOrder, the set
// pricing) are members of CZamowienie and CZamowienie2, in sets.cpp.
#include "module/inc/order_records.h"
#include "module/products/product_records.h"

namespace mesora {

class CTowaryGastro;
class CZamowienie2;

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

// The main line of a set whose components the guest chooses: its
// catalogue price at `level` (prices B), raised by what the components
// chosen in the window's current list (beyond the free ones) cost above
// the set's own components; cheaper choices never lower it. The price goes
// into `main` and into the set's main line among the lines (same NrZestawu
// and NrTowaru, Status 0x200, the last line searched too), recomputed
// there keeping a discount. 0 done or the line is priced by a promotion
// (left as it is), -1 when the main line is not among the lines.
int PriceSetFromChosenComponents(OrderItemRecord* main, OrderItemRecord* lines, int count, int level,
                                 CZamowienie2& window);

// The price of a set that grows with its components (a pizza with extra
// toppings): the main line's list price at `level` plus the value of the
// components beyond its free ones when positive. The price goes into
// `main` and into the set's main line among the lines (same NrZestawu and
// NrMag, Status 0x200), recomputed there. -1 when that line is not among
// them, else 0.
int SetPriceFromExtras(OrderItemRecord* main, OrderItemRecord* lines, int count, int level, CZamowienie2& screen);

// A set's component among the catalogue's groups: the shown groups in
// their display order first, then any group (a group the screen hides
// still holds the product); null when no group has it.
ProductEntry* FindComponentInGroups(CTowaryGastro* catalogue, short productId, short warehouse);

// Component flags of a set's slot as the order takes them.
inline constexpr uint16_t kSlotLeftOut = 0x0001;     // not taken, unless also kSlotTaken
inline constexpr uint16_t kSlotDeselected = 0x0020;  // taken at quantity 0, cancelled
inline constexpr uint16_t kSlotTaken = 0x8000;

// The kitchen send that follows a change when "Drukuj w kuchni natychmiast
// po zmianie pozycji zamówienia" is on: the order's whole send to the
// kitchen; tests put their own in its place (null: the lines wait for the
// next send).
using ImmediateKitchenSendFn = int (*)(CZamowienie2& order);
ImmediateKitchenSendFn& ImmediateKitchenSend();

}  // namespace mesora
