// PMS Previo and Roomadmin: the answers' parsers, the request file, and the
// calls through curl and the host's HTTP client against an HTTPS peer on
// 127.0.0.1 (basic authentication, headers, UTF-8 bodies, error answers,
// refusals, a slow server, a foreign certificate).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/hotels/hotel.h"
#include "module/hotels/hotel_previo.h"
#include "module/hotels/hotel_roomadmin.h"
#include "module/hotels/tests/hotel_test_support.h"
#include "tests/support/hotel_web_peer.h"
#include "module/core/settings_store.h"
#include "module/core/tests/log_fixture.h"
#include "module/inc/text_field.h"
#include "module/templates/templates.h"
#include "platform/canvas.h"

namespace mesora {
namespace {

using namespace hoteltest;

using nlohmann::json;


// Reads in binary so that line ends compare byte for byte. A file that can't be opened gives an
// empty text, not an error.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A reservation element of the list answer.
json Reservation(json id, json roomName, std::vector<std::string> names, json roomId = 501) {
  // Created as an array so that a reservation without names has "guests": [] and not null; the
  // parsers treat an empty list and a missing one differently.
  json guests = json::array();
  int n = 0;
  // Guest ids follow the order of the names from 9001, so the fifth guest is 9005, the number
  // later looked for in the posted request.
  for (const std::string& name : names) guests.push_back({{"id", 9000 + ++n}, {"name", name}});
  json room = {{"roomId", roomId}};
  // A null room name leaves the field out altogether instead of writing null. Id and room id are
  // json values so that tests can also pass text or numbers that are too large.
  if (!roomName.is_null()) room["roomName"] = roomName;
  return {{"roomReservationId", id}, {"room", room}, {"guests", guests}};
}

// Quantity is in thousandths and price in ten-thousandths, so 1500 means 1.5 pieces and 125000
// means 12.50. VAT is a code, not a rate: code 2 goes out as 5 percent.
OrderItemRecord Item(const char* name, int32_t quantity, double price) {
  OrderItemRecord item{};
  PutText(item.Nazwa, name);
  item.Ilosc = quantity;
  item.CenaBrutto = price;
  item.Vat = 2;
  return item;
}

// Tests of the parsers and the request writer, which work on files and need neither curl nor a
// peer.
class PrevioFiles : public test::DataFolderTest {
 protected:
  void SetUp() override {
    test::DataFolderTest::SetUp();
    HostTestClearBoxes(0);
  }
  // Each call overwrites the same answer.json, so a path from an earlier call afterwards reads the
  // newer text. The stream is a temporary and closes at the end of its statement, before the path
  // is returned.
  std::string Answer(const std::string& text) const {
    const std::string path = (folder_ / "answer.json").string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

// The first run of digits counts, wherever it stands: "P1-204" gives 1, and a name without digits
// gives 0. 40000 is returned here as it is; only the list parser refuses it.
TEST_F(PrevioFiles, RoomNumbersOfRoomNames) {
  struct Case {
    const char* name;
    int room;
  } cases[] = {{"12", 12},  {"A12", 12}, {"12B", 12},      {"ABC", 0},  {"", 0},
               {" 7 ", 7},  {"P1-204", 1}, {"40000", 40000}, {"0012", 12}};
  for (const Case& c : cases) EXPECT_EQ(RoomNumberFromText(c.name), c.room) << c.name;
  // The digit is the 64th character, one past what is read, so no number is found.
  const std::string far = std::string(63, 'x') + "5";
  EXPECT_EQ(RoomNumberFromText(far.c_str()), 0) << "only 63 characters are looked at";
}

// Both parsers read the same answer: one makes a row per reservation, the other a row per guest of
// a single reservation. They return 1 for success and 0 after a message.
TEST_F(PrevioFiles, TheReservationListAndTheGuestsOfOne) {
  const json list = json::array({Reservation(31, "A12", {"Anna Żak", "Bob", "Cezary", "Dorota", "Edward"}),
                                 Reservation(32, "7", {"Łucja"}), Reservation(33, nullptr, {})});
  const std::string path = Answer(list.dump());
  std::vector<PrevioReservationRow> rows;
  ASSERT_EQ(ParsujOdpowiedz_ReservationsCurrentListaRezerwacji(path.c_str(), &rows), 1);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(+rows[0].reservation, 31);
  EXPECT_EQ(+rows[0].roomId, 501);
  EXPECT_EQ(+rows[0].room, 12);
  EXPECT_STREQ(rows[0].guests, "Anna Żak, Bob, Cezary, Dorota"_mz) << "the first four";
  EXPECT_STREQ(rows[1].guests, "Łucja"_mz);
  EXPECT_EQ(+rows[2].room, 0) << "no room name";

  std::vector<PrevioGuestRow> guests;
  ASSERT_EQ(ParseReservationGuests(path.c_str(), 12, 31, &guests), 1);
  ASSERT_EQ(guests.size(), 5u) << "every guest";
  EXPECT_EQ(+guests[4].guest, 9005);
  EXPECT_EQ(+guests[4].room, 12);
  EXPECT_STREQ(guests[0].name, "Anna Żak"_mz);
  // Reservation 33 has no room name to compare, so room 5 is accepted. Its empty guest list is a
  // success with no rows.
  EXPECT_EQ(ParseReservationGuests(path.c_str(), 5, 33, &guests), 1) << "no room name: any room matches";
  EXPECT_TRUE(guests.empty());
  EXPECT_EQ(HostTestBoxCount(0), 0) << ::testing::PrintToString(BoxTexts());
  // The reservation exists but in room 12. Asking for it in room 13 is reported as not found, so
  // guests of another room aren't offered.
  EXPECT_EQ(ParseReservationGuests(path.c_str(), 13, 31, &guests), 0) << "another room";
  EXPECT_TRUE(AnyBoxHas("Nie odnaleziono rezerwacji nr 31"));

  // An empty array, or a root that is no array: no rows, no error.
  for (const char* text : {"[]", "{}"}) {
    // rows still holds the three reservations read above; that it ends up empty shows that the
    // parser clears it.
    EXPECT_EQ(ParsujOdpowiedz_ReservationsCurrentListaRezerwacji(Answer(text).c_str(), &rows), 1) << text;
    EXPECT_TRUE(rows.empty());
  }
  // Long names are cut to their fields.
  const std::string longName(300, 'n');
  const std::string longPath = Answer(json::array({Reservation(40, "1", {longName, longName})}).dump());
  ASSERT_EQ(ParsujOdpowiedz_ReservationsCurrentListaRezerwacji(longPath.c_str(), &rows), 1);
  // Two names of 300 characters joined would need over 600; the row's text stops at 256, while a
  // single guest's name stops at 64.
  EXPECT_EQ(std::strlen(rows[0].guests), 256u);
  ASSERT_EQ(ParseReservationGuests(longPath.c_str(), 1, 40, &guests), 1);
  EXPECT_EQ(std::string(guests[0].name), longName.substr(0, 64));
}

// One bad element refuses the whole answer: in the "no room" case the first reservation is good,
// yet no row is returned. Positions in the messages count from 0. An id of 2^40 doesn't fit the
// 32-bit reservation number, and room 40000 is above 32767, the most that the 16-bit room of
// ChooseReservation can hold.
TEST_F(PrevioFiles, BadAnswersAreRefusedWithAMessage) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"not JSON", "<html>502</html>", "Brak głównego elementu - root (reservations/current lista rezerwacji)"},
      {"empty", "", "Brak głównego elementu - root"},
      {"cut", R"([{"roomReservationId": 1, "room": {"roomN)", "Brak głównego elementu - root"},
      {"no room", json::array({Reservation(1, "1", {}), {{"roomReservationId", 2}}}).dump(),
       "Brak obiektu 'room' na pozycji 1 w tablicy rezerwacji"},
      {"id as text", json::array({Reservation("31", "1", {})}).dump(), "Błędny identyfikator rezerwacji"},
      {"id 2^40", json::array({Reservation(1099511627776LL, "1", {})}).dump(), "Błędny identyfikator rezerwacji"},
      {"room id as text", json::array({Reservation(1, "1", {}, "501")}).dump(), "Błędny identyfikator"},
      {"room 40000", json::array({Reservation(1, "40000", {})}).dump(), "Numer pokoju 40000 poza zakresem"},
  };
  for (const Case& c : cases) {
    HostTestClearBoxes(0);
    std::vector<PrevioReservationRow> rows;
    EXPECT_EQ(ParsujOdpowiedz_ReservationsCurrentListaRezerwacji(Answer(c.text).c_str(), &rows), 0) << c.what;
    EXPECT_TRUE(rows.empty()) << c.what;
    EXPECT_TRUE(AnyBoxHas(c.message)) << c.what << ": " << ::testing::PrintToString(BoxTexts());
  }
  HostTestClearBoxes(0);
  std::vector<PrevioGuestRow> guests;
  // The guests field is missing here, which is an error, unlike the empty array that passes in the
  // test before.
  const json noGuests = json::array({{{"roomReservationId", 3}, {"room", {{"roomName", "3"}}}}});
  EXPECT_EQ(ParseReservationGuests(Answer(noGuests.dump()).c_str(), 3, 3, &guests), 0);
  EXPECT_TRUE(AnyBoxHas("Brak tablicy 'guests' na pozycji 0 w tablicy rezerwacji"));
  EXPECT_EQ(ParseReservationGuests(Answer("nope").c_str(), 3, 3, &guests), 0);
  EXPECT_TRUE(AnyBoxHas("Brak głównego elementu - root (reservations/current lista gości)"));
}

// Writes the request that is later posted to the service and checks it twice: as exact text
// without items, and as parsed JSON with them. A result other than 0 means written.
TEST_F(PrevioFiles, TheAccountItemsRequest) {
  Mesora2PMSPrevio previo;
  OrderHeaderRecord bill{};
  bill.IdRezerwacjiHotel = 77;
  const std::string path = (folder_ / "previo_kont1.json").string();
  ASSERT_NE(previo.WriteAccountItemsRequest(path.c_str(), &bill, nullptr, nullptr, 9001), 0);
  EXPECT_EQ(Read(path),
            "{\n    \"roomReservationId\": 77,\n    \"currencyId\": 6,\n    \"isGroupedByVat\": false,\n    \"items\": "
            "[\n]\n }\n");
  EXPECT_TRUE(json::parse(Read(path))["items"].empty());

  // The name has quotes, a backslash, a tab, doubled spaces and a trailing one. Quotes and the tab
  // turn into spaces, runs of spaces shrink to one and the end is trimmed. The backslash stays and
  // is escaped in the JSON, so parsing gives it back once.
  std::vector<OrderItemRecord> items = {Item("Żurek \"ruskie\"\\ \t z  chlebem "_mz, 1500, 12.5 * 10000),
                                        Item("Kawa", 1000, 8 * 10000)};
  OrderItemRecord* lists[3] = {items.data(), nullptr, nullptr};
  const int counts[3] = {2, 0, 0};
  ASSERT_NE(previo.WriteAccountItemsRequest(path.c_str(), &bill, lists, counts, 9001), 0);
  const json request = json::parse(Read(path));  // UTF-8 and valid JSON
  ASSERT_EQ(request["items"].size(), 2u);
  EXPECT_EQ(request["items"][0]["name"], "Żurek ruskie \\ z chlebem");
  // 1500 thousandths become 1.5, and the price of 125000 ten-thousandths becomes 12.5.
  EXPECT_EQ(request["items"][0]["count"], 1.5);
  EXPECT_EQ(request["items"][0]["price"], 12.5);
  EXPECT_EQ(request["items"][0]["vatRate"], 5) << "the rate of VAT code 2";
  // The guest id passed as the last argument is repeated as the owner of the item.
  EXPECT_EQ(request["items"][1]["owner"], json({{"id", 9001}, {"type", "Guest"}}));
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

// Curl reads its configuration file line by line, so a raw line end in a value would turn the rest
// into an option of its own. Quoting writes it as the two characters \n and puts a backslash
// before quotes and backslashes, which keeps the value whole on one line.
TEST_F(PrevioFiles, CurlConfigurationQuoting) {
  struct Case {
    std::string value, quoted;
  } cases[] = {{"plain", "\"plain\""},
               {"a\"b", "\"a\\\"b\""},
               {"c:\\x", "\"c:\\\\x\""},
               {"x\"\noutput = /tmp/evil", "\"x\\\"\\noutput = /tmp/evil\""},
               {"t\tr\r", "\"t\\tr\\r\""}};
  for (const Case& c : cases) EXPECT_EQ(CurlConfigQuoted(c.value), c.quoted) << c.value;
}

// The calls against the peer.
class PrevioService : public test::DataFolderTest {
 protected:
  static constexpr const char* kUser = "demo@hotel.test";
  // Holds characters that must survive both the quoting of the configuration file and basic
  // authentication: a quote and a backslash, and a colon, which also divides user from password in
  // the header.
  static constexpr const char* kPassword = "Hx4%uZ8@b\"d\\:";

  // Order matters: the dialog templates are needed by the choosers, curl is looked for before a
  // peer is started, and Configure needs the running peer's address and certificate file.
  void SetUp() override {
    test::DataFolderTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    if (::access("/usr/bin/curl", X_OK) != 0) GTEST_SKIP() << "no curl";
    peer_ = std::make_unique<test::HotelWebPeer>(kUser, kPassword);
    ASSERT_GT(peer_->port(), 0) << "the peer did not start";
    Configure(*peer_);
    HostTestClearBoxes(0);
    HostTestProgramRunLog(1);
    HostTestShownTextFiles(1);
  }
  // The curl program is put back to the default because one test replaces it, and that choice
  // would otherwise reach the tests that follow.
  void TearDown() override {
    peer_.reset();
    HostTestSetCurlProgram(nullptr);
    test::DataFolderTest::TearDown();
  }
  // Makes curl trust the given peer's certificate and fills config_ afresh, so earlier changes to
  // it are gone. It has to run again whenever the peer is replaced, since address and certificate
  // file come from it.
  void Configure(const test::HotelWebPeer& peer) {
    IniFileCall(2, "HotelWWW", "PlikCA", "%s", peer.caFile().c_str());
    IniFileCall(2, "HotelWWW", "LimitCzasu", "%d", 10);
    config_ = HotelConfig{};
    PutText(config_.previo.url, peer.url().c_str());
    PutText(config_.previo.user, kUser);
    PutText(config_.previo.password, kPassword);
    PutText(config_.previo.hotel, "318406");
  }
  json Request(size_t i) const {
    // Requests are recorded as JSON texts in order of arrival. An index past the last gives a null
    // value instead of reading outside the vector.
    const std::vector<std::string> r = peer_->Requests();
    return i < r.size() ? json::parse(r[i]) : json();
  }
  // Every curl configuration file named in the runs is gone.
  void ExpectNoConfigLeft() const {
    // Each run of curl is one line of the log. The path of its configuration file starts 9
    // characters after the match, the length of "--config ", and reaches to the end of the line.
    std::istringstream runs(HostTestProgramRunLog(0));
    std::string line;
    int seen = 0;
    while (std::getline(runs, line)) {
      const size_t at = line.find("--config ");
      ASSERT_NE(at, std::string::npos) << line;
      EXPECT_EQ(line.find(kPassword), std::string::npos) << "no password on the command line";
      EXPECT_FALSE(std::filesystem::exists(line.substr(at + 9))) << line;
      ++seen;
    }
    // Without this an empty log would pass, since the loop would have nothing to check.
    EXPECT_GT(seen, 0);
  }
  // The script is set before the call because SendBill opens the guest chooser itself. An empty
  // list is passed as a null pointer with count 0. The answer is 0 for a posted bill and 1 for a
  // refused one.
  int Send(OrderHeaderRecord& bill, std::vector<OrderItemRecord> items, const char* script) {
    HostTestSetDialogScript(script);
    OrderItemRecord* lists[3] = {items.empty() ? nullptr : items.data(), nullptr, nullptr};
    const int counts[3] = {static_cast<int>(items.size()), 0, 0};
    Mesora2PMSPrevio previo;
    return previo.SendBill(&bill, lists, counts, config_);
  }

  // A pointer so that a derived fixture can put another peer in its place and a test's end can
  // stop it early.
  std::unique_ptr<test::HotelWebPeer> peer_;
  HotelConfig config_{};
};

// The rooms come as 12, 3 and 12, deliberately out of order, so that the room chooser's sorting
// shows.
const json kList = json::array({Reservation(31, "A12", {"Anna Żak", "Bob", "Cezary", "Dorota", "Edward"}),
                                Reservation(20, "3", {"Łucja"}), Reservation(25, "12B", {"Zenon"})});

// Sending fetches the current reservations first, offers the guests of the bill's reservation, and
// then posts the items for the chosen one. Hence exactly two requests, in that order.
TEST_F(PrevioService, ABillIsPostedToTheChosenGuest) {
  peer_->Answer(200, kList.dump());
  OrderHeaderRecord bill{};
  bill.NrPokoju = 12;
  bill.IdRezerwacjiHotel = 31;
  // The chooser lists the five guests; the fifth is chosen.
  HostTestSetPictureFolder(Pictures().string().c_str());
  EXPECT_EQ(Send(bill, {Item("Żurek"_mz, 1000, 18.5 * 10000)}, ScriptText("hotel-web-previo-guests.txt").c_str()), 0)
      << HostTestDialogFailures(0) << ::testing::PrintToString(BoxTexts());
  HostTestSetPictureFolder(nullptr);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  // Rows count from 0, so row 4 is the fifth guest, Edward, whose id 9005 must turn up as the
  // owner in the posted body.
  ExpectHighlightedRow("hotel-web-31976.png", 4);
  ASSERT_EQ(peer_->Requests().size(), 2u);
  const json get = Request(0), post = Request(1);
  EXPECT_EQ(get["method"], "GET");
  EXPECT_EQ(get["path"], "/pos/reservations/current");
  // Both calls have to carry the same login, hotel and content type headers, though one has a body
  // and the other doesn't.
  for (const json& r : {get, post}) {
    EXPECT_TRUE(r["auth"].get<bool>()) << "basic authentication with the settings' user and password";
    EXPECT_EQ(r["hotel"], "318406");
    EXPECT_EQ(r["app"], "7");
    EXPECT_EQ(r["contentType"], "application/json;charset=UTF-8");
  }
  EXPECT_EQ(post["method"], "POST");
  EXPECT_EQ(post["path"], "/pos/accounts/items");
  // The item's name starts in the program's own encoding and must reach the service as valid
  // UTF-8.
  EXPECT_TRUE(post["utf8"].get<bool>());
  const json body = json::parse(post["body"].get<std::string>());
  EXPECT_EQ(body["roomReservationId"], 31);
  EXPECT_EQ(body["items"][0]["name"], "Żurek");
  EXPECT_EQ(body["items"][0]["owner"]["id"], 9005);
  ExpectNoConfigLeft();
}

// A bill counts as charged only when the service clearly says so. A failing status without JSON is
// reported with curl's code 22, an error answer with the service's own text, and even status 200
// is refused when its body is empty or HTML.
TEST_F(PrevioService, RefusalsAndBrokenAnswersNeverReadAsCharged) {
  OrderHeaderRecord bill{};
  bill.NrPokoju = 3;
  bill.IdRezerwacjiHotel = 20;
  struct Case {
    const char* what;
    int status;
    std::string body, type;
    const char* message;
  } cases[] = {
      {"HTTP 500 HTML", 500, "<html><body>Internal error</body></html>", "text/html", "Błąd CURL (22)"},
      {"error answer", 400, R"({"error":"Rezerwacja zamknięta","code":409,"message":"Nie można obciążyć"})",
       "application/json", "code: 409\nRezerwacja zamknięta\nNie można obciążyć"},
      {"error without code", 200, R"({"error":"Odmowa"})", "application/json", "code: 0\nOdmowa"},
      {"empty 200", 200, "", "application/json", "odpowiedź nie jest w formacie JSON"},
      {"HTML 200", 200, "<html>ok</html>", "text/html", "odpowiedź nie jest w formacie JSON"},
  };
  // The reservation list keeps answering well while only the POST answer changes, so each failure
  // comes from the charge itself.
  peer_->Answer(200, kList.dump(), "application/json", 0, "GET");
  for (const Case& c : cases) {
    HostTestClearBoxes(0);
    peer_->Answer(c.status, c.body, c.type, 0, "POST");
    EXPECT_EQ(Send(bill, {Item("Zupa", 1000, 10 * 10000)}, "choose 16385 0\nkey F12\n"), 1) << c.what;
    EXPECT_TRUE(AnyBoxHas(c.message)) << c.what << ": " << ::testing::PrintToString(BoxTexts());
    // Confirms that the call got as far as posting; a failure while fetching the list would return
    // 1 as well.
    EXPECT_EQ(Request(peer_->Requests().size() - 1)["method"], "POST") << c.what;
  }
  // The list itself refused: nothing is posted.
  const size_t before = peer_->Requests().size();
  peer_->Answer(500, "<html>down</html>", "text/html", 0, "GET");
  // With the list refused the send ends before the chooser, so the script is empty, and the count
  // grows by the one GET.
  EXPECT_EQ(Send(bill, {Item("Zupa", 1000, 10 * 10000)}, ""), 1);
  EXPECT_EQ(peer_->Requests().size(), before + 1);
  ExpectNoConfigLeft();
}


// The chooser fetches the list, sorts it by room and hands back the room and reservation of the
// highlighted row.
TEST_F(PrevioService, ChoosingARoomListsTheReservationsByRoomWithFourGuests) {
  peer_->Answer(200, kList.dump());
  Mesora2PMSPrevio previo;
  int16_t room = 0;
  int32_t reservation = 0;
  HostTestSetPictureFolder(Pictures().string().c_str());
  HostTestSetDialogScript(ScriptText("hotel-web-previo-rooms.txt").c_str());
  ASSERT_EQ(previo.ChooseReservation(&room, &reservation, config_), 0) << HostTestDialogFailures(0);
  HostTestSetPictureFolder(nullptr);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  ExpectHighlightedRow("hotel-web-31975.png", 1);
  // The two reservations of room 12 stay in the order of the answer, so row 1 is A12 with number
  // 31 and not 12B with number 25.
  EXPECT_EQ(room, 12) << "rows by room: 3, 12 (A12), 12 (12B)";
  EXPECT_EQ(reservation, 31);
  EXPECT_TRUE(previo.reservations.empty()) << "the rows are freed";
  // The rows as the chooser shows them.
  Mesora2PMSPrevio shown;
  const std::string list = (folder_ / "list.json").string();
  std::ofstream(list) << kList.dump();
  ASSERT_EQ(ParsujOdpowiedz_ReservationsCurrentListaRezerwacji(list.c_str(), &shown.reservations), 1);
  // The text of one row: room number, a '\r', then the joined names of up to four guests.
  EXPECT_STREQ(shown.HandleEvent12(0), "12\rAnna Żak, Bob, Cezary, Dorota"_mz);
  HostTestSetDialogScript("key Esc\n");
  // Esc gives 2, apart from the 0 of a choice and the 1 with which the other calls report a
  // failure.
  EXPECT_EQ(previo.ChooseReservation(&room, &reservation, config_), 2);
}

// TestConnection asks for the same reservation list as a real send, so it tries the address, login
// and hotel together. It returns 0 without a message on success and 1 otherwise.
TEST_F(PrevioService, TheTestAndWhatEndsACallEarly) {
  peer_->Answer(200, kList.dump());
  Mesora2PMSPrevio previo;
  EXPECT_EQ(previo.TestConnection(config_), 0);
  EXPECT_EQ(HostTestBoxCount(0), 0) << ::testing::PrintToString(BoxTexts());

  // An error answer; "Więcej" shows the raw answer.
  peer_->Answer(403, R"({"error":"Brak dostępu","code":403.7,"message":"Zły hotel"})");
  // Queued before the call because the box opens and has to be answered inside TestConnection.
  HostTestQueueAnswer(0x5009);  // "Więcej", the box's first own button
  EXPECT_EQ(previo.TestConnection(config_), 1);
  EXPECT_TRUE(AnyBoxHas("Błąd połączenia z PMS Previo\n/pos/reservations/current:\n\ncode: 403\nBrak dostępu\nZły hotel"))
      << ::testing::PrintToString(BoxTexts());
  EXPECT_NE(std::string(HostTestShownTextFiles(1)).find("|l-1Tekst|6|"), std::string::npos);

  // A slow server: the time limit ends the call.
  IniFileCall(2, "HotelWWW", "LimitCzasu", "%d", 1);
  // The peer waits 4000 ms while the limit is 1 second. Ending in under 4 seconds, with curl's
  // timeout code 28, shows that the limit ended the call and not a late answer.
  peer_->Answer(200, kList.dump(), "application/json", 4000);
  HostTestClearBoxes(0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(previo.TestConnection(config_), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_TRUE(AnyBoxHas("Błąd CURL (28)")) << ::testing::PrintToString(BoxTexts());
  IniFileCall(2, "HotelWWW", "LimitCzasu", "%d", 10);

  // A wrong password: refused by the service.
  HostTestClearBoxes(0);
  // A copy, so that config_ keeps the right password for the calls that follow.
  HotelConfig wrong = config_;
  PutText(wrong.previo.password, "zle");
  EXPECT_EQ(previo.TestConnection(wrong), 1);
  EXPECT_TRUE(AnyBoxHas("code: 401")) << ::testing::PrintToString(BoxTexts());

  // Without curl nothing runs and nothing is said.
  HostTestClearBoxes(0);
  // An empty program name stands for a machine without curl; nullptr below brings the default
  // back.
  HostTestSetCurlProgram("");
  const size_t before = peer_->Requests().size();
  EXPECT_EQ(previo.TestConnection(config_), 1);
  EXPECT_EQ(HostTestBoxCount(0), 0);
  EXPECT_EQ(peer_->Requests().size(), before);
  HostTestSetCurlProgram(nullptr);
  // The runs logged here include failed and timed-out ones, so the configuration file has to be
  // removed on those paths too.
  ExpectNoConfigLeft();
}

// The peer and the trusted certificate file don't match, so curl stops with code 60, its answer
// for a certificate it can't verify.
TEST_F(PrevioService, AForeignCertificateIsRefused) {
  test::HotelWebPeer foreign(kUser, kPassword, true);
  ASSERT_GT(foreign.port(), 0);
  PutText(config_.previo.url, foreign.url().c_str());
  IniFileCall(2, "HotelWWW", "PlikCA", "%s", foreign.caFile().c_str());  // trusts the other certificate
  Mesora2PMSPrevio previo;
  EXPECT_EQ(previo.TestConnection(config_), 1);
  EXPECT_TRUE(AnyBoxHas("Błąd CURL (60)")) << ::testing::PrintToString(BoxTexts());
  // The connection ends during the TLS handshake, before an HTTP request with the login is sent.
  EXPECT_TRUE(foreign.Requests().empty());
}

TEST_F(PrevioService, AHotelIdCannotAddCurlOptions) {
  peer_->Answer(200, kList.dump());
  const std::string evil = (folder_ / "evil").string();
  // The hotel number goes into a header line of curl's configuration. This value has a quote and a
  // line end, after which an unquoted text would go on as an output option and create a file.
  PutText(config_.previo.hotel, ("1\"\noutput = " + evil).c_str());
  Mesora2PMSPrevio previo;
  EXPECT_EQ(previo.TestConnection(config_), 0);
  EXPECT_FALSE(std::filesystem::exists(evil));
  // The quote arrives unchanged and the line end is dropped, so the rest is merely part of the
  // header's value.
  EXPECT_EQ(Request(0)["hotel"], "1\"output = " + evil) << "the header's value on one line";
}

// Roomadmin through the host's HTTP client.
class RoomadminService : public PrevioService {
 protected:
  void SetUp() override {
    PrevioService::SetUp();
    // GTEST_SKIP in the base only returns from the base's SetUp, so without this check the rest
    // would run for a skipped test.
    if (IsSkipped()) return;
    // The service asks for no login.
    peer_ = std::make_unique<test::HotelWebPeer>("", "");
    ASSERT_GT(peer_->port(), 0) << "the peer did not start";
    // The new peer has its own address and certificate file, so the settings made for the first
    // one no longer fit.
    Configure(*peer_);
    IniFileCall(2, "HotelWWW", "RoomadminAdres", "%s", peer_->url().c_str());
  }
};

// Goes from the text of the request through the dialog to the service's answers. SendToRoomadmin
// returns 0 for a charged bill, 1 after a refusal and 2 when the bill is left uncharged in another
// way, such as a cancel.
TEST_F(RoomadminService, TheExtraChargeAndItsAnswers) {
  // The amount goes from ten-thousandths to hundredths, 123400 to 1234. The order number is padded
  // to four digits in front of the label, and quotes and backslashes are escaped for JSON.
  EXPECT_EQ(RoomadminChargeRequest("AB\"1", "12", 123400, 7, "Obiad \\ kolacja"),
            "{\n\"reservationCode\":\"AB\\\"1\",\n\"reservationPin\":\"12\",\n\"amount\":1234,\n\"label\":\"(#0007) "
            "Obiad \\\\ kolacja\"\n}\n");
  OrderHeaderRecord bill{};
  bill.NrZamowienia = 7;
  bill.Wartosc = 12.34 * 10000;
  PutText(bill.Podsumowanie, "Stolik 4, obiad dla dwóch osób z deserem i kawą; rachunek łączny"_mz);
  const char* entered = "set 16642 \"RES-1\"\nset 16644 \"4321\"\nkey F12\n";

  // An empty PIN, or a cancel, sends nothing.
  HostTestSetDialogScript("set 16642 \"RES-1\"\nkey F12\n");
  EXPECT_EQ(SendToRoomadmin(&bill), 2);
  HostTestSetDialogScript("key Esc\n");
  EXPECT_EQ(SendToRoomadmin(&bill), 2);
  EXPECT_TRUE(peer_->Requests().empty());

  peer_->Answer(200, "{}");
  HostTestSetPictureFolder(Pictures().string().c_str());
  HostTestSetDialogScript(ScriptText("hotel-web-roomadmin.txt").c_str());
  EXPECT_EQ(SendToRoomadmin(&bill), 0) << HostTestDialogFailures(0);
  HostTestSetPictureFolder(nullptr);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  {
    // The two fields are painted white with the texts typed in them.
    const platform::Image image = platform::Image::LoadPng((Pictures() / "hotel-web-31967.png").string());
    // An image that could not be loaded has no width; stopping here gives a clear failure before
    // its pixels are read.
    ASSERT_GT(image.Width(), 0);
    // The tops of the two fields. The point at x 450 lies right of the short texts and must be
    // white, while the strip from 210 to 260, where the text begins, must hold more than 10 dark
    // pixels.
    for (const int top : {88, 148}) {
      EXPECT_EQ(image.Pixel(450, top + 8), RGB(255, 255, 255)) << top;
      EXPECT_NE(image.Pixel(450, top - 20), RGB(255, 255, 255)) << "outside the field";
      int dark = 0;
      for (int x = 210; x < 260; ++x)
        for (int y = top; y < top + 16; ++y)
          if ((image.Pixel(x, y) & 0xFF) < 100) ++dark;
      EXPECT_GT(dark, 10) << "the text typed, at " << top;
    }
  }
  ASSERT_EQ(peer_->Requests().size(), 1u);
  const json r = Request(0);
  EXPECT_EQ(r["method"], "POST");
  EXPECT_EQ(r["path"], "/ws/reservation-extra-charge");
  EXPECT_EQ(r["contentType"], "application/json");
  EXPECT_TRUE(r["utf8"].get<bool>());
  const json body = json::parse(r["body"].get<std::string>());
  EXPECT_EQ(body["reservationCode"], "RES-1");
  EXPECT_EQ(body["reservationPin"], "4321");
  EXPECT_EQ(body["amount"], 1234);
  // The bill's summary is cut after 50 characters, not bytes, so a Polish letter counts as one.
  // The order number in front isn't part of the 50.
  EXPECT_EQ(body["label"], "(#0007) Stolik 4, obiad dla dwóch osób z deserem i kawą; r") << "50 characters";

  // A refusal shows the service's text; going on still leaves the bill
  // uncharged.
  peer_->Answer(409, "Rezerwacja\r\nwymeldowana");
  // The line end \r\n of the answer is shown in the box as a plain \n.
  HostTestClearBoxes(0);
  HostTestSetDialogScript(entered);
  EXPECT_EQ(SendToRoomadmin(&bill), 1);
  EXPECT_TRUE(AnyBoxHas("Rezerwacja\nwymeldowana")) << ::testing::PrintToString(BoxTexts());
  // The same refusal again, now with an answer waiting for the box: the result changes from 1 to
  // 2, and neither is the 0 of a charged bill.
  HostTestQueueAnswer(20486);
  HostTestSetDialogScript(entered);
  EXPECT_EQ(SendToRoomadmin(&bill), 2);

  // The test without a bill, and a service that cannot be reached.
  peer_->Answer(200, "{}");
  HostTestSetDialogScript(entered);
  // Without a bill a fixed amount and label are sent, while code and PIN still come from the
  // dialog.
  EXPECT_EQ(SendToRoomadmin(nullptr), 0);
  // Several requests have been recorded by now, so the newest is found from the count.
  const json test = json::parse(Request(peer_->Requests().size() - 1)["body"].get<std::string>());
  EXPECT_EQ(test["amount"], 123);
  EXPECT_EQ(test["label"], "(#0100) Chleb, mleko, dżem, bułka, masło.");
  // Nothing is expected to listen on this port, so the connection fails and the bill stays
  // uncharged.
  IniFileCall(2, "HotelWWW", "RoomadminAdres", "%s", "https://127.0.0.1:1");
  HostTestSetDialogScript(entered);
  EXPECT_EQ(SendToRoomadmin(&bill), 2);
}

}  // namespace
}  // namespace mesora
