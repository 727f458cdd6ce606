// The closed-bill extract at a year's size: 3,000 to 300,000 closed bills
// of four order lines each (one order file a bill, one line voided, every
// tenth record a cash record without an order), extracted for the whole
// year into register 1871, beside the floor: one plain read of the closed
// register and of every order file, and a plain write of as many bytes as
// the extract register ends with, not synced (the register's appends and
// header commit are journalled, not synced; the stored period and groups
// are written only when they change, which they do not here).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_extract.h"
#include "bench_folder.h"
#include "hostapi/host_slots.h"
#include "module/reports/closed_extract.h"
#include "module/orders/rachunki.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/inc/closed_bill_record.h"
#include "module/inc/order_records.h"
#include "module/reports/report_range.h"
#include "module/templates/templates.h"

namespace {

using namespace mesora;

constexpr int kLinesPerBill = 4;
constexpr int kCashEvery = 10;  // every tenth record a cash record

std::string RegisterFile(int type, int32_t number = 0) {
  char name[260] = {};
  BuildRegisterFileName(type, number, name);
  return name;
}

bool OrderOf(int record) { return record % kCashEvery != kCashEvery - 1; }
// The records that hold `bills` bills and their cash records.
int RecordsFor(int bills) { return bills + bills / (kCashEvery - 1) - (bills % (kCashEvery - 1) == 0 ? 1 : 0); }

std::vector<char> ReadAll(const std::string& path) {
  std::vector<char> bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char buffer[1 << 16];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  ::close(fd);
  return bytes;
}

void WriteAll(const std::string& path, const std::vector<char>& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  ::close(fd);
}

// The year's data in a folder of its own: the closed register in time
// order and, for each bill, its order file. One order file is made through
// the host's writer; the others are byte copies of it (the files do not
// name their order), written plainly: a year of synced whole-file writes
// would take far longer than the benchmark.
void Fill(int bills) {
  const int records = RecordsFor(bills);
  bench::UseFolder("extract-year-" + std::to_string(bills));
  EnsureBillSumFields();
  const std::string closed = RegisterFile(GASTRO_RACHUNKI_ZAMKNIETE);
  if (bench::FileSize(closed) > 0) return;
  std::vector<OrderItemRecord> lines(kLinesPerBill);
  for (int k = 0; k < kLinesPerBill; ++k) {
    OrderItemRecord& l = lines[size_t(k)];
    std::memset(&l, 0, sizeof l);
    std::snprintf(l.Nazwa, sizeof l.Nazwa, "Pozycja %d", k);
    l.Ilosc = 1000;
    l.WartoscBrutto = 10000.0 * (k + 1);
    l.Grupa = static_cast<int16_t>(1 + k);
    l.Identyfikator = static_cast<int16_t>(k + 1);
  }
  // The last line was voided by operator 2.
  const int16_t voidedBy = 2;
  std::memcpy(reinterpret_cast<char*>(&lines[kLinesPerBill - 1]) + 259, &voidedBy, sizeof voidedBy);
  const std::string model = RegisterFile(GASTRO_ZAMOWIENIE, 1);
  if (!HostWriteRegisterFile(model.c_str(), ModuleDescriptor(1270), lines.data(), kLinesPerBill)) std::abort();
  const std::vector<char> data = ReadAll(model), index = ReadAll(model + ".IDX");
  std::vector<ClosedBillRecord> closedRecords(static_cast<size_t>(records));
  int32_t ident = 0;
  for (int i = 0; i < records; ++i) {
    ClosedBillRecord& r = closedRecords[size_t(i)];
    std::memset(&r, 0, sizeof r);
    const unsigned day = static_cast<unsigned>(int64_t(i) * 336 / records);
    std::snprintf(r.DataZamkniecia, sizeof r.DataZamkniecia, "26.%02d.%02d", 1 + day / 28 % 12, 1 + day % 28);
    const unsigned second = 10 * 3600 + (i % 1200) * 36;
    std::snprintf(r.GodzZamkniecia, sizeof r.GodzZamkniecia, "%02d:%02d:%02d", second / 3600, second / 60 % 60,
                  second % 60);
    r.Wartosc = r.Gotowka = 100000;
    if (!OrderOf(i)) continue;  // a cash record: no order, no kind
    r.IdentDok = ++ident;
    r.RodzajDok = kClosedKindReceipt;
    std::snprintf(r.NrDok, sizeof r.NrDok, "PAR %d/2026", ident % 10000000);
    if (ident == 1) continue;
    const std::string name = RegisterFile(GASTRO_ZAMOWIENIE, ident);
    WriteAll(name, data);
    if (!index.empty()) WriteAll(name + ".IDX", index);
  }
  if (!HostWriteRegisterFile(closed.c_str(), CRachunki::ClosedDescriptor(), closedRecords.data(), records)) std::abort();
  ReportRangeRecord range{};
  range.kind = kRangeByDates;
  std::strcpy(range.dateFrom, "26.01.01");
  std::strcpy(range.dateTo, "26.12.31");
  StoreReportRange(kExtractRangeKey, range);
}

void BM_ExtractYear(benchmark::State& state) {
  const int bills = static_cast<int>(state.range(0));
  Fill(bills);
  HostSetTemplateBlock(GetDialogTemplateBlock());
  const std::string file = RegisterFile(GASTRO_WYCIAG_ZAMKNIETYCH);
  int32_t written = 0;
  for (auto _ : state) written = bench::RunClosedBillExtract(file, int64_t(kLinesPerBill) * bills);
  state.counters["lines"] = written;
  state.counters["bytes"] = static_cast<double>(bench::FileSize(file));
}

void BM_Floor_ExtractYear(benchmark::State& state) {
  const int bills = static_cast<int>(state.range(0));
  const int records = RecordsFor(bills);
  Fill(bills);
  // As many bytes as the extract register holds after a run (its slots,
  // header and index).
  int64_t extractBytes = bench::FileSize(RegisterFile(GASTRO_WYCIAG_ZAMKNIETYCH));
  if (extractBytes <= 0) extractBytes = int64_t(kLinesPerBill) * bills * int64_t(sizeof(ClosedBillExtractRecord));
  const std::string out = bench::Root() + "/floor-extract";
  std::vector<char> buffer;
  for (auto _ : state) {
    int64_t bytes = bench::ReadWhole(RegisterFile(GASTRO_RACHUNKI_ZAMKNIETE), buffer);
    int32_t ident = 0;
    for (int i = 0; i < records; ++i)
      if (OrderOf(i)) bytes += bench::ReadWhole(RegisterFile(GASTRO_ZAMOWIENIE, ++ident), buffer);
    bench::WriteExtractFloor(out, extractBytes);
    benchmark::DoNotOptimize(bytes);
  }
}

// The floor after the extract at each size, so that it writes what the
// extract left. A year is 300,000 bills.
BENCHMARK(BM_ExtractYear)->Arg(3000)->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Floor_ExtractYear)->Arg(3000)->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond);

}  // namespace
