// The Chart hotel database: the statement texts, and the whole charge (the
// room's persons, the chooser, the per-item calls with their output
// parameter, the commit and the merge) against the project's schema on a
// real MariaDB server; FreeTDS registered as "SQL Server" meeting a closed
// port.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/hotels/hotel_chart.h"
#include "module/hotels/tests/hotel_test_support.h"
#include "module/core/settings_store.h"
#include "module/core/tests/log_fixture.h"
#include "module/inc/text_field.h"
#include "module/templates/templates.h"
#include "platform/canvas.h"
#include "tests/support/mariadb_server.h"

namespace mesora {
namespace {

using namespace hoteltest;

using platform::odbc::Value;
using testsupport::AdminSql;

// Quantity is in thousandths and price in ten-thousandths: 2500 is expected back as 2.5 pieces,
// and 18.5 * 10000 as a price of 18.5. The unit, the PKWIU and the Vat index are the same for
// every item, so the tests can expect fixed values for them.
OrderItemRecord Item(const char* name, int32_t quantity, double price) {
  OrderItemRecord item{};
  PutText(item.Nazwa, name);
  PutText(item.Jm, "szt");
  PutText(item.PKWIU, "56.10.11");
  item.Ilosc = quantity;
  item.CenaBrutto = price;
  item.Vat = 2;
  return item;
}


TEST(ChartStatements, TheSqlServerTextsAndTheMariaDbSwaps) {
  // Room 12 and account 4711 show up as literals in the SQL Server texts, while the MariaDB texts
  // carry placeholders in their places.
  const ChartStatements s = ChartStatementsFor(ChartSettings::kSqlServer, 12, 4711);
  EXPECT_EQ(s.persons, "select * from dbo.KontaWpokoju('12')");
  EXPECT_EQ(s.transactionOn, "set implicit_transactions on");
  EXPECT_EQ(s.commit, "IF @@TRANCOUNT > 0 COMMIT TRAN");
  EXPECT_EQ(s.transactionOff, "set implicit_transactions off");
  EXPECT_EQ(s.merge, "declare @w int exec ScalObciazeniaPodobne 0,4711,1,0,0,@W output select @w as wynikAB");
  EXPECT_EQ(s.test, "select * from dbo.KontaWpokoju('3')");
  EXPECT_EQ(s.nextChargeNumber, "select IDENT_CURRENT('dbo.obciaz') + 1");
  // One placeholder stands in the opening text and the loop adds 35, which makes the 36 arguments
  // that the next test counts in ChartChargeParams.
  std::string call = "{call dbo.edytujObciazenie2(?";
  for (int i = 1; i < 36; ++i) call += ",?";
  EXPECT_EQ(s.charge, call + ")}");

  const ChartStatements m = ChartStatementsFor(ChartSettings::kMariaDb, 12, 4711);
  EXPECT_EQ(m.charge, s.charge) << "the call is the same in both";
  EXPECT_EQ(m.persons, "{call dbo.KontaWpokoju(?)}");
  EXPECT_EQ(m.merge, "{call dbo.ScalObciazeniaPodobne(0,?,1,0,0,?)}");
  EXPECT_TRUE(m.transactionOn.empty() && m.commit.empty() && m.transactionOff.empty())
      << "the transaction goes through the connection";
  // The size is asserted first because the next line reads element 0. MariaDB's single placeholder
  // takes the room as text; the SQL Server statement already holds the room, so its list must stay
  // empty.
  ASSERT_EQ(ChartPersonsParams(ChartSettings::kMariaDb, 12).size(), 1u);
  EXPECT_EQ(ChartPersonsParams(ChartSettings::kMariaDb, 12)[0].asText(), "12");
  EXPECT_TRUE(ChartPersonsParams(ChartSettings::kSqlServer, 12).empty());
}

TEST(ChartStatements, OneItemsArgumentsInTheirPlaces) {
  OrderHeaderRecord bill{};
  bill.NrStanowiska = 3;
  bill.IdentDok = 123456;
  const OrderItemRecord item = Item("Żurek 'ruskie'"_mz, 2500, 12.345 * 10000);
  const std::vector<Value> p = ChartChargeParams(4711, item, 8, 77, bill, 3);
  ASSERT_EQ(p.size(), 36u);
  EXPECT_EQ(p[1].asInt(), 4711);
  EXPECT_EQ(p[2].asInt(), 7);
  // The hex escape ends at the "u", which is no hex digit, so the first byte is 0xAF, the Ż of
  // Windows 1250.
  EXPECT_EQ(p[4].asText(), "\xAFurek 'ruskie'") << "Windows 1250, the apostrophe as it is";
  EXPECT_EQ(p[6].asText(), p[4].asText());
  EXPECT_EQ(p[5].asText(), "56.10.11");
  EXPECT_EQ(p[7].asText(), "szt");
  EXPECT_DOUBLE_EQ(p[9].asDouble(), 2.5);
  EXPECT_EQ(p[10].asText(), "8");
  // The price is rounded to two places on its way into the arguments: 12.345 becomes 12.35.
  EXPECT_DOUBLE_EQ(p[11].asDouble(), 12.35);
  EXPECT_EQ(p[23].asText(), "1");
  // This argument works both ways: it is marked as output and still carries the 77 passed in.
  EXPECT_TRUE(p[29].isOutput());
  EXPECT_DOUBLE_EQ(p[29].asDouble(), 77);
  EXPECT_DOUBLE_EQ(p[31].asDouble(), 3);
  EXPECT_DOUBLE_EQ(p[32].asDouble(), 123456);
  // The kind is checked as well as the content, since this place needs an empty text and not the
  // integer zero expected in the places below.
  EXPECT_EQ(p[35].kind(), Value::Kind::Text);
  EXPECT_EQ(p[35].asText(), "");
  // The indexes count from zero, but a failure prints the place counted from one: index 3 is
  // reported as 4.
  for (int zero : {0, 3, 8, 12, 17, 22, 24, 28, 30, 33, 34}) {
    EXPECT_EQ(p[static_cast<size_t>(zero)].kind(), Value::Kind::Int) << zero + 1;
    EXPECT_EQ(p[static_cast<size_t>(zero)].asInt(), 0) << zero + 1;
  }
}

TEST(ChartStatements, ServerAndDatabaseCannotRewriteTheConnection) {
  ChartSettings s;
  // Each value here holds a character with a meaning in connection strings. Braces around a value
  // keep its semicolons inside it, and a closing brace within is doubled, so "p;w}" must come out
  // as {p;w}}}.
  const std::string c = ChartConnectionText(s, "10.0.0.5,1433\\SQLEXPRESS;DATABASE=master", "Chart}x", "sa", "p;w}");
  EXPECT_EQ(c,
            "DRIVER={SQL Server};SERVER={10.0.0.5,1433\\SQLEXPRESS;DATABASE=master};DATABASE={Chart}}x};UID={sa};"
            "PWD={p;w}}};ClientCharset={CP1250};");
  // The port is added at the end only once it is set; the text above, built from the default
  // settings, has none.
  s.port = 1433;
  EXPECT_EQ(ChartConnectionText(s, "h", "d", "u", "p"),
            "DRIVER={SQL Server};SERVER={h};DATABASE={d};UID={u};PWD={p};ClientCharset={CP1250};PORT=1433;");
}

// The flow on MariaDB: the schema in database dbo (shared by the test
// programs that run at once, so every test has rooms and accounts of its
// own).
class ChartOnMariaDb : public test::DataFolderTest {
 protected:
  // Without a test server the test is skipped, not failed. The process number gives each program
  // its own rows: process 12345 uses room 3346 and the ten accounts from 123450. Rows under those
  // numbers are deleted before the test as well as after it, because a process number can come
  // round again and an interrupted run may have left some behind.
  void SetUp() override {
    test::DataFolderTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    std::string why;
    server_ = testsupport::TestMariaDb(&why);
    if (!server_) GTEST_SKIP() << why;
    const std::string schema = std::string(MESORA_SOURCE_DIR) + "/module/hotels/tests/data/chart_schema.sql";
    ASSERT_EQ(AdminSql(*server_, "source " + schema), 0);
    room_ = 1 + static_cast<int>(getpid() % 9000);
    account_ = static_cast<int>(getpid()) * 10;
    Sql("DELETE FROM dbo.konta WHERE pokoj = '" + std::to_string(room_) + "' OR id_konta BETWEEN " +
        std::to_string(account_) + " AND " + std::to_string(account_ + 9));
    Sql("DELETE FROM dbo.obciaz WHERE konto BETWEEN " + std::to_string(account_) + " AND " +
        std::to_string(account_ + 9));
    IniFileCall(2, "HotelChart", "Dialekt", "%d", 1);
    IniFileCall(2, "HotelChart", "Sterownik", "%s", "MySQL ODBC 5.1 Driver");
    IniFileCall(2, "HotelChart", "Port", "%d", server_->port);
    HostTestClearBoxes(0);
  }
  // GoogleTest runs this even when SetUp skipped the test, so the server may still be null here.
  void TearDown() override {
    if (server_) {
      Sql("DELETE FROM dbo.konta WHERE pokoj = '" + std::to_string(room_) + "'");
      Sql("DELETE FROM dbo.obciaz WHERE konto BETWEEN " + std::to_string(account_) + " AND " +
          std::to_string(account_ + 9));
    }
    test::DataFolderTest::TearDown();
  }
  // ASSERT_EQ can stand only in a function returning void, so results come back through out. A
  // failure leaves this helper but not the test that called it. SET NAMES goes first because the
  // statements hold Polish letters in UTF-8.
  void Sql(const std::string& sql, std::string* out = nullptr) const {
    ASSERT_EQ(AdminSql(*server_, "SET NAMES utf8mb4; " + sql, out), 0) << sql;
  }
  // Adds a person under account_ + k; k has to stay within 0 to 9, the range that the cleanup
  // deletes. A null name is stored as SQL NULL, and mergeFails sets the row's blad_scalania
  // column.
  void Person(int k, const char* name, bool mergeFails = false) const {
    Sql("INSERT INTO dbo.konta (id_konta, nazwa, pokoj, blad_scalania) VALUES (" + std::to_string(account_ + k) +
        ", " + (name ? "'" + std::string(name) + "'" : std::string("NULL")) + ", '" + std::to_string(room_) + "', " +
        (mergeFails ? "1" : "0") + ")");
  }
  // The account's charges: "name|quantity|price|vat|till|ident|merged" a line.
  std::string Charges(int k = 0) const {
    // Ordering by id makes the lines comparable as one string, in the order the charges were
    // inserted.
    std::string out;
    Sql("SELECT nazwa, ilosc, cena, vat, stanowisko, ident_dok, scalone FROM dbo.obciaz WHERE konto = " +
            std::to_string(account_ + k) + " ORDER BY id",
        &out);
    for (char& c : out)
      if (c == '\t') c = '|';
    return out;
  }
  // The room typed on the number pad (pad: the pad's answer, 0 the test's
  // room), then the script.
  int Send(Mesora2Chart& chart, OrderHeaderRecord& bill, std::vector<OrderItemRecord> items, const std::string& script,
           int pad = 0) {
    // The script and the pad's answer have to be waiting before SendBill, which runs its dialogs
    // inside the call. The items are taken by value, so the pointer handed over stays valid until
    // the call returns; an empty list is passed as null with a count of 0.
    HostTestSetDialogScript(script.c_str());
    HostTestQueueNumberPad(pad ? pad : room_);
    OrderItemRecord* lists[3] = {items.empty() ? nullptr : items.data(), nullptr, nullptr};
    const int counts[3] = {static_cast<int>(items.size()), 0, 0};
    return chart.SendBill("127.0.0.1", "dbo", server_->user.c_str(), server_->password.c_str(), &bill, lists, counts);
  }
  // Nothing before the script: the room's number is typed on the pad.
  std::string Pad() const { return ""; }

  const testsupport::MariaDbServer* server_ = nullptr;
  int room_ = 0;
  int account_ = 0;
};

// The script picks the second person, row 1 in the list, so the charges belong on account_ + 2.
// Quantities 1000 and 2000 arrive as 1 and 2, and the last column shows that the merge ran after
// the charges.
TEST_F(ChartOnMariaDb, TheChosenPersonIsChargedEveryItemOnceAndTheBillKeepsAccountAndRoom) {
  Person(1, "Jan Kowalski");
  Person(2, "Żaneta Źdźbło");
  HostTestSetPictureFolder(Pictures().string().c_str());
  OrderHeaderRecord bill{};
  bill.NrStanowiska = 2;
  bill.IdentDok = 5501;
  Mesora2Chart chart;
  EXPECT_EQ(Send(chart, bill,
                 {Item("Żurek 'ruskie'"_mz, 1000, 18.5 * 10000), Item("Kawa \"duża\""_mz, 2000, 9.99 * 10000)},
                 Pad() + ScriptText("hotel-web-chart.txt")),
            0)
      << HostTestDialogFailures(0);
  HostTestSetPictureFolder(nullptr);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  ExpectHighlightedRow("hotel-web-31960.png", 1);
  EXPECT_EQ(Charges(2), "Żurek 'ruskie'|1|18.5|5|2|5501|1\nKawa \"duża\"|2|9.99|5|2|5501|1\n");
  EXPECT_EQ(Charges(1), "") << "the other person is not charged";
  // The plus makes a temporary copy, so EXPECT_EQ binds no reference to the record's own field.
  EXPECT_EQ(+bill.IdRezerwacjiHotel, account_ + 2);
  EXPECT_EQ(+bill.NrPokoju, room_);
  EXPECT_TRUE(chart.persons.empty()) << "the persons are freed after the charge";
}

// Three ways to end with result 1: an empty room, no room from the pad (-1) and Esc in the
// chooser. The first send must come before Person, while the room has nobody in it.
TEST_F(ChartOnMariaDb, NoPersonsChargesNothingAndCancelsCostNothing) {
  OrderHeaderRecord bill{};
  Mesora2Chart chart;
  EXPECT_EQ(Send(chart, bill, {Item("Zupa", 1000, 10 * 10000)}, Pad()), 1);
  EXPECT_TRUE(AnyBoxHas("Brak osób w pokoju.")) << ::testing::PrintToString(BoxTexts());
  Person(1, "Jan Kowalski");
  EXPECT_EQ(Send(chart, bill, {Item("Zupa", 1000, 10 * 10000)}, "", -1), 1) << "the room not given";
  EXPECT_EQ(Send(chart, bill, {Item("Zupa", 1000, 10 * 10000)}, Pad() + "key Esc\n"), 1) << "the person not chosen";
  EXPECT_EQ(Charges(1), "");
  EXPECT_EQ(+bill.NrPokoju, 0);
}

// The seeded row has no quantity, price or bill, yet its merged column turns to 1: the merge works
// on the account's charges, not just on those of the bill being sent.
TEST_F(ChartOnMariaDb, ABillWithoutItemsStillCommitsAndMerges) {
  Person(1, "Jan Kowalski");
  Sql("INSERT INTO dbo.obciaz (konto, nazwa) VALUES (" + std::to_string(account_ + 1) + ", 'Pokój')");
  OrderHeaderRecord bill{};
  Mesora2Chart chart;
  EXPECT_EQ(Send(chart, bill, {}, Pad() + "key F12\n"), 0);
  EXPECT_EQ(Charges(1), "Pokój|NULL|NULL|NULL|NULL|NULL|1\n") << "the account's charges were merged";
  EXPECT_EQ(+bill.IdRezerwacjiHotel, account_ + 1);
}

// Two items precede the refused "Odmowa", so an empty account shows that these are undone too, not
// merely that the sending stopped there.
TEST_F(ChartOnMariaDb, AFailingItemLeavesNoRowOfTheBill) {
  Person(1, "Jan Kowalski");
  OrderHeaderRecord bill{};
  Mesora2Chart chart;
  EXPECT_EQ(Send(chart, bill,
                 {Item("Zupa", 1000, 10 * 10000), Item("Kotlet", 1000, 30 * 10000), Item("Odmowa", 1000, 1 * 10000),
                  Item("Piwo", 1000, 9 * 10000), Item("Kawa", 1000, 7 * 10000)},
                 Pad() + "key F12\n"),
            1);
  EXPECT_EQ(Charges(1), "");
  EXPECT_TRUE(AnyBoxHas("obciazenie odrzucone")) << ::testing::PrintToString(BoxTexts());
  EXPECT_EQ(+bill.IdRezerwacjiHotel, 0) << "the bill is not marked charged";
}

// The person's row is set to make the merge fail. The charge stays with 0 in its merged column,
// the result is still 0 and the bill still gets the account.
TEST_F(ChartOnMariaDb, AFailedMergeAfterTheCommitStillAnswersCharged) {
  Person(1, "Jan Kowalski", true);
  OrderHeaderRecord bill{};
  Mesora2Chart chart;
  EXPECT_EQ(Send(chart, bill, {Item("Zupa", 1000, 10 * 10000)}, Pad() + "key F12\n"), 0)
      << "the charges are booked: a retry would book them twice";
  EXPECT_EQ(Charges(1), "Zupa|1|10|5|0|0|0\n");
  EXPECT_EQ(+bill.IdRezerwacjiHotel, account_ + 1);
}

TEST_F(ChartOnMariaDb, PersonsRowsOddOnesIncluded) {
  const std::string longName(200, 'x');
  Person(1, "Żurek Łódź");
  Person(2, nullptr);
  Person(3, longName.c_str());
  // With no account, this row falls outside the account ranges of the cleanup; it is deleted by
  // its room.
  Sql("INSERT INTO dbo.konta (id_konta, nazwa, pokoj) VALUES (NULL, 'Bez konta', '" + std::to_string(room_) + "')");
  Mesora2Chart chart;
  // OpenConnection answers 1 on success, unlike TestConnection and SendBill, where 0 is success.
  ASSERT_EQ(chart.OpenConnection("127.0.0.1", "dbo", server_->user.c_str(), server_->password.c_str()), 1);
  ASSERT_EQ(chart.ReadPersons(room_), 3) << "a row without an account is left out";
  EXPECT_STREQ(chart.persons[0].name, "Żurek Łódź"_mz) << "the name in the module's code page";
  EXPECT_EQ(+chart.persons[0].account, account_ + 1);
  EXPECT_STREQ(chart.persons[1].name, "");
  // A name of 200 characters is cut to 63, and the NULL name before it reads as an empty text.
  // Index 3, one past the three persons, must give a null pointer.
  EXPECT_EQ(std::string(chart.persons[2].name), longName.substr(0, 63));
  EXPECT_STREQ(chart.HandleEvent12(0), "Żurek Łódź"_mz);
  EXPECT_EQ(chart.HandleEvent12(3), nullptr);
  chart.CloseConnection();
}

TEST_F(ChartOnMariaDb, TheConnectionTest) {
  Mesora2Chart chart;
  EXPECT_EQ(chart.TestConnection("127.0.0.1", "dbo", server_->user.c_str(), server_->password.c_str()), 0);
  // Counted before the wrong password is tried, because that attempt puts up a box of its own.
  EXPECT_EQ(HostTestBoxCount(0), 0) << ::testing::PrintToString(BoxTexts());
  EXPECT_EQ(chart.TestConnection("127.0.0.1", "dbo", server_->user.c_str(), "wrong"), 1);
  EXPECT_TRUE(AnyBoxHas("Błąd pConn->Open w OpenConnection!")) << ::testing::PrintToString(BoxTexts());
}

// A loopback port nobody listens on.
int ClosedPort() {
  // Binding to port 0 lets the system choose a free port, which getsockname then reads back. The
  // socket never listens and is closed before the number is returned, so a connection to it should
  // be refused.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

class ChartOnSqlServer : public test::DataFolderTest {};

// The connection limit is set to 2 seconds and the whole attempt may take less than 8, which
// leaves the driver some time around the limit but catches a wait that ignores it.
TEST_F(ChartOnSqlServer, AClosedServerFailsWithinTheLimit) {
  IniFileCall(2, "HotelChart", "LimitPolaczenia", "%d", 2);
  for (const int port : {ClosedPort()}) {
    HostTestClearBoxes(0);
    IniFileCall(2, "HotelChart", "Port", "%d", port);
    Mesora2Chart chart;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(chart.TestConnection("127.0.0.1", "Chart", "sa", "qz"), 1) << port;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8)) << port;
    EXPECT_TRUE(AnyBoxHas("Błąd pConn->Open w OpenConnection!")) << ::testing::PrintToString(BoxTexts());
    EXPECT_TRUE(AnyBoxHas("Błędy obiekty ADO")) << "the driver's error shown";
  }
}

}  // namespace
}  // namespace mesora
