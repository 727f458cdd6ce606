// The product catalogue: a load of 50,000 products over 5 warehouses with
// options, sets and 20,000 barcodes, beside its floor (a plain read of
// every file of that product world in large reads), and a barcode lookup.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "bench_products.h"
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
  bench::UseProductFolder("products");
  demo::ProductWorld w;
  for (int16_t h = 0; h < kWarehouses; ++h) {
    w.AddWarehouse(h, "Magazyn " + std::to_string(h));
    for (int16_t i = 1; i <= kPerWarehouse; ++i) {
      w.AddProduct(bench::NumberedProduct(h, i));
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
  // The world on disk before anything is timed: its write-back does not
  // run under the first benchmark's reads.
  for (const auto& e : std::filesystem::recursive_directory_iterator(bench::Root() + "/products"))
    if (e.is_regular_file()) bench::SyncFile(e.path().string());
}

// About 2.5x: each warehouse's product file is read twice in stretches
// on four threads (the host verifying each current copy's checksum in the
// thread that reads it): once to count each stretch's places, once to
// make the entries straight at their places in the groups' arrays and
// group 0's copies (25 MB each, larger than the caches: the lines of each
// array's next place are fetched ahead); the figure takes a group's first
// entry too, as the order window does at once. The rest is the options,
// sets and barcodes read one after another, each sorted beside the next
// one's read; the floor reads the bytes into one buffer that stays in the
// cache.
void BM_LoadCatalogue(benchmark::State& state) {
  MakeWorld();
  mesora::CTowaryGastro cat{mesora::CatalogueSettings{}};
  for (auto _ : state) {
    cat.SetNeedsLoading();
    if (cat.LoadCatalogue(0) != 0) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(cat.EntryOfGroup(0, 1));
  }
  state.counters["products"] = cat.ProductTotal();
  state.counters["barcodes"] = cat.Barcodes().Count();
}
BENCHMARK(BM_LoadCatalogue)->Unit(benchmark::kMillisecond);

// The floor: every file of the product world read whole in large reads.
void BM_Floor_LoadCatalogue(benchmark::State& state) {
  MakeWorld();
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(bench::Root() + "/products"))
    if (e.is_regular_file()) files.push_back(e.path().string());
  std::vector<char> buffer;
  int64_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const std::string& f : files) bytes += bench::ReadWhole(f, buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["file_bytes"] = double(bytes);
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_Floor_LoadCatalogue)->Unit(benchmark::kMillisecond);

void BM_BarcodeLookup(benchmark::State& state) {
  state.SetLabel("no floor: a lookup in memory, no bytes moved");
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
