// The order window's pager commands on function keys: the frame reaches
// the pager (a pty at 9600 8N1) for the order's number, waiter, hall and
// table, as the bill lists' call does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "module/kitchen/pager.h"
#include "module/printing/tests/printer_peers.h"
#include "module/buttons/order_commands.h"
#include "module/orders/tests/order_fixture.h"
#include "module/order_window/zamowienie2.h"

namespace mesora::test {
namespace {

// The commands' numbers in the key assignments (the table's index).
constexpr uint16_t kHandOutPagerCommand = kOrderCommandLeadingEmpty + 77;
constexpr uint16_t kCallPagerCommand = kOrderCommandLeadingEmpty + 78;
constexpr int kKeyF4 = 0x3E00, kKeyF5 = 0x3F00;

class OrderWindowPager : public OrderDialogTest {
 protected:
  void TearDown() override {
    HostTestSetComDevice(2, nullptr);
    OrderDialogTest::TearDown();
  }
  // Pagers of the type on COM2, the test's pty.
  void Pagers(int16_t type, uint16_t options) {
    PagerSettingsRecord s;
    s.type = type;
    s.customerPort = s.waiterPort = 2;
    s.customerOptions = options;
    s.waiterOptions = options;
    s.group = 3;
    ASSERT_EQ(WritePagerSettings(&s), 0);
    HostTestSetComDevice(2, pty_.Path().c_str());
  }
  // An order on table 5 of hall 1, waited on by operator 4, with F4
  // calling its pager and F5 handing one out.
  static void Prepare(CZamowienie2& w) {
    w.tableNumber = 5;
    w.stoliki.currentHall = 1;
    w.stoliki.operatorNumber = 1;
    w.orderNumber = 40;
    w.operatorIndex = 1;
    w.windowOperator.number = 1;
    w.windowOperator.rights[6] = 0xFFFF;
    std::memset(CRachunki::Current(), 0, sizeof(OrderHeaderRecord));
    CRachunki::Current()->NrOperatora = 4;
    w.opcjeOkna.Record().keyCommands[3] = kCallPagerCommand;
    w.opcjeOkna.Record().keyCommands[4] = kHandOutPagerCommand;
  }
  // What the pager got once `size` more bytes came (two seconds at most).
  std::string ReceivedAfter(size_t before, size_t size) {
    for (int i = 0; i < 200 && pty_.All().size() < before + size; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return pty_.All().substr(before);
  }
  PtyPrinter pty_{[](const std::string&) { return std::string(); }};
};

TEST_F(OrderWindowPager, KeysSendTheOrdersFrame) {
  const struct {
    const char* what;
    int key;
    int16_t type;
    uint16_t options;
    std::string frame;
  } cases[] = {
      {"called by the order's number", kKeyF4, kPagerCustomer, 0, "\x01" "0040\x03"},
      {"called by the table", kKeyF4, kPagerCustomer, kPagerOfferTable, "\x01" "0005\x03"},
      {"called by the order's waiter", kKeyF4, kPagerCustomer, kPagerOfferOperator, "\x01" "0004\x03"},
      {"handed out", kKeyF5, kPagerCustomer, 0, "S0040\x03"},
      {"the waiter's pager: order, table, hall", kKeyF4, kPagerWaiter,
       kPagerSendOrder | kPagerSendTable | kPagerSendHall, "\x02" "0304#0040_5/1_\x03"},
  };
  HostTestSetDeviceTiming(5, 2000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Pagers(c.type, c.options);
    CZamowienie2 w;
    Prepare(w);
    const size_t before = pty_.All().size();
    EXPECT_EQ(w.HandleEvent(static_cast<short>(c.key), dialogs::kCommand), dialogs::kHandled);
    EXPECT_EQ(ReceivedAfter(before, c.frame.size()), c.frame);
  }
  HostTestSetDeviceTiming(0, 0);
}

TEST_F(OrderWindowPager, WithoutSettingsTheUserIsToldAndNothingGoes) {
  PagerSettingsRecord s;
  s.type = kPagerNone;
  ASSERT_EQ(WritePagerSettings(&s), 0);
  CZamowienie2 w;
  Prepare(w);
  HostTestClearBoxes(0);
  EXPECT_EQ(w.HandleEvent(static_cast<short>(kKeyF4), dialogs::kCommand), dialogs::kHandled);
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_NE(BoxText(0).find("Nie jest ustawiony typ"), std::string::npos) << BoxText(0);
  EXPECT_EQ(pty_.All(), std::string());
}

}  // namespace
}  // namespace mesora::test
