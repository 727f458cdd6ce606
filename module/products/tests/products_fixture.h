/*
 * Gives each catalogue test its own data folder with the register hook installed, and offers a
 * builder for sample products. Setup points the host at the new folder before it resets host state
 * and writes the warehouse setting; teardown undoes the hook and folder setting before deleting
 * the files.
 */
#pragma once
// A fresh data folder with the module's register hook, for catalogue tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "demo/product_world.h"
#include "hostapi/host_slots.h"
#include "module/core/register_catalogue.h"
#include "module/core/settings_store.h"
#include "module/printer_settings/printers.h"

namespace mesora::test {

class ProductsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/mesora-products-XXXXXX";
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array. A
    // failure ends the setup here, before folder_ is set.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    HostTestSetDataFolder(folder_.c_str());
    HostTestClearBoxes(0);
    HostTestProgressCalls(1);
    InstallRegisterTypeHook();
    ClearLocalPrinterCache();
    Warehouses("1111111111");
  }
  void TearDown() override {
    HostTestReleaseClock(0);
    RemoveCatalogueHooks();
    HostTestSetDataFolder(".");
    std::error_code ec;
    // The error_code form reports a failed removal through ec instead of throwing out of the
    // teardown.
    std::filesystem::remove_all(folder_, ec);
  }
  static void Warehouses(const char* mask) { IniFileCall(2, "Gastro", "Magazyny", "%s", mask); }
  bool Exists(const char* name) const { return std::filesystem::exists(folder_ / name); }

  std::filesystem::path folder_;
};

// Id 7 without a symbol gets "S7" and "PLU7"; the default gross 10000 gives a net of about
// 8130.08, as 123 parts gross hold 100 parts net.
inline demo::Product P(int16_t warehouse, int16_t id, int16_t group, const std::string& name, double gross = 10000,
                       const std::string& symbol = "") {
  demo::Product p;
  p.warehouse = warehouse;
  p.id = id;
  p.group = group;
  p.name = name;
  p.symbol = symbol.empty() ? "S" + std::to_string(id) : symbol;
  p.code = "PLU" + std::to_string(id);
  p.gross = gross;
  p.net = gross * 100 / 123;
  return p;
}

}  // namespace mesora::test
