// The order window's items list: the row texts of a 500-line order (every
// row with its colours, kitchen quantities, notes and course subtotals,
// and the summary line) beside the floor of formatting the same numbers
// and names of each line into a buffer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "bench_folder.h"
#include "hostapi/host_slots.h"
#include "module/order_window/zamowienie2.h"

namespace {

using namespace mesora;

constexpr int kLines = 500;

OrderItemRecord Line(int i) {
  OrderItemRecord l{};
  std::snprintf(l.Nazwa, sizeof l.Nazwa, "Danie %d", i);
  std::snprintf(l.Uwagi, sizeof l.Uwagi, i % 3 ? "" : "bez cebuli");
  std::memcpy(l.Jm, "szt", 4);
  std::memcpy(l.Godz, "12:00:00", 9);
  l.Identyfikator = static_cast<int16_t>(i + 1);
  l.Ilosc = 1000 + (i % 4) * 1000;
  l.IloscKuchnia = i % 2 ? l.Ilosc : 0;
  l.CenaBezRabatu = 10000.0 * (i % 50 + 1);
  l.Rabat = i % 5 ? 0 : 5000;
  l.Status = i % 50 == 49 ? kItemCourseSeparator : kItemKitchen;
  RecalcOrderItem(&l, 1);
  return l;
}

// The data folder is the benchmark's before the window is built.
struct Folder {
  Folder() { bench::UseFolder("order_rows"); }
};

struct Order : Folder {
  Order() {
    w.lists[0] = static_cast<OrderItemRecord*>(std::calloc(kLines + 1, sizeof(OrderItemRecord)));
    for (int i = 0; i < kLines; ++i) w.lists[0][i] = Line(i);
    w.counts[0] = kLines;
  }
  CZamowienie2 w;
};

Order& TheOrder() {
  static Order order;
  return order;
}

void BM_ItemRowTexts(benchmark::State& state) {
  Order& order = TheOrder();
  for (auto _ : state) {
    size_t bytes = 0;
    const int rows = static_cast<int>(order.w.HandleEvent25(-1, 0));
    for (int r = 0; r < rows; ++r) bytes += std::strlen(reinterpret_cast<const char*>(order.w.HandleEvent25(static_cast<short>(r), 0)));
    bytes += std::strlen(reinterpret_cast<const char*>(order.w.HandleEvent25(-2, 0)));
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ItemRowTexts)->Unit(benchmark::kMicrosecond);

// The floor: each line's quantity, name with note and value formatted.
void BM_Floor_ItemRowTexts(benchmark::State& state) {
  Order& order = TheOrder();
  char buffer[512];
  for (auto _ : state) {
    size_t bytes = 0;
    for (int i = 0; i < kLines; ++i) {
      const OrderItemRecord& l = order.w.lists[0][i];
      bytes += static_cast<size_t>(std::snprintf(buffer, sizeof buffer, "%g/%g\r%s\n%s\r%.2f\r\r", l.Ilosc / 1000.0,
                                                 l.IloscKuchnia / 1000.0, l.Nazwa, l.Uwagi, l.WartoscBrutto / 10000));
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_Floor_ItemRowTexts)->Unit(benchmark::kMicrosecond);

}  // namespace
