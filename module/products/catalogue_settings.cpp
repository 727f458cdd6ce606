/*
 * Copies the catalogue's sort modes, letter case and option bits out of a COpcjeOgolne built for
 * this one call.
 */
#include "module/products/catalogue_settings.h"

#include <memory>

#include "module/core/opcje.h"
#include "module/inc/trace.h"

namespace mesora {

CatalogueSettings ReadCatalogueSettings() {
  MESORA_TRACE(-2101);
  // The options object is freed on return, so the result must hold copies and nothing that refers
  // into it.
  auto options = std::make_unique<COpcjeOgolne>();
  const LocalOptionsPage& local = options->Data().local;
  CatalogueSettings s;
  s.groupOrder = static_cast<int16_t>(local.groupOrder);
  s.productOrder = static_cast<int16_t>(local.productOrder);
  s.orderOptions = static_cast<int16_t>(local.orderOptions);
  s.letterCase = static_cast<int16_t>(local.captionCase);
  s.addOnOrder = static_cast<int16_t>(local.addonOrder);
  s.barcodeOrder = static_cast<int16_t>(local.barcodeOrder);
  s.restaurantOptions = options->Record().restaurantOptions;
  return s;
}

}  // namespace mesora
