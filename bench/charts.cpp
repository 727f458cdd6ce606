// The chart launcher with 100,000 values: the request file written aside,
// renamed and handed to the viewer, beside a plain write of the same
// bytes aside and renamed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "hostapi/lodrik_exports.h"
#include "platform/library.h"

namespace {

namespace fs = std::filesystem;
using ChartFn = int (*)(const char*, int, const double*, const char* const*);

constexpr int kValues = 100000;

struct Chart {
  std::vector<double> values;
  std::vector<std::string> labelTexts;
  std::vector<const char*> labels;
  std::string folder;
  ChartFn show = nullptr;
  // The constructor builds the whole fixture untimed: numbered values and labels, a data folder,
  // and the launcher's entry point in show, which stays null when the library or its export cannot
  // be found.
  Chart() {
    for (int i = 0; i < kValues; ++i) {
      values.push_back(i * 1.25);
      labelTexts.push_back("D" + std::to_string(i));
    }
    // Taken only once labelTexts is full: a push_back that reallocates moves the strings, and
    // pointers gathered earlier would dangle.
    for (const std::string& l : labelTexts) labels.push_back(l.c_str());
    folder = bench::UseFolder("charts");
    // UseFolder set the data folder of the other host interface; this one keeps its own setting
    // and gets the same path.
    lodrik::HostTestSetDataFolder(folder.c_str());
    // Resolved from the running executable, so the library is looked for beside it whatever the
    // working directory.
    const std::string bin = fs::canonical("/proc/self/exe").parent_path().string();
    lodrik::HostTestSetProgramPath((bin + "/orvanta").c_str());
    ::setenv("ORVANTA_CHART_RECORD", "/dev/null", 1);
    static platform::LibraryHandle library = platform::OpenLibrary(bin + "/libwykres.so", "wykres");
    if (library) show = reinterpret_cast<ChartFn>(platform::GetProcAddress(library, "PokazWykres"));
  }
};

Chart& TheChart() {
  // Built on the first call and shared by both benchmarks, so the floor finds the launcher's file
  // in the same folder.
  static Chart chart;
  return chart;
}

void BM_Chart100000Values(benchmark::State& state) {
  Chart& c = TheChart();
  if (!c.show) {
    state.SkipWithError("no chart launcher");
    return;
  }
  for (auto _ : state)
    if (c.show("Obroty", kValues, c.values.data(), c.labels.data()) != 0) state.SkipWithError("chart failed");
}

// The same bytes as the launcher's file, written aside and renamed.
void BM_Floor_Chart100000Values(benchmark::State& state) {
  Chart& c = TheChart();
  // Read before the timed loop, so the floor times only the writing and renaming.
  const std::string file = c.folder + "/WYKRES_01.wykres";
  std::string bytes;
  {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f) {
      char block[65536];
      for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) bytes.append(block, n);
      std::fclose(f);
    }
  }
  if (bytes.empty()) {
    state.SkipWithError("run the launcher's benchmark first");
    return;
  }
  const std::string aside = c.folder + "/floor.$$$", target = c.folder + "/floor.wykres";
  for (auto _ : state) {
    const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) state.SkipWithError("write");
    ::close(fd);
    std::rename(aside.c_str(), target.c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

}  // namespace

// Registered ahead of the floor, which needs the file this one leaves. Real time also counts waits
// that CPU time would miss.
BENCHMARK(BM_Chart100000Values)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Floor_Chart100000Values)->Unit(benchmark::kMillisecond)->UseRealTime();
