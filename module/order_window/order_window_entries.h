#pragma once
// The window's side of the order model's window opener.
#include "module/orders/order_window_opener.h"

namespace mesora {

class OrderWindowEntries final : public OrderWindowOpener {
 public:
  // PokazOknoZamowienia.
  int OpenOrderWindow(int table, int hall, short* op, int mode, int offerNew, int showList, int kind,
                      CTowaryGastro* catalogue, int bill) override;
  // PodzialZamowienia.
  int SplitOrder(int table, int hall, int operatorIndex, void* context) override;
};

// The one instance the start-up wiring installs.
OrderWindowEntries& TheOrderWindowEntries();

}  // namespace mesora
