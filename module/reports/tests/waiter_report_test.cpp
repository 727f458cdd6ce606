// The waiter report: bills per payment form, the Z that ends the waiter's
// shift only once its report is stored, and the report refused after it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/core/opcje.h"
#include "module/core/settings_store.h"
#include "module/inc/text_field.h"
#include "module/reports/report_lines.h"
#include "module/reports/tests/reports_fixture.h"
#include "module/reports/waiter_report.h"

namespace mesora {
namespace {

constexpr double kZl = 10000;

class WaiterReport : public test::ReportsFolder {
 protected:
  void SetUp() override {
    ReportsFolder::SetUp();
    HostTestSetPaymentFormName(1, "Gotówka"_mz);
    HostTestSetPaymentFormName(12, "Karta");
    ASSERT_EQ(IniFileCall(2, "Gastro", "RaportKelnera", "%d", kWaiterBills), 0);
    COpcjeOgolne o;
    o.WaiterReportDone(&o, -1);
  }
  void TearDown() override {
    HostTestSetPaymentFormName(1, nullptr);
    HostTestSetPaymentFormName(12, nullptr);
    ReportsFolder::TearDown();
  }
  static void AddBill(int ident, int orderNo, int waiter, double cash, double card, int hall, int table,
                      uint32_t flags = 0x4000) {
    ClosedBillRecord b{};
    b.IdentDok = ident;
    b.RodzajDok = ident ? 1 : kClosedKindCash;
    b.NrZamowienia = static_cast<int16_t>(orderNo);
    b.Wartosc = (cash + card) * kZl;
    b.Gotowka = ident ? cash * kZl : 0;
    b.Karta = card * kZl;
    b.StatusZam = flags;
    b.NrOperatoraRozliczenia = static_cast<int16_t>(waiter);
    b.NrSali = static_cast<int16_t>(hall);
    b.NrStolika = static_cast<int16_t>(table);
    CRachunki bills;
    ASSERT_EQ(bills.AppendClosedBillRecord(b), 0);
  }
  static std::string V(const char* text, double zl) {
    char out[64];
    std::snprintf(out, sizeof out, "%-26.26s%11.2f\n", text, zl);
    return out;
  }
};

TEST_F(WaiterReport, BillsPerFormThenZEndsTheShift) {
  AddBill(1, 1, 5, 50, 30, 1, 4);         // 80.00 = 50.00 cash + 30.00 card
  AddBill(2, 2, 5, 0, 20, 0, 0);          // card only, no table
  AddBill(3, 3, 6, 10, 0, 1, 1);          // another waiter's
  AddBill(0, 0, 5, 100, 0, 0, 0, 0x2000); // KP of the waiter: totals only
  ASSERT_EQ(HostTestSetDialogScript("expect-value 0x4110 1\nkey F12\n"), 0);
  ASSERT_EQ(PrintWaiterReport(5, 1, 0, 0), 0);
  const std::string x = Report();
  EXPECT_EQ(x.find("** RAPORT KELNERA X **"), 0u) << x;
  EXPECT_NE(x.find(V("Ogółem"_mz, 100.00)), std::string::npos) << x;
  EXPECT_NE(x.find(V("Wpłaty"_mz, 100.00)), std::string::npos) << x;
  // Under cash and under card, starred where the form is not the whole bill.
  const size_t cash = x.find("\nGotówka"_mz), card = x.find("\nKarta    ");
  ASSERT_NE(cash, std::string::npos) << x;
  ASSERT_NE(card, std::string::npos) << x;
  EXPECT_NE(x.find(V("  1 #0001 Stolik:4*", 50.00), cash), std::string::npos) << x;
  EXPECT_NE(x.find(V("  1 #0001 Stolik:4*", 30.00), card), std::string::npos) << x;
  EXPECT_NE(x.find(V("  2 #0002 ------", 20.00), card), std::string::npos) << x;
  EXPECT_EQ(x.find("#0003"), std::string::npos) << x;
  // The Z asks nothing and ends the waiter's shift; after it neither X nor
  // Z is made again.
  HostTestClearBoxes(0);
  ASSERT_EQ(PrintWaiterReport(5, 1, 1, 0), 0);
  EXPECT_EQ(Report().find("** RAPORT KELNERA Z **"), 0u);
  EXPECT_EQ(Boxes(), "");
  COpcjeOgolne o;
  EXPECT_NE(o.WaiterReportDone(nullptr, 5), 0);
  EXPECT_EQ(o.WaiterReportDone(nullptr, 6), 0);
  for (int z : {0, 1}) {
    HostTestClearBoxes(0);
    EXPECT_EQ(PrintWaiterReport(5, 1, z, 0), 1);
    EXPECT_EQ(Boxes(), "Raport kelnera wykonano już wcześniej.\n");
  }
  // The bills stay for the shift report.
  CRachunki bills;
  ASSERT_EQ(bills.OtworzPlikRachunkowZakonczonych(), 0);
  ASSERT_EQ(bills.OdczytajRekordRachunkuZakonczonego(0), 0);
  EXPECT_EQ(CRachunki::ClosedCurrent()->FlagiRaportu & 0x02, 0);
}

TEST_F(WaiterReport, AZWhoseReportCannotBeStoredLeavesTheWaiterAtWork) {
  AddBill(1, 1, 5, 50, 0, 1, 4);
  std::filesystem::create_directories(ReportTextPath() + ".$$$");
  EXPECT_EQ(PrintWaiterReport(5, 1, 1, 0), 1);
  EXPECT_EQ(Boxes(), "Nie udało się zapisać raportu - praca kelnera nie została zakończona\n");
  COpcjeOgolne o;
  EXPECT_EQ(o.WaiterReportDone(nullptr, 5), 0);
  EXPECT_TRUE(ArchiveRecords().empty());
}

}  // namespace
}  // namespace mesora
