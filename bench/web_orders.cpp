// Internet orders: booking 200 orders of 20 lines each as open bills, each
// fetched from a shop on loopback (a python3 HTTP peer serving the order
// file), beside a floor that moves the same bytes with the same
// durability: the order file read, and for every order its stored order
// file written aside, synced, renamed and its folder synced, the bill's
// record copy and a header copy written in place.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "hostapi/host_slots.h"
#include "module/orders/rachunki.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/kiosk/tests/web_peer.h"
#include "module/kiosk/web_orders.h"
#include "module/products/product_catalogue.h"

namespace {

using namespace mesora;

constexpr int kOrders = 200;
constexpr int kLines = 20;

constexpr const char* kShop = R"(
import http.server, os, sys
folder = sys.argv[1]
class Shop(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_GET(self):
        path = os.path.join(folder, self.path.lstrip('/'))
        if not os.path.isfile(path):
            self.send_response(404); self.end_headers(); return
        body = open(path, 'rb').read()
        self.send_response(200)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
s = http.server.HTTPServer(('127.0.0.1', 0), Shop)
print(s.server_address[1], flush=True)
s.serve_forever()
)";

// The order file of a run: ids are the run's own (an order id is handed
// over once per process).
std::string OrderFile(int run) {
  std::string t = "{\"orders\": [\n";
  for (int o = 0; o < kOrders; ++o) {
    char head[256];
    std::snprintf(head, sizeof head,
                  "%s{\"id\": \"R%d-%d\", \"name\": \"Klient %d\", \"address\": \"Polna %d\", \"phone\": \"600%06d\", "
                  "\"method\": 1, \"lines\": [",
                  o ? ",\n" : "", run, o, o, o, o);
    t += head;
    for (int l = 0; l < kLines; ++l) {
      char line[128];
      std::snprintf(line, sizeof line, "%s{\"item\": %d, \"name\": \"Danie %d\", \"quantity\": %d, \"value\": %d.50}",
                    l ? ", " : "", l + 1, l, 1 + l % 3, 10 + l);
      t += line;
    }
    t += "]}";
  }
  return t + "\n]}\n";
}

struct Shop {
  std::string folder;
  std::unique_ptr<test::PythonPeer> peer;
};

Shop& TheShop() {
  static Shop shop = [] {
    Shop s;
    s.folder = bench::Root() + "/shop";
    std::filesystem::create_directories(s.folder);
    s.peer = std::make_unique<test::PythonPeer>(s.folder, "shop.py", kShop, std::vector<std::string>{s.folder});
    return s;
  }();
  return shop;
}

// The data folder (one for every run: the bills of earlier runs stay, as
// on a working day) with the service pointed at the run's order file.
void Prepare(int run) {
  Shop& shop = TheShop();
  std::ofstream(shop.folder + "/orders.json") << OrderFile(run);
  bench::UseFolder("book");
  HostTestSetComputerName("BENCH");
  WebOrderSettingsRecord s{};
  s.firstTable = 10;
  s.lastTable = 90;
  s.rangeHall = 3;
  s.vat = 2;
  s.printers = 0;
  std::strcpy(s.unit, "szt");
  HostWebOrderSettingsRecord(1, &s, sizeof s);
  std::string address = "http://127.0.0.1:" + std::to_string(shop.peer->port()) + "/orders.json";
  HostWebOrderServiceAddress(1, address.data(), 0);
}

// Books every waiting order: the number booked.
int BookAll(CTowaryGastro& catalogue, int* firstIdent) {
  void* orders = HostWebTabCreate(kWebOrderSize, kWebListGrowth);
  void* lines = HostWebTabCreate(kWebOrderLineSize, kWebListGrowth);
  int booked = 0;
  for (;;) {
    HostWebTabClear(orders);
    HostWebTabClear(lines);
    int open = 0;
    const int r = HostNextWebOrder(0, orders, lines, &open);
    if (r < 0) break;
    int ident = 0;
    if (ImportInternetOrder(r, orders, lines, 1, &ident, &catalogue) != 0) break;
    if (booked == 0 && firstIdent) *firstIdent = ident;
    ++booked;
  }
  HostWebTabFree(orders);
  HostWebTabFree(lines);
  return booked;
}

int g_run = 0;

void BM_BookInternetOrders(benchmark::State& state) {
  if (TheShop().peer->port() <= 0) {
    state.SkipWithError("no shop");
    return;
  }
  CTowaryGastro catalogue;
  for (auto _ : state) {
    state.PauseTiming();
    Prepare(++g_run);
    state.ResumeTiming();
    if (BookAll(catalogue, nullptr) != kOrders) state.SkipWithError("not all booked");
  }
  state.counters["orders"] = kOrders;
  state.counters["seconds_per_order"] =
      benchmark::Counter(double(kOrders), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BookInternetOrders)->Iterations(3)->Unit(benchmark::kMillisecond);

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) std::abort();
  ::close(fd);
}

// The floor: the sizes of one booked order's file and of the bills
// register taken from a real booking, then the same bytes moved with the
// same syncs for every order, and the order file read once per order as
// the service fetches it.
void BM_Floor_BookInternetOrders(benchmark::State& state) {
  if (TheShop().peer->port() <= 0) {
    state.SkipWithError("no shop");
    return;
  }
  Prepare(++g_run);
  CTowaryGastro catalogue;
  int ident = 0;
  if (BookAll(catalogue, &ident) != kOrders || ident <= 0) {
    state.SkipWithError("booking");
    return;
  }
  char name[260] = {};
  BuildRegisterFileName(GASTRO_ZAMOWIENIE, ident, name);
  const std::string dataFile = name;
  BuildRegisterFileName(GASTRO_RACHUNKI, 0, name);
  const std::string bills = name;
  const std::string json = TheShop().folder + "/orders.json";
  const int64_t size = bench::FileSize(dataFile);
  if (size <= 0 || bench::FileSize(bills) <= 0) {
    state.SkipWithError("no files");
    return;
  }
  const std::string folder = std::filesystem::path(dataFile).parent_path().string();
  std::vector<char> bytes(static_cast<size_t>(size), 'x'), record(sizeof(OrderHeaderRecord) + 8, 'r'), buffer;
  const int billsFd = ::open(bills.c_str(), O_RDWR | O_CLOEXEC);
  for (auto _ : state) {
    for (int o = 0; o < kOrders; ++o) {
      benchmark::DoNotOptimize(bench::ReadWhole(json, buffer));
      const std::string path = folder + "/floor" + std::to_string(o) + ".dat", aside = path + ".new";
      const int fd = ::open(aside.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
      if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0)
        std::abort();
      ::close(fd);
      if (std::rename(aside.c_str(), path.c_str()) != 0) std::abort();
      SyncFolder(folder);
      if (::pwrite(billsFd, record.data(), record.size(), off_t(o) * off_t(record.size())) !=
              static_cast<ssize_t>(record.size()) ||
          ::pwrite(billsFd, record.data(), 256, 0) != 256)
        std::abort();
    }
  }
  ::close(billsFd);
  state.counters["order_file_bytes"] = double(size);
  state.counters["json_bytes"] = double(bench::FileSize(json));
  state.counters["seconds_per_order"] =
      benchmark::Counter(double(kOrders), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Floor_BookInternetOrders)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
