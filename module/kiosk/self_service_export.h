#pragma once
// The kiosk's product choices handed to an outside caller (module export
// 40144): one zeroed block below 2 GiB whose header holds each section's
// buffer sizes and 32-bit addresses into the block itself.
#include <cstddef>
#include <cstdint>

namespace mesora {

#pragma pack(push, 1)
struct SelfServiceSectionHeader {
  int32_t sizes[3];     // 100, 450, 65536
  uint32_t buffers[3];  // warehouses, groups, categories
};
struct SelfServiceConfigBlock {
  SelfServiceSectionHeader sections[3];
  uint8_t section2Warehouses[202];  // 72
  uint8_t section2Groups[57];       // 274
  uint8_t section2Categories[8192]; // 331
  uint8_t section1Warehouses[202];  // 8523
  uint8_t section1Groups[57];       // 8725
  uint8_t section1Categories[8192]; // 8782
  uint8_t section0Warehouses[202];  // 16974
  uint8_t section0Groups[57];       // 17176
  uint8_t section0Categories[8192]; // 17233
};
#pragma pack(pop)
static_assert(sizeof(SelfServiceConfigBlock) == 25425);
static_assert(offsetof(SelfServiceConfigBlock, section2Warehouses) == 72);
static_assert(offsetof(SelfServiceConfigBlock, section1Warehouses) == 8523);
static_assert(offsetof(SelfServiceConfigBlock, section0Warehouses) == 16974);
static_assert(offsetof(SelfServiceConfigBlock, section0Categories) == 17233);

// Fills a new block: 0, or -1 (nothing handed out, *out null) when it
// cannot be allocated below 2 GiB or the host refuses a data item.
int GetSelfServiceConfig(SelfServiceConfigBlock** out);
// Releases a block GetSelfServiceConfig handed out (null is ignored): the
// one way to give it back.
void ReleaseSelfServiceConfig(SelfServiceConfigBlock* block);

// A pointer into a block as the 32-bit address the caller reads; throws
// std::range_error for an address at or above 4 GiB.
uint32_t CheckedAddress32(const void* p);

}  // namespace mesora
