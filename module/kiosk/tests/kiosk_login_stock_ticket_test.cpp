// The customer's turn at the kiosk around its finishing: the login at the
// start (a customer card, an operator), the stock of every product line,
// and the ticket with the order number, over the real order window, bill
// closing, fiscal printer simulator, card terminal and a ticket printer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "demo/product_world.h"
#include "hostapi/card_records.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/tests/closing_fixture.h"
#include "module/core/binding.h"
#include "module/operators/kelner.h"
#include "module/core/opcje.h"
#include "module/core/settings_store.h"
#include "module/kiosk/kiosk_screen.h"
#include "module/kiosk/tests/kiosk_window_fixture.h"
#include "module/printing/print_jobs.h"
#include "module/printer_settings/printers.h"
#include "module/printing/tests/printer_peers.h"

namespace mesora::test {
namespace {

constexpr const char* kCardCode = "601234000000000017";  // 18 characters with the prefix

class KioskLoginStockTicketTest : public ClosingFolderTest {
 protected:
  void SetUp() override {
    ClosingFolderTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    HostTestSetDialogScript(nullptr);
    HostTestClearBoxes(0);
    HostSetCurrentLanguage("pl");
    HostTestLanguageQuestions(1);
    HostTestKioskChooserLog(1);
    w_ = std::make_unique<CZamowienie2>();
    PrepareKioskWindow(*w_);
    s_ = std::make_unique<KioskScreen>(*w_);
    ReadWriteSelfServiceConfig(-1, &s_->config, &s_->texts);
    s_->variant = 1;
  }
  void TearDown() override {
    s_.reset();
    w_.reset();
    HostTestSetDialogScript(nullptr);
    HostTestSetScreens(nullptr);
    HostSetCurrentLanguage("pl");
    ClosingFolderTest::TearDown();
  }
  void Order(int cutlets = 1000) {
    OrderItemRecord soup = Line("Zupa", 5, 1000, 60 * kZl), cutlet = Line("Kotlet", 6, cutlets, 40 * kZl);
    soup.NrMag = cutlet.NrMag = 1;
    Put(*w_, 0, {soup, cutlet});
  }
  static std::string Boxes() {
    std::string all;
    for (int i = 0; i < HostTestBoxCount(0); ++i) all += std::string(HostTestBoxText(i, 1)) + "|";
    return all;
  }
  void StoreCard(int32_t limitZl) {
    HostCustomerCardRecord c{};
    c.id = 7;
    std::strncpy(c.code, kCardCode, sizeof c.code - 1);
    std::strncpy(c.pin, "2468", sizeof c.pin - 1);
    c.limitMilli = limitZl * 1000;
    char path[260] = {};
    ASSERT_NE(HostBuildRegisterFileName(kCustomerCardRegister, path, "MMM", ".UNR", 'u'), nullptr);
    RegisterDescriptor d;
    d.recordSize = sizeof c;
    ASSERT_EQ(HostWriteRegisterFile(path, &d, &c, 1), 1);
    IniFileCall(2, "Gastro", "KioskPrefiksKarty", "%s", "60123400");
    HostTestSetScreens("1024x768+0+0");
  }
  // The card typed, its PIN 2468 on the pad, OK, then "ZAKUPY".
  static std::string CardScript() {
    return std::string("type ") + kCardCode +
           "\nclick 16743\nclick 16745\nclick 16747\nclick 16749\nclick 16753\nclick 16754\n";
  }
  std::unique_ptr<CZamowienie2> w_;
  std::unique_ptr<KioskScreen> s_;
};

// The card is asked once a turn, inside the overlay; a refused card keeps
// the turn at the start; the card's limit holds the order and the turn's
// end forgets both.
TEST_F(KioskLoginStockTicketTest, CustomerCardAtTheStartOfEveryTurn) {
  StoreCard(90);
  s_->config.specialOptions = kKioskSpecialAuthorise;
  s_->config.endOptions = kKioskEndPaymentRequired;
  ASSERT_EQ(HostTestSetDialogScript("end 0x5002\n"), 0);
  EXPECT_EQ(s_->LoginAtStart(), 0) << "no card: the turn does not start";
  EXPECT_EQ(std::string(HostTestKioskChooserLog(1)), "overlay 1\noverlay 0\n");
  EXPECT_STREQ(s_->cardId, "");

  ASSERT_EQ(HostTestSetDialogScript(CardScript().c_str()), 0);
  EXPECT_EQ(s_->LoginAtStart(), 1);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_STREQ(s_->cardId, kCardCode);
  EXPECT_EQ(s_->LoginAtStart(), 1) << "the turn's card is not asked again";
  EXPECT_EQ(std::string(HostTestKioskChooserLog(1)), "overlay 1\noverlay 0\n");

  // 100.00 is above the card's 90.00: refused before anything is charged.
  Order();
  EXPECT_EQ(s_->FinishOrder(), dialogs::kHandled);
  EXPECT_NE(Boxes().find("Ustalony limit dla tego zamówienia: 90.00"), std::string::npos) << Boxes();
  EXPECT_EQ(w_->Ident_dok, 0);
  EXPECT_EQ(terminal_->Journal().size(), 0u);

  // Within the limit the order is paid; the description names the card.
  w_->lists[0][1].Ilosc = 0;
  w_->RebuildCurrentList();
  CRachunki::Current()->LimitKwoty = 90 * kZl;
  HostTestSetDialogScript("click 20481\n");
  EXPECT_EQ(s_->FinishOrder(), dialogs::kShowData);
  EXPECT_EQ(s_->lastCloseCode, 0);
  EXPECT_EQ(terminal_->Journal().size(), 1u);
  EXPECT_STREQ(s_->cardId, "") << "the next customer brings his own card";
  EXPECT_FALSE(s_->cardAccepted);
  EXPECT_DOUBLE_EQ(w_->amountLimit, 0);
  EXPECT_DOUBLE_EQ(CRachunki::Current()->LimitKwoty, 0);
}

TEST_F(KioskLoginStockTicketTest, OperatorLogsInBeforeTheVariantChoice) {
  s_->config.specialOptions = kKioskSpecialCardLogin;
  s_->variant = 0;
  // Nobody logs in: the tick ends there, no variant, no dialog of variants.
  s_->config.activeVariants = 3;
  ASSERT_EQ(HostTestSetDialogScript("end 2\n"), 0);
  EXPECT_EQ(s_->HandleEvent4(0, dialogs::kTick), 0);
  EXPECT_EQ(s_->variant, 0);
  EXPECT_EQ(s_->operatorNumber, 0);
  // A manager by his PIN: the turn goes on, and is not asked again.
  CKelner operators;
  WaiterRecord manager{};
  manager.number = 4;
  manager.type = 2;
  std::snprintf(manager.name, sizeof manager.name, "Kierownik");
  std::snprintf(manager.identifier, sizeof manager.identifier, "7");
  ASSERT_EQ(operators.SaveOperator(&manager), 0);
  IniFileCall(2, "Gastro", "OpcjeOgolne", "%d", 1);
  COpcjeOgolne::ForgetLoaded();
  HostTestQueuePin(7);
  EXPECT_EQ(s_->LoginAtStart(), 1);
  EXPECT_EQ(s_->operatorNumber, 4);
  EXPECT_EQ(s_->LoginAtStart(), 1);
  s_->EndTurnLogin();
  EXPECT_EQ(s_->operatorNumber, 0) << "the next customer is let in by the staff again";
}

TEST_F(KioskLoginStockTicketTest, StockOfEveryLineIsCheckedBeforeAnyCharge) {
  demo::ProductWorld world;
  world.AddWarehouse(1, "Kuchnia");
  demo::Product soup, cutlet;
  soup.warehouse = cutlet.warehouse = 1;
  soup.id = 5;
  soup.name = "Zupa";
  soup.stock = 5000;
  cutlet.id = 6;
  cutlet.name = "Kotlet";
  cutlet.stock = 1000;
  world.AddProduct(soup);
  world.AddProduct(cutlet);
  ASSERT_TRUE(world.Write());
  s_->config.endOptions = kKioskEndPaymentRequired;
  w_->opcje.Data().local.orderOptions |= 0x0020;
  Order(2000);
  EXPECT_EQ(s_->FinishOrder(), dialogs::kHandled);
  EXPECT_NE(Boxes().find("Kotlet\nNie można sprzedać w takiej ilości\nMaksymalna ilość to 1"), std::string::npos)
      << Boxes();
  EXPECT_EQ(w_->Ident_dok, 0) << "nothing stored";
  EXPECT_EQ(terminal_->Journal().size(), 0u);
  EXPECT_EQ(+w_->lists[0][1].Ilosc, 2000) << "the customer corrects the order himself";

  // Corrected, it passes; without the setting the stock is not asked.
  w_->lists[0][1].Ilosc = 1000;
  HostTestSetDialogScript("click 20481\n");
  EXPECT_EQ(s_->FinishOrder(), dialogs::kShowData);
  EXPECT_EQ(s_->lastCloseCode, 0);
  EXPECT_EQ(main_->Counters().receipts, 1);
  w_->opcje.Data().local.orderOptions &= ~0x0020;
  HostTestClearBoxes(0);
  Order(9000);
  s_->config.endOptions = 0;
  EXPECT_EQ(s_->FinishOrder(), dialogs::kShowData);
  EXPECT_EQ(Boxes().find("Nie można sprzedać"), std::string::npos);
}

// The ticket with the order number: printed for an order that is not paid
// here, once for a paid order (whose closing printed the receipt copy).
TEST_F(KioskLoginStockTicketTest, TicketWithTheOrderNumberPrintsOnce) {
  TcpSink sink;
  LocalPrinterRecord r{};
  r.model = 10;
  r.roles = static_cast<uint16_t>(kPrinterActive | kRoleAfterFiscal);
  r.options = kPrinterKeptLocally;
  r.polishStandard = 1;
  std::strcpy(r.tcpAddress, "127.0.0.1");
  r.tcpPort = static_cast<int16_t>(sink.Port());
  ASSERT_EQ(SaveLocalPrinterSettings(&r, 0, nullptr), 0);
  std::ofstream(folder_ / "DrukKuch.ini", std::ios::binary)
      << "[Drukarka0]\nNaglowekParFisk=\"#$[NrZam,0,0]$\\n\"\nStopkaParFisk=\"\"\n";
  for (const bool pay : {false, true}) {
    SCOPED_TRACE(pay ? "paid" : "not paid");
    const std::size_t before = sink.Received().size();
    s_->config.endOptions = static_cast<uint16_t>(kKioskEndPrintTicket | (pay ? kKioskEndPaymentRequired : 0));
    w_->orderNumber = pay ? 14 : 13;
    Order();
    if (pay) HostTestSetDialogScript("click 20481\n");
    EXPECT_EQ(s_->FinishOrder(), dialogs::kShowData);
    const std::string ticket = pay ? "#0014\n" : "#0013\n";
    EXPECT_EQ(sink.Received(before + ticket.size()).substr(before), ticket);
  }
}

}  // namespace
}  // namespace mesora::test
