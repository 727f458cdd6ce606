#pragma once
// Sets in the order window: the price of a set whose components the guest
// chooses, the price that grows with its components, and the kitchen send
// that follows a change.
#include "module/inc/order_records.h"

namespace mesora {

class CZamowienie2;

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

// The kitchen send that follows a change when "Drukuj w kuchni natychmiast
// po zmianie pozycji zamówienia" is on: the order's whole send to the
// kitchen; tests put their own in its place (null: the lines wait for the
// next send).
using ImmediateKitchenSendFn = int (*)(CZamowienie2& order);
ImmediateKitchenSendFn& ImmediateKitchenSend();

}  // namespace mesora
