// Internet orders fetched from a shop on loopback (a python3 HTTP peer)
// and booked as open bills: the header's delivery data, the table of the
// range, the lines and the discount; an order handed twice booked once; a
// shop's bad answers telling and storing nothing; the start screen's
// messages.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/operators/kelner.h"
#include "module/kiosk/tests/web_peer.h"
#include "module/kiosk/web_orders.h"
#include "module/orders/tests/order_fixture.h"
#include "module/products/product_catalogue.h"
#include "module/templates/templates.h"

namespace mesora::test {
namespace {

// Files of its folder by name; "/cut-<name>" promises more than it sends
// and closes; "/fail" answers 500.
constexpr const char* kShop = R"(
import http.server, os, sys
folder = sys.argv[1]
class Shop(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_GET(self):
        name = self.path.lstrip('/')
        if name == 'fail':
            self.send_response(500); self.end_headers(); return
        cut = name.startswith('cut-')
        path = os.path.join(folder, name[4:] if cut else name)
        if not os.path.isfile(path):
            self.send_response(404); self.end_headers(); return
        body = open(path, 'rb').read()
        self.send_response(200)
        self.send_header('Content-Length', str(len(body) + (500 if cut else 0)))
        self.end_headers()
        self.wfile.write(body[: len(body) // 2] if cut else body)
        self.wfile.flush()
        if cut: self.close_connection = True
s = http.server.HTTPServer(('127.0.0.1', 0), Shop)
print(s.server_address[1], flush=True)
s.serve_forever()
)";

constexpr const char* kOrders = R"({"orders": [
 {"id": "A1", "name": "Jan Kowalski", "address": "Polna 1", "phone": "600100200", "note": "domofon 5",
  "description": "WWW 17", "time": "18:30", "day": "20261219", "method": 1, "zone": 2, "nip": "5260000000",
  "moment": 0, "payment": 3,
  "lines": [{"item": 1, "name": "Pizza", "quantity": 2, "value": 50.0},
            {"item": 2, "name": "Cola", "quantity": 0, "value": 0},
            {"item": 3, "name": "Rabat", "quantity": 1, "value": -5.0, "discount": 1},
            {"item": 4, "name": "Sos", "quantity": 1.005, "value": 2.01},
            {"item": 5, "name": "Pominięta", "quantity": 1, "value": 1, "warehouse": -1}]},
 {"id": "A2", "name": "Anna Nowak", "method": 3, "table": 7, "hall": 1, "moment": 1,
  "lines": [{"item": 1, "name": "Zupa", "quantity": 1, "value": 12.5}]},
 {"id": "A1", "name": "Jan Kowalski", "lines": [{"item": 1, "name": "Pizza", "quantity": 2, "value": 50.0}]}
]})";

class WebOrdersTest : public OrderFolderTest {
 protected:
  void SetUp() override {
    OrderFolderTest::SetUp();
    peer_ = std::make_unique<PythonPeer>(folder_, "shop.py", kShop, std::vector<std::string>{folder_.string()});
    ASSERT_GT(peer_->port(), 0);
    WebOrderSettingsRecord s{};
    s.firstTable = 10;
    s.lastTable = 12;
    s.lastTableGiven = 12;
    s.rangeHall = 3;
    s.vat = 2;
    s.printers = 1;
    std::strcpy(s.unit, "szt");
    HostWebOrderSettingsRecord(1, &s, sizeof s);
    orders_ = HostWebTabCreate(kWebOrderSize, kWebListGrowth);
    lines_ = HostWebTabCreate(kWebOrderLineSize, kWebListGrowth);
    HostTestWebOrderLog(1);
  }
  void TearDown() override {
    HostWebTabFree(orders_);
    HostWebTabFree(lines_);
    Serve("");
    peer_.reset();
    OrderFolderTest::TearDown();
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(folder_ / name) << text; }
  void Serve(const std::string& path) {
    std::string address = path.empty() ? "" : "http://127.0.0.1:" + std::to_string(peer_->port()) + "/" + path;
    HostWebOrderServiceAddress(1, address.data(), 0);
  }
  int Next() {
    HostWebTabClear(orders_);
    HostWebTabClear(lines_);
    int open = 0;
    return HostNextWebOrder(0, orders_, lines_, &open);
  }
  WebOrderSettingsRecord Settings() {
    WebOrderSettingsRecord s{};
    HostWebOrderSettingsRecord(-1, &s, sizeof s);
    return s;
  }
  std::unique_ptr<PythonPeer> peer_;
  void* orders_ = nullptr;
  void* lines_ = nullptr;
  CTowaryGastro catalogue_;
};

TEST(WebOrderRangeTest, TableOfTheRange) {
  struct Case {
    int16_t first, last, given;
    int table, stored;
  } cases[] = {{10, 12, 12, 10, 10}, {10, 12, 0, 10, 10}, {10, 12, 10, 11, 11}, {0, 12, 5, 0, 5}, {10, 0, 5, 0, 5}};
  for (const auto& c : cases) {
    WebOrderSettingsRecord s{};
    s.firstTable = c.first;
    s.lastTable = c.last;
    s.lastTableGiven = c.given;
    EXPECT_EQ(NextRangeTable(&s), c.table) << c.first << "-" << c.last << " last " << c.given;
    EXPECT_EQ(+s.lastTableGiven, c.stored);
  }
}

TEST_F(WebOrdersTest, OrdersOfTheShopAreBookedOnceWithTheirDeliveryDataAndLines) {
  Write("orders.json", kOrders);
  Serve("orders.json");
  int ident = 0;
  ASSERT_EQ(Next(), 0);
  ASSERT_EQ(ImportInternetOrder(0, orders_, lines_, 4, &ident, &catalogue_), 0);
  EXPECT_GT(ident, 0);
  EXPECT_EQ(+Settings().lastTableGiven, 10);
  // The second order names its own table: the range's counter stays.
  ASSERT_EQ(Next(), 0);
  int second = 0;
  ASSERT_EQ(ImportInternetOrder(0, orders_, lines_, 4, &second, &catalogue_), 0);
  EXPECT_EQ(+Settings().lastTableGiven, 10);
  // Each order was handed over once, the repeated one not at all.
  EXPECT_EQ(Next(), -3);
  int none = 1;
  EXPECT_EQ(ImportInternetOrder(5, orders_, lines_, 4, &none, &catalogue_), kWebNoSuchOrder);
  EXPECT_EQ(none, 0);

  const auto headers = StoredHeaders();
  ASSERT_EQ(headers.size(), 2u);
  const OrderHeaderRecord& h = headers[0];
  EXPECT_EQ(+h.IdentDok, ident);
  EXPECT_EQ(+h.NrStolika, 10);
  EXPECT_EQ(+h.NrSali, 3);
  EXPECT_EQ(+h.NrOperatora, 4);
  EXPECT_STREQ(h.WynosNazwa, "Jan Kowalski");
  EXPECT_STREQ(h.WynosAdres, "Polna 1");
  EXPECT_STREQ(h.WynosSymbol, "600100200");
  EXPECT_STREQ(h.WynosInfo, "domofon 5");
  EXPECT_STREQ(h.WynosNip, "5260000000");
  EXPECT_STREQ(h.WynosGodz, "18:30");
  EXPECT_STREQ(h.Opis, "WWW 17");
  EXPECT_EQ(+h.WynosSposobDostawy, 1);
  EXPECT_EQ(+h.NrStrefy, 2);
  EXPECT_EQ(+h.SposobPlatnosci, 3);
  EXPECT_EQ(+h.DaneDostawy, 1);
  EXPECT_EQ(+h.StatusZam & 0x310u, 0x310u);
  EXPECT_NEAR(+h.KwotaRabatu, 5.0 * 10000, 0.5);
  const OrderHeaderRecord& h2 = headers[1];
  EXPECT_EQ(+h2.NrStolika, 7);
  EXPECT_EQ(+h2.NrSali, 1);
  EXPECT_EQ(+h2.DaneDostawy, 0);
  EXPECT_EQ(+h2.StatusZam & 0x300u, 0u);  // delivery method 3
  EXPECT_NE(+h2.StatusZam & 0x10u, 0u);

  CZamowienie o;
  ASSERT_EQ(o.OtworzPlikZamowienia(ident), 0);
  ASSERT_EQ(o.WczytajZamowienie(), 0);
  o.ZamknijPlikZamowienia();
  // The line of no warehouse is left out and the discount is no line; the
  // line of no quantity is not kept by the order file.
  ASSERT_EQ(o.counts[0], 2);
  struct Want {
    const char* name;
    int32_t quantity;
    double price;
  } want[] = {{"Pizza", 2000, 25.0 * 10000}, {"Sos", 1005, 2.0 * 10000}};
  for (int i = 0; i < 2; ++i) {
    const OrderItemRecord& l = o.lists[0][i];
    SCOPED_TRACE(want[i].name);
    EXPECT_STREQ(l.Nazwa, want[i].name);
    EXPECT_EQ(+l.Ilosc, want[i].quantity);
    EXPECT_NEAR(+l.CenaBezRabatu, want[i].price, 0.5);  // the discount lowered the price after it
    EXPECT_EQ(+l.Vat, 2);
    EXPECT_STREQ(l.Jm, "szt");
    EXPECT_EQ(+l.Status2, 4);
    EXPECT_EQ(+l.NrStolika, 10);
  }
}

TEST_F(WebOrdersTest, MappingWarningsUntilTurnedOffAndLinesWithoutAProductLeftOut) {
  WebOrderSettingsRecord s = Settings();
  s.unmappedFlags = 0x03;  // warn, leave out
  HostWebOrderSettingsRecord(1, &s, sizeof s);
  Write("orders.json", R"({"orders": [{"id": "M", "table": 4, "lines": [
    {"item": 1, "name": "Frytki", "quantity": 1, "value": 8},
    {"item": 2, "name": "Salatka", "quantity": 1, "value": 9},
    {"item": 3, "name": "Kawa", "quantity": 1, "value": 7, "product": 999, "warehouse": 1}]}]})");
  Serve("orders.json");
  ASSERT_EQ(Next(), 0);
  HostTestClearBoxes(0);
  HostTestQueueAnswer(0x5006);  // "Nie informuj więcej"
  int ident = 0;
  ASSERT_EQ(ImportInternetOrder(0, orders_, lines_, 1, &ident, &catalogue_), 0);
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_EQ(BoxText(0).rfind("Towar: \x02" "Frytki\x01\nnie jest przypisany do towaru w Mesora\n", 0), 0u);
  EXPECT_NE(BoxText(0).find("~N~ie informuj więcej"), std::string::npos);
  CZamowienie o;
  ASSERT_EQ(o.OtworzPlikZamowienia(ident), 0);
  ASSERT_EQ(o.WczytajZamowienie(), 0);
  o.ZamknijPlikZamowienia();
  ASSERT_EQ(o.counts[0], 1);  // the product not found keeps its web data
  EXPECT_STREQ(o.lists[0][0].Nazwa, "Kawa");
  EXPECT_EQ(+o.lists[0][0].NrStolika, 4);
}

TEST_F(WebOrdersTest, BadAnswersOfTheShopHandOverAndStoreNothing) {
  Write("orders.json", kOrders);
  Write("empty.json", "  \n");
  Write("html.json", "<html>oops</html>");
  Write("other.json", R"({"products": []})");
  Write("noid.json", R"({"orders": [{"name": "X", "lines": []}]})");
  Write("store.json", R"({"orders": [{"id": "S", "lines": [{"name": "X", "quantity": 1, "warehouse": 100}]}]})");
  Write("qty.json", R"({"orders": [{"id": "Q", "lines": [{"name": "X", "quantity": "NaN"}]}]})");
  Write("long.json", R"({"orders": [{"id": "L", "table": 99999, "lines": []}]})");
  struct Case {
    const char* path;
    int answer;
  } cases[] = {{"missing.json", -4}, {"empty.json", -3}, {"html.json", -5}, {"other.json", -5},
               {"noid.json", -5},    {"store.json", -5}, {"qty.json", -5},  {"long.json", -5},
               {"cut-orders.json", -5}, {"fail", -5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Serve(c.path);
    EXPECT_EQ(Next(), c.answer);
    EXPECT_EQ(HostWebTabCount(orders_), 0);
    EXPECT_EQ(HostWebTabCount(lines_), 0);
  }
  EXPECT_TRUE(StoredHeaders().empty());
  // The good file afterwards still hands over its first order.
  Serve("orders.json");
  EXPECT_EQ(Next(), 0);
  EXPECT_EQ(HostWebTabCount(orders_), 2);
}

// The host's mapping of web names to products, stored as its record holds
// it: 200 entries of a 41-byte name, the product (i32) and the warehouse
// (i16).
void StoreMapping(const char* webName, int32_t product, int16_t warehouse) {
  constexpr int kRecord = 9403, kEntry = 48, kEntries = 200;
  std::vector<char> record(kEntry * kEntries, 0);
  if (webName) {
    std::strncpy(record.data(), webName, 40);
    std::memcpy(record.data() + 41, &product, 4);
    std::memcpy(record.data() + 45, &warehouse, 2);
  }
  ASSERT_EQ(HostReadWriteConfigRecord(1, kRecord, record.data(), static_cast<int>(record.size())),
            static_cast<int>(record.size()));
}

// The shop's file fetched again as it was hands over its next order with
// its lines mapped by the mapping of that moment; a file that changed
// hands over what it holds now.
TEST_F(WebOrdersTest, EachFetchTakesTheFileAndTheMappingAsTheyAreThen) {
  StoreMapping(nullptr, 0, 0);
  const std::string two = R"({"orders": [
    {"id": "C1", "lines": [{"item": 1, "name": "Cola", "quantity": 1, "value": 5}]},
    {"id": "C2", "lines": [{"item": 1, "name": "Zupa", "quantity": 1, "value": 9},
                           {"item": 2, "name": "Cola", "quantity": 2, "value": 10}]}]})";
  Write("orders.json", two);
  Serve("orders.json");
  struct Line {
    std::string name;
    int32_t order, product, warehouse;
    bool operator==(const Line&) const = default;
  };
  auto lines = [&] {
    std::vector<Line> out;
    for (int i = 0; i < HostWebTabCount(lines_); ++i) {
      const auto* l = static_cast<const char*>(HostWebTabAt(lines_, i));
      Line x{l + web_line::kName, 0, 0, 0};
      std::memcpy(&x.order, l + web_line::kOrder, 4);
      std::memcpy(&x.product, l + web_line::kProduct, 4);
      std::memcpy(&x.warehouse, l + web_line::kWarehouse, 4);
      out.push_back(x);
    }
    return out;
  };
  ASSERT_EQ(Next(), 0);
  EXPECT_EQ(HostWebTabCount(orders_), 2);
  EXPECT_EQ(lines(), (std::vector<Line>{{"Cola", 0, 0, 0}, {"Zupa", 1, 0, 0}, {"Cola", 1, 0, 0}}));
  StoreMapping("Cola", 12, 2);
  ASSERT_EQ(Next(), 0);
  EXPECT_EQ(HostWebTabCount(orders_), 1);
  EXPECT_EQ(lines(), (std::vector<Line>{{"Zupa", 0, 0, 0}, {"Cola", 0, 12, 2}}));
  // The same file once more: nothing is waiting. The file with one more
  // order hands over only that one, its lines mapped.
  StoreMapping("Zupa", 3, 0);
  EXPECT_EQ(Next(), -3);
  Write("orders.json", two.substr(0, two.size() - 2) +
                           R"(, {"id": "C3", "lines": [{"item": 1, "name": "Zupa", "quantity": 1, "value": 9}]}]})");
  ASSERT_EQ(Next(), 0);
  EXPECT_EQ(HostWebTabCount(orders_), 1);
  EXPECT_EQ(lines(), (std::vector<Line>{{"Zupa", 0, 3, 0}}));
}

TEST_F(WebOrdersTest, StartScreenTellsWhyNothingWasBooked) {
  Write("empty.json", "");
  Write("html.json", "<html>");
  struct Case {
    const char* path;
    const char* text;
  } cases[] = {{"", "System zamówień internetowych\njest wyłączony lub niezdefiniowany."},
               {"missing.json", "Brak nowych zamówień\n(brak pliku z zamówieniami)."},
               {"empty.json", "Brak nowych zamówień."},
               {"html.json",
                "Plik z zamówieniami internetowymi jest niepełny lub nie jest plikiem zamówień - nic nie wczytano."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Serve(c.path);
    HostTestClearBoxes(0);
    short op = 0;
    EXPECT_EQ(ProcessInternetOrdersFromStartScreen(&op, 1, &catalogue_), 0);
    const int n = HostTestBoxCount(0);
    ASSERT_GE(n, 1);
    EXPECT_EQ(BoxText(n - 1), c.text);
  }
  EXPECT_TRUE(StoredHeaders().empty());
  // The menu's loop ends on the same message when the service is off.
  Serve("");
  HostTestClearBoxes(0);
  EXPECT_EQ(ProcessInternetOrders(), 0);
  ASSERT_GE(HostTestBoxCount(0), 1);
  EXPECT_EQ(BoxText(HostTestBoxCount(0) - 1), "System zamówień internetowych\njest wyłączony lub niezdefiniowany.");
}

// F3 on the start screen books each waiting order and opens it on the
// order screen: the waiter sees the booked order (its table of the range
// and its lines) and leaves it stored; then nothing more is waiting.
TEST_F(WebOrdersTest, StartScreenBooksAndOpensEachOrder) {
  ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
  CKelner operators;
  WaiterRecord waiter{};
  waiter.number = 1;
  waiter.type = 1;
  std::snprintf(waiter.name, sizeof waiter.name, "Anna");
  std::snprintf(waiter.identifier, sizeof waiter.identifier, "1111");
  uint16_t rights[9];
  for (uint16_t& r : rights) r = 0xFFFF;
  std::memcpy(reinterpret_cast<char*>(&waiter) + offsetof(WaiterRecord, rights), rights, sizeof rights);
  ASSERT_EQ(operators.SaveOperator(&waiter), 0);
  Write("one.json", R"({"orders": [{"id": "B7", "name": "Ewa", "address": "Leśna 2", "method": 1,
    "lines": [{"item": 1, "name": "Pizza", "quantity": 2, "value": 50.0}]}]})");
  Serve("one.json");
  HostTestSetDialogScript(nullptr);
  // The window shows the delivery order on table 10 of the range; Esc
  // leaves it.
  ASSERT_EQ(HostTestSetDialogScript("expect-text 16675 \"\x01" "c\x01" "Dostawa do domu10\\n#0001\"\nkey Esc\n"), 0);
  HostTestClearBoxes(0);
  short op = 1;
  EXPECT_EQ(ProcessInternetOrdersFromStartScreen(&op, 1, &catalogue_), 0);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  HostTestSetDialogScript(nullptr);
  const int n = HostTestBoxCount(0);
  ASSERT_GE(n, 1);
  EXPECT_EQ(BoxText(n - 1), "Brak nowych zamówień.");
  const auto headers = StoredHeaders();
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(+headers[0].NrStolika, 10);
  EXPECT_STREQ(headers[0].WynosNazwa, "Ewa");
  EXPECT_NEAR(+headers[0].Wartosc, 50 * 10000.0, 0.5);
}

}  // namespace
}  // namespace mesora::test
