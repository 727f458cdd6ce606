// Internet orders: booking 200 orders of 20 lines each as open bills, each
// fetched from a shop on loopback (a python3 HTTP peer serving the order
// file), beside a floor that moves the same bytes with the same
// durability for every order: the order file fetched, the order counter's
// record and the document counter stored and synced, the stored order
// file and its index written aside and renamed with the file and the
// folder synced, the bill's record and a header written in place.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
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

// The order file fetched from the shop as one plain GET on a connection
// of its own, read to its end: the bytes received.
int64_t FetchOrderFile(int port, std::vector<char>& buffer) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
  const std::string request = "GET /orders.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) std::abort();
  constexpr size_t kChunk = 1 << 20;
  if (buffer.size() < kChunk) buffer.resize(kChunk);
  int64_t total = 0;
  for (;;) {
    const ssize_t n = ::recv(fd, buffer.data(), kChunk, 0);
    if (n < 0) std::abort();
    if (n == 0) break;
    total += n;
  }
  ::close(fd);
  return total;
}

// Bytes written beside path, synced when asked, then renamed over it.
void WriteAside(const std::string& path, const std::vector<char>& bytes, bool sync) {
  const std::string aside = path + ".new";
  const int fd = ::open(aside.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      (sync && ::fsync(fd) != 0))
    std::abort();
  ::close(fd);
}

void RenameAside(const std::string& path) {
  if (std::rename((path + ".new").c_str(), path.c_str()) != 0) std::abort();
}

// The floor: the sizes of one booked order's file and index, of the
// options record that holds the order counter and of the bills register
// taken from a real booking, then for every order the same bytes moved
// with the same syncs: the order file fetched from the shop; the options
// record written aside, synced, renamed and its folder synced; the
// document counter written in place and synced; the order file (synced)
// and its index written aside, renamed and their folder synced; the
// bill's record and a header written in place into a copy of the bills
// register.
void BM_Floor_BookInternetOrders(benchmark::State& state) {
  const int port = TheShop().peer->port();
  if (port <= 0) {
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
  const std::string folder = std::filesystem::path(dataFile).parent_path().string();
  const std::string options = bench::Root() + "/book/CONFIG/REC00183.CFG", counters = bench::Root() + "/book/NUMERY.DAT";
  const int64_t size = bench::FileSize(dataFile), indexSize = bench::FileSize(dataFile + ".IDX"),
                optionsSize = bench::FileSize(options);
  if (size <= 0 || indexSize <= 0 || optionsSize <= 0 || bench::FileSize(bills) <= 0 || bench::FileSize(counters) <= 0) {
    state.SkipWithError("no files");
    return;
  }
  // The floor's own copies: the booked files stay as the booking left them.
  const std::string floorFolder = folder + "/floor", floorOptions = floorFolder + "/options.cfg",
                    floorCounters = floorFolder + "/counters.dat", floorBills = floorFolder + "/bills.dat";
  std::filesystem::create_directories(floorFolder);
  std::filesystem::copy_file(counters, floorCounters, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(bills, floorBills, std::filesystem::copy_options::overwrite_existing);
  std::vector<char> bytes(static_cast<size_t>(size), 'x'), index(static_cast<size_t>(indexSize), 'i'),
      optionBytes(static_cast<size_t>(optionsSize), 'o'), record(sizeof(OrderHeaderRecord) + 8, 'r'), buffer;
  const int billsFd = ::open(floorBills.c_str(), O_RDWR | O_CLOEXEC);
  const int countersFd = ::open(floorCounters.c_str(), O_RDWR | O_CLOEXEC);
  if (billsFd < 0 || countersFd < 0) std::abort();
  int64_t fetched = 0;
  for (auto _ : state) {
    for (int o = 0; o < kOrders; ++o) {
      fetched = FetchOrderFile(port, buffer);
      WriteAside(floorOptions, optionBytes, true);
      RenameAside(floorOptions);
      SyncFolder(floorFolder);
      if (::pwrite(countersFd, record.data(), 8, 192) != 8 || ::fdatasync(countersFd) != 0) std::abort();
      const std::string path = floorFolder + "/order" + std::to_string(o) + ".dat";
      WriteAside(path, bytes, true);
      WriteAside(path + ".idx", index, false);
      RenameAside(path);
      RenameAside(path + ".idx");
      SyncFolder(floorFolder);
      if (::pwrite(billsFd, record.data(), record.size(), off_t(o) * off_t(record.size())) !=
              static_cast<ssize_t>(record.size()) ||
          ::pwrite(billsFd, record.data(), 256, 0) != 256)
        std::abort();
    }
  }
  ::close(countersFd);
  ::close(billsFd);
  state.counters["order_file_bytes"] = double(size);
  state.counters["fetched_bytes"] = double(fetched);
  state.counters["seconds_per_order"] =
      benchmark::Counter(double(kOrders), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Floor_BookInternetOrders)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
