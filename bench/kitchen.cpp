// The kitchen display's records: a 200-line send into a kitchen register
// already holding 10,000 records, beside the raw append of the same 200
// records' bytes to a plain file of the same size.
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

void BM_Floor_KitchenSend200(benchmark::State& state) {
  // The same 200 records' bytes appended to a plain file of 10,000
  // records in one write, as the send stores them in one change.
  const std::string folder = bench::UseFolder("kitchen-floor");
  const std::string path = folder + "/raw.dat";
  const std::vector<KitchenItemRecord> held = HeldRecords();
  std::vector<KitchenItemRecord> sent(kSent);
  std::memset(sent.data(), 0, sent.size() * sizeof(KitchenItemRecord));
  for (auto _ : state) {
    state.PauseTiming();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, held.data(), held.size() * sizeof(KitchenItemRecord)) < 0) std::abort();
    state.ResumeTiming();
    const ssize_t size = static_cast<ssize_t>(sent.size() * sizeof(KitchenItemRecord));
    if (::write(fd, sent.data(), static_cast<size_t>(size)) != size) std::abort();
    ::close(fd);
  }
  state.SetBytesProcessed(state.iterations() * kSent * int64_t(sizeof(KitchenItemRecord)));
}
BENCHMARK(BM_Floor_KitchenSend200)->Unit(benchmark::kMillisecond);
// The send's records are one journalled change of the register (their
// slots, the header with count and sums, the index entries): a send cut
// off leaves none of its lines or all, as the order's marks, stored after
// the send, expect.

}  // namespace
