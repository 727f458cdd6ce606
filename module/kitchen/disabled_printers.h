#pragma once
// The question asked before a kitchen send when a line would go to a
// printer that is switched on but has no kitchen role.
#include "module/inc/order_records.h"

namespace mesora {

// Over the order's four lists: 0 nothing to ask (or the kitchen display is
// on), 1 the waiter cancelled the print, 2 the waiter prints anyway.
int CheckDisabledKitchenPrinters(OrderItemRecord* const* lists, const int* counts);

}  // namespace mesora
