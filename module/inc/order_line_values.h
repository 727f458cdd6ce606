#pragma once
// An order line's own values, which the order model, the kitchen and the
// bills recompute after changing a line.
#include "module/inc/order_records.h"

namespace mesora {

// The line's price or discount, values, kitchen flags and entry date:
// with priceFromDiscount the discount percent sets the price, otherwise
// the price sets the discount percent.
void RecalcOrderItem(OrderItemRecord* item, int priceFromDiscount);

}  // namespace mesora
