#include "module/products/catalogue_settings.h"

#include <cstring>

#include "hostapi/host_slots.h"
#include "module/core/settings_store.h"
#include "module/inc/trace.h"

namespace mesora {

CatalogueSettings ReadCatalogueSettings() {
  MESORA_TRACE(-2101);
  CatalogueSettings s;
  int16_t v[22] = {};
  v[8] = 1;
  IniFileCall(1, "Gastro", "OpcjeOgolne",
              "%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd", &v[0], &v[1],
              &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &v[15],
              &v[16], &v[17], &v[18], &v[19], &v[20], &v[21]);
  s.groupOrder = v[3];
  s.productOrder = v[4];
  s.orderOptions = v[9];
  s.letterCase = v[11];
  s.addOnOrder = v[18];
  s.barcodeOrder = v[21];
  uint8_t record[kGastroOptionsSize] = {};
  if (HostReadWriteConfigRecord(-1, kGastroOptionsRecord, record, kGastroOptionsSize) > 0)
    std::memcpy(&s.restaurantOptions, record + kRestaurantOptionsOffset, 2);
  return s;
}

}  // namespace mesora
