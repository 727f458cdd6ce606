#pragma once
// A catalogue for the order tests, loaded from a product world.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "demo/product_world.h"
#include "module/core/register_catalogue.h"
#include "module/core/settings_store.h"
#include "module/products/product_catalogue.h"

namespace mesora::test {

// A catalogue loaded from a product world of warehouse 0, group 1, with
// the products (id, gross price of level 1); the caller removes the
// catalogue hooks (RemoveCatalogueHooks) when done.
inline void LoadWorldCatalogue(CTowaryGastro& cat, const std::vector<std::pair<int16_t, double>>& products) {
  InstallRegisterTypeHook();
  IniFileCall(2, "Gastro", "Magazyny", "%s", "1111111111");
  demo::ProductWorld w;
  w.AddWarehouse(0, "Kuchnia");
  w.AddGroup(1, "Dania");
  for (auto [id, gross] : products) {
    demo::Product p;
    p.id = id;
    p.group = 1;
    p.name = "Produkt " + std::to_string(id);
    p.symbol = "S" + std::to_string(id);
    p.gross = gross;
    w.AddProduct(p);
  }
  ASSERT_TRUE(w.Write());
  ASSERT_EQ(cat.LoadCatalogue(0), 0);
}

}  // namespace mesora::test
