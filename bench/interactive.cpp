// What a person waits for on the screen, at the largest data a restaurant
// keeps: 50,000 products, 50,000 open bills on the 77 tables of hall 1 and
// 1,000,000 closed bills. A product tapped in the order window (the window
// painted, then the tap), the order window opened and left (the catalogue
// of the day kept by the working screen, as it is between windows), the hall
// view's ten-second refresh, and "Rachunki zamknięte" opened and left.
// Each is run by the dialog runtime as a script drives it, without a
// window; a figure that is one step of a run is the run with the steps
// less the same run without them. The goal of each is under 30 ms: they
// have no floor of bytes of their own (the loads they start are paired with
// their floors in the other programs).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_closed.h"
#include "bench_folder.h"
#include "bench_products.h"
#include "demo/demo_floor.h"
#include "demo/product_world.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/closed_list.h"
#include "module/orders/rachunki.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/floor/main_view.h"
#include "module/floor/stoliki.h"
#include "module/order_window/order_window.h"
#include "module/products/order_screen_catalogue.h"
#include "module/products/product_catalogue.h"
#include "module/templates/templates.h"

namespace {

using namespace mesora;
namespace fs = std::filesystem;

constexpr int kWarehouses = 5, kPerWarehouse = 10000;
constexpr int kOpenBills = 50000, kClosedBills = 1000000, kTables = 77;
constexpr int kFirstProductButton = 17734;
constexpr int kMainViewLeave = 17409;

std::string RegisterFile(int type) {
  char name[260] = {};
  BuildRegisterFileName(type, 0, name);
  return name;
}

void Fail(benchmark::State& state, const char* what) {
  const char* failures = HostTestDialogFailures(0);
  std::fprintf(stderr, "%s: %s\n", what, failures ? failures : "");
  state.SkipWithError(what);
}

// Runs the script; false when a step of it failed.
bool SetScript(const std::string& script) {
  HostTestSetDialogScript(nullptr);
  return HostTestSetDialogScript(script.c_str()) == 0;
}

bool ScriptHeld() {
  const char* failures = HostTestDialogFailures(0);
  return !failures || !*failures;
}

// The restaurant: the demo's waiters, table 5 with its order #0012 and 76
// more tables of hall 1 served by Anna, 50,000 products, 50,000 open bills
// on the tables other than 5 and, when asked, 1,000,000 closed bills (the
// last tenth in the current shift).
void MakeRestaurant(const std::string& name, bool closedBills) {
  static std::map<std::string, bool> made;
  bench::UseProductFolder(name);
  HostTestSetComputerName("KASA1");
  if (HostSetTemplateBlock(GetDialogTemplateBlock()) != 0) std::abort();
  if (made[name]) return;
  made[name] = true;

  demo::ProductWorld world;
  for (int g = 1; g <= 60; ++g) world.AddGroup(g, "Grupa " + std::to_string(g));
  for (int16_t h = 0; h < kWarehouses; ++h) {
    world.AddWarehouse(h, "Magazyn " + std::to_string(h));
    for (int16_t i = 1; i <= kPerWarehouse; ++i) world.AddProduct(bench::NumberedProduct(h, i));
  }
  if (!world.Write() || !demo::WriteDemoFloor()) std::abort();

  CStoliki tables;
  if (tables.Open(1) != 1) std::abort();
  for (int t = 1; t <= kTables; ++t) {
    if (t == 1 || t == 5 || t == 7) continue;
    TableRecord r{};
    r.hall = 1;
    r.table = static_cast<int16_t>(t);
    r.slot = static_cast<int16_t>(t);
    r.seats = 4;
    if (tables.SaveTable(&r) < 0) std::abort();
  }
  tables.Close();
  if (tables.Open(1) != 1 || tables.LoadAll(1) <= 0) std::abort();
  tables.Close();
  tables.operatorNumber = 1;
  tables.currentHall = 1;
  for (int32_t k = 0; k < tables.tableCount; ++k) tables.tables[k].number = 1;
  if (tables.SaveOperatorTables() != 1) std::abort();

  // The open bills: table 5's own first, as the demo stored it.
  const std::string open = RegisterFile(GASTRO_RACHUNKI);
  std::vector<OrderHeaderRecord> bills;
  {
    int32_t count = 0;
    FILE* f = HostOpenRegisterFile(GASTRO_RACHUNKI, open.c_str(), CRachunki::Descriptor(), &count);
    if (!f) std::abort();
    for (int32_t i = 0; i < count; ++i) {
      OrderHeaderRecord h;
      if (od_fseek(f, i, nullptr, CRachunki::Descriptor(), &h) == 1) bills.push_back(h);
    }
    std::fclose(f);
  }
  for (int i = 0; i < kOpenBills; ++i) {
    OrderHeaderRecord h{};
    h.IdentDok = 1000000 + i;
    h.NrSali = 1;
    h.NrStolika = static_cast<int16_t>(8 + i % (kTables - 7));
    h.NrOperatora = 1;
    h.NrZamowienia = static_cast<int16_t>(100 + i % 9000);
    h.Wartosc = 10000.0 * (1 + i % 100);
    bills.push_back(h);
  }
  if (!HostWriteRegisterFile(open.c_str(), CRachunki::Descriptor(), bills.data(), int32_t(bills.size())))
    std::abort();

  if (closedBills) bench::WriteClosedBills(RegisterFile(GASTRO_RACHUNKI_ZAMKNIETE), kClosedBills);
  for (const auto& e : fs::recursive_directory_iterator(bench::Root() + "/" + name))
    if (e.is_regular_file()) bench::SyncFile(e.path().string());
}

// The folder's files as they were, put back after a run that changed them
// (an order that grew by its taps), outside the time measured.
class FolderSnapshot {
 public:
  explicit FolderSnapshot(const std::string& folder) : folder_(folder), aside_(folder + ".snapshot") {
    std::error_code ec;
    fs::remove_all(aside_, ec);
    fs::copy(folder_, aside_, fs::copy_options::recursive);
  }
  ~FolderSnapshot() {
    std::error_code ec;
    fs::remove_all(aside_, ec);
  }
  void Restore() const {
    std::error_code ec;
    fs::remove_all(folder_, ec);
    fs::copy(aside_, folder_, fs::copy_options::recursive);
  }

 private:
  std::string folder_, aside_;
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The catalogue of the day, loaded once as the working screen keeps it
// for the windows it opens.
CTowaryGastro& Catalogue() {
  static CTowaryGastro* catalogue = [] {
    auto* c = new CTowaryGastro;
    if (LoadOrderScreenCatalogue(*c) != 0) std::abort();
    return c;
  }();
  return *catalogue;
}

// Anna opens table 5 with the script; the run's seconds, or < 0 when the
// window did not run or a step failed.
double RunOrderWindow(const std::string& steps) {
  if (!SetScript(steps + "key Esc\n")) return -1;
  short op = 1;
  const auto start = std::chrono::steady_clock::now();
  const int r = PokazOknoZamowienia(5, 1, &op, 0, 0, 0, 3, &Catalogue(), 0);
  const double s = Seconds(start);
  return r == kOpenRan && ScriptHeld() ? s : -1;
}

void BM_OpenOrderWindow(benchmark::State& state) {
  state.SetLabel("no floor: opening the order window (goal under 30 ms)");
  MakeRestaurant("order-window", false);
  // The first opening loads the catalogue; every later one finds it kept.
  if (RunOrderWindow("") < 0) return Fail(state, "the order window did not run");
  for (auto _ : state) {
    const double s = RunOrderWindow("");
    if (s < 0) return Fail(state, "the order window did not run");
    state.SetIterationTime(s);
  }
}
BENCHMARK(BM_OpenOrderWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_ProductTap(benchmark::State& state) {
  state.SetLabel("no floor: a product tapped in the order window (goal under 30 ms)");
  MakeRestaurant("order-window", false);
  const std::string folder = bench::Root() + "/order-window";
  if (RunOrderWindow("") < 0) return Fail(state, "the order window did not run");
  const FolderSnapshot snapshot(folder);
  constexpr int kTaps = 20;
  // The first group's products on the buttons, in both runs.
  const std::string group = "click 17756\n";
  std::string taps = group;
  char step[64];
  for (int i = 0; i < kTaps; ++i) {
    std::snprintf(step, sizeof step, "release %d 5 5\n", kFirstProductButton + i % 4);
    taps += step;
  }
  for (auto _ : state) {
    const double without = RunOrderWindow(group);
    snapshot.Restore();
    const double with = RunOrderWindow(taps);
    snapshot.Restore();
    if (without < 0 || with < 0) return Fail(state, "a tap failed");
    state.SetIterationTime(std::max(0.0, with - without) / kTaps);
  }
}
BENCHMARK(BM_ProductTap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The hall view run by Anna; the seconds of the run, < 0 when a step failed.
double RunHallView(const std::string& steps) {
  if (!SetScript(steps + "end " + std::to_string(kMainViewLeave) + "\n")) return -1;
  const auto start = std::chrono::steady_clock::now();
  RunMainWindow(1);
  const double s = Seconds(start);
  return ScriptHeld() ? s : -1;
}

// Ten seconds of the clock: nine quiet ticks and the tick that refreshes
// the hall, its tables and their bills.
void BM_HallViewRefresh(benchmark::State& state) {
  state.SetLabel("no floor: the hall view's ten-second refresh (goal under 30 ms)");
  MakeRestaurant("order-window", false);
  if (RunHallView("") < 0) return Fail(state, "the hall view did not run");
  for (auto _ : state) {
    const double without = RunHallView("");
    const double with = RunHallView("tick 10000\n");
    if (without < 0 || with < 0) return Fail(state, "the hall view's tick failed");
    state.SetIterationTime(std::max(0.0, with - without));
  }
}
BENCHMARK(BM_HallViewRefresh)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// "Rachunki zamknięte" opened and left over the 1,000,000 closed bills,
// each time after `before` (false: it failed).
template <class Before>
void OpenClosedBills(benchmark::State& state, Before before) {
  MakeRestaurant("closed-bills", true);
  for (auto _ : state) {
    if (!before()) return Fail(state, "the register's stamp not moved");
    if (!SetScript("key Esc\n")) return Fail(state, "the script was refused");
    const auto start = std::chrono::steady_clock::now();
    ShowClosedBillsList(-1, -1, "Rachunki zamknięte"_mz, 1);
    const double s = Seconds(start);
    if (!ScriptHeld()) return Fail(state, "the closed bills' list failed");
    state.SetIterationTime(s);
  }
}

void BM_OpenClosedBills(benchmark::State& state) {
  state.SetLabel("no floor: opening \"Rachunki zamkniete\" over 1,000,000 (goal under 30 ms)");
  OpenClosedBills(state, [] { return true; });
}
BENCHMARK(BM_OpenClosedBills)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The same opening after the register's time stamp was moved (as any change
// of another station moves it): the list reads the register whole, as the
// first opening in a program does.
void BM_OpenClosedBillsAfterChange(benchmark::State& state) {
  state.SetLabel("no floor: \"Rachunki zamkniete\" opened after another station changed the register");
  int64_t second = 1700000000;
  OpenClosedBills(state, [&] {
    ++second;
    const timespec stamps[2] = {{second, 0}, {second, 0}};
    return utimensat(AT_FDCWD, RegisterFile(GASTRO_RACHUNKI_ZAMKNIETE).c_str(), stamps, 0) == 0;
  });
}
BENCHMARK(BM_OpenClosedBillsAfterChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
