#pragma once
// The format words of the module's list columns: fixed codes from the
// columns' display types at load, compound formats put in at start.
#include <cstdint>

namespace mesora {

// The fixed format word of a display type (hostapi/list_fields.h).
uint16_t FixedColumnFormat(uint16_t type);
// Puts the format word into column `column` (from 0) of the descriptor:
// false when the descriptor has no such column.
bool SetColumnFormat(int registerId, int column, uint16_t format);

}  // namespace mesora
