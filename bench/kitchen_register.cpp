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

// The registers' stored layout: a header of two 256-byte copies, slots of
// two copies of (record, generation, CRC), the index file's head of 16
// bytes and one 4-byte entry per record, the journal's head of 16 bytes
// and one 16-byte head per action.
constexpr size_t kHeaderBytes = 512;
constexpr size_t kCopyBytes = sizeof(KitchenItemRecord) + 8;
constexpr size_t kSlotBytes = 2 * kCopyBytes;
constexpr size_t kIndexHead = 16;
constexpr size_t kAction = 16;
constexpr size_t kLockEntry = 96;

void BM_Floor_KitchenArchiveOneCourse(benchmark::State& state) {
  // The same bytes moved as plain writes in the fewest calls, nothing
  // synced as the move syncs nothing: the register's station lock written;
  // the 2,000 slots read; each slot of the course written back marked; the
  // archive's journal (the copies' slots, the header, an index entry each),
  // the copies' slots, header, index entries with the count and CRC, the
  // journal emptied; the kitchen index read, its journal (a new copy per
  // hole, the header, the length, the index), the copies into the holes,
  // the header, the file cut, the index written aside and renamed, the
  // journal emptied; the station lock cleared.
  const std::string folder = bench::UseFolder("kitchen-archive-floor");
  const std::string path = folder + "/raw.dat", index = folder + "/raw.idx", journal = folder + "/raw.jnl";
  const std::string archivePath = folder + "/archive.dat", archiveIndex = folder + "/archive.idx",
                    archiveJournal = folder + "/archive.jnl", locks = folder + "/raw.lck";
  const std::vector<KitchenItemRecord> held = Records();
  std::vector<char> image(kHeaderBytes + kRecords * kSlotBytes, 0);
  for (int i = 0; i < kRecords; ++i)
    std::memcpy(image.data() + kHeaderBytes + size_t(i) * kSlotBytes, &held[size_t(i)], sizeof held[0]);
  const std::vector<char> heldIndex(kIndexHead + kRecords * 4, 1), emptyArchive(kHeaderBytes, 0),
      emptyIndex(kIndexHead, 0);
  std::vector<char> read(image.size()), slot(kSlotBytes), lock(kLockEntry, 5), mark(8, 0), indexRead(heldIndex.size());
  std::vector<size_t> course;
  for (int i = 0; i < kRecords; ++i)
    if (held[size_t(i)].identDok == 1000 + 150 && held[size_t(i)].course == 1) course.push_back(size_t(i));
  const size_t moved = course.size();
  const std::vector<char> archiveImage(16 + (kAction + moved * kSlotBytes) + (kAction + kHeaderBytes) +
                                           moved * (kAction + 12),
                                       6),
      archiveSlots(moved * kSlotBytes, 7), archiveEntries(moved * 4, 8),
      kitchenImage(16 + moved * (kAction + kCopyBytes) + (kAction + kHeaderBytes) + kAction +
                       (kAction + (kRecords - moved) * 4),
                   9),
      newIndex(kIndexHead + (kRecords - moved) * 4, 10);
  const auto put = [](int fd, const void* bytes, size_t size, off_t at) {
    if (::pwrite(fd, bytes, size, at) != ssize_t(size)) std::abort();
  };
  for (auto _ : state) {
    state.PauseTiming();
    {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      const int xd = ::open(index.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      const int ad = ::open(archivePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      const int ax = ::open(archiveIndex.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0 || xd < 0 || ad < 0 || ax < 0 || ::write(fd, image.data(), image.size()) < 0 ||
          ::write(xd, heldIndex.data(), heldIndex.size()) < 0 ||
          ::write(ad, emptyArchive.data(), emptyArchive.size()) < 0 ||
          ::write(ax, emptyIndex.data(), emptyIndex.size()) < 0)
        std::abort();
      for (int f : {fd, xd, ad, ax}) ::close(f);
    }
    state.ResumeTiming();
    // The journals and the lock table keep their blocks between changes,
    // as the registers' do.
    const int ld = ::open(locks.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    const int jd = ::open(journal.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    const int ad = ::open(archivePath.c_str(), O_RDWR | O_CLOEXEC);
    const int ax = ::open(archiveIndex.c_str(), O_RDWR | O_CLOEXEC);
    const int aj = ::open(archiveJournal.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (ld < 0 || fd < 0 || jd < 0 || ad < 0 || ax < 0 || aj < 0) std::abort();
    put(ld, lock.data(), lock.size(), 64);
    if (::pread(fd, read.data(), read.size(), 0) != ssize_t(read.size())) std::abort();
    for (size_t n : course) {
      char* s = read.data() + kHeaderBytes + n * kSlotBytes;
      s[kCopyBytes] ^= 1;
      put(fd, s, kSlotBytes, off_t(kHeaderBytes + n * kSlotBytes));
    }
    put(aj, archiveImage.data(), archiveImage.size(), 0);
    put(ad, archiveSlots.data(), archiveSlots.size(), off_t(kHeaderBytes));
    put(ad, read.data(), kHeaderBytes, 0);
    put(ax, archiveEntries.data(), archiveEntries.size(), off_t(kIndexHead));
    put(ax, archiveEntries.data(), 8, 8);
    put(aj, mark.data(), mark.size(), 0);
    {
      const int xd = ::open(index.c_str(), O_RDONLY | O_CLOEXEC);
      if (xd < 0 || ::read(xd, indexRead.data(), indexRead.size()) != ssize_t(indexRead.size())) std::abort();
      ::close(xd);
    }
    put(jd, kitchenImage.data(), kitchenImage.size(), 0);
    size_t count = kRecords;
    for (size_t n : course) {
      --count;
      put(fd, read.data() + kHeaderBytes + count * kSlotBytes, kCopyBytes, off_t(kHeaderBytes + n * kSlotBytes));
    }
    put(fd, read.data(), kHeaderBytes, 0);
    if (::ftruncate(fd, off_t(kHeaderBytes + count * kSlotBytes)) != 0) std::abort();
    {
      const std::string aside = index + ".new";
      const int xd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (xd < 0) std::abort();
      put(xd, newIndex.data(), newIndex.size(), 0);
      ::close(xd);
      if (::rename(aside.c_str(), index.c_str()) != 0) std::abort();
    }
    put(jd, mark.data(), mark.size(), 0);
    put(ld, lock.data(), lock.size(), 64);
    for (int f : {aj, ax, ad, jd, fd, ld}) ::close(f);
    benchmark::DoNotOptimize(read.data());
  }
  state.SetBytesProcessed(state.iterations() * kRecords * int64_t(sizeof(KitchenItemRecord)));
}
BENCHMARK(BM_Floor_KitchenArchiveOneCourse)->Unit(benchmark::kMillisecond);

}  // namespace
