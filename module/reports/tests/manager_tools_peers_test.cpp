// The manager's tools on their peers: the collective receipt printed on the
// fiscal printer before its receipts are marked (none marked when it
// fails), and a customer order of the host put on a table as an open bill.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "demo/product_world.h"
#include "hostapi/document_records.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/core/settings_store.h"
#include "module/inc/text_field.h"
#include "module/orders/zamowienie.h"
#include "module/reports/manager_tools.h"
#include "module/reports/tests/report_peers.h"
#include "module/reports/tests/stored_receipts.h"

namespace mesora {
namespace {

using namespace hostdoc;

constexpr int kYes = 0x5009;

class ManagerPeers : public test::ReportPeersFolder {
 protected:
  void SetUp() override {
    ReportPeersFolder::SetUp();
    InstallRegisterTypeHook();
  }
  static std::vector<OrderHeaderRecord> OpenBills() { return OpenBillRecords(); }
};

TEST_F(ManagerPeers, CollectiveReceiptIsPrintedBeforeItsReceiptsAreMarked) {
  BatchFiscalSettings s;
  s.options = kBatchCollective;
  // Two soups at 10.00 make one line of two; printed, both receipts marked.
  const int32_t a = test::StoreReceipt("26.12.19", 0, 5, 100000);
  const int32_t b = test::StoreReceipt("26.12.19", 0, 5, 100000);
  HostTestQueueAnswer(kYes);
  BatchFiscalCounts n = BatchFiscaliseReceipts(s);
  EXPECT_EQ(n.fiscalised, 2);
  EXPECT_EQ(test::StoredReceiptFlags(a) & 0x800, 0x800);
  EXPECT_EQ(test::StoredReceiptFlags(b) & 0x800, 0x800);
  EXPECT_EQ(Printouts('R'), "R 1 2000\n");
  ASSERT_EQ(printer_->Printouts().back().lines.size(), 2u);
  EXPECT_NE(printer_->Printouts().back().lines[1].find("Zupa"), std::string::npos);

  // Without the printer the receipt is not printed and nothing is marked.
  const int32_t c = test::StoreReceipt("26.12.20", 0, 6, 50000);
  Connect(false);
  HostTestClearBoxes(0);
  HostTestQueueAnswer(kYes);
  n = BatchFiscaliseReceipts(s);
  EXPECT_EQ(n.toFiscalise, 1);
  EXPECT_EQ(n.fiscalised, 0);
  EXPECT_EQ(n.notFiscalised, 1);
  EXPECT_EQ(test::StoredReceiptFlags(c) & 0x800, 0);
  EXPECT_NE(Boxes().find("Zbiorczy paragon nie został wydrukowany - paragony nie zostały oznaczone.\n"
                         "Drukarka fiskalna nie jest skonfigurowana"),
            std::string::npos)
      << Boxes();
}

TEST_F(ManagerPeers, CustomerOrderBecomesAnOpenBillOnATable) {
  IniFileCall(2, "Gastro", "Magazyny", "%s", "1");  // the catalogue takes warehouse 0
  demo::ProductWorld world;
  world.AddWarehouse(0, "Kuchnia");
  world.AddGroup(1, "Napoje");
  demo::Product beer;
  beer.id = 12;
  beer.group = 1;
  beer.name = "Piwo";
  beer.gross = 85000;
  world.AddProduct(beer);
  ASSERT_TRUE(world.Write());
  // The order of 26.03.10: two beers at 8.50 and a product the catalogue
  // does not know; its value says 20.00.
  SalesHeader h{};
  h.number = 77;
  PutText(h.saleDate, "26.03.10");
  PutText(h.invoiceNumberText, "ZO/7");
  PutText(h.numberText, "KOW");
  PutText(h.customerName, "Jan Kowalski");
  h.billValue = 200000;
  SalesLine items[3]{};
  PutText(items[0].name, "Piwo");
  items[0].product = 12;
  items[0].quantity = 2000;
  items[0].netPrice = items[0].price = 85000;
  PutText(items[1].name, "Nieznany");
  items[1].product = 99;
  items[1].quantity = 1000;
  PutText(items[2].name, "opis");  // a line without a product
  ASSERT_EQ(HostTestPutCustomerOrder(&h, items, 3), 0);

  // A period without orders is asked again; then the order is chosen and
  // put on table 5.
  ASSERT_EQ(HostTestSetDialogScript("set 16831 \"26.04.01\"\nkey Enter\n"
                                    "set 16831 \"26.03.01\"\nset 16833 \"26.03.31\"\nkey Enter\n"
                                    "expect-text 16841 \"2026.03.10\\rZO/7\\rKOW\\r20.00\\rJan Kowalski\"\n"
                                    "choose 16841 0\nkey Enter\n"),
            0);
  HostTestQueueNumberPad(5);
  const size_t before = OpenBills().size();
  EXPECT_EQ(TransferCalculationToBill(9), 0);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  const std::vector<OrderHeaderRecord> bills = OpenBills();
  ASSERT_EQ(bills.size(), before + 1);
  const OrderHeaderRecord& bill = bills.back();
  EXPECT_EQ(+bill.NrStolika, 5);
  EXPECT_EQ(+bill.NrSali, 1);
  EXPECT_EQ(+bill.NrOperatora, 9);
  EXPECT_NEAR(bill.Wartosc, 170000, 0.5);
  CZamowienie order;
  ASSERT_EQ(order.OtworzPlikZamowienia(bill.IdentDok), 0);
  ASSERT_EQ(order.WczytajZamowienie(), 0);
  order.ZamknijPlikZamowienia();
  ASSERT_EQ(order.counts[0], 1);
  EXPECT_EQ(+order.lists[0][0].Identyfikator, 12);
  EXPECT_EQ(+order.lists[0][0].Ilosc, 2000);
  EXPECT_NEAR(order.lists[0][0].CenaBrutto, 85000, 0.5);
  const std::string boxes = Boxes();
  EXPECT_NE(boxes.find("W wybranym okresie brak kalkulacji\n"), std::string::npos) << boxes;
  EXPECT_NE(boxes.find("Wśród pozycji są pozycje niezidentyfikowane (1).\n"), std::string::npos) << boxes;
  char summary[160];
  std::snprintf(summary, sizeof summary, "Zapisano zamówienie #%04d na stoliku 5 z ilością pozycji:1", bill.NrZamowienia);
  EXPECT_NE(boxes.find(std::string(summary) + "\n\nUWAGA: Różnica!\nWartość kalkulacji:20.00\nWartość zamówienia:17.00"),
            std::string::npos)
      << boxes;

  // An order whose items are gone makes no bill.
  SalesHeader lost = h;
  lost.number = 78;
  ASSERT_EQ(HostTestPutCustomerOrder(&lost, nullptr, 0), 0);
  char name[260] = {};
  ASSERT_EQ(HostGetRegisterFile(801, 78, name, sizeof name), 1);
  std::remove(name);
  HostTestClearBoxes(0);
  ASSERT_EQ(HostTestSetDialogScript("key Enter\nchoose 16841 1\nkey Enter\n"), 0);
  EXPECT_EQ(TransferCalculationToBill(9), 0);
  EXPECT_EQ(OpenBills().size(), before + 1);
  EXPECT_EQ(Boxes(), "Brak pozycji wskazanej kalkulacji\n");
}

}  // namespace
}  // namespace mesora
