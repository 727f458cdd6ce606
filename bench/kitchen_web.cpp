// The web kitchen's rows: an order of 100 items sent through the web
// kitchen (an order row and a product row per item, as the kitchen writers
// call it) to a MariaDB server of the run's own, beside the raw cost of
// 100 bound inserts of the same product values on one open connection.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "hostapi/host_slots.h"
#include "module/inc/text_field.h"
#include "module/kitchen/kitchen_web.h"
#include "module/kitchen/kuchnia.h"
#include "tests/support/mariadb_server.h"

namespace {

using mesora::KitchenItemRecord;
using platform::odbc::Value;

// Both benchmarks send this many items per iteration and multiply by it for their item rate, so
// the two rates compare directly.
constexpr int kItems = 100;

// The lambda runs once, at the first call, and later calls answer the same server; the static
// pointer is not freed here.
const testsupport::MariaDbServer& Server() {
  static const testsupport::MariaDbServer* s = [] {
    std::string why;
    const testsupport::MariaDbServer* server = testsupport::TestMariaDb(&why);
    if (!server) {
      std::fprintf(stderr, "no MariaDB server: %s\n", why.c_str());
      // Status 0 ends the whole program as a success when there is no server, so benchmarks still
      // waiting to run are skipped too.
      std::exit(0);
    }
    return server;
  }();
  return *s;
}

// Creates the database and loads its tables on the first call only; both benchmarks then write
// into the same one, whichever runs first.
std::string Database() {
  static const std::string name = [] {
    const std::string db = testsupport::FreshDatabase(Server());
    // The script goes through the command-line client because `source` is a client command, not
    // SQL; --no-defaults must come first and keeps the machine's option files out.
    testsupport::RunProgram({"mariadb", "--no-defaults", "-S", Server().socket, "-uroot", db, "-e",
                             "source " + std::string(MESORA_BIN_DIR) + "/kuchnia.sql"});
    std::atexit([] { testsupport::DropDatabase(Server(), Database()); });
    return db;
  }();
  return name;
}

// One order of 100 lines: every record has identDok 777, and itemNumber runs from 0 to 99 with
// names "Danie 0" to "Danie 99".
std::vector<KitchenItemRecord> Items() {
  std::vector<KitchenItemRecord> items(kItems);
  for (int i = 0; i < kItems; ++i) {
    KitchenItemRecord& r = items[static_cast<size_t>(i)];
    std::memset(&r, 0, sizeof r);
    std::snprintf(r.name, sizeof r.name, "Danie %d", i);
    HostTodayDate(r.entryDate);
    mesora::PutText(r.entryTime, "12:00:00");
    r.quantity = 1000;
    r.printerMask = 0x1;
    r.identDok = 777;
    r.itemNumber = static_cast<int16_t>(i);
  }
  return items;
}

void BM_WebKitchenOrder(benchmark::State& state) {
  bench::UseFolder("web");
  const std::string db = Database();
  mesora::CKuchniaWWW web;
  // Read first, so that settings not assigned below keep the values this call gave them.
  web.ReadConfig();
  // A numeric address makes the client connect over TCP to the port below; "localhost" would
  // select the Unix socket.
  mesora::PutText(web.config.server, "127.0.0.1");
  web.config.port = static_cast<uint16_t>(Server().port);
  mesora::PutText(web.config.database, db.c_str());
  mesora::PutText(web.config.user, Server().user.c_str());
  mesora::PutText(web.config.password, Server().password.c_str());
  web.config.schemaVersion = 2;
  web.WriteConfig();
  const std::vector<KitchenItemRecord> items = Items();
  for (auto _ : state) {
    for (const KitchenItemRecord& r : items) {
      // The product row is tried only after the order row answers 1; any other answer aborts, so
      // failed inserts never count as fast ones.
      if (web.InsertOrderRow(&r) != 1 || web.InsertProductRow(&r) != 1) std::abort();
    }
  }
  // Counts items, not rows: one iteration adds 100, though it makes 200 insert calls.
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_WebKitchenOrder)->Unit(benchmark::kMillisecond);

void BM_Floor_WebKitchenOrder(benchmark::State& state) {
  const std::string db = Database();
  platform::odbc::Connection c;
  // Opened before the loop, so connecting is not timed.
  c.Open(platform::odbc::ConnectionString({{"DRIVER", "MySQL ODBC 5.1 Driver"},
                                           {"SERVER", "127.0.0.1"},
                                           {"PORT", std::to_string(Server().port)},
                                           {"DATABASE", db},
                                           {"USER", Server().user},
                                           {"PASSWORD", Server().password},
                                           {"CHARSET", "utf8mb4"}}),
         5);
  const std::vector<KitchenItemRecord> items = Items();
  // Nine columns and nine placeholders; the values bound in the loop must keep this order.
  const std::string sql =
      "INSERT INTO Produkty (id_firmy, lic, data_zam, godz, nazwa_towaru, ilosc_zlecona_kuchni, drukarki_kuchenne, "
      "Ident_dok, nrtowaru) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
  // Converted once, from the first item, since Items() gives every record today's date; the fixed
  // date stands in if conversion yields nothing.
  const std::string date = mesora::SqlDate(items[0].entryDate).value_or("2026-01-01");
  for (auto _ : state) {
    for (const KitchenItemRecord& r : items)
      c.Execute(sql, {Value::Text("demo"), Value::Text("BRAK"), Value::Text(date), Value::Text(r.entryTime),
                      Value::Text(r.name), Value::Int(r.quantity), Value::Int(r.printerMask), Value::Int(r.identDok),
                      Value::Int(r.itemNumber)});
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_Floor_WebKitchenOrder)->Unit(benchmark::kMillisecond);

}  // namespace
