// Reports: the shift X and Z over 1,000,000 closed bills (2,000 of them
// the current shift's, or all of them), beside one sequential read of the
// closed register's files; the periodic shift report over a year of
// 1,000,000 bills with groups and products beside a plain read of the
// register and of every bill's order file; and a 50,000-line report
// written, sorted and rendered beside a write of the same bytes (line
// records, their index, the text) with the same durability.
// MESORA_BENCH_BILLS and MESORA_BENCH_PERIODIC_BILLS give other sizes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "hostapi/host_slots.h"
#include "module/orders/rachunki.h"
#include "module/operators/kelner.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/core/settings_store.h"
#include "module/inc/order_records.h"
#include "module/reports/periodic_shift.h"
#include "module/reports/report_lines.h"
#include "module/reports/report_range.h"
#include "module/reports/shift_report.h"

namespace {

using namespace mesora;

constexpr int kOfShift = 2000, kLines = 50000, kOrderLines = 3;

int SizeFrom(const char* variable, int fallback) {
  const char* v = std::getenv(variable);
  const int n = v && *v ? std::atoi(v) : 0;
  return n > 0 ? n : fallback;
}
const int kClosed = SizeFrom("MESORA_BENCH_BILLS", 1000000);
const int kYearBills = SizeFrom("MESORA_BENCH_PERIODIC_BILLS", 1000000);

std::string ClosedFile() {
  char name[260] = {};
  BuildRegisterFileName(GASTRO_RACHUNKI_ZAMKNIETE, 0, name);
  return name;
}

// Bill i of a benchmark's closed register: a receipt paid in cash, in a
// shift report unless the caller says otherwise.
ClosedBillRecord BenchBill(int i) {
  ClosedBillRecord b{};
  b.IdentDok = i + 1;
  b.RodzajDok = 1;
  b.Wartosc = 10000.0 * (1 + i % 90);
  b.Gotowka = b.Wartosc;
  b.StatusZam = 0x4000;
  b.NrOperatoraRozliczenia = static_cast<int16_t>(1 + i % 7);
  b.FlagiRaportu = 0x02;
  return b;
}

// The closed register of `bills` records, the last `ofShift` of them not
// yet in a shift report; written once per folder.
void FillClosed(const std::string& folder, int bills, int ofShift) {
  static std::vector<std::string> filled;
  bench::UseFolder(folder);
  for (const std::string& f : filled)
    if (f == folder) return;
  EnsureBillSumFields();
  std::vector<ClosedBillRecord> records(static_cast<size_t>(bills));
  for (int i = 0; i < bills; ++i) {
    ClosedBillRecord& b = records[static_cast<size_t>(i)] = BenchBill(i);
    const bool current = i >= bills - ofShift;
    b.FlagiRaportu = current ? 0 : 0x02;
    b.NrRaportuZmiany = static_cast<int16_t>(current ? 0 : 1 + i / 2000);
    std::strcpy(b.DataZamkniecia, "26.03.14");
    std::strcpy(b.GodzZamkniecia, "12:00:00");
  }
  if (!HostWriteRegisterFile(ClosedFile().c_str(), CRachunki::ClosedDescriptor(), records.data(), bills)) std::abort();
  IniFileCall(2, "Gastro", "RaportZmiany", "%d", 0);
  filled.push_back(folder);
}

// A Z marked the shift's bills: they are put back as they were (not timed).
void UnmarkShift(int bills, int ofShift) {
  CRachunki closed;
  if (closed.OtworzPlikRachunkowZakonczonych() != 0) std::abort();
  std::vector<ClosedBillRecord> chunk(1024);
  std::vector<int32_t> positions(chunk.size());
  for (int first = bills - ofShift; first < bills; first += static_cast<int>(chunk.size())) {
    const int n = std::min(static_cast<int>(chunk.size()), bills - first);
    if (HostReadRegisterRecords(closed.closedData, closed.closedIndexTable, first, n, CRachunki::ClosedDescriptor(),
                                chunk.data()) != n)
      std::abort();
    for (int i = 0; i < n; ++i) {
      chunk[static_cast<size_t>(i)].FlagiRaportu = 0;
      chunk[static_cast<size_t>(i)].NrRaportuZmiany = 0;
      positions[static_cast<size_t>(i)] = first + i;
    }
    if (HostWriteRegisterRecords(closed.closedData, closed.closedIndexTable, positions.data(), n,
                                 CRachunki::ClosedDescriptor(), chunk.data()) != n)
      std::abort();
  }
  closed.ZamknijPlikRachunkowZakonczonych();
}

WaiterRecord Manager() {
  WaiterRecord w{};
  w.number = 1;
  w.type = 1;
  return w;
}

// One sequential read of the closed register's files (data and index).
void ReadClosedFiles(benchmark::State& state) {
  std::vector<char> buffer;
  int64_t bytes = 0;
  for (auto _ : state) {
    bytes = bench::ReadWhole(ClosedFile(), buffer) + bench::ReadWhole(ClosedFile() + ".IDX", buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["file_bytes"] = double(bytes);
}

void BM_ShiftX(benchmark::State& state) {
  FillClosed("reports-shift", kClosed, kOfShift);
  const WaiterRecord w = Manager();
  for (auto _ : state) PrintShiftReport(&w, 0, 1, 0);
  state.counters["bills"] = kClosed;
}
BENCHMARK(BM_ShiftX)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Floor_ShiftX(benchmark::State& state) {
  FillClosed("reports-shift", kClosed, kOfShift);
  ReadClosedFiles(state);
}
BENCHMARK(BM_Floor_ShiftX)->Unit(benchmark::kMillisecond)->Iterations(3);

// The Z: the report, its archive and the shift's bills marked.
void ShiftZ(benchmark::State& state, const char* folder, int ofShift) {
  FillClosed(folder, kClosed, ofShift);
  const WaiterRecord w = Manager();
  for (auto _ : state) {
    state.PauseTiming();
    UnmarkShift(kClosed, ofShift);
    // The last bill was closed a moment before the Z, not in the same
    // tick of the file system's clock (a file changed within it is read
    // again by the report's second pass).
    usleep(20000);
    state.ResumeTiming();
    PrintShiftReport(&w, 1, 1, 0);
  }
  state.counters["bills"] = kClosed;
  state.counters["marked"] = ofShift;
}
void BM_ShiftZ(benchmark::State& state) { ShiftZ(state, "reports-shift-z", kOfShift); }
BENCHMARK(BM_ShiftZ)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_Floor_ShiftZ(benchmark::State& state) {
  FillClosed("reports-shift-z", kClosed, kOfShift);
  ReadClosedFiles(state);
}
BENCHMARK(BM_Floor_ShiftZ)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every bill of the register is the shift's: the Z marks them all.
void BM_ShiftZWholeRegister(benchmark::State& state) {
  state.SetLabel("floor BM_Floor_ShiftZWholeRegister,BM_Floor_ShiftZWholeRegisterRead");
  ShiftZ(state, "reports-shift-z-all", kClosed);
}
BENCHMARK(BM_ShiftZWholeRegister)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_Floor_ShiftZWholeRegisterRead(benchmark::State& state) {
  FillClosed("reports-shift-z-all", kClosed, kClosed);
  ReadClosedFiles(state);
}
BENCHMARK(BM_Floor_ShiftZWholeRegisterRead)->Unit(benchmark::kMillisecond)->Iterations(3);
// The same bytes the Z over every bill moves: the data file read and
// written back in place in 2 MB stretches (records in place are not
// synced, so neither is this), the index read.
void BM_Floor_ShiftZWholeRegister(benchmark::State& state) {
  FillClosed("reports-shift-z-all", kClosed, kClosed);
  constexpr size_t kStretch = size_t(2) << 20;
  std::vector<char> buffer(kStretch);
  int64_t bytes = 0;
  for (auto _ : state) {
    const int fd = ::open(ClosedFile().c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) std::abort();
    bytes = 0;
    for (off_t at = 0;; at += off_t(kStretch)) {
      const ssize_t n = ::pread(fd, buffer.data(), kStretch, at);
      if (n < 0) std::abort();
      if (n == 0) break;
      if (::pwrite(fd, buffer.data(), size_t(n), at) != n) std::abort();
      bytes += n;
    }
    ::close(fd);
    bytes += bench::ReadWhole(ClosedFile() + ".IDX", buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["file_bytes"] = double(bytes);
}
BENCHMARK(BM_Floor_ShiftZWholeRegister)->Unit(benchmark::kMillisecond)->Iterations(3);

// A year of bills: each of a day of 2025, already in a shift report, with
// an order file of three lines (three of 40 groups, three of 5,000
// products). The order files are copies of one written by the host (the
// data and its index, without syncs: the benchmark's data need no
// durability).
std::string OrderFile(int identDok) {
  char name[260] = {};
  BuildRegisterFileName(GASTRO_ZAMOWIENIE, identDok, name);
  return name;
}

void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  ::close(fd);
}

std::vector<char> ReadBytes(const std::string& path) {
  std::vector<char> bytes(static_cast<size_t>(bench::FileSize(path)));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  ::close(fd);
  return bytes;
}

void FillYear() {
  static bool done = false;
  bench::UseFolder("reports-year");
  if (done) return;
  EnsureBillSumFields();
  std::vector<ClosedBillRecord> records(static_cast<size_t>(kYearBills));
  std::vector<std::vector<char>> data(97), index(97);
  for (int t = 0; t < 97; ++t) {
    std::vector<OrderItemRecord> lines(kOrderLines);
    for (int l = 0; l < kOrderLines; ++l) {
      OrderItemRecord& line = lines[static_cast<size_t>(l)];
      const int product = (t * 131 + l * 1777) % 5000;
      std::snprintf(line.Nazwa, sizeof line.Nazwa, "Towar %04d", product);
      line.Identyfikator = static_cast<int16_t>(product + 1);
      line.NrMag = 1;
      line.Grupa = static_cast<int16_t>(product % 40);
      line.Ilosc = 1000 * (1 + l);
      line.WartoscBrutto = line.WartoscBezRabatu = 10000.0 * (5 + product % 30) * (1 + l);
    }
    const std::string model = OrderFile(900000000 + t);
    if (!HostWriteRegisterFile(model.c_str(), ModuleDescriptor(1270), lines.data(), kOrderLines)) std::abort();
    data[static_cast<size_t>(t)] = ReadBytes(model);
    index[static_cast<size_t>(t)] = ReadBytes(model + ".IDX");
  }
  for (int i = 0; i < kYearBills; ++i) {
    ClosedBillRecord& b = records[static_cast<size_t>(i)] = BenchBill(i);
    const int day = static_cast<int>(int64_t(i) * 365 / kYearBills);
    b.NrRaportuZmiany = static_cast<int16_t>(1 + day);
    // 2025 has no leap day: months of 31, 28, 31, ...
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0, rest = day;
    while (rest >= kDays[month]) rest -= kDays[month++];
    std::snprintf(b.DataZamkniecia, sizeof b.DataZamkniecia, "25.%02d.%02d", month + 1, rest + 1);
    std::snprintf(b.GodzZamkniecia, sizeof b.GodzZamkniecia, "%02d:%02d:00", 10 + i % 12, i % 60);
    WriteBytes(OrderFile(b.IdentDok), data[static_cast<size_t>(i % 97)]);
    WriteBytes(OrderFile(b.IdentDok) + ".IDX", index[static_cast<size_t>(i % 97)]);
  }
  if (!HostWriteRegisterFile(ClosedFile().c_str(), CRachunki::ClosedDescriptor(), records.data(), kYearBills))
    std::abort();
  done = true;
}

void BM_PeriodicShiftYear(benchmark::State& state) {
  FillYear();
  ReportRangeRecord range{};
  range.kind = kRangeByDates;
  std::strcpy(range.dateFrom, "25.01.01");
  std::strcpy(range.dateTo, "25.12.31");
  range.options = static_cast<int16_t>(kRangeClosedShifts | kPeriodicGroups | kPeriodicProducts);
  for (auto _ : state) RunPeriodicShiftReport(range, nullptr, 1, 1);
  state.counters["bills"] = kYearBills;
}
BENCHMARK(BM_PeriodicShiftYear)->Unit(benchmark::kMillisecond)->Iterations(1);

// The register and every bill's order file (data and index) read whole.
void BM_Floor_PeriodicShiftYear(benchmark::State& state) {
  FillYear();
  std::vector<char> buffer;
  for (auto _ : state) {
    int64_t bytes = bench::ReadWhole(ClosedFile(), buffer) + bench::ReadWhole(ClosedFile() + ".IDX", buffer);
    for (int i = 1; i <= kYearBills; ++i) {
      const std::string name = OrderFile(i);
      bytes += bench::ReadWhole(name, buffer) + bench::ReadWhole(name + ".IDX", buffer);
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bills"] = kYearBills;
}
BENCHMARK(BM_Floor_PeriodicShiftYear)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReportLines(benchmark::State& state) {
  bench::UseFolder("reports-lines");
  char text[64];
  for (auto _ : state) {
    ReportLineBuffer b;
    b.Clear();
    for (int i = 0; i < kLines; ++i) {
      std::snprintf(text, sizeof text, "Towar %05d", (i * 7919) % kLines);
      b.AddLine(text, 1000 * (i % 13), 10000.0 * (i % 97), kLineBoth | kLineSortable);
    }
    b.AddLine(nullptr);
    b.Reindex();
    b.SortMarkedRuns(kSortByValue);
    b.WriteTextFile();
  }
}
BENCHMARK(BM_ReportLines)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same bytes with the same durability: the 277-byte line records
// written aside, synced and renamed in (the folder synced after, so the
// records are on the disk when the write returns), their index of record
// numbers, and the report text written aside and renamed.
void BM_Floor_ReportLines(benchmark::State& state) {
  const std::string folder = bench::UseFolder("reports-lines-floor");
  char line[64];
  auto replace = [&](const std::string& name, const void* bytes, size_t size, bool sync) {
    const std::string aside = folder + "/" + name + ".new";
    const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes, size) != static_cast<ssize_t>(size) || (sync && ::fsync(fd) != 0)) std::abort();
    ::close(fd);
    if (std::rename(aside.c_str(), (folder + "/" + name).c_str()) != 0) std::abort();
    if (sync) bench::SyncFile(folder);
  };
  for (auto _ : state) {
    std::vector<ReportLineRecord> records(kLines);
    std::vector<int32_t> index(kLines);
    std::string text;
    for (int i = 0; i < kLines; ++i) {
      ReportLineRecord& r = records[static_cast<size_t>(i)];
      std::snprintf(r.text, sizeof r.text, "Towar %05d", (i * 7919) % kLines);
      r.quantity = 1000 * (i % 13);
      r.value = 10000.0 * (i % 97);
      index[static_cast<size_t>(i)] = i + 1;
      const int n = std::snprintf(line, sizeof line, "%-21.21s%6d%10.2f\n", r.text, i % 13, (i % 97) * 1.0);
      text.append(line, static_cast<size_t>(n));
    }
    replace("lines.GRP", records.data(), records.size() * sizeof(ReportLineRecord), true);
    replace("lines.IDX", index.data(), index.size() * sizeof(int32_t), false);
    replace("rap.txt", text.data(), text.size(), false);
  }
}
BENCHMARK(BM_Floor_ReportLines)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
