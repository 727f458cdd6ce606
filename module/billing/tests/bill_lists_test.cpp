// The issue list's calls to the guest: "Nr na TV" to the ready-order display
// (UDP on 127.0.0.1) and "Przywołaj" on the pager (a pty at 9600 8N1).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "module/billing/rachunek.h"
#include "module/core/settings_store.h"
#include "module/kitchen/pager.h"
#include "module/printing/tests/printer_peers.h"
#include "module/orders/tests/order_fixture.h"
#include "platform/udp.h"

namespace {

using namespace mesora;

// Runs the issue dialog from a script against one stored bill and checks the bytes that reach a
// UDP display and a customer pager. SetUp stores the bill under a fresh number with order 12,
// table 7 and waiter 4, all different, so the number received shows which field was sent. The
// pager's output piles up in the pty for the whole test, so a comparison has to start from the
// length noted before the call.
class IssueListCalls : public mesora::test::OrderDialogTest {
 protected:
  void SetUp() override {
    OrderDialogTest::SetUp();
    ident_ = HostNextNumber(24);
    OrderItemRecord soup = Line("Zupa", 5, 1000, 600000);
    StoreLines(ident_, {soup});
    OrderHeaderRecord h{};
    h.IdentDok = ident_;
    h.NrZamowienia = 12;
    h.NrSali = 3;
    h.NrStolika = 7;
    h.NrOperatora = 4;
    h.Wartosc = 600000;
    AppendHeader(h);
    HostTestSetDeviceTiming(5, 2000);
  }
  void TearDown() override {
    HostTestSetDeviceTiming(0, 0);
    HostTestSetComDevice(2, nullptr);
    OrderDialogTest::TearDown();
  }
  void CustomerPagers(uint16_t options) {
    PagerSettingsRecord s;
    s.type = kPagerCustomer;
    s.customerPort = 2;
    s.customerOptions = options;
    s.group = 3;
    ASSERT_EQ(WritePagerSettings(&s), 0);
    HostTestSetComDevice(2, pty_.Path().c_str());
  }
  // What the pager got once `size` bytes came (two seconds at most).
  std::string Received(size_t size) {
    // Gives up after 200 waits of 10 ms and returns what has come, so a silent pager fails the
    // comparison instead of hanging the test.
    for (int i = 0; i < 200 && pty_.All().size() < size; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return pty_.All();
  }
  int ident_ = 0;
  PtyPrinter pty_{[](const std::string&) { return std::string(); }};
};

TEST_F(IssueListCalls, NumberOnTheDisplayGoesThreeTimes) {
  platform::UdpSocket rx;
  uint32_t loopback = 0;
  ASSERT_TRUE(platform::ParseIPv4("127.0.0.1", &loopback));
  ASSERT_TRUE(rx.Open());
  // Port 0 lets the system choose a free port, which is why the setting below takes its value from
  // LocalPort().
  ASSERT_TRUE(rx.Bind(loopback, 0));
  IniFileCall(2, "Gastro", "MesoraTvAdres", "%s", "127.0.0.1");
  IniFileCall(2, "Gastro", "MesoraTvPort", "%d", rx.LocalPort());
  CRachunek r;
  ASSERT_EQ(r.LoadBill(ident_), 0);
  ASSERT_EQ(HostTestSetDialogScript("click 0x3D00\nclick 0x5001\n"), 0);
  EXPECT_EQ(r.RunIssueDialog(), 0x5001);
  EXPECT_EQ(HostTestDialogFailures(0), std::string());
  // Order 12 is padded to four digits: '#', "0012" and a carriage return make the 6 bytes of each
  // datagram.
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    char buf[64];
    const long n = rx.ReceiveFrom(buf, sizeof buf, nullptr, 2000);
    ASSERT_EQ(n, 6);
    EXPECT_EQ(std::string(buf, 6), std::string("#0012\r", 6));
  }
}

TEST_F(IssueListCalls, PagerCallsTheOrdersOwnNumberOrTable) {
  // The literals are split after \x01 because a hex escape would otherwise swallow the digits that
  // follow.
  const struct {
    const char* what;
    uint16_t options;
    std::string frame;
  } cases[] = {
      {"the order's number", 0, "\x01" "0012\x03"},
      {"the bill's table", kPagerOfferTable, "\x01" "0007\x03"},
      {"the bill's waiter", kPagerOfferOperator, "\x01" "0004\x03"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CustomerPagers(c.options);
    // Another bill as the register's current record: the call is the
    // loaded bill's.
    std::memset(CRachunki::Current(), 0, sizeof(OrderHeaderRecord));
    // Differs from the stored table 7, so a frame carrying 0099 would show that the wrong record
    // was used.
    CRachunki::Current()->NrStolika = 99;
    CRachunek r;
    ASSERT_EQ(r.LoadBill(ident_), 0);
    // The second case starts at 6 bytes and waits for 12, then compares just the last 6.
    const size_t before = pty_.All().size();
    ASSERT_EQ(HostTestSetDialogScript("click 0x3E00\nclick 0x5001\n"), 0);
    EXPECT_EQ(r.RunIssueDialog(), 0x5001);
    EXPECT_EQ(Received(before + c.frame.size()).substr(before), c.frame);
  }
}

TEST_F(IssueListCalls, PagerWithoutSettingsIsSaidAndTheListStays) {
  PagerSettingsRecord s;
  s.type = kPagerNone;
  ASSERT_EQ(WritePagerSettings(&s), 0);
  CRachunek r;
  ASSERT_EQ(r.LoadBill(ident_), 0);
  HostTestClearBoxes(0);
  // The answer to the message box is queued before the click that raises it; the final click shows
  // that the list is still open.
  ASSERT_EQ(HostTestSetDialogScript("answer 0x5001\nclick 0x3E00\nexpect-value 0x4001 0\nclick 0x5001\n"), 0);
  EXPECT_EQ(r.RunIssueDialog(), 0x5001);
  EXPECT_EQ(HostTestDialogFailures(0), std::string());
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_NE(BoxText(0).find("Nie jest ustawiony typ"), std::string::npos) << BoxText(0);
}

}  // namespace
