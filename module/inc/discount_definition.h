#pragma once
// A defined discount of register 1877 (descriptor 1286): packed, little-endian.
#include <cstddef>
#include <cstdint>

namespace mesora {

#pragma pack(push, 1)
struct DiscountDefinitionRecord {
  uint16_t marker;       // 0   the host's record marker
  int16_t type;          // 2   1 percentage, 2 amount; 0 not offered
  char description[41];  // 4   column "Opis"
  int32_t percent;       // 45  thousandths of a percent
  double amount;         // 49  money x 10,000
  uint8_t reserved57[256];
};
#pragma pack(pop)
static_assert(sizeof(DiscountDefinitionRecord) == 313);
static_assert(offsetof(DiscountDefinitionRecord, description) == 4 && offsetof(DiscountDefinitionRecord, percent) == 45 &&
              offsetof(DiscountDefinitionRecord, amount) == 49);

inline constexpr int16_t kDefinedPercent = 1;
inline constexpr int16_t kDefinedAmount = 2;

}  // namespace mesora
