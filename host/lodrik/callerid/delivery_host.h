#pragma once
// The host's customers seen from its other parts: a contractor kept in the
// customer registers (6 and 198) beside the contractors' own register.
#include <cstdint>

namespace lodrik {

// Copies the record (2,048 bytes) of customer `number` of registers 6 or 198
// into out: false when neither holds it.
bool LoadCustomerRecord(int32_t number, void* out);

}  // namespace lodrik
