// Order store: saving and re-reading an order of 50 lines, and choosing an
// open order among 5,000 open bills, each beside the raw file I/O of the
// same bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/registers.h"
#include "module/billing/rachunki.h"
#include "module/billing/register_files.h"
#include "module/core/register_catalogue.h"
#include "module/orders/id_dok_zamowienia.h"
#include "module/orders/zamowienie.h"

namespace {

using namespace mesora;

std::string Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/mesora-bench-orders-XXXXXX";
    std::string f = ::mkdtemp(pattern);
    HostTestSetDataFolder(f.c_str());
    HostTestSetComputerName("BENCH");
    return f;
  }();
  return folder;
}

OrderItemRecord Line(int i) {
  OrderItemRecord l{};
  std::snprintf(l.Nazwa, sizeof l.Nazwa, "Danie %d", i);
  std::snprintf(l.Symbol, sizeof l.Symbol, "D%d", i);
  l.Identyfikator = static_cast<int16_t>(i + 1);
  l.Ilosc = 1000 + i;
  l.CenaBezRabatu = 10000.0 * (i + 1);
  l.Rabat = 5000;
  l.Status = kItemKitchen;
  RecalcOrderItem(&l, 1);
  return l;
}

// The raw cost: the same bytes written aside, synced, renamed, read back.
void RawWriteRead(const std::string& path, const std::vector<char>& bytes, std::vector<char>& back) {
  const std::string aside = path + ".tmp";
  int fd = ::open(aside.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  ::fsync(fd);
  ::close(fd);
  std::rename(aside.c_str(), path.c_str());
  fd = ::open(path.c_str(), O_RDONLY);
  if (::read(fd, back.data(), back.size()) != static_cast<ssize_t>(back.size())) std::abort();
  ::close(fd);
}

void BM_SaveAndReadOrderOf50Lines(benchmark::State& state) {
  Folder();
  CZamowienie z;
  z.nrStolika = 4;
  z.stoliki.currentHall = 1;
  z.lists[0] = static_cast<OrderItemRecord*>(std::calloc(50, sizeof(OrderItemRecord)));
  for (int i = 0; i < 50; ++i) z.lists[0][z.counts[0]++] = Line(i);
  if (z.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr) != 0) state.SkipWithError("first save");
  const int id = z.Ident_dok;
  std::vector<OrderItemRecord> keep(z.lists[0], z.lists[0] + 50);
  for (auto _ : state) {
    CZamowienie w;
    w.Ident_dok = id;
    w.lists[0] = static_cast<OrderItemRecord*>(std::malloc(50 * sizeof(OrderItemRecord)));
    std::memcpy(w.lists[0], keep.data(), 50 * sizeof(OrderItemRecord));
    w.counts[0] = 50;
    if (w.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr) != 0 ||
        w.ZapiszNaglowekZamowieniaWOtwartych(1, 1) != 0)
      state.SkipWithError("save");
    CZamowienie r;
    r.Ident_dok = id;
    if (r.WczytajZamowienie() != 0 || r.counts[0] != 50) state.SkipWithError("read");
    r.ZamknijPlikZamowienia();
    benchmark::DoNotOptimize(r.lists[0]);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 50 * int64_t(sizeof(OrderItemRecord)));
}
BENCHMARK(BM_SaveAndReadOrderOf50Lines)->Unit(benchmark::kMicrosecond);

void BM_RawWriteReadOf50Lines(benchmark::State& state) {
  const std::string path = Folder() + "/raw50.bin";
  std::vector<char> bytes(50 * sizeof(OrderItemRecord), 'x'), back(bytes.size());
  for (auto _ : state) {
    RawWriteRead(path, bytes, back);
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_RawWriteReadOf50Lines)->Unit(benchmark::kMicrosecond);

constexpr int kOpenBills = 5000;

void FillOpenBills() {
  static bool done = false;
  if (done) return;
  done = true;
  std::vector<OrderHeaderRecord> bills(kOpenBills);
  for (int i = 0; i < kOpenBills; ++i) {
    OrderHeaderRecord& h = bills[size_t(i)];
    std::memset(&h, 0, sizeof h);
    h.IdentDok = 1000000 + i;
    h.NrZamowienia = static_cast<int16_t>(i % 30000);
    h.NrSali = static_cast<int16_t>(1 + i % 5);
    h.NrStolika = static_cast<int16_t>(1 + i / 5);
    h.NrOperatora = 1;
    h.Wartosc = 10000.0 * i;
  }
  char name[260] = {};
  BuildRegisterFileName(GASTRO_RACHUNKI, 0, name);
  EnsureBillSumFields();
  if (!HostWriteRegisterFile(name, CRachunki::Descriptor(), bills.data(), kOpenBills)) std::abort();
}

void BM_ChooseOpenOrderAmong5000(benchmark::State& state) {
  Folder();
  FillOpenBills();
  OrderChoiceCriteria c;
  c.table = 700;
  c.hall = 3;
  c.kindFlags = kKindTable;
  c.lock = 1;
  for (auto _ : state) {
    if (ChooseOpenOrder(c) <= 0) state.SkipWithError("choose");
    CRachunki().UnlockBillRecords();
  }
}
BENCHMARK(BM_ChooseOpenOrderAmong5000)->Unit(benchmark::kMicrosecond);

void BM_RawReadOf5000Headers(benchmark::State& state) {
  Folder();
  FillOpenBills();
  char name[260] = {};
  BuildRegisterFileName(GASTRO_RACHUNKI, 0, name);
  std::vector<char> back(size_t(kOpenBills) * sizeof(OrderHeaderRecord));
  for (auto _ : state) {
    int fd = ::open(name, O_RDONLY);
    if (::read(fd, back.data(), back.size()) <= 0) std::abort();
    ::close(fd);
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(back.size()));
}
BENCHMARK(BM_RawReadOf5000Headers)->Unit(benchmark::kMicrosecond);

}  // namespace
