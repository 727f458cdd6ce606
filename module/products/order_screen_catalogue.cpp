/*
 * Loads the selling catalogue and logs its size, even when the load fails; without a warehouse
 * list it returns before touching the catalogue.
 */
#include "module/products/order_screen_catalogue.h"

#include <filesystem>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/inc/trace.h"
#include "module/products/product_catalogue.h"

namespace mesora {

int LoadOrderScreenCatalogue(CTowaryGastro& catalogue) {
  MESORA_TRACE(-2211);
  char name[300] = {};
  std::error_code ec;
  // CTowaryGastro::LoadWarehouses treats an absent list as success, so it is caught here.
  if (!HostBuildRegisterFileName(3, name, "MMM", ".UNR", 117) || !std::filesystem::exists(name, ec)) return -1;
  const int result = catalogue.LoadCatalogue(0);
  int shown = 0;
  // Each group with a non-empty name adds 1.
  for (int i = 0; i < catalogue.Groups().Count(); ++i) shown += *catalogue.Groups().GroupNameAt(i) != 0;
  ModuleLogF("Katalog towarów wczytany (%d): %d towarów, %d dodatków, %d zestawów, %d kodów kreskowych, %d grup"_mz,
             result, catalogue.ProductTotal(), catalogue.SpecialCount(), catalogue.SetCount(),
             catalogue.Barcodes().Count(), shown);
  return result;
}

}  // namespace mesora
