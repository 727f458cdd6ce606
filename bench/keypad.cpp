// The product panel's keypad filter per keystroke over 50,000 products in
// 450 groups: typing on (the lists narrow) and typing anew (every list is
// built again), beside its floor, a plain prefix scan of the names.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "module/order_lists/keypad_search.h"
#include "module/products/product_catalogue.h"

namespace {

constexpr int kProducts = 50000, kGroups = 450;

mesora::CTowaryGastro& Catalogue() {
  static mesora::CTowaryGastro* catalogue = [] {
    auto* c = new mesora::CTowaryGastro(mesora::CatalogueSettings{});
    static const char* words[] = {"Cola", "Coca", "Burger", "Pizza", "Sok", "Herbata", "Kawa", "Zupa",
                                  "Ananas", "Barszcz", "Deser", "Frytki", "Lody", "Makaron", "Ryba", "Tost"};
    for (int i = 0; i < kProducts; ++i) {
      mesora::ProductEntry e{};
      std::snprintf(e.name, sizeof e.name, "%s %s %d", words[i % 16], words[(i / 16) % 16], i);
      std::snprintf(e.symbol, sizeof e.symbol, "%d", 100000 + i);
      e.productId = static_cast<int16_t>(i % 30000 + 1);
      e.warehouse = static_cast<int16_t>(i / 30000);
      c->AddToGroup(&e, i % kGroups, 1);
    }
    return c;
  }();
  return *catalogue;
}

// Keystrokes of "Cola": each one goes on from the last.
void BM_KeypadNarrowing(benchmark::State& state) {
  state.SetLabel("floor BM_Floor_KeypadNameScan");
  mesora::KeypadSearch search(&Catalogue());
  const char* keys[] = {"2", "26", "265", "2652"};
  for (auto _ : state) {
    search.Apply(nullptr, 0, 0);
    for (const char* k : keys) search.Apply(k, 1, 0);
    benchmark::DoNotOptimize(search.Count(0));
  }
  state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_KeypadNarrowing)->Unit(benchmark::kMillisecond);

// Keystrokes that start anew each time: every list is built again.
void BM_KeypadRebuilding(benchmark::State& state) {
  state.SetLabel("floor BM_Floor_KeypadNameScan");
  mesora::KeypadSearch search(&Catalogue());
  const char* keys[] = {"2", "3", "7", "5"};
  for (auto _ : state) {
    for (const char* k : keys) search.Apply(k, 1, 0);
    benchmark::DoNotOptimize(search.Count(0));
  }
  state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_KeypadRebuilding)->Unit(benchmark::kMillisecond);

// The floor: one prefix comparison of every product's name per keystroke.
void BM_Floor_KeypadNameScan(benchmark::State& state) {
  mesora::CTowaryGastro& c = Catalogue();
  const char* keys[] = {"C", "Co", "Col", "Cola"};
  for (auto _ : state) {
    int found = 0;
    for (const char* k : keys) {
      const size_t n = std::strlen(k);
      for (int g = 0; g < kGroups; ++g) {
        const mesora::ProductEntry* e = c.GroupEntries(g);
        for (int i = 0; i < c.GroupCount(g); ++i) found += std::strncmp(e[i].name, k, n) == 0;
      }
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_Floor_KeypadNameScan)->Unit(benchmark::kMillisecond);

}  // namespace
