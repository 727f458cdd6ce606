// The catalogue of an event's plan: a 200-record plan over a warehouse of
// 50,000 products (with an order of 100 lines against the plan), beside
// its floor, one plain read of that warehouse's product file with an entry
// written for each product.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "bench_products.h"
#include "demo/product_world.h"
#include "hostapi/event_records.h"
#include "hostapi/host_slots.h"
#include "module/inc/order_records.h"
#include "module/products/product_catalogue.h"
#include "module/products/product_records.h"

namespace {

constexpr int kProducts = 50000, kPlanned = 200, kOrdered = 100;
int g_event = 0;

// Product numbers -25000 .. 25000 without 0 (the host's 16-bit ids).
int16_t ProductNumber(int i) { return static_cast<int16_t>(i < 25000 ? i - 25000 : i - 24999); }

void MakeWorld() {
  static bool made = false;
  if (made) return;
  made = true;
  bench::UseProductFolder("events");
  demo::ProductWorld w;
  w.AddWarehouse(0, "Kuchnia");
  for (int i = 0; i < kProducts; ++i) w.AddProduct(bench::NumberedProduct(0, ProductNumber(i)));
  if (!w.Write()) std::abort();
  HostEventRecord e{};
  std::snprintf(e.name, sizeof e.name, "Wesele");
  e.status = kEventReady;
  std::vector<HostEventProductRecord> plan(kPlanned);
  for (int i = 0; i < kPlanned; ++i) {
    plan[i].warehouse = 0;
    plan[i].productId = ProductNumber(i * (kProducts / kPlanned));
    plan[i].quantity = 10000;
    plan[i].price = 20 * 10000.0;
    plan[i].reorderKind = i % 4 == 0 ? 2 : 0;
    plan[i].reorderPrice = 25 * 10000.0;
  }
  g_event = HostSaveEvent(&e, plan.data(), kPlanned);
  if (g_event <= 0) std::abort();
  bench::SyncFile(bench::Root() + "/events/MMMg0.MGR");
}

void BM_LoadEventCatalogue(benchmark::State& state) {
  MakeWorld();
  mesora::CTowaryGastro cat{mesora::CatalogueSettings{}};
  std::vector<mesora::OrderItemRecord> lines(kOrdered);
  for (int i = 0; i < kOrdered; ++i) {
    lines[i].Identyfikator = ProductNumber(i * (kProducts / kPlanned));
    lines[i].Ilosc = 3000;
    lines[i].CenaBrutto = 20 * 10000.0;
  }
  const mesora::OrderItemRecord* const lists[3] = {lines.data(), nullptr, nullptr};
  const int counts[3] = {kOrdered, 0, 0};
  for (auto _ : state)
    if (cat.LoadEventCatalogue(g_event, lists, counts) != 0) state.SkipWithError("load failed");
  state.counters["leftovers"] = cat.GroupCount(449);
}
BENCHMARK(BM_LoadEventCatalogue)->Unit(benchmark::kMillisecond);

// The floor: the same bytes moved, the warehouse's product file read whole
// in large reads and an entry written for each of its products (the load
// offers every product, those outside the plan as leftovers, in lists it
// keeps from one load to the next); it writes nothing to disk.
void BM_Floor_LoadEventCatalogue(benchmark::State& state) {
  MakeWorld();
  std::vector<char> buffer;
  std::vector<mesora::ProductEntry> entries(kProducts);
  int64_t bytes = 0;
  for (auto _ : state) {
    bytes = bench::ReadWhole(bench::Root() + "/events/MMMg0.MGR", buffer);
    benchmark::DoNotOptimize(buffer.data());
    std::memset(static_cast<void*>(entries.data()), 0, entries.size() * sizeof(mesora::ProductEntry));
    benchmark::DoNotOptimize(entries.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_Floor_LoadEventCatalogue)->Unit(benchmark::kMillisecond);

}  // namespace
