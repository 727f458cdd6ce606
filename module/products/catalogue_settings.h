#pragma once
// The general settings that the product catalogue reads, taken from a
// freshly built COpcjeOgolne by ReadCatalogueSettings; the catalogue and
// the groups keep their own copy, which tests may change.
#include <cstdint>

namespace mesora {

struct CatalogueSettings {
  int16_t groupOrder = 0;      // value 4: 0 the host's order, 1 by number, 2 by name
  int16_t productOrder = 0;    // value 5: sort mode of the groups' products
  int16_t orderOptions = 0;    // value 10: bit 0x10 no copies into group 0
  int16_t letterCase = 0;      // value 12: 0 first capital, 1 lower, 2 upper
  int16_t addOnOrder = 0;      // value 19: sort mode of the add-on list
  int16_t barcodeOrder = 0;    // value 22
  uint16_t restaurantOptions = 0;  // record 183 bytes 634-635: bit 0x800 codes by PLU

  bool NoGroupZeroCopies() const { return (orderOptions & 0x10) != 0; }
  bool FindByPlu() const { return (restaurantOptions & 0x800) != 0; }
};

CatalogueSettings ReadCatalogueSettings();

// Configuration record 183: its size and where its parts lie.
inline constexpr int kGastroOptionsRecord = 183;
inline constexpr int kGastroOptionsSize = 922;
inline constexpr int kRestaurantOptionsOffset = 634;
inline constexpr int kHappyHoursOffset = 19;

}  // namespace mesora
