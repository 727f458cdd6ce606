#pragma once
// The kiosk's order window as the tests of its turn take it: run mode 17,
// table 2 of hall 1, order number 12, operator 1 with every right.
#include "module/order_window/zamowienie2.h"

namespace mesora::test {

inline void PrepareKioskWindow(CZamowienie2& w) {
  w.runMode = w.windowMode = kWindowSelfService;
  w.tableNumber = 2;
  w.stoliki.currentHall = 1;
  w.orderNumber = 12;
  w.windowOperator.number = 1;
  for (int k = 0; k < 9; ++k) w.windowOperator.rights[k] = 0xFFFF;
}

}  // namespace mesora::test
