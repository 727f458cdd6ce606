#pragma once
// The order window sits above the order model and the subsystems that offer
// it (the floor's table modes): they open it through this interface, which
// the window implements and the module's start-up wiring installs.

namespace mesora {

class CTowaryGastro;

class OrderWindowOpener {
 public:
  virtual ~OrderWindowOpener() = default;
  // The order window on a table, a chosen bill or a new order
  // (PokazOknoZamowienia of order_window.h): its answer.
  virtual int OpenOrderWindow(int table, int hall, short* op, int mode, int offerNew, int showList, int kind,
                              CTowaryGastro* catalogue, int bill) = 0;
  // The split of an order on a table (PodzialZamowienia of split.h): 0 split,
  // 1 nothing done.
  virtual int SplitOrder(int table, int hall, int operatorIndex, void* context) = 0;
};
// What the calls answer while no window is installed: nothing opened.
inline constexpr int kNoOrderWindow = 1;
// Installs the window (null: none) and answers the one installed before.
OrderWindowOpener* SetOrderWindowOpener(OrderWindowOpener* opener);
OrderWindowOpener* InstalledOrderWindowOpener();

// The calls through the installed window: its answers, kNoOrderWindow
// without one.
int OpenOrderWindow(int table, int hall, short* op, int mode, int offerNew, int showList, int kind,
                    CTowaryGastro* catalogue, int bill);
int SplitTableOrder(int table, int hall, int operatorIndex, void* context);

}  // namespace mesora
