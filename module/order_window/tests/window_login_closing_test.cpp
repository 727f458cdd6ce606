// The running order window: a second waiter logging in at it (the Z report
// of his shift, the table he serves), the host's mode flags while it runs,
// and leaving it (the send to the kitchen the settings ask for, the table
// a fast-food order asks for).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "module/kitchen/tests/kitchen_peers.h"
#include "module/order_window/tests/product_adding_fixture.h"
#include "module/printer_settings/printer_record.h"

namespace mesora::test {
namespace {



constexpr int kLoginButton = 0x4407;

class WindowLoginClosing : public ProductTap {
 protected:
  void SetUp() override {
    ProductTap::SetUp();
    // Bartek, PIN 2222, may do everything Anna may.
    WaiterRecord bartek = w_->windowOperator;
    bartek.number = 2;
    std::snprintf(bartek.name, sizeof bartek.name, "Bartek");
    std::snprintf(bartek.identifier, sizeof bartek.identifier, "2222");
    ASSERT_EQ(CKelner().SaveOperator(&bartek), 0);
    ClearLocalPrinterCache();
    ClearKitchenPrinterCache();
    HostTestSetDeviceTiming(5, 2000);
    std::ofstream(folder_ / "DrukKuch.ini", std::ios::binary) << kitchentest::KitchenTemplatesIni();
    kitchentest::KitchenDisplay(false);
  }
  void TearDown() override {
    HostTestSetDeviceTiming(0, 0);
    ClearLocalPrinterCache();
    ClearKitchenPrinterCache();
    ProductTap::TearDown();
  }
  // The waiter's tables: table 5 of hall 1 or none.
  static void ServesTable5(int waiter, bool serves) {
    CStoliki tables;
    ASSERT_EQ(tables.Open(1), 1);
    ASSERT_GT(tables.LoadAll(1), 0);
    tables.Close();
    tables.operatorNumber = waiter;
    tables.currentHall = 1;
    for (int32_t k = 0; k < tables.tableCount; ++k) tables.tables[k].number = serves ? 1 : 0;
    ASSERT_EQ(tables.SaveOperatorTables(), 1);
  }
  // The general options' "other options" (the station's settings).
  static void OtherOptions(int options) {
    char line[128];
    std::snprintf(line, sizeof line, "0,0,0,0,0,%d,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0", options);
    IniFileCall(2, "Gastro", "OpcjeOgolne", "%s", line);
    COpcjeOgolne::ForgetLoaded();
  }
  static bool Said(const std::string& text) {
    for (int i = 0; i < HostTestBoxCount(0); ++i)
      if (text == HostTestBoxText(i, 1)) return true;
    return false;
  }
};

// Bartek types his code at Anna's window on table 5: he takes it over only
// while his Z report is not printed and table 5 is one of his.
TEST_F(WindowLoginClosing, ASecondWaiterLogsInOnlyWithoutHisZReportAndOnHisTable) {
  const struct {
    const char* what;
    bool zReportDone;
    bool servesTable;
    const char* box;      // "" none
    const char* caption;  // the login button afterwards
  } cases[] = {
      {"Z report printed", true, true,
       "Wykonano już raport kelnera dla tego operatora.\nNa tej zmianie dalsza praca niemożliwa.",
       "\\x01c\\x01Brak operatora\\nZaloguj się!"},
      {"not his table", false, false, "Operator Bartek nie ma uprawnień\ndo obsługi stolika nr 5",
       "\\x01c\\x01Brak operatora\\nZaloguj się!"},
      {"his table", false, true, "", "\\x01c\\x01Bartek"},
  };
  for (const auto& c : cases) {
    const int on = 1;
    COpcjeOgolne().WaiterReportDone(&on, -1);
    if (c.zReportDone) COpcjeOgolne().WaiterReportDone(&on, 2);
    ServesTable5(2, c.servesTable);
    HostTestClearBoxes(0);
    char script[256];
    std::snprintf(script, sizeof script, "type \"2222\"\nkey Enter\nexpect-text %d \"%s\"\nkey Esc\n", kLoginButton,
                  c.caption);
    RunWindow(script);
    if (c.box[0])
      EXPECT_TRUE(Said(c.box)) << c.what;
    else
      EXPECT_EQ(HostTestBoxCount(0), 0) << c.what;
  }
}

// With "Zmiana kelnera w zamówieniu powoduje wyjście z zamówienia" Bartek's
// code ends the window at once (the soup tapped after it is never added);
// without it he takes the order over and goes on. The second visit opens
// the order the first left.
TEST_F(WindowLoginClosing, AChangeOfTheWaiterEndsTheOrderWhenTheSettingsSaySo) {
  ServesTable5(2, true);
  const struct {
    int options;
    const char* script;
    int32_t soups;  // on the order afterwards
  } visits[] = {{0x0002, "click 17734\ntype \"2222\"\nkey Enter\n", 1000},
                {0, "click 17734\ntype \"2222\"\nkey Enter\nexpect-text 17415 \"\\x01c\\x01Bartek\"\n"
                    "click 17734\nkey Esc\n", 3000}};
  for (const auto& v : visits) {
    OtherOptions(v.options);
    const auto lines = RunWindow(v.script);
    ASSERT_FALSE(lines.empty()) << v.options;
    int32_t soups = 0;
    for (const auto& l : lines) soups += l.Ilosc;
    EXPECT_EQ(soups, v.soups) << v.options;
    // Bartek's soup is his line.
    EXPECT_EQ(+lines.back().NrOperatora, v.options ? 1 : 2) << v.options;
  }
}

// The host's mode flags hold 0x10 while the window runs and come back as
// they were when it closes.
TEST_F(WindowLoginClosing, TheHostsModeFlagsComeBackWhenTheWindowCloses) {
  HostModeFlags() = 0x4;
  RunWindow("key Esc\n");
  EXPECT_EQ(HostModeFlags(), 0x4);
  // Between the start and the close the window's procedure holds them.
  w_->HandleEvent(31824, dialogs::kStart);
  EXPECT_EQ(HostModeFlags(), 0x14);
  w_->finishedOrder = 1;
  w_->HandleEvent(0, dialogs::kClosing);
  EXPECT_EQ(HostModeFlags(), 0x4);
  HostModeFlags() = 0;
}

// Leaving the order sends it to the kitchen when the settings say so: the
// soup left unsent by the first visit goes with the second one's.
TEST_F(WindowLoginClosing, LeavingTheOrderSendsItToTheKitchenWhenTheSettingsSaySo) {
  Product(1)->printers = 0x1;
  Product(1)->flags |= kHasPrinters;
  const struct {
    int options;
    const char* printed;
    int32_t quantity, inKitchen;
  } visits[] = {{0, "", 1000, 0}, {0x0001, "Zupa 2;", 2000, 2000}};
  for (const auto& v : visits) {
    TcpSink printer;
    ClearLocalPrinterCache();
    kitchentest::TcpKitchenPrinter(0, printer.Port());
    OtherOptions(v.options);
    const auto lines = RunWindow("click 17734\nkey Esc\n");
    ASSERT_EQ(lines.size(), 1u) << v.options;
    EXPECT_EQ(printer.Received(std::strlen(v.printed)), v.printed) << v.options;
    EXPECT_EQ(+lines[0].Ilosc, v.quantity) << v.options;
    EXPECT_EQ(+lines[0].IloscKuchnia, v.inKitchen) << v.options;
  }
}

// A fast-food order without a table asks for one as the window closes.
TEST_F(WindowLoginClosing, AFastFoodOrderWithoutATableAsksForOneWhenTheWindowCloses) {
  OtherOptions(0x0400);
  w_->opcje.Load();
  w_->fastFood = 1;
  w_->tableNumber = 0;
  std::memset(CRachunki::Current(), 0, sizeof(OrderHeaderRecord));
  Script("click 17734\npad 5\nkey Esc\n");
  int& view = CZamowienie2::KeyboardView();
  const int before = view;
  view = 2;
  w_->RunOrderWindow(0);
  view = before >= 0 ? before : 2;
  EXPECT_EQ(HostTestDialogFailures(0), std::string());
  EXPECT_EQ(w_->tableNumber, 5);
  EXPECT_EQ(+CRachunki::Current()->NrStolika, 5);
  EXPECT_EQ(+CRachunki::Current()->NrSali, 1);
}

}  // namespace
}  // namespace mesora::test

namespace mesora::test {
namespace {

// The NIP button on Anna's bar shows the order's tax number: none when the
// window opens on a new order, the number once it is typed and given.
TEST_F(WindowLoginClosing, TheNipButtonShowsTheOrdersTaxNumber) {
  int entry = -1;
  for (int i = 0; i < kOrderCommandEntries && entry < 0; ++i)
    if (OrderCommandTable()[kOrderCommandLeadingEmpty + i].id == kCmdNip) entry = i;
  ASSERT_GT(entry, 0);
  WaiterRecord anna = w_->windowOperator;
  anna.buttonLayout[0] = static_cast<uint8_t>(entry);
  ASSERT_EQ(CKelner().SaveOperator(&anna), 0);
  RunWindow("expect-text 17932 \"\\x01c\\x01NIP\\n(brak)\"\n"
            "type \"5260250274\"\nkey 0x41B0\n"
            "expect-text 17932 \"\\x01c\\x01NIP:\\n5260250274\"\nkey Esc\n");
}

}  // namespace
}  // namespace mesora::test
