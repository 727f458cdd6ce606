#pragma once
// The order's lists of lines: the quantity of a component of an auxiliary set.
#include <cstdint>

namespace mesora {

// The quantity of one component of an auxiliary set ordered `setQuantity`
// times: component quantity x set quantity / 1000, in 64 bits; a
// component without a quantity of its own (sets converted from the older
// parameters) counts 1000. Clamped to the 32-bit range.
int32_t AuxiliaryComponentQuantity(int32_t componentQuantity, int32_t setQuantity);

}  // namespace mesora
