/*
 * Keeps one pointer to the installed order window and passes the two calls, opening and splitting,
 * on to it. The pointer is read at each call, so installing another window takes effect at once.
 * Without one both calls answer kNoOrderWindow.
 */
#include "module/orders/order_window_opener.h"

#include "module/inc/trace.h"

namespace mesora {
namespace {
OrderWindowOpener*& Installed() {
  static OrderWindowOpener* installed = nullptr;
  return installed;
}
}  // namespace

// Ownership does not change here: the earlier window is handed back, not deleted.
OrderWindowOpener* SetOrderWindowOpener(OrderWindowOpener* opener) {
  OrderWindowOpener* before = Installed();
  Installed() = opener;
  return before;
}

OrderWindowOpener* InstalledOrderWindowOpener() { return Installed(); }

int OpenOrderWindow(int table, int hall, short* op, int mode, int offerNew, int showList, int kind,
                    CTowaryGastro* catalogue, int bill) {
  MESORA_TRACE(-6905);
  OrderWindowOpener* window = Installed();
  return window ? window->OpenOrderWindow(table, hall, op, mode, offerNew, showList, kind, catalogue, bill)
                : kNoOrderWindow;
}

int SplitTableOrder(int table, int hall, int operatorIndex, void* context) {
  MESORA_TRACE(-6906);
  OrderWindowOpener* window = Installed();
  return window ? window->SplitOrder(table, hall, operatorIndex, context) : kNoOrderWindow;
}

}  // namespace mesora
