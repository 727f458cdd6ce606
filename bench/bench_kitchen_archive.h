// The floor of a kitchen course moved into the archive: the bytes the
// registers' format moves for it, as plain writes in the fewest calls.
#pragma once
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "module/kitchen/kuchnia.h"

namespace bench {

using mesora::KitchenItemRecord;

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

// The course (identDok, course) of the held records moved into an empty
// archive, timed from the first write; the files are made anew, untimed,
// before each iteration in the folder named.
inline void ArchiveCourseFloor(benchmark::State& state, const char* folderName,
                               const std::vector<KitchenItemRecord>& held, int32_t identDok, int16_t courseNumber) {
  // The same bytes moved as plain writes in the fewest calls, nothing
  // synced as the move syncs nothing: the register's station lock written;
  // the held slots read; each slot of the course written back marked; the
  // archive's journal (the copies' slots, the header, an index entry each),
  // the copies' slots, header, index entries with the count and CRC, the
  // journal emptied; the kitchen index read, its journal (a new copy per
  // hole, the header, the length, the index), the copies into the holes,
  // the header, the file cut, the index written aside and renamed, the
  // journal emptied; the station lock cleared.
  const std::string folder = bench::UseFolder(folderName);
  const std::string path = folder + "/raw.dat", index = folder + "/raw.idx", journal = folder + "/raw.jnl";
  const std::string archivePath = folder + "/archive.dat", archiveIndex = folder + "/archive.idx",
                    archiveJournal = folder + "/archive.jnl", locks = folder + "/raw.lck";
  const size_t records = held.size();
  std::vector<char> image(kHeaderBytes + records * kSlotBytes, 0);
  for (size_t i = 0; i < records; ++i)
    std::memcpy(image.data() + kHeaderBytes + i * kSlotBytes, &held[i], sizeof held[0]);
  const std::vector<char> heldIndex(kIndexHead + records * 4, 1), emptyArchive(kHeaderBytes, 0),
      emptyIndex(kIndexHead, 0);
  std::vector<char> read(image.size()), slot(kSlotBytes), lock(kLockEntry, 5), mark(8, 0), indexRead(heldIndex.size());
  std::vector<size_t> course;
  for (size_t i = 0; i < records; ++i)
    if (held[i].identDok == identDok && held[i].course == courseNumber) course.push_back(i);
  const size_t moved = course.size();
  const std::vector<char> archiveImage(16 + (kAction + moved * kSlotBytes) + (kAction + kHeaderBytes) +
                                           moved * (kAction + 12),
                                       6),
      archiveSlots(moved * kSlotBytes, 7), archiveEntries(moved * 4, 8),
      kitchenImage(16 + moved * (kAction + kCopyBytes) + (kAction + kHeaderBytes) + kAction +
                       (kAction + (records - moved) * 4),
                   9),
      newIndex(kIndexHead + (records - moved) * 4, 10);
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
    size_t count = records;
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
  state.SetBytesProcessed(state.iterations() * int64_t(records * sizeof(KitchenItemRecord)));
}

}  // namespace bench
