// The reservations list at scale: loading 20,000 reservations (every date,
// today's of one table, a typed number) and changing the status of 100
// marked ones, each beside one plain read of the same register's data and
// index files (and for the change, one copy of each record of the 100
// numbers written in place).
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
#include "module/core/register_catalogue.h"
#include "module/floor/reservations_list.h"

namespace {

using namespace mesora;

std::string ReservationsFileName() {
  char name[260] = {};
  HostBuildRegisterFileName(GASTRO_REZERWACJE, name, "MMM", ".UNR", 'U');
  return name;
}

// `count` reservations over 200 days, 20 tables of 5 halls; done ones
// (fulfilled, cancelled) stay in the register as they do in a restaurant.
void Fill(int count) {
  bench::UseFolder("reservations-" + std::to_string(count));
  HostTestFixClockAt("26.06.01", "12:00:00");
  if (bench::FileSize(ReservationsFileName()) > 0) return;
  std::vector<ReservationRecord> records(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    ReservationRecord& r = records[size_t(i)];
    std::memset(&r, 0, sizeof r);
    const int day = i % 200;
    std::snprintf(r.startDate, sizeof r.startDate, "26.%02d.%02d", 1 + day / 28 % 12, 1 + day % 28);
    std::memcpy(r.endDate, r.startDate, sizeof r.endDate);
    std::snprintf(r.startTime, sizeof r.startTime, "%02d:00", 10 + i % 12);
    std::snprintf(r.endTime, sizeof r.endTime, "%02d:30", 10 + i % 12);
    r.number = static_cast<int16_t>(1 + i % 9999);
    r.hall = static_cast<int16_t>(1 + i % 5);
    r.table = static_cast<int16_t>(1 + i / 5 % 20);
    r.status = static_cast<int16_t>(1 + i % 4);
    std::snprintf(r.name, sizeof r.name, "Gość %d", i);
  }
  if (!HostWriteRegisterFile(ReservationsFileName().c_str(), BoundModuleDescriptor(1285), records.data(), count))
    std::abort();
}

void Load(benchmark::State& state, int dateMode, int table, const char* text) {
  Fill(static_cast<int>(state.range(0)));
  int rows = 0;
  for (auto _ : state) {
    CListaRezerwacji list;
    list.dateMode = dateMode;
    list.tableFilter = table;
    list.hallFilter = table > 0 ? 1 : -1;
    std::snprintf(list.data.filterText, sizeof list.data.filterText, "%s", text);
    rows = list.LoadList();
    if (rows < 0) std::abort();
  }
  state.counters["rows"] = rows;
}

void BM_ReservationsEveryDate(benchmark::State& state) {
  state.SetLabel("floor BM_Floor_ReservationsRead");
  Load(state, 0, -1, "");
}
void BM_ReservationsTodayOfATable(benchmark::State& state) {
  state.SetLabel("floor BM_Floor_ReservationsRead");
  Load(state, 1, 6, "");
}
void BM_ReservationsTypedNumber(benchmark::State& state) {
  state.SetLabel("floor BM_Floor_ReservationsRead");
  Load(state, 0, -1, "#0012");
}

// 100 marked reservations take a status (alternately confirmed and new, so
// every round writes them).
void BM_ReservationsStatusOfMarked(benchmark::State& state) {
  Fill(static_cast<int>(state.range(0)));
  int16_t status = kReservationConfirmed;
  for (auto _ : state) {
    CListaRezerwacji list;
    for (int n = 1; n <= 100; ++n) list.ToggleMark(n * 97 % 9999 + 1, 1);
    if (list.ZmienStatusZaznaczonych(status) < 0) std::abort();
    status = status == kReservationConfirmed ? kReservationNew : kReservationConfirmed;
  }
}

// The register as stored: a header of two 256-byte copies, then per record
// a slot of two copies of (record, generation, CRC-32); a record written in
// place is one new copy. The list reads the data file and its index file.
constexpr off_t kStoredHeader = 512;
constexpr off_t kStoredCopy = off_t(sizeof(ReservationRecord)) + 8;

int64_t ReadRegister(const std::string& file, std::vector<char>& buffer) {
  return bench::ReadWhole(file, buffer) + bench::ReadWhole(file + ".IDX", buffer);
}

void BM_Floor_ReservationsRead(benchmark::State& state) {
  Fill(static_cast<int>(state.range(0)));
  const std::string file = ReservationsFileName();
  std::vector<char> buffer;
  for (auto _ : state) benchmark::DoNotOptimize(ReadRegister(file, buffer));
}

// The floor of the status change: the register read once and one copy of
// each record of the 100 marked numbers written in place.
void BM_Floor_ReservationsStatusOfMarked(benchmark::State& state) {
  Fill(static_cast<int>(state.range(0)));
  const std::string file = ReservationsFileName();
  const std::string copy = file + ".floor";
  std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
  // The records of the marked numbers (Fill numbers record i 1 + i % 9999).
  const int count = static_cast<int>(state.range(0));
  std::vector<bool> marked(10000);
  for (int n = 1; n <= 100; ++n) marked[size_t(n * 97 % 9999 + 1)] = true;
  std::vector<char> buffer;
  const std::vector<char> copyBytes(static_cast<size_t>(kStoredCopy));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadRegister(file, buffer));
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    for (int i = 0; i < count; ++i)
      if (marked[size_t(1 + i % 9999)] &&
          ::pwrite(fd, copyBytes.data(), copyBytes.size(), kStoredHeader + (2 * off_t(i) + 1) * kStoredCopy) !=
              kStoredCopy)
        std::abort();
    ::close(fd);
  }
}

#define RESERVATION_SIZES Arg(20000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ReservationsEveryDate)->RESERVATION_SIZES;
BENCHMARK(BM_ReservationsTodayOfATable)->RESERVATION_SIZES;
BENCHMARK(BM_ReservationsTypedNumber)->RESERVATION_SIZES;
BENCHMARK(BM_ReservationsStatusOfMarked)->RESERVATION_SIZES;
BENCHMARK(BM_Floor_ReservationsRead)->RESERVATION_SIZES;
BENCHMARK(BM_Floor_ReservationsStatusOfMarked)->RESERVATION_SIZES;

}  // namespace
