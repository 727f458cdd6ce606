// "Zamknij hotel" (0x4191) at the order window through the real bill
// functions: for each hotel program the order's stay is taken or chosen,
// the waiter is asked, the hotel takes the charge once, its slip prints and
// the order closes by its RW; an RW that fails leaves the order open and a
// second close charges nothing again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/core/settings_store.h"
#include "module/hotels/hotel.h"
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
  int Close(int answer, const char* script, int pad = 0) {
    HostTestClearBoxes(0);
    HostTestQueueAnswer(answer);
    if (pad) HostTestQueueNumberPad(pad);
    EXPECT_EQ(HostTestSetDialogScript(script), 0);
    const int result = Press(kHotelClose);
    EXPECT_EQ(HostTestDialogFailures(0), std::string());
    HostTestSetDialogScript(nullptr);
    return result;
  }
  void ExpectClosedByHotelRw() {
    ASSERT_GT(w_->Ident_dok, 0);
    EXPECT_FALSE(OpenBill(w_->Ident_dok));
    CRachunek r;
    ClosedBillRecord closed{};
    ASSERT_GE(r.FindClosedBill(w_->Ident_dok, &closed), 0);
    EXPECT_EQ(+closed.RodzajDok, 8) << "RW Hotel";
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

TEST_F(HotelClose, ASecondCloseAfterAFailedRwChargesNothingAgain) {
  Configure(0, "");
  ASSERT_EQ(HostTestPutHotelStay(7, 12, 0, "Jan Kowalski"), 0);
  HostTestScriptStayChoice(7);
  // The RW cannot be stored: the stay is charged, the order stays open.
  HostTestFailDocumentStep(2, 1);
  EXPECT_EQ(Close(kYes, ""), dialogs::kHandled);
  HostTestFailDocumentStep(0, 0);
  EXPECT_EQ(HostTestStayCharges(7, nullptr, 0), 2);
  ASSERT_TRUE(OpenBill(w_->Ident_dok));
  EXPECT_EQ(StoredFlags() & 0x1000u, 0u);
  // Closed again (the stay kept on the order, not chosen again): the RW
  // now, the stay still charged once.
  EXPECT_EQ(Close(kYes, ""), dialogs::kEndAsOk);
  EXPECT_NE(Boxes().find("Pokój: 12\nJan Kowalski\n"), std::string::npos) << Boxes();
  EXPECT_EQ(HostTestStayCharges(7, nullptr, 0), 2);
  ExpectClosedByHotelRw();
}

}  // namespace
}  // namespace mesora::test
