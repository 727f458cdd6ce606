// The order window's kitchen commands: the send reaching a kitchen
// printer, the question when a line goes to a printer without the kitchen
// role, and the copy that prints everything again and keeps what the
// kitchen knows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "module/kitchen/tests/kitchen_peers.h"
#include "module/buttons/order_commands.h"
#include "module/orders/tests/kitchen_fixture.h"
#include "module/order_window/zamowienie2.h"

namespace mesora::test {
namespace {

using namespace kitchentest;

constexpr int kYes = 0x5009;
constexpr int kNo = 0x500A;

class OrderWindowKitchen : public OrderKitchenTest {
 protected:
  // A window on table 5 with a waiter of every right and the lines given.
  static void Prepare(CZamowienie2& w, const std::vector<OrderItemRecord>& lines) {
    w.tableNumber = 5;
    w.stoliki.currentHall = 1;
    w.stoliki.operatorNumber = 1;
    w.orderNumber = 40;
    w.operatorIndex = 1;
    w.windowOperator.number = 1;
    w.windowOperator.rights[6] = 0xFFFF;
    w.failureMessages = 0;
    std::memset(CRachunki::Current(), 0, sizeof(OrderHeaderRecord));
    Put(w, 0, lines);
  }
  // A kitchen line of product `product` (stored lines need one).
  static OrderItemRecord Dish(const char* name, int16_t product, int quantity, int sent, uint16_t printers) {
    OrderItemRecord l = KitchenLine(name, quantity, sent, printers);
    l.Identyfikator = product;
    return l;
  }
  static bool AnyBoxSays(const char* text) {
    for (int i = 0; i < HostTestBoxCount(0); ++i)
      if (BoxText(i).find(text) != std::string::npos) return true;
    return false;
  }
  // The kitchen quantities of the order as stored.
  std::vector<int32_t> StoredKitchenQuantities() const {
    std::vector<int32_t> out;
    const auto headers = StoredHeaders();
    if (headers.size() != 1) return out;
    CZamowienie z;
    if (z.OtworzPlikZamowienia(headers[0].IdentDok) != 0 || z.WczytajZamowienie() != 0) return out;
    z.ZamknijPlikZamowienia();
    for (int i = 0; i < z.counts[0]; ++i) out.push_back(+z.lists[0][i].IloscKuchnia);
    return out;
  }
};

TEST_F(OrderWindowKitchen, SendMarksTheLinesAndACopyPrintsAllAgainKeepingThem) {
  TcpSink printer;
  TcpKitchenPrinter(0, printer.Port());
  CZamowienie2 w;
  Prepare(w, {Dish("Zupa", 1, 1000, 0, 0x1), Dish("Kawa", 2, 2000, 0, 0x1)});
  EXPECT_EQ(w.HandleEvent(kCmdToKitchen, dialogs::kCommand), dialogs::kShowData);
  EXPECT_EQ(printer.Received(14), "Zupa 1;Kawa 2;");
  ASSERT_EQ(w.counts[0], 2);
  EXPECT_EQ(+w.lists[0][0].IloscKuchnia, 1000);
  EXPECT_EQ(+w.lists[0][1].IloscKuchnia, 2000);
  EXPECT_EQ(StoredKitchenQuantities(), (std::vector<int32_t>{1000, 2000}));

  // A second send has nothing new; the copy prints the whole order again.
  w.HandleEvent(kCmdToKitchen, dialogs::kCommand);
  EXPECT_EQ(printer.Received(14), "Zupa 1;Kawa 2;");
  HostTestClearBoxes(0);
  EXPECT_EQ(w.HandleEvent(kCmdOrderCopy, dialogs::kCommand), dialogs::kShowData);
  EXPECT_EQ(printer.Received(28), "Zupa 1;Kawa 2;Zupa 1;Kawa 2;");
  EXPECT_FALSE(AnyBoxSays("Nic nie wydrukowano."));
  EXPECT_EQ(+w.lists[0][0].IloscKuchnia, 1000);
  EXPECT_EQ(+w.lists[0][1].IloscKuchnia, 2000);
  EXPECT_EQ(StoredKitchenQuantities(), (std::vector<int32_t>{1000, 2000}));
}

TEST_F(OrderWindowKitchen, ALineForAPrinterWithoutTheKitchenRoleAsksFirst) {
  // Printer 1 prints bills only; the line is routed to it as well.
  TcpSink bills;
  TcpKitchenPrinter(1, bills.Port(), kPrinterActive | kRoleBill);
  struct Case {
    const char* what;
    std::vector<int> answers;  // cancel the print?, then: confirm without a print?
    bool sent, asked, nothingPrinted;
  } cases[] = {
      {"cancelled", {kYes}, false, false, false},
      {"printed anyway, confirmed", {kNo, kYes}, true, true, false},
      {"printed anyway, not confirmed", {kNo, kNo}, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CZamowienie2 w;
    Prepare(w, {KitchenLine("Zupa", 1000, 0, 0x2)});
    HostTestClearBoxes(0);
    for (int a : c.answers) HostTestQueueAnswer(a);
    w.HandleEvent(kCmdToKitchen, dialogs::kCommand);
    EXPECT_TRUE(AnyBoxSays("Wyłączona drukarka #2 w konfiguracji"));
    EXPECT_EQ(AnyBoxSays("Zatwierdzić wysłanie do kuchni\npomimo braku wydruku?"), c.asked);
    EXPECT_EQ(AnyBoxSays("Nic nie wydrukowano."), c.nothingPrinted);
    EXPECT_EQ(+w.lists[0][0].IloscKuchnia, c.sent ? 1000 : 0);
  }
  EXPECT_EQ(bills.Received(), "");
}

TEST_F(OrderWindowKitchen, NothingPrintedIsSaidAndTheLinesStayPending) {
  // No kitchen printer defined (first), then the only one down: that one
  // is told line by line and the lines wait for the next send.
  struct Case {
    const char* what;
    bool printer;
    int command;
    bool nothingPrinted;
  } cases[] = {
      {"send, no printer", false, kCmdToKitchen, true},
      {"copy, no printer", false, kCmdOrderCopy, true},
      {"send, dead printer", true, kCmdToKitchen, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.printer) TcpKitchenPrinter(0, DeadPort());
    const int32_t known = c.command == kCmdOrderCopy ? 1000 : 0;
    CZamowienie2 w;
    Prepare(w, {KitchenLine("Zupa", 1000, known, 0x1)});
    HostTestClearBoxes(0);
    w.HandleEvent(static_cast<short>(c.command), dialogs::kCommand);
    EXPECT_EQ(AnyBoxSays("Nic nie wydrukowano."), c.nothingPrinted);
    EXPECT_EQ(+w.lists[0][0].IloscKuchnia, known);
  }
}

TEST_F(OrderWindowKitchen, TheSendKeyNeedsTheWaitersSendRight) {
  TcpSink printer;
  TcpKitchenPrinter(0, printer.Port());
  struct Case {
    const char* what;
    uint16_t rights;
    bool sent;
  } cases[] = {
      {"without the right", static_cast<uint16_t>(0xFFFF & ~0x20), false},
      {"with it", 0xFFFF, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CZamowienie2 w;
    Prepare(w, {Dish("Zupa", 1, 1000, 0, 0x1)});
    w.windowOperator.rights[6] = c.rights;
    w.opcjeOkna.Record().keyCommands[0] = 5;  // F1: "Zamówienie do kuchni"
    HostTestClearBoxes(0);
    w.HandleEvent(static_cast<short>(kKeyF1), dialogs::kCommand);
    EXPECT_EQ(AnyBoxSays("Brak uprawnień do tego polecenia."), !c.sent);
    EXPECT_EQ(+w.lists[0][0].IloscKuchnia, c.sent ? 1000 : 0);
  }
  EXPECT_EQ(printer.Received(7), "Zupa 1;");
}

}  // namespace
}  // namespace mesora::test
