// The kitchen display: a reload of 2,000 records of 300 orders, confirming
// one course among them, and the archive view at 100,000 records (only the
// last 1,000 read), each beside the raw read of the same bytes.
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
#include "module/kitchen_display/kitchen_display.h"
#include "module/kitchen/kuchnia.h"

namespace {

using mesora::KitchenItemRecord;

constexpr int kRecords = 2000;
constexpr int kOrders = 300;
constexpr int kArchived = 100000;
constexpr int kArchiveShown = 1000;

std::vector<KitchenItemRecord> Records(int count) {
  std::vector<KitchenItemRecord> out(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    KitchenItemRecord& r = out[static_cast<size_t>(i)];
    std::memset(&r, 0, sizeof r);
    std::snprintf(r.name, sizeof r.name, "Danie %d", i);
    std::snprintf(r.entryDate, sizeof r.entryDate, "26.12.19");
    std::snprintf(r.entryTime, sizeof r.entryTime, "%02d:%02d:%02d", 10 + i / 3600 % 10, i / 60 % 60, i % 60);
    std::snprintf(r.doneDate, sizeof r.doneDate, "26.12.19");
    std::memcpy(r.doneTime, r.entryTime, sizeof r.doneTime);
    r.identDok = 1 + i % kOrders;
    r.course = static_cast<int16_t>(1 + i % 2);
    r.linePosition = static_cast<int16_t>(i / kOrders);
    r.itemNumber = static_cast<int16_t>(i / kOrders + 1);
    r.product = static_cast<int16_t>(1 + i % 50);
    r.warehouse = 1;
    r.quantity = 1000;
    r.printerMask = 1;
    r.orderNumber = static_cast<int16_t>(r.identDok);
  }
  return out;
}

std::string Fill(int registerType, const std::vector<KitchenItemRecord>& records) {
  char name[260] = {};
  mesora::BuildRegisterFileName(registerType, 0, name);
  if (HostWriteRegisterFile(name, mesora::ModuleDescriptor(1274), records.data(), static_cast<int>(records.size())) != 1)
    std::abort();
  return name;
}

// The floor: the same bytes read from a plain file in one go.
void RawRead(benchmark::State& state, const char* folderName, int count) {
  const std::string folder = bench::UseFolder(folderName);
  const std::string path = folder + "/raw.dat";
  const std::vector<KitchenItemRecord> records = Records(count);
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, records.data(), records.size() * sizeof(KitchenItemRecord)) < 0) std::abort();
    ::close(fd);
  }
  std::vector<KitchenItemRecord> in(records.size());
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::read(fd, in.data(), in.size() * sizeof(KitchenItemRecord)) < 0) std::abort();
    ::close(fd);
    benchmark::DoNotOptimize(in.data());
  }
  state.SetBytesProcessed(state.iterations() * count * int64_t(sizeof(KitchenItemRecord)));
}

void BM_KitchenDisplayReload(benchmark::State& state) {
  bench::UseFolder("display-reload");
  Fill(mesora::GASTRO_KUCHNIA, Records(kRecords));
  mesora::CKuchnia2 display;
  for (auto _ : state) {
    if (display.Reload() != kRecords) std::abort();
  }
  state.SetBytesProcessed(state.iterations() * kRecords * int64_t(sizeof(KitchenItemRecord)));
}
BENCHMARK(BM_KitchenDisplayReload)->Unit(benchmark::kMillisecond);
// A reload of a register no station changed since the last one takes the
// records and groups that read gave (the register's files vouched for by
// their standing); a register changed meanwhile is read, sorted and grouped
// again.

void BM_Floor_KitchenDisplayReload(benchmark::State& state) { RawRead(state, "display-floor", kRecords); }
BENCHMARK(BM_Floor_KitchenDisplayReload)->Unit(benchmark::kMillisecond);

// A cook confirms a whole course: its records move into the archive.
void BM_KitchenDisplayConfirmCourse(benchmark::State& state) {
  bench::UseFolder("display-confirm");
  const std::vector<KitchenItemRecord> records = Records(kRecords);
  for (auto _ : state) {
    state.PauseTiming();
    Fill(mesora::GASTRO_KUCHNIA, records);
    mesora::CKuchnia2 display;
    mesora::LoadKitchenDisplay(display, 0);
    const mesora::KitchenOrderGroup g = display.Group(display.GroupCount() / 2);
    const KitchenItemRecord first = display.Record(g.first);
    state.ResumeTiming();
    if (display.ConfirmWholeDish(g.identDok, g.course, &first) != 0) std::abort();
  }
  state.SetBytesProcessed(state.iterations() * kRecords * int64_t(sizeof(KitchenItemRecord)));
}
BENCHMARK(BM_KitchenDisplayConfirmCourse)->Unit(benchmark::kMillisecond);

// The floor: the bytes the move of the same course into the archive
// writes, as plain writes.
void BM_Floor_KitchenDisplayConfirmCourse(benchmark::State& state) {
  bench::UseFolder("display-confirm");
  const std::vector<KitchenItemRecord> records = Records(kRecords);
  Fill(mesora::GASTRO_KUCHNIA, records);
  mesora::CKuchnia2 display;
  mesora::LoadKitchenDisplay(display, 0);
  const mesora::KitchenOrderGroup g = display.Group(display.GroupCount() / 2);
  bench::ArchiveCourseFloor(state, "display-confirm-floor", records, g.identDok, g.course);
}
BENCHMARK(BM_Floor_KitchenDisplayConfirmCourse)->Unit(benchmark::kMillisecond);

void BM_KitchenArchive100k(benchmark::State& state) {
  bench::UseFolder("display-archive");
  Fill(mesora::GASTRO_KUCHNIA_ARCHIWUM, Records(kArchived));
  mesora::CKuchnia2 display;
  for (auto _ : state) {
    // The view's own open, read of the last 1,000 and grouping.
    if (display.ReadArchiveView() != kArchiveShown) std::abort();
  }
  state.SetBytesProcessed(state.iterations() * kArchiveShown * int64_t(sizeof(KitchenItemRecord)));
}
BENCHMARK(BM_KitchenArchive100k)->Unit(benchmark::kMillisecond);
// As the reload: an archive unchanged since the view last read it is not
// read again.

void BM_Floor_KitchenArchive100k(benchmark::State& state) { RawRead(state, "archive-floor", kArchiveShown); }
BENCHMARK(BM_Floor_KitchenArchive100k)->Unit(benchmark::kMillisecond);

}  // namespace
