/*
 * Hands the order model's calls for opening and splitting an order to the window's own functions
 * with their arguments unchanged, and returns their results.
 */
#include "module/order_window/order_window_entries.h"

#include "module/inc/trace.h"
#include "module/order_window/order_window.h"
#include "module/order_window/split.h"

namespace mesora {

int OrderWindowEntries::OpenOrderWindow(int table, int hall, short* op, int mode, int offerNew, int showList,
                                        int kind, CTowaryGastro* catalogue, int bill) {
  MESORA_TRACE(-6903);
  // fastFood is not passed and stays 0, so here only mode 16 gives fast food.
  return PokazOknoZamowienia(table, hall, op, mode, offerNew, showList, kind, catalogue, bill);
}

int OrderWindowEntries::SplitOrder(int table, int hall, int operatorIndex, void* context) {
  MESORA_TRACE(-6904);
  return PodzialZamowienia(table, hall, operatorIndex, context);
}

OrderWindowEntries& TheOrderWindowEntries() {
  static OrderWindowEntries entries;
  return entries;
}

}  // namespace mesora
