// Bill registers: moving a bill to the closed ones with 5,000 open and
// 100,000 closed bills, loading, refreshing and walking 5,000 open bills,
// the fiscal flag of one closed bill among 100,000, and the rebuild of
// lost bills over 100,000 known identifiers; each beside a floor of the
// same bytes read or appended plainly.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "hostapi/host_slots.h"
#include "hostapi/registers.h"
#include "module/billing/bill_repair.h"
#include "module/orders/rachunki.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"

namespace {

using namespace mesora;

constexpr int kOpen = 5000, kClosed = 100000;

std::string FileOf(int type) {
  char name[260] = {};
  BuildRegisterFileName(type, 0, name);
  return name;
}

OrderHeaderRecord OpenBill(int ident) {
  OrderHeaderRecord h{};
  h.IdentDok = ident;
  h.NrSali = static_cast<int16_t>(1 + ident % 5);
  h.NrStolika = static_cast<int16_t>(1 + ident % 40);
  h.NrOperatora = 1;
  h.Wartosc = 10000.0 * (ident % 100);
  return h;
}

// A folder with `open` open bills (identifiers 1,000,000 up) and `closed`
// closed ones (identifiers 1 up).
void Fill(const std::string& name, int open, int closed) {
  bench::UseFolder(name);
  EnsureBillSumFields();
  std::vector<OrderHeaderRecord> bills;
  for (int i = 0; i < open; ++i) bills.push_back(OpenBill(1000000 + i));
  if (!HostWriteRegisterFile(FileOf(GASTRO_RACHUNKI).c_str(), CRachunki::Descriptor(), bills.data(), open))
    std::abort();
  std::vector<ClosedBillRecord> records(static_cast<size_t>(closed));
  for (int i = 0; i < closed; ++i) {
    std::memset(&records[size_t(i)], 0, sizeof(ClosedBillRecord));
    records[size_t(i)].IdentDok = 1 + i;
    records[size_t(i)].Wartosc = 10000.0 * (i % 100);
  }
  if (closed && !HostWriteRegisterFile(FileOf(GASTRO_RACHUNKI_ZAMKNIETE).c_str(), CRachunki::ClosedDescriptor(),
                                       records.data(), closed))
    std::abort();
}

void BM_MoveBill(benchmark::State& state) {
  Fill("move", kOpen, kClosed);
  int ident = 2000000;
  CRachunki bills;
  const std::string open = FileOf(GASTRO_RACHUNKI);
  for (auto _ : state) {
    const OrderHeaderRecord h = OpenBill(++ident);
    if (Nowy_rekord(nullptr, nullptr, nullptr, nullptr, open.c_str(), GASTRO_RACHUNKI, CRachunki::Descriptor(), &h,
                    -1) != 0)
      std::abort();
    if (bills.PrzeniesZamowienieDoZamknietych(ident, 1, "PAR", 1, 1, 0, "", 0, 0, 1, 1, 0, nullptr, 0) != kMoveDone)
      std::abort();
  }
}
BENCHMARK(BM_MoveBill)->Unit(benchmark::kMillisecond)->Iterations(200);

// The floor of a move: the open bill appended, locked for the move (its
// entry in the lock table), written once in place (the mark), the closed
// record appended, the open bill deleted (its lock with it).
void BM_Floor_MoveBill(benchmark::State& state) {
  Fill("move-floor", kOpen, kClosed);
  int ident = 2000000;
  const std::string open = FileOf(GASTRO_RACHUNKI), closed = FileOf(GASTRO_RACHUNKI_ZAMKNIETE);
  int32_t count = 0;
  FILE* f = HostOpenRegisterFile(GASTRO_RACHUNKI, open.c_str(), CRachunki::Descriptor(), &count);
  for (auto _ : state) {
    const OrderHeaderRecord h = OpenBill(++ident);
    ClosedBillRecord c{};
    c.IdentDok = ident;
    Nowy_rekord(f, nullptr, nullptr, nullptr, nullptr, GASTRO_RACHUNKI, CRachunki::Descriptor(), &h, -1);
    const int32_t last = HostCountRegisterRecords(f) - 1;
    const int32_t key = ident;
    char computer[64] = {}, user[64] = {};
    if (HostTryLockRecordKeyed(f, last, static_cast<int32_t>(offsetof(OrderHeaderRecord, IdentDok)), &key, sizeof key,
                               computer, user) != 0)
      std::abort();
    za_fseek(f, last, nullptr, CRachunki::Descriptor(), &h);
    Nowy_rekord(nullptr, nullptr, nullptr, nullptr, closed.c_str(), GASTRO_RACHUNKI_ZAMKNIETE,
                CRachunki::ClosedDescriptor(), &c, -1);
    int32_t n = last + 1;
    HostDeleteRegisterRecord(nullptr, last, CRachunki::Descriptor(), &n, f, nullptr, 0);
  }
  std::fclose(f);
}
BENCHMARK(BM_Floor_MoveBill)->Unit(benchmark::kMillisecond)->Iterations(200);

// The load and the walk take 512 bills per host call. While the file was
// changed within the last second (the first repetition, right after the
// fill) its records are read afresh each time and verified as read, about
// 4x the floor; once settled they are the thread's kept copies, near it.
void BM_LoadOpenBills(benchmark::State& state) {
  state.SetLabel("floor BM_Floor_OpenBillsRead");
  Fill("load", kOpen, 0);
  CRachunki bills;
  if (bills.OtworzPlikRachunkow(GASTRO_RACHUNKI) != 0) std::abort();
  for (auto _ : state) {
    if (bills.LoadOpenBills(0) != 1 || bills.billCount != kOpen) std::abort();
  }
}
BENCHMARK(BM_LoadOpenBills)->Unit(benchmark::kMillisecond);

void BM_ForEachOpenBill(benchmark::State& state) {
  state.SetLabel("floor BM_Floor_OpenBillsRead");
  Fill("walk", kOpen, 0);
  CRachunki bills;
  if (bills.OtworzPlikRachunkow(GASTRO_RACHUNKI) != 0) std::abort();
  for (auto _ : state) {
    int seen = 0;
    bills.ForEachOpenBill([](const OrderHeaderRecord*, void* d) { return ++*static_cast<int*>(d) > 0 ? 1 : 0; }, &seen);
    if (seen != kOpen) std::abort();
  }
}
BENCHMARK(BM_ForEachOpenBill)->Unit(benchmark::kMillisecond);

// A refresh after another station changed one bill in place.
void BM_RefreshHallBills(benchmark::State& state) {
  state.SetLabel("floor BM_Floor_OpenBillsRead");
  Fill("refresh", kOpen, 0);
  CRachunki bills, other;
  if (other.OtworzPlikRachunkow(GASTRO_RACHUNKI) != 0) std::abort();
  int16_t table = 0;
  for (auto _ : state) {
    other.SetBillTable(1000000, 1, ++table);
    if (bills.RefreshHallBills(1) != 1) std::abort();
  }
}
BENCHMARK(BM_RefreshHallBills)->Unit(benchmark::kMillisecond);

void BM_Floor_OpenBillsRead(benchmark::State& state) {
  Fill("read-floor", kOpen, 0);
  const std::string open = FileOf(GASTRO_RACHUNKI);
  std::vector<char> buffer;
  for (auto _ : state) benchmark::DoNotOptimize(bench::ReadWhole(open, buffer));
}
BENCHMARK(BM_Floor_OpenBillsRead)->Unit(benchmark::kMillisecond);

void BM_SetClosedBillFiscalised(benchmark::State& state) {
  Fill("fiscal", 0, kClosed);
  CRachunki bills;
  int i = 0;
  for (auto _ : state) {
    if (bills.SetClosedBillFiscalised(1 + (i++ * 7919) % kClosed, 1) != 0) std::abort();
  }
}
BENCHMARK(BM_SetClosedBillFiscalised)->Unit(benchmark::kMillisecond);

// The floor: the closed register opened, one record read and written back
// in place by its number.
void BM_Floor_SetClosedBillFiscalised(benchmark::State& state) {
  Fill("fiscal-floor", 0, kClosed);
  const std::string closed = FileOf(GASTRO_RACHUNKI_ZAMKNIETE);
  int i = 0;
  for (auto _ : state) {
    int32_t count = 0;
    FILE* f = HostOpenRegisterFile(GASTRO_RACHUNKI_ZAMKNIETE, closed.c_str(), CRachunki::ClosedDescriptor(), &count);
    ClosedBillRecord r;
    const int32_t n = (i++ * 7919) % kClosed;
    od_fseek(f, n, nullptr, CRachunki::ClosedDescriptor(), &r);
    r.StatusZam |= 0x4000;
    za_fseek(f, n, nullptr, CRachunki::ClosedDescriptor(), &r);
    std::fclose(f);
  }
}
BENCHMARK(BM_Floor_SetClosedBillFiscalised)->Unit(benchmark::kMillisecond);

// The rebuild over 100,000 known identifiers (none lost): the list
// collected, sorted and walked beside the candidates.
void BM_RebuildLostBills(benchmark::State& state) {
  Fill("rebuild", 0, kClosed);
  HostTestSetCounter(24, kClosed);
  for (auto _ : state) {
    HostTestQueueAnswer(0x5009);
    HostTestQueueAnswer(0x5001);
    SerwisoweOdtworzenieRachunkowOtwartych();
  }
}
BENCHMARK(BM_RebuildLostBills)->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor: the closed register read, the hundred identifiers drawn from
// the order counter, each drawn number stored and synced on its own as the
// host's counter stores it (eight bytes in place, fdatasync), and a look
// for the order file of each identifier the rebuild looks for (those past
// the known ones up to the last drawn, which grow by 100 a run).
void BM_Floor_RebuildLostBills(benchmark::State& state) {
  Fill("closed-floor", 0, kClosed);
  const std::string closed = FileOf(GASTRO_RACHUNKI_ZAMKNIETE);
  const std::string counter = bench::Root() + "/floor-counter";
  std::vector<char> buffer;
  int run = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench::ReadWhole(closed, buffer));
    ++run;
    int missing = 0;
    for (int k = kClosed + 1; k < kClosed + 100 * run; ++k) {
      if (k == kClosed + 100 * (run - 1)) continue;
      char name[260] = {};
      BuildRegisterFileName(GASTRO_ZAMOWIENIE, k, name);
      missing += ::access(name, F_OK) != 0;
    }
    benchmark::DoNotOptimize(missing);
    const int fd = ::open(counter.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    for (int64_t n = 0; n < 100; ++n)
      if (::pwrite(fd, &n, sizeof n, 24 * 8) != static_cast<ssize_t>(sizeof n) || ::fdatasync(fd) != 0) std::abort();
    ::close(fd);
  }
}
BENCHMARK(BM_Floor_RebuildLostBills)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
