// KWHotel's files: "Towary.txt" made from a catalogue of 50,000 products
// and written whole, beside a plain write of the same bytes; the rewrite
// of a "Rezerwacje.txt" of 10,000 lines for one reservation (read, the
// line rewritten, written aside and renamed), beside a plain copy.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_products.h"
#include "module/hotels/hotel_files.h"
#include "module/hotels/hotel_kwhotel.h"

namespace {

constexpr int kWarehouses = 5, kPerWarehouse = 10000, kReservations = 10000;

void MakeWorld() {
  static bool made = false;
  if (made) return;
  made = true;
  bench::UseProductFolder("hotel");
  demo::ProductWorld w;
  for (int16_t h = 0; h < kWarehouses; ++h) {
    w.AddWarehouse(h, "Magazyn " + std::to_string(h));
    for (int16_t i = 1; i <= kPerWarehouse; ++i) w.AddProduct(bench::NumberedProduct(h, i));
  }
  if (!w.Write()) std::abort();
  std::string text;
  for (int i = 1; i <= kReservations; ++i)
    text += std::to_string(100 + i % 300) + ";Gość numer " + std::to_string(i) + ";" + std::to_string(50000 + i) +
            ";" + std::to_string(i) + ";2026-03-01;2026-03-20 10:00;3;1;500.00;120.50\r\n";
  std::ofstream(bench::Root() + "/hotel/Rezerwacje.txt", std::ios::binary) << text;
}

void BM_KWHotelProducts(benchmark::State& state) {
  MakeWorld();
  const std::string path = bench::Root() + "/hotel/Towary.txt";
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = mesora::KWHotelProductsText();
    bytes = text.size();
    if (!mesora::ReplaceFileWhole(path, text)) state.SkipWithError("write failed");
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_KWHotelProducts)->Unit(benchmark::kMillisecond);

// About 1.5-2x: most of the profile is the catalogue's own load of the
// 50,000 products on its threads (its benchmark is the catalogue load's),
// which reads the files twice, counting and then making, each record's
// CRC checked; then the walk over the entries' keys on one thread (group
// 0's, found where their products are, then every group's) and the
// lines' names and numbers, made in runs on the threads.
// The floor: the product world's files read whole (what the catalogue's
// load reads) and the same text written aside, synced and renamed.
void BM_Floor_KWHotelProducts(benchmark::State& state) {
  MakeWorld();
  const std::string text = mesora::KWHotelProductsText();
  const std::string path = bench::Root() + "/hotel/Towary-floor.txt";
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(bench::Root() + "/hotel"))
    if (e.is_regular_file() && e.path().filename().string().rfind("MMM", 0) == 0) files.push_back(e.path().string());
  std::vector<char> buffer;
  for (auto _ : state) {
    for (const std::string& f : files) bench::ReadWhole(f, buffer);
    bench::ReplaceWhole(path, text);
  }
  state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_Floor_KWHotelProducts)->Unit(benchmark::kMillisecond);

void BM_KWHotelRewrite(benchmark::State& state) {
  MakeWorld();
  const std::string path = bench::Root() + "/hotel/Rezerwacje.txt";
  for (auto _ : state) {
    std::string old, out, line;
    if (!mesora::ReadWholeFile(path, &old) ||
        !mesora::RewriteKWHotelReservations(old, 50000 + kReservations / 2, 100000, &out, &line) ||
        !mesora::ReplaceFileWhole(path, out, path + ".tmp"))
      state.SkipWithError("rewrite failed");
  }
}
BENCHMARK(BM_KWHotelRewrite)->Unit(benchmark::kMillisecond);

// The floor: the file read and written back as it is, aside, synced and
// renamed, as the rewrite does.
void BM_Floor_KWHotelRewrite(benchmark::State& state) {
  MakeWorld();
  const std::string path = bench::Root() + "/hotel/Rezerwacje.txt", copy = path + ".copy";
  for (auto _ : state) {
    std::string old;
    if (!mesora::ReadWholeFile(path, &old)) state.SkipWithError("read failed");
    bench::ReplaceWhole(copy, old);
  }
}
BENCHMARK(BM_Floor_KWHotelRewrite)->Unit(benchmark::kMillisecond);

}  // namespace
