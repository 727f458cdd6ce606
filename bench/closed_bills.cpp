// The closed-bills browser's load at scale: the current shift, all shifts
// and a search over closed registers growing to 1,000,000 records, each
// beside one plain sequential read of the same register file; the
// closed-bill extract over 100 to 1,000 bills beside the plain read of
// their register and order files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_closed.h"
#include "bench_extract.h"
#include "bench_folder.h"
#include "hostapi/host_slots.h"
#include "module/reports/closed_extract.h"
#include "module/billing/closed_list.h"
#include "module/core/register_files.h"
#include "module/reports/report_range.h"
#include "module/templates/templates.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"

namespace {

using namespace mesora;

std::string ClosedFile() {
  char name[260] = {};
  BuildRegisterFileName(GASTRO_RACHUNKI_ZAMKNIETE, 0, name);
  return name;
}

// A folder of its own with a register of `count` closed receipts.
void Fill(int count) {
  bench::UseFolder("closed-" + std::to_string(count));
  if (bench::FileSize(ClosedFile()) > 0) return;
  bench::WriteClosedBills(ClosedFile(), count);
}

void Load(benchmark::State& state, int shift, const char* search) {
  Fill(static_cast<int>(state.range(0)));
  int rows = 0;
  for (auto _ : state) {
    CListaZamknietych list;
    list.shiftFilter = shift;
    std::strcpy(list.data.search, search);
    rows = list.LoadList();
    if (rows < 0) std::abort();
  }
  state.counters["rows"] = rows;
}

void BM_ClosedBillsCurrentShift(benchmark::State& state) {
  state.SetLabel("floor BM_Floor_ClosedBillsRead");
  Load(state, kShiftCurrent, "");
}
// Every record is listed, so the load copies 616 MB of records into the
// browser's rows (whole records by the browser's interface), the block
// the list before it left where the kernel has not taken it back, else
// fresh memory the kernel faults in and clears, in huge pages where it
// can; the floor reads the file through one 1 MB buffer.
void BM_ClosedBillsAllShifts(benchmark::State& state) {
  state.SetLabel("floor BM_Floor_ClosedBillsRead");
  Load(state, kShiftAll, "");
}
void BM_ClosedBillsSearch(benchmark::State& state) {
  state.SetLabel("floor BM_Floor_ClosedBillsRead");
  Load(state, kShiftAll, "#0012");
}
void BM_Floor_ClosedBillsRead(benchmark::State& state) {
  Fill(static_cast<int>(state.range(0)));
  const std::string file = ClosedFile();
  std::vector<char> buffer;
  for (auto _ : state) benchmark::DoNotOptimize(bench::ReadWhole(file, buffer));
}

#define CLOSED_SIZES RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ClosedBillsCurrentShift)->CLOSED_SIZES;
BENCHMARK(BM_ClosedBillsAllShifts)->CLOSED_SIZES;
BENCHMARK(BM_ClosedBillsSearch)->CLOSED_SIZES;
BENCHMARK(BM_Floor_ClosedBillsRead)->CLOSED_SIZES;

}  // namespace

// The extract: the lines of every bill of a period (four lines a bill, one
// order file each) written into the extract register, beside a plain read
// of the closed register and of every order file and a plain write of the
// bytes the extract register ends with (see bench::WriteExtractFloor).
namespace extract {

using namespace mesora;

void Fill(int bills) {
  const std::string folder = bench::UseFolder("extract-" + std::to_string(bills));
  EnsureBillSumFields();
  if (bench::FileSize(ClosedFile()) > 0) return;
  std::vector<ClosedBillRecord> records(static_cast<size_t>(bills));
  std::vector<OrderItemRecord> lines(4);
  for (int i = 0; i < bills; ++i) {
    ClosedBillRecord& r = records[size_t(i)];
    std::memset(&r, 0, sizeof r);
    std::snprintf(r.DataZamkniecia, sizeof r.DataZamkniecia, "26.%02d.%02d", 1 + i / 28 % 12, 1 + i % 28);
    std::strcpy(r.GodzZamkniecia, "12:00:00");
    r.IdentDok = 1 + i;
    r.RodzajDok = kClosedKindReceipt;
    for (int k = 0; k < 4; ++k) {
      std::memset(&lines[size_t(k)], 0, sizeof(OrderItemRecord));
      std::snprintf(lines[size_t(k)].Nazwa, sizeof lines[size_t(k)].Nazwa, "Pozycja %d", k);
      lines[size_t(k)].Ilosc = 1000;
      lines[size_t(k)].WartoscBrutto = 10000.0 * (k + 1);
      lines[size_t(k)].Grupa = static_cast<int16_t>(k);
      lines[size_t(k)].Identyfikator = static_cast<int16_t>(k + 1);
    }
    char name[260] = {};
    BuildRegisterFileName(GASTRO_ZAMOWIENIE, r.IdentDok, name);
    if (!HostWriteRegisterFile(name, ModuleDescriptor(1270), lines.data(), 4)) std::abort();
  }
  if (!HostWriteRegisterFile(ClosedFile().c_str(), CRachunki::ClosedDescriptor(), records.data(), bills)) std::abort();
  ReportRangeRecord range{};
  range.kind = kRangeByDates;
  std::strcpy(range.dateFrom, "26.01.01");
  std::strcpy(range.dateTo, "26.12.31");
  StoreReportRange(kExtractRangeKey, range);
}

std::string ExtractFile() {
  char name[260] = {};
  BuildRegisterFileName(GASTRO_WYCIAG_ZAMKNIETYCH, 0, name);
  return name;
}

void BM_ClosedExtract(benchmark::State& state) {
  Fill(static_cast<int>(state.range(0)));
  HostSetTemplateBlock(GetDialogTemplateBlock());
  const std::string file = ExtractFile();
  int32_t written = 0;
  for (auto _ : state) written = bench::RunClosedBillExtract(file, 4 * state.range(0));
  state.counters["lines"] = written;
}

void BM_Floor_ClosedExtract(benchmark::State& state) {
  const int bills = static_cast<int>(state.range(0));
  Fill(bills);
  // As many bytes as the extract register holds after a run.
  int64_t extractBytes = bench::FileSize(ExtractFile());
  if (extractBytes <= 0) extractBytes = int64_t(4) * bills * int64_t(sizeof(ClosedBillExtractRecord));
  const std::string out = bench::Root() + "/floor-closed-extract";
  std::vector<char> buffer;
  for (auto _ : state) {
    int64_t bytes = bench::ReadWhole(ClosedFile(), buffer);
    for (int i = 1; i <= bills; ++i) {
      char name[260] = {};
      BuildRegisterFileName(GASTRO_ZAMOWIENIE, i, name);
      bytes += bench::ReadWhole(name, buffer);
    }
    bench::WriteExtractFloor(out, extractBytes);
    benchmark::DoNotOptimize(bytes);
  }
}

// Each order file is made by the host's whole-file writer (written aside,
// synced, renamed), which bounds the sizes that can be prepared here.
BENCHMARK(BM_ClosedExtract)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor_ClosedExtract)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace extract
