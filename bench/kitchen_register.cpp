// The kitchen register's move of one course into the archive (what a
// cook's confirmation of a course does) among 2,000 records of 300 orders,
// beside the same bytes read and written as plain writes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_folder.h"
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
// Above 3x still (about 4x): each record of the course is three journalled
// changes of two registers (its mark written in place, its copy appended to
// the archive, its delete moving the last record into its place), each
// with its journal, header, index entry and locks, against the floor's
// three plain writes; fewer would mean one change for the whole course, so
// a kill in the middle would leave none of it moved instead of those before.

void BM_Floor_KitchenArchiveOneCourse(benchmark::State& state) {
  // The same bytes moved as plain writes: the 2,000 records read, and for
  // each record of the course its marked copy written in place, its copy
  // appended to the archive and the last record written into its place
  // with the file cut by one record.
  const std::string folder = bench::UseFolder("kitchen-archive-floor");
  const std::string path = folder + "/raw.dat";
  const std::string archivePath = folder + "/archive.dat";
  const std::vector<KitchenItemRecord> held = Records();
  constexpr off_t kSize = sizeof(KitchenItemRecord);
  std::vector<KitchenItemRecord> read(kRecords);
  for (auto _ : state) {
    state.PauseTiming();
    {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      const int ad = ::open(archivePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0 || ad < 0 || ::write(fd, held.data(), held.size() * sizeof(KitchenItemRecord)) < 0) std::abort();
      ::close(fd);
      ::close(ad);
    }
    state.ResumeTiming();
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || ::read(fd, read.data(), read.size() * sizeof(KitchenItemRecord)) < 0) std::abort();
    const int ad = ::open(archivePath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (ad < 0) std::abort();
    int count = kRecords;
    for (int n = 0; n < count;) {
      KitchenItemRecord& r = read[size_t(n)];
      if (r.identDok != 1000 + 150 || r.course != 1) {
        ++n;
        continue;
      }
      r.quantity ^= 1;
      if (::pwrite(fd, &r, sizeof r, n * kSize) != kSize) std::abort();
      r.quantity ^= 1;
      if (::write(ad, &r, sizeof r) != kSize) std::abort();
      --count;
      r = read[size_t(count)];
      if (::pwrite(fd, &r, sizeof r, n * kSize) != kSize || ::ftruncate(fd, count * kSize) != 0) std::abort();
    }
    ::close(ad);
    ::close(fd);
    benchmark::DoNotOptimize(read.data());
  }
  state.SetBytesProcessed(state.iterations() * kRecords * int64_t(sizeof(KitchenItemRecord)));
}
BENCHMARK(BM_Floor_KitchenArchiveOneCourse)->Unit(benchmark::kMillisecond);

}  // namespace
