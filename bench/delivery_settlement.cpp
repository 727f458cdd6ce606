// A driver's settlement marks its orders' closed bills settled: 100 orders
// over a register of 100,000 closed bills, beside the floor that moves the
// same bytes with the same durability: the register file read once and
// the 100 records written in place (not synced, as records in place are
// not).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "hostapi/host_slots.h"
#include "module/orders/rachunki.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/delivery/dispatch.h"
#include "module/delivery/settlement.h"
#include "module/inc/closed_bill_record.h"
#include "module/inc/order_records.h"

namespace {

using namespace mesora;

constexpr int kClosed = 100000;
constexpr int kSettled = 100;

std::string ClosedFile() {
  char name[260] = {};
  BuildRegisterFileName(GASTRO_RACHUNKI_ZAMKNIETE, 0, name);
  return name;
}

// The settled orders: spread over the register.
int32_t SettledIdent(int k) { return 1 + (k * (kClosed / kSettled) + 37) % kClosed; }

const std::string& Closed() {
  static const std::string file = [] {
    bench::UseFolder("delivery_settlement");
    EnsureBillSumFields();
    std::vector<ClosedBillRecord> records(static_cast<size_t>(kClosed));
    for (int i = 0; i < kClosed; ++i) {
      ClosedBillRecord& r = records[size_t(i)];
      std::memset(&r, 0, sizeof r);
      std::snprintf(r.DataZamkniecia, sizeof r.DataZamkniecia, "%02d.%02d.%02d", 26, 12, 1 + i / 4000 % 28);
      std::snprintf(r.GodzZamkniecia, sizeof r.GodzZamkniecia, "12:%02d:%02d", i / 60 % 60, i % 60);
      r.IdentDok = 1 + i;
      r.RodzajDok = kClosedKindReceipt;
      r.NrZamowienia = static_cast<int16_t>(1 + i % 9999);
      r.Wartosc = 10000.0 * (1 + i % 300);
      r.Gotowka = r.Wartosc;
      r.StatusZam = 0x300 | kOnTheWayFlag;
    }
    const std::string name = ClosedFile();
    if (!HostWriteRegisterFile(name.c_str(), CRachunki::ClosedDescriptor(), records.data(), kClosed)) std::abort();
    return name;
  }();
  return file;
}

void BM_MarkClosedBillsSettled(benchmark::State& state) {
  Closed();
  std::vector<OrderHeaderRecord> rows(kSettled);
  for (int k = 0; k < kSettled; ++k) {
    rows[size_t(k)].IdentDok = SettledIdent(k);
    rows[size_t(k)].NrKierowcy = 4;
  }
  std::vector<int32_t> ids(kSettled);
  for (auto _ : state) {
    for (int k = 0; k < kSettled; ++k) ids[size_t(k)] = SettledIdent(k);
    if (MarkClosedBillsSettled(rows.data(), ids.data(), kSettled, kSettled) != 0 || ids[kSettled - 1] == 0)
      std::abort();
  }
  state.SetBytesProcessed(state.iterations() * bench::FileSize(Closed()));
}
BENCHMARK(BM_MarkClosedBillsSettled)->Unit(benchmark::kMillisecond);

// The floor: the register read once, then the settled records' bytes
// written back at their places.
void BM_Floor_MarkClosedBillsSettled(benchmark::State& state) {
  const std::string& file = Closed();
  const int64_t size = bench::FileSize(file);
  std::vector<char> whole(static_cast<size_t>(size));
  const size_t record = sizeof(ClosedBillRecord);
  for (auto _ : state) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) std::abort();
    for (int64_t at = 0; at < size;) {
      const ssize_t n = ::pread(fd, whole.data() + at, static_cast<size_t>(std::min<int64_t>(size - at, 1 << 20)), at);
      if (n <= 0) std::abort();
      at += n;
    }
    for (int k = 0; k < kSettled; ++k) {
      const off_t at = static_cast<off_t>((size - int64_t(record)) * (SettledIdent(k) - 1) / kClosed);
      if (::pwrite(fd, whole.data() + at, record, at) != static_cast<ssize_t>(record)) std::abort();
    }
    ::close(fd);
  }
  state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_Floor_MarkClosedBillsSettled)->Unit(benchmark::kMillisecond);

}  // namespace
