#pragma once
// Opening the order window: which order a waiter gets on a table, the
// rights checked on the way, and what happens to the order when the window
// is left.
#include <cstdint>

namespace mesora {

class CTowaryGastro;

// Results of PokazOknoZamowienia.
enum OpenOrderResult : int {
  kOpenRan = 0,            // the window ran
  kOpenNothing = 1,        // nothing opened
  kOpenCancelled = 2,      // the choice was cancelled
  kOpenUnknownOperator = 3,
  kOpenOnlyShown = 4,      // another waiter's order was only shown
  kOpenNewDeclined = 5,    // a new order instead of another's was declined
  kOpenUnreadable = -2,    // the order could not be read
};

// Opens the order window on a table (table <= 0: none), a chosen bill
// (Ident_dok, 0 = choose from the open orders) or a new order. *op is the
// operator's position in the operators list, on return the window's.
// With fastFood (and always in window mode 16) the window works in fast
// food: a finished order is followed by a new one in the same window.
int PokazOknoZamowienia(int table, int hall, short* op, int mode, int offerNew, int showList, int kind,
                        CTowaryGastro* catalogue, int bill, int fastFood = 0);

// The self-service entry: a new order in window mode 17. 0.
int RunSelfServiceOrderWindow(CTowaryGastro* catalogue);

// The menu entry "Stolik - zamówienie": the waiter's PIN, the table's
// number, then the order window on the table's order (a new one when the
// table has none). PokazOknoZamowienia's result, kOpenNothing when the PIN
// or the table was cancelled or unknown.
int MenuOrderOnTable(int parameter);

// The window's money text (width characters, right-aligned).
void FormatMoneyText(double amount, char* buffer, int width);

// Rights words of an operator record (rights[n - 1] is word n) the window
// uses.
inline constexpr uint16_t kRightOpenNewOrder = 0x0080;       // word 2
inline constexpr uint16_t kRightContinueOthers = 0x0010;     // word 3
inline constexpr int kOperatorTypeManager = 2;

}  // namespace mesora
