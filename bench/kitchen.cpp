// The kitchen display's records: a 200-line send into a kitchen register
// already holding 10,000 records, beside the same bytes (journal, slots,
// header, index entries) written to plain files of the same sizes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "hostapi/host_slots.h"
#include "module/core/opcje.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/kitchen/kuchnia.h"

namespace {

using mesora::KitchenItemRecord;
using mesora::OrderItemRecord;

constexpr int kHeld = 10000;
constexpr int kSent = 200;

std::vector<OrderItemRecord> PendingLines() {
  std::vector<OrderItemRecord> lines(kSent);
  for (int i = 0; i < kSent; ++i) {
    OrderItemRecord& l = lines[static_cast<size_t>(i)];
    std::memset(&l, 0, sizeof l);
    std::snprintf(l.Nazwa, sizeof l.Nazwa, "Danie %d", i);
    l.Ilosc = 1000;
    l.Drukarki = 0x1;
    l.Status = mesora::kItemKitchen;
    l.NrTowaru = static_cast<int16_t>(i + 1);
  }
  return lines;
}

std::string KitchenRegister(const char* folder) {
  bench::UseFolder(folder);
  mesora::GastroOptionsRecord r{};
  r.kitchenSettings = mesora::kKitchenTerminalOn;
  HostReadWriteConfigRecord(1, mesora::kGastroOptionsRecordNo, &r, sizeof r);
  char name[260] = {};
  mesora::BuildRegisterFileName(mesora::GASTRO_KUCHNIA, 0, name);
  return name;
}

void FillRegister(const std::string& name, const std::vector<KitchenItemRecord>& held) {
  if (HostWriteRegisterFile(name.c_str(), mesora::ModuleDescriptor(1274), held.data(), kHeld) != 1) std::abort();
}

std::vector<KitchenItemRecord> HeldRecords() {
  std::vector<KitchenItemRecord> held(kHeld);
  for (int i = 0; i < kHeld; ++i) {
    std::memset(&held[static_cast<size_t>(i)], 0, sizeof(KitchenItemRecord));
    std::snprintf(held[static_cast<size_t>(i)].name, sizeof held[0].name, "Stare %d", i);
    held[static_cast<size_t>(i)].quantity = 1000;
  }
  return held;
}

void BM_KitchenSend200(benchmark::State& state) {
  const std::string name = KitchenRegister("kitchen-send");
  const std::vector<KitchenItemRecord> held = HeldRecords();
  const std::vector<OrderItemRecord> pending = PendingLines();
  for (auto _ : state) {
    state.PauseTiming();
    FillRegister(name, held);
    std::vector<OrderItemRecord> lines = pending;
    OrderItemRecord* lists[3] = {lines.data(), nullptr, nullptr};
    const int counts[3] = {kSent, 0, 0};
    state.ResumeTiming();
    if (mesora::SendItemsToKitchenTerminal(lists, counts, 1, 1, 1, 1, 1, 0, 0x0FFF, "") != 0) std::abort();
  }
  state.SetBytesProcessed(state.iterations() * kSent * int64_t(sizeof(KitchenItemRecord)));
}
BENCHMARK(BM_KitchenSend200)->Unit(benchmark::kMillisecond);

// The register's stored layout, as the send writes it: a header of two
// 256-byte copies, slots of two copies of (record, generation, CRC), the
// index file's head of 16 bytes and one 4-byte entry per record, and the
// journal's head of 16 bytes with one 16-byte head per action.
constexpr size_t kHeaderBytes = 512;
constexpr size_t kSlotBytes = 2 * (sizeof(KitchenItemRecord) + 8);
constexpr size_t kIndexHead = 16;
constexpr size_t kAction = 16;
// The send's change as its journal holds it: the 200 slots in one action,
// the header, and one index entry (with the count and CRC after it) each.
constexpr size_t kJournalBytes =
    16 + (kAction + kSent * kSlotBytes) + (kAction + kHeaderBytes) + kSent * (kAction + 12);

void BM_Floor_KitchenSend200(benchmark::State& state) {
  // The bytes the send stores, as plain writes in the fewest calls: the
  // journal of the change, the 200 new slots after the 10,000 held ones,
  // the header, the index entries after the listed ones and the index's
  // count and CRC, and the journal emptied; the header, the index's head
  // and the journal's mark read first. Nothing is synced, as the send
  // syncs nothing (the journal covers a killed process).
  const std::string folder = bench::UseFolder("kitchen-floor");
  const std::string path = folder + "/raw.dat", index = folder + "/raw.idx", journal = folder + "/raw.jnl";
  const std::vector<char> held(kHeaderBytes + kHeld * kSlotBytes, 1), heldIndex(kIndexHead + kHeld * 4, 1);
  const std::vector<char> sent(kSent * kSlotBytes, 2), image(kJournalBytes, 3), entries(kSent * 4, 4);
  char head[kHeaderBytes] = {}, mark[8] = {};
  for (auto _ : state) {
    state.PauseTiming();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int xd = ::open(index.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The journal keeps its blocks between changes, as the register's does.
    const int jd = ::open(journal.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 || xd < 0 || jd < 0 || ::write(fd, held.data(), held.size()) < 0 ||
        ::write(xd, heldIndex.data(), heldIndex.size()) < 0)
      std::abort();
    state.ResumeTiming();
    const bool ok =
        ::pread(jd, mark, sizeof mark, 0) >= 0 && ::pread(fd, head, sizeof head, 0) == ssize_t(sizeof head) &&
        ::pread(xd, head, kIndexHead, 0) == ssize_t(kIndexHead) &&
        ::pwrite(jd, image.data(), image.size(), 0) == ssize_t(image.size()) &&
        ::pwrite(fd, sent.data(), sent.size(), off_t(held.size())) == ssize_t(sent.size()) &&
        ::pwrite(fd, head, sizeof head, 0) == ssize_t(sizeof head) &&
        ::pwrite(xd, entries.data(), entries.size(), off_t(heldIndex.size())) == ssize_t(entries.size()) &&
        ::pwrite(xd, head, 8, 8) == 8 && ::pwrite(jd, mark, sizeof mark, 0) == ssize_t(sizeof mark);
    if (!ok) std::abort();
    ::close(jd);
    ::close(xd);
    ::close(fd);
  }
  state.SetBytesProcessed(state.iterations() * kSent * int64_t(sizeof(KitchenItemRecord)));
}
BENCHMARK(BM_Floor_KitchenSend200)->Unit(benchmark::kMillisecond);
// The send's records are one journalled change of the register (their
// slots, the header with count and sums, the index entries): a send cut
// off leaves none of its lines or all, as the order's marks, stored after
// the send, expect. The journal and the slots' second copies make the
// bytes written about four times the records' own.

}  // namespace
