// The product catalogue: a load of 50,000 products over 5 warehouses with
// options, sets and 20,000 barcodes, and a barcode lookup, beside the raw
// read of the same files (the host's scan of every product file and the
// register reads of the option, set and barcode records).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "demo/product_world.h"
#include "hostapi/host_slots.h"
#include "module/core/register_catalogue.h"
#include "module/core/settings_store.h"
#include "module/products/barcodes.h"
#include "module/products/options.h"
#include "module/products/product_catalogue.h"

namespace {

constexpr int kWarehouses = 5, kPerWarehouse = 10000, kBarcodes = 20000;

void MakeWorld() {
  static bool made = false;
  if (made) return;
  made = true;
  // Inside the data folder the benchmark command gives, else a fresh one.
  std::string folder;
  if (const char* data = std::getenv("ORVANTA_DATA"); data && *data) {
    folder = std::string(data) + "/products";
    std::filesystem::create_directories(folder);
  } else {
    char pattern[] = "/tmp/mesora-bench-products-XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    folder = pattern;
  }
  HostTestSetDataFolder(folder.c_str());
  mesora::InstallRegisterTypeHook();
  mesora::IniFileCall(2, "Gastro", "Magazyny", "%s", "11111");
  demo::ProductWorld w;
  for (int16_t h = 0; h < kWarehouses; ++h) {
    w.AddWarehouse(h, "Magazyn " + std::to_string(h));
    for (int16_t i = 1; i <= kPerWarehouse; ++i) {
      demo::Product p;
      p.warehouse = h;
      p.id = i;
      p.group = static_cast<int16_t>(1 + i % 60);
      p.name = "Produkt " + std::to_string(h) + "/" + std::to_string(i);
      p.symbol = "S" + std::to_string(i);
      p.code = std::to_string(h * 100000 + i);
      p.gross = 10000.0 * (1 + i % 50);
      p.net = p.gross * 100 / 123;
      w.AddProduct(p);
      if (i % 2 == 0) w.AddOption(demo::Option(h, i, i % 20 == 0 ? 1 : 0, 0, 1));
      if (i % 50 == 0) {
        mesora::ProductSetRecord s{};
        s.warehouse = h;
        s.productId = i;
        s.slots[0] = {h, static_cast<int16_t>(i - 1), 0, 1000};
        w.AddSet(s);
      }
    }
  }
  for (int b = 0; b < kBarcodes; ++b)
    w.AddBarcode(static_cast<int16_t>(b % kWarehouses), static_cast<int16_t>(1 + b / kWarehouses % kPerWarehouse),
                 "59" + std::to_string(1000000 + b), 1000);
  if (!w.Write()) std::abort();
}

void BM_LoadCatalogue(benchmark::State& state) {
  MakeWorld();
  mesora::CTowaryGastro cat{mesora::CatalogueSettings{}};
  for (auto _ : state) {
    cat.SetNeedsLoading();
    if (cat.LoadCatalogue(0) != 0) state.SkipWithError("load failed");
  }
  state.counters["products"] = cat.ProductTotal();
  state.counters["barcodes"] = cat.Barcodes().Count();
}
BENCHMARK(BM_LoadCatalogue)->Unit(benchmark::kMillisecond);

// The same files read raw: every product record through the host's scan,
// every option, set and barcode record through the register reads.
void BM_RawReadOfTheSameFiles(benchmark::State& state) {
  MakeWorld();
  RegisterDescriptor* products = HostGetRegisterDescriptor(49);
  HostInitRegisterBuffer(products, 255);
  long records = 0;
  for (auto _ : state) {
    records = 0;
    char name[300];
    for (int h = 0; h < kWarehouses; ++h) {
      HostBuildRegisterFileName(h, name, "MMM", ".MGR", 103);
      void* scan = HostOpenRegisterScan(name, products, 4);
      while (HostNextRegisterRecord(scan) == 1) ++records;
      HostCloseRegisterScan(scan);
    }
    mesora::CNoweOpcjeTowarow options;
    options.Open();
    options.LoadAll();
    mesora::CNoweZestawyTowarow sets;
    sets.Open();
    sets.LoadAll();
    mesora::CBarkody barcodes;
    barcodes.Open();
    barcodes.LoadAll();
    records += options.Count() + sets.Count() + barcodes.Count();
    benchmark::DoNotOptimize(records);
  }
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_RawReadOfTheSameFiles)->Unit(benchmark::kMillisecond);

void BM_BarcodeLookup(benchmark::State& state) {
  MakeWorld();
  static mesora::CTowaryGastro cat{mesora::CatalogueSettings{}};
  if (cat.NeedsLoading() && cat.LoadCatalogue(0) != 0) state.SkipWithError("load failed");
  int i = 0;
  for (auto _ : state) {
    const std::string code = "59" + std::to_string(1000000 + (i++ * 7919) % kBarcodes);
    benchmark::DoNotOptimize(cat.FindByCode(1, code.c_str()));
  }
}
BENCHMARK(BM_BarcodeLookup)->Unit(benchmark::kMicrosecond);

}  // namespace
