// The configuration dialog reloads the day's call log whenever the file
// changes: a log of 10,000 calls loaded, beside its floor, the file read
// whole and the list's records written (a new list of 10,000 records of
// 200 bytes); the file's read alone is shown beside it.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "hostapi/host_slots.h"
#include "module/callerid/call_log.h"
#include "module/callerid/config_dialog.h"

namespace {

constexpr int kCalls = 10000;

const std::string& Log() {
  static const std::string path = [] {
    bench::UseFolder("callerid");
    if (HostTestFixClockAt("26.12.19", "10:30:00") != 0) std::abort();
    const std::string name = mesora::CallLogFileName();
    std::ofstream out(name, std::ios::binary);
    for (int i = 0; i < kCalls; ++i)
      out << "2026.12.19\t10:" << (10 + i % 50) << ":00\t" << (600000000 + i) << "\t0221\tKlient " << i << "\t\n";
    return name;
  }();
  return path;
}

void BM_LoadCallLog(benchmark::State& state) {
  Log();
  for (auto _ : state) {
    mesora::CKonfiguracjaCallerID dialog;
    if (dialog.LoadCallLog() != 1 || dialog.log.entries.size() != kCalls) std::abort();
    benchmark::DoNotOptimize(dialog.log.entries.back());
  }
  state.SetLabel("floor BM_Floor_LoadCallLog,BM_Floor_ReadCallLogFile");
  state.SetBytesProcessed(state.iterations() * bench::FileSize(Log()));
}
BENCHMARK(BM_LoadCallLog)->Unit(benchmark::kMillisecond);

// The floor of the load: the same bytes moved, the file read whole and a
// new list of its records written (the load reads the file and writes
// every record; it writes nothing to disk).
void BM_Floor_LoadCallLog(benchmark::State& state) {
  std::vector<char> buffer;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench::ReadWhole(Log(), buffer));
    std::vector<mesora::CallRecord> records(kCalls);
    benchmark::DoNotOptimize(records.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bench::FileSize(Log()));
}
BENCHMARK(BM_Floor_LoadCallLog)->Unit(benchmark::kMillisecond);

// The log's file read whole alone, shown beside the load's floor.
void BM_Floor_ReadCallLogFile(benchmark::State& state) {
  std::vector<char> buffer;
  for (auto _ : state) benchmark::DoNotOptimize(bench::ReadWhole(Log(), buffer));
  state.SetBytesProcessed(state.iterations() * bench::FileSize(Log()));
}
BENCHMARK(BM_Floor_ReadCallLogFile)->Unit(benchmark::kMillisecond);

}  // namespace
