// Reports: a shift X over 200,000 closed bills (2,000 of them the current
// shift's) beside one sequential read of the closed register, and a
// 50,000-line report written, sorted and rendered beside a write of the
// same bytes (line records, their index, the text) with the same
// durability.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "hostapi/host_slots.h"
#include "module/billing/rachunki.h"
#include "module/core/kelner.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/core/settings_store.h"
#include "module/reports/report_lines.h"
#include "module/reports/shift_report.h"

namespace {

using namespace mesora;

constexpr int kClosed = 200000, kOfShift = 2000, kLines = 50000;

std::string ClosedFile() {
  char name[260] = {};
  BuildRegisterFileName(GASTRO_RACHUNKI_ZAMKNIETE, 0, name);
  return name;
}

void FillClosed() {
  static bool done = false;
  bench::UseFolder("reports-shift");
  if (done) return;
  EnsureBillSumFields();
  std::vector<ClosedBillRecord> bills(kClosed);
  for (int i = 0; i < kClosed; ++i) {
    ClosedBillRecord& b = bills[static_cast<size_t>(i)];
    b.IdentDok = i + 1;
    b.RodzajDok = 1;
    b.Wartosc = 10000.0 * (1 + i % 90);
    b.Gotowka = b.Wartosc;
    b.StatusZam = 0x4000;
    b.NrOperatoraRozliczenia = static_cast<int16_t>(1 + i % 7);
    const bool current = i >= kClosed - kOfShift;
    b.FlagiRaportu = current ? 0 : 0x02;
    b.NrRaportuZmiany = static_cast<int16_t>(current ? 0 : 1 + i / 2000);
    std::strcpy(b.DataZamkniecia, "26.03.14");
    std::strcpy(b.GodzZamkniecia, "12:00:00");
  }
  if (!HostWriteRegisterFile(ClosedFile().c_str(), CRachunki::ClosedDescriptor(), bills.data(), kClosed)) std::abort();
  IniFileCall(2, "Gastro", "RaportZmiany", "%d", 0);
  done = true;
}

void BM_ShiftX(benchmark::State& state) {
  FillClosed();
  WaiterRecord w{};
  w.number = 1;
  w.type = 1;
  for (auto _ : state) PrintShiftReport(&w, 0, 1, 0);
}
BENCHMARK(BM_ShiftX)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ShiftXFloor(benchmark::State& state) {
  FillClosed();
  for (auto _ : state) {
    void* scan = HostOpenRegisterScan(ClosedFile().c_str(), CRachunki::ClosedDescriptor(), 0);
    double sum = 0;
    while (HostNextRegisterRecord(scan) == 1) sum += CRachunki::ClosedCurrent()->Wartosc;
    HostCloseRegisterScan(scan);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ShiftXFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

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
// written aside, synced and renamed in, their index of record numbers, and
// the report text written aside and renamed.
void BM_ReportLinesFloor(benchmark::State& state) {
  const std::string folder = bench::UseFolder("reports-lines-floor");
  char line[64];
  auto replace = [&](const std::string& name, const void* bytes, size_t size, bool sync) {
    const std::string aside = folder + "/" + name + ".new";
    const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes, size) != static_cast<ssize_t>(size) || (sync && ::fsync(fd) != 0)) std::abort();
    ::close(fd);
    if (std::rename(aside.c_str(), (folder + "/" + name).c_str()) != 0) std::abort();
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
BENCHMARK(BM_ReportLinesFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
