// "Zamknij hotel" (0x4191) at the order window through the real bill
// functions: for each hotel program the order's stay is taken or chosen,
// the waiter is asked, the hotel takes the charge once, its slip prints and
// the order closes by its RW; an RW that fails leaves the order open and a
// second close charges nothing again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/core/settings_store.h"
#include "module/hotels/hotel.h"
#include "module/hotels/hotel_config.h"
#include "module/hotels/tests/chart_room.h"
#include "module/hotels/tests/dmplaza_peer.h"
#include "tests/support/hotel_web_peer.h"
#include "module/inc/text_field.h"
#include "module/order_window/tests/finishing_fixture.h"

namespace mesora::test {
namespace {

constexpr int kHotelClose = 0x4191;
constexpr int kYes = 0x5009, kNo = 0x500A;

class HotelClose : public OrderFinishing {
 protected:
  static void Configure(int kind, const std::string& folder) {
    ASSERT_EQ(IniFileCall(2, "Gastro", "Hotel", "%d,%s", kind, folder.c_str()) & 0xFFFF, 0);
  }
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static int Lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
  }
  // Every box text of the run, one after the other.
  static std::string Boxes() {
    std::string all;
    for (int i = 0; i < HostTestBoxCount(0); ++i) all += BoxText(i) + "|";
    return all;
  }
  // The close with the waiter's yes (or no) and the script of the hotel's
  // own dialogs: the window's answer.
  int Close(int answer, const char* script, int pad = 0, int confirm = 0) {
    HostTestClearBoxes(0);
    HostTestQueueAnswer(answer);
    if (confirm) HostTestQueueAnswer(confirm);
    if (pad) HostTestQueueNumberPad(pad);
    EXPECT_EQ(HostTestSetDialogScript(script), 0);
    const int result = Press(kHotelClose);
    EXPECT_EQ(HostTestDialogFailures(0), std::string());
    HostTestSetDialogScript(nullptr);
    return result;
  }
  // The hotel web peer on 127.0.0.1 for Roomadmin and PMS Previo (none
  // without curl).
  static std::unique_ptr<HotelWebPeer> StartWebPeer() {
    if (::access("/usr/bin/curl", X_OK) != 0) return nullptr;
    auto web = std::make_unique<HotelWebPeer>("", "");
    EXPECT_GT(web->port(), 0) << "the web peer did not start";
    IniFileCall(2, "HotelWWW", "PlikCA", "%s", web->caFile().c_str());
    IniFileCall(2, "HotelWWW", "LimitCzasu", "%d", 10);
    IniFileCall(2, "HotelWWW", "RoomadminAdres", "%s", web->url().c_str());
    return web;
  }
  // PMS Previo at the web peer: room A12's reservation with one guest,
  // every POST taken.
  static void PrepareTheRoomOnPrevio(HotelWebPeer& web) {
    HotelConfig config{};
    ReadHotelConfig(config);
    PutText(config.previo.url, web.url().c_str());
    PutText(config.previo.user, "");
    PutText(config.previo.password, "");
    PutText(config.previo.hotel, "318406");
    ASSERT_EQ(WriteHotelConfig(config), 0);
    web.Answer(200, R"([{"roomReservationId":31,"room":{"roomId":501,"roomName":"A12"},"guests":[{"id":9001,"name":"Anna Zak"}]}])",
               "application/json", 0, "GET");
    web.Answer(200, "{}", "application/json", 0, "POST");
  }
  // The web peer's POSTs.
  static int Posts(HotelWebPeer& web) {
    int n = 0;
    for (const std::string& r : web.Requests()) n += r.find("\"POST\"") != std::string::npos;
    return n;
  }
  // Chart's room with its person, in the test MariaDB.
  static void PrepareTheRoomOnChart(const testsupport::MariaDbServer& server, int account, int room) {
    HotelConfig config{};
    ReadHotelConfig(config);
    ASSERT_EQ(PrepareChartRoom(server, account, room, &config.chart), 0);
    ASSERT_EQ(WriteHotelConfig(config), 0);
  }
  static int ChartCharges(const testsupport::MariaDbServer& server, int account) {
    std::string out;
    ChartSql(server, "SELECT COUNT(*) FROM dbo.obciaz WHERE konto = " + std::to_string(account), &out);
    return std::atoi(out.c_str());
  }
  // The RW of a hotel charge: "RW Hotel" (8) for a bill with the hotel's
  // reservation, a plain RW (3) for a bill that only names the room.
  void ExpectClosedByHotelRw(int kind = 8) {
    ASSERT_GT(w_->Ident_dok, 0);
    EXPECT_FALSE(OpenBill(w_->Ident_dok));
    CRachunek r;
    ClosedBillRecord closed{};
    ASSERT_GE(r.FindClosedBill(w_->Ident_dok, &closed), 0);
    EXPECT_EQ(+closed.RodzajDok, kind);
    EXPECT_DOUBLE_EQ(closed.Przelew, 100 * kZl);
    EXPECT_FALSE(JournalLeft(w_->Ident_dok));
  }
};

TEST_F(HotelClose, EachHotelProgramIsAskedChargedOnceAndTheOrderCloses) {
  const std::string exchange = (folder_ / "wymiana").string();
  std::filesystem::create_directories(exchange);
  struct Case {
    int kind;
    const char* name;
    std::function<void(CZamowienie2&)> prepare;  // the peer and the order's stay
    const char* script;                          // the hotel program's own dialogs
    const char* question;                        // what the waiter is asked
    std::function<int()> charges;                // what the hotel holds of the order
  };
  const std::string reservations = exchange + "/Rezerwacje.txt";
  const Case cases[] = {
      {0, "the host's hotel module: the stay chosen (for each press)",
       [](CZamowienie2&) {
         ASSERT_EQ(HostTestPutHotelStay(7, 12, 0, "Jan Kowalski"), 0);
         HostTestScriptStayChoice(7);
         HostTestScriptStayChoice(7);
       },
       "", "Pokój: 12\nJan Kowalski\nCzy zamknąć kredytem hotelowym?",
       [] { return HostTestStayCharges(7, nullptr, 0); }},
      {1, "any program: the room typed on the number pad", [](CZamowienie2&) {}, "",
       "Pokój: 0\n\nCzy zamknąć kredytem hotelowym?", [] { return 1; }},
      {2, "KWHotel: the reservation chosen",
       [&](CZamowienie2&) {
         std::ofstream(reservations, std::ios::binary)
             << "101;Jan Kowalski;901;11;2000-01-01;2099-12-31 23:00;0;0;1000.00;0.00\r\n";
       },
       "choose 16641 0\nclick 20481\n", "Pokój: 101\nLimit: 1000.00 \nCzy zamknąć kredytem hotelowym?",
       [&] { return Lines(ReadAll(exchange + "/Transakcje.txt")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewWindow();
    Configure(c.kind, exchange);
    c.prepare(*w_);
    // No: nothing charged, the order stays open.
    EXPECT_EQ(Close(kNo, c.script), dialogs::kHandled);
    EXPECT_NE(Boxes().find(c.question), std::string::npos) << Boxes();
    if (c.kind != 1) EXPECT_EQ(c.charges(), 0);
    ASSERT_TRUE(OpenBill(w_->Ident_dok));
    // Yes: charged, the slip, the message, closed by its RW.
    EXPECT_EQ(Close(kYes, c.script, c.kind == 1 ? 14 : 0), dialogs::kEndAsOk);
    EXPECT_NE(Boxes().find("Dopisano do rezerwacji hotelowej."), std::string::npos) << Boxes();
    EXPECT_GT(c.charges(), 0);
    ExpectClosedByHotelRw();
  }
}

// The programs reached through an exchange folder (DM Plaza, Biznes Hotel),
// a web service on 127.0.0.1 (Roomadmin, PMS Previo) and a database
// (Chart): the waiter is asked, the program gets the bill once, the order
// closes by its RW.
TEST_F(HotelClose, TheFolderWebAndDatabaseProgramsAreChargedOnceAndTheOrderCloses) {
  const std::string exchange = (folder_ / "wymiana").string();
  std::filesystem::create_directories(exchange);
  IniFileCall(2, "Gastro", "DMPlazaSprawdzanieMs", "%s", "5");
  IniFileCall(2, "Gastro", "DMPlazaCzekanieMs", "%s", "20000");
  std::unique_ptr<HotelWebPeer> web = StartWebPeer();
  const bool curl = web != nullptr;
  std::string noDatabase;
  const testsupport::MariaDbServer* server = testsupport::TestMariaDb(&noDatabase);
  const int account = static_cast<int>(getpid()) * 10 + 7, chartRoom = 1 + static_cast<int>(getpid() % 9000);
  std::unique_ptr<DMPlazaPeer> plaza;
  const auto count = [](const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  // The web peer's POSTs since the case began.
  int postsBefore = 0;
  const auto posts = [&] { return Posts(*web) - postsBefore; };
  const std::string guest = std::string("Jan Kowalski") + std::string(23, ' ') + "00004711\r\nFirma\r\n";
  struct Case {
    int kind;
    const char* name;
    bool needsWeb, needsDatabase;
    std::function<void()> prepare;    // before the waiter is asked
    std::function<void()> beforeYes;  // before the waiter says yes
    const char* scriptNo;   // the program's own dialogs before the waiter says no
    const char* scriptYes;  // ... and before the charge
    int pad, confirm;       // the room typed, the person confirmed
    const char* question;
    std::function<int()> charges;
  };
  const Case cases[] = {
      {3, "DM Plaza: the room typed, the guest confirmed, the two files answered", false, false, [] {},
       [&] {
         char stem[16];
         std::snprintf(stem, sizeof stem, "%05d%02d.dat", w_->Ident_dok % 100000,
                       std::abs(*HostWorkstationNumber()) % 100);
         plaza = std::make_unique<DMPlazaPeer>(exchange, stem, guest, "OK\r\n");
       },
       "", "", 12, 0x5009, "Pokój: 0\n\nCzy zamknąć kredytem hotelowym?",
       [&] { return plaza ? count(plaza->Requests(), "\n\n") : 0; }},
      {5, "Biznes Hotel: the room typed, the credit written", false, false, [] {}, [] {}, "", "", 12, 0,
       "Pokój: 0\n\nCzy zamknąć kredytem hotelowym?",
       [&] { return count(ReadAll(exchange + "/plik.xml"), "<kredyt>"); }},
      {6, "Roomadmin: the reservation's code and PIN, the extra charge posted", true, false,
       [&] { web->Answer(200, "{}"); }, [] {}, "", "set 16642 \"RES-1\"\nset 16644 \"4321\"\nkey F12\n", 0, 0,
       "Pokój: 0\n\nCzy zamknąć kredytem hotelowym?", [&] { return posts(); }},
      {7, "PMS Previo: the room's reservation chosen, the guest chosen, the items posted", true, false,
       [&] { PrepareTheRoomOnPrevio(*web); },
       [] {}, "choose 16385 0\nkey F12\n", "choose 16385 0\nkey F12\nchoose 16385 0\nkey F12\n", 0, 0,
       "Pokój: 12\n\nCzy zamknąć kredytem hotelowym?", [&] { return posts(); }},
      {4, "Chart: the room typed, its person chosen, every line charged in the database", false, true,
       [&] { PrepareTheRoomOnChart(*server, account, chartRoom); },
       [] {}, "", "key F12\n", chartRoom, 0, "Pokój: 0\n\nCzy zamknąć kredytem hotelowym?",
       [&] { return ChartCharges(*server, account); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsWeb && !curl) continue;
    if (c.needsDatabase && !server) {
      std::printf("Chart not tried: %s\n", noDatabase.c_str());
      continue;
    }
    NewWindow();
    Configure(c.kind, exchange);
    c.prepare();
    if (web) postsBefore += posts();
    // No: nothing charged, the order stays open.
    EXPECT_EQ(Close(kNo, c.scriptNo), dialogs::kHandled);
    EXPECT_NE(Boxes().find(c.question), std::string::npos) << Boxes();
    EXPECT_EQ(c.charges(), 0);
    ASSERT_TRUE(OpenBill(w_->Ident_dok));
    // Yes: charged once, the message, closed by its RW.
    c.beforeYes();
    EXPECT_EQ(Close(kYes, c.scriptYes, c.pad, c.confirm), dialogs::kEndAsOk);
    EXPECT_NE(Boxes().find("Dopisano do rezerwacji hotelowej."), std::string::npos) << Boxes();
    EXPECT_EQ(c.charges(), c.kind == 4 ? 2 : 1) << "one charge (Chart: one a line)";
    // Chart keeps the person's account and Previo the reservation on the
    // bill; the others only the room.
    ExpectClosedByHotelRw(c.kind == 4 || c.kind == 7 ? 8 : 3);
    plaza.reset();
  }
}

// A close whose RW cannot be stored leaves the order open with the charge
// taken; closed again (the stay kept on the order, not chosen again) the
// RW is made and the hotel is charged nothing more: the host's hotel
// module (0), Chart's database (4) and PMS Previo's web service (7), the
// programs that keep the stay on the bill.
TEST_F(HotelClose, ASecondCloseAfterAFailedRwChargesNothingAgain) {
  std::unique_ptr<HotelWebPeer> web = StartWebPeer();
  std::string noDatabase;
  const testsupport::MariaDbServer* server = testsupport::TestMariaDb(&noDatabase);
  const int account = static_cast<int>(getpid()) * 10 + 8, chartRoom = 1 + static_cast<int>((getpid() + 4500) % 9000);
  struct Case {
    int kind;
    const char* name;
    bool needsWeb, needsDatabase;
    std::function<void()> prepare;
    const char* firstScript;   // the program's own dialogs of the first close
    const char* secondScript;  // ... and of the second
    int pad;                   // the room typed on the first close
    const char* question;      // asked on the second close
    std::function<int()> charges;
    int charged;               // what the hotel holds of the order once charged
  };
  const Case cases[] = {
      {0, "the host's hotel module", false, false,
       [] {
         ASSERT_EQ(HostTestPutHotelStay(7, 12, 0, "Jan Kowalski"), 0);
         HostTestScriptStayChoice(7);
       },
       "", "", 0, "Pokój: 12\nJan Kowalski\n", [] { return HostTestStayCharges(7, nullptr, 0); }, 2},
      {4, "Chart", false, true, [&] { PrepareTheRoomOnChart(*server, account, chartRoom); }, "key F12\n", "", chartRoom,
       "Pokój: ", [&] { return ChartCharges(*server, account); }, 2},
      {7, "PMS Previo", true, false, [&] { PrepareTheRoomOnPrevio(*web); },
       "choose 16385 0\nkey F12\nchoose 16385 0\nkey F12\n", "", 0, "Pokój: 12\n",
       [&] { return Posts(*web); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsWeb && !web) continue;
    if (c.needsDatabase && !server) {
      std::printf("Chart not tried: %s\n", noDatabase.c_str());
      continue;
    }
    NewWindow();
    Configure(c.kind, "");
    c.prepare();
    const int before = c.charges();
    // The RW cannot be stored: the stay is charged, the order stays open.
    HostTestFailDocumentStep(2, 1);
    EXPECT_EQ(Close(kYes, c.firstScript, c.pad), dialogs::kHandled);
    HostTestFailDocumentStep(0, 0);
    EXPECT_EQ(c.charges() - before, c.charged);
    ASSERT_TRUE(OpenBill(w_->Ident_dok));
    EXPECT_EQ(StoredFlags() & 0x1000u, 0u);
    // Closed again: the RW now, the hotel holding the one charge.
    EXPECT_EQ(Close(kYes, c.secondScript), dialogs::kEndAsOk);
    EXPECT_NE(Boxes().find(c.question), std::string::npos) << Boxes();
    EXPECT_EQ(c.charges() - before, c.charged) << "charged again";
    ExpectClosedByHotelRw();
  }
}

}  // namespace
}  // namespace mesora::test
