#pragma once
// The restaurant options of a product edited from the host's product list:
// the options dialog (31892) on one key, a set's components on the other.
#include <cstdint>

namespace mesora {

inline constexpr int kHostProductOptionsTemplate = 31892;

#pragma pack(push, 1)
// The data block of 31892: the first fifteen fields are its controls, the
// rest pass through.
struct HostProductOptionsBlock {
  int16_t soldByWeight;         // 0x0004
  int16_t scaleAutoRead;        // 0x0200
  int16_t priceByHand;          // 0x0008
  int16_t noGeneralDescription; // 0x0010
  int16_t quantityLocked;       // 0x0020
  int16_t addOnsMandatory;      // 0x0040
  int16_t weightConfirmation;   // 0x0080
  int16_t oncePerOrder;         // 0x0800
  int16_t askComponents;        // 0x1000
  int16_t singlePortionAddOn;   // 0x2000
  uint16_t printers;
  int16_t availability;
  int16_t type;
  int16_t nextGroup;
  int16_t afterChoice;
  int16_t pizzaSet;             // 0x0100
  int16_t maxComponents;
  int16_t freeComponents;
  int16_t colour;
  int32_t defaultDiscount;
};
#pragma pack(pop)
static_assert(sizeof(HostProductOptionsBlock) == 42);

// The product of the host's record (its id at byte 1022) of the warehouse:
// setMode 0 edits its options (OK stores exactly the dialog's values, any
// other end writes nothing), 1 the components of a set (a product that is
// no set is left alone).
void EditHostProductOptions(short warehouse, int setMode, const void* hostRecord);

// The option flag of each of the block's first ten fields, in order.
inline constexpr uint16_t kHostProductOptionFlags[10] = {0x0004, 0x0200, 0x0008, 0x0010, 0x0020,
                                                         0x0040, 0x0080, 0x0800, 0x1000, 0x2000};

}  // namespace mesora
