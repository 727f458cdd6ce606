// The kitchen register's move of one course into the archive (what a
// cook's confirmation of a course does) among 2,000 records of 300 orders,
// beside the same bytes (the registers' slots, journals, headers, index
// files) read and written as plain writes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "bench_kitchen_archive.h"
#include "hostapi/host_slots.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/kitchen/kuchnia.h"

namespace {

using mesora::KitchenItemRecord;

constexpr int kRecords = 2000;
constexpr int kOrders = 300;

std::vector<KitchenItemRecord> Records() {
  std::vector<KitchenItemRecord> out(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    KitchenItemRecord& r = out[static_cast<size_t>(i)];
    std::memset(&r, 0, sizeof r);
    std::snprintf(r.name, sizeof r.name, "Danie %d", i);
    r.identDok = 1000 + i % kOrders;
    r.course = static_cast<int16_t>(1 + (i / kOrders) % 2);
    r.itemNumber = static_cast<int16_t>(i);
    r.quantity = 1000;
    r.printerMask = 0x1;
    std::memcpy(r.entryDate, "26.12.19", 8);
    std::memcpy(r.entryTime, "10:00:00", 8);
  }
  return out;
}

std::string Register(const char* folder, int type) {
  bench::UseFolder(folder);
  char name[260] = {};
  mesora::BuildRegisterFileName(type, 0, name);
  return name;
}

void BM_KitchenArchiveOneCourse(benchmark::State& state) {
  const std::string kitchen = Register("kitchen-archive", mesora::GASTRO_KUCHNIA);
  char archive[260] = {};
  mesora::BuildRegisterFileName(mesora::GASTRO_KUCHNIA_ARCHIWUM, 0, archive);
  const std::vector<KitchenItemRecord> held = Records();
  for (auto _ : state) {
    state.PauseTiming();
    if (HostWriteRegisterFile(kitchen.c_str(), mesora::ModuleDescriptor(1274), held.data(), kRecords) != 1 ||
        HostWriteRegisterFile(archive, mesora::ModuleDescriptor(1274), held.data(), 0) != 1)
      std::abort();
    state.ResumeTiming();
    mesora::CKuchnia k;
    if (k.Open(mesora::GASTRO_KUCHNIA) != 0 || k.ArchiveRecords(1000 + 150, -1, 1, nullptr, nullptr) != 0) std::abort();
  }
  state.SetBytesProcessed(state.iterations() * kRecords * int64_t(sizeof(KitchenItemRecord)));
}
BENCHMARK(BM_KitchenArchiveOneCourse)->Unit(benchmark::kMillisecond);
// The course's records are moved together: each marked in place (its
// slot written back whole, the current copy unchanged), their copies
// appended to the archive as one journalled change, and their delete as
// one more (a delete after another's layout, the index written whole).

void BM_Floor_KitchenArchiveOneCourse(benchmark::State& state) {
  bench::ArchiveCourseFloor(state, "kitchen-archive-floor", Records(), 1000 + 150, 1);
}
BENCHMARK(BM_Floor_KitchenArchiveOneCourse)->Unit(benchmark::kMillisecond);

}  // namespace
