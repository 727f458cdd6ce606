#pragma once
// The order's lists of lines: room for more lines and the quantity of a
// component of an auxiliary set.
#include <cstdint>

#include "module/inc/order_records.h"

namespace mesora {

// Room for `wanted` lines (at least one) in one of an order's line lists,
// a block of the C heap that the order frees with std::free. False when
// memory ran out: the list stays as it was.
bool GrowOrderLines(OrderItemRecord*& list, int wanted);

// The quantity of one component of an auxiliary set ordered `setQuantity`
// times: component quantity x set quantity / 1000, in 64 bits; a
// component without a quantity of its own (sets converted from the older
// parameters) counts 1000. Clamped to the 32-bit range.
int32_t AuxiliaryComponentQuantity(int32_t componentQuantity, int32_t setQuantity);

}  // namespace mesora
