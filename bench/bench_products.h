#pragma once
// The benchmarks' product world: numbered products in 60 groups of each
// warehouse, in a data folder of their own with every warehouse in use.
#include <cstdint>
#include <string>

#include "bench_folder.h"
#include "demo/product_world.h"
#include "module/core/register_catalogue.h"
#include "module/core/settings_store.h"

namespace bench {

inline void UseProductFolder(const std::string& name) {
  UseFolder(name);
  mesora::InstallRegisterTypeHook();
  mesora::IniFileCall(2, "Gastro", "Magazyny", "%s", "11111");
}

inline demo::Product NumberedProduct(int16_t warehouse, int16_t id) {
  demo::Product p;
  p.warehouse = warehouse;
  p.id = id;
  p.group = static_cast<int16_t>(1 + id % 60);
  p.name = "Produkt " + std::to_string(warehouse) + "/" + std::to_string(id);
  p.symbol = "S" + std::to_string(id);
  p.code = std::to_string(warehouse * 100000 + id);
  p.gross = 10000.0 * (1 + id % 50);
  p.net = p.gross * 100 / 123;
  return p;
}

}  // namespace bench
