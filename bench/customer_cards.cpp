// The card kiosk loads and sorts the card register for every customer:
// 100,000 cards loaded, sorted and one found, beside its floor, the raw
// read of the register's file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "hostapi/card_records.h"
#include "module/kiosk/card_kiosk.h"

namespace {

constexpr int kCards = 100000;

const std::string& Register() {
  static const std::string path = [] {
    bench::UseFolder("customer_cards");
    std::vector<HostCustomerCardRecord> cards(kCards);
    for (int i = 0; i < kCards; ++i) {
      HostCustomerCardRecord& c = cards[static_cast<size_t>(i)];
      c.id = i + 1;
      // Codes in no order, as cards are handed out.
      std::snprintf(c.code, sizeof c.code, "60123400%010d", (i * 7919) % kCards);
      std::snprintf(c.pin, sizeof c.pin, "%04d", i % 10000);
      c.limitMilli = 150000;
    }
    char name[260] = {};
    if (!HostBuildRegisterFileName(kCustomerCardRegister, name, "MMM", ".UNR", 'u')) std::abort();
    RegisterDescriptor d;
    d.recordSize = sizeof(HostCustomerCardRecord);
    if (HostWriteRegisterFile(name, &d, cards.data(), kCards) != 1) std::abort();
    return std::string(name);
  }();
  return path;
}

void BM_CustomerCardsLoadSortFind(benchmark::State& state) {
  Register();
  for (auto _ : state) {
    mesora::CustomerCardList list;
    if (mesora::LoadCustomerCards(&list) != 1 || list.Count() != kCards) std::abort();
    list.Sort();
    benchmark::DoNotOptimize(list.Find("601234000000054321"));
  }
  state.SetBytesProcessed(state.iterations() * bench::FileSize(Register()));
}
BENCHMARK(BM_CustomerCardsLoadSortFind)->Unit(benchmark::kMillisecond);

// The floor: the register's file read whole.
void BM_Floor_CustomerCardsLoadSortFind(benchmark::State& state) {
  std::vector<char> buffer;
  for (auto _ : state) benchmark::DoNotOptimize(bench::ReadWhole(Register(), buffer));
  state.SetBytesProcessed(state.iterations() * bench::FileSize(Register()));
}
BENCHMARK(BM_Floor_CustomerCardsLoadSortFind)->Unit(benchmark::kMillisecond);

}  // namespace
