// The periodic waiter report over stored closed bills: one operator or
// all, the bills by payment form and the voids of the period.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/orders/rachunki.h"
#include "module/operators/kelner.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/inc/text_field.h"
#include "module/reports/periodic_waiter.h"
#include "module/reports/report_range.h"
#include "module/reports/tests/reports_fixture.h"

namespace mesora {
namespace {

constexpr double kZl = 10000;

class PeriodicWaiter : public test::ReportsFolder {
 protected:
  void SetUp() override {
    ReportsFolder::SetUp();
    EnsureBillSumFields();
    CKelner operators;
    for (auto [number, name] : {std::pair{1, "Ewa"}, std::pair{5, "Adam"}}) {
      WaiterRecord w{};
      w.number = static_cast<int16_t>(number);
      w.type = 1;
      PutText(w.name, name);
      ASSERT_EQ(operators.SaveOperator(&w), 0);
    }
    // Ewa's bill of shift 10, part cash and part card, with Adam's void.
    AddBill(11, 1, 1, 10, 30, 20, 5);
    // Adam's cash bill of shift 11.
    AddBill(12, 2, 5, 11, 10, 0, 0);
    // Ewa's bill of shift 13: outside the period.
    AddBill(13, 3, 1, 13, 40, 0, 0);
    OrderItemRecord voided{};
    PutText(voided.Nazwa, "Piwo");
    voided.NrDania = 3;
    voided.Identyfikator = 7;
    voided.IloscStorno = 1000;
    voided.WartoscStorno = 5 * kZl;
    voided.NrOperatoraStorno = 5;
    char name[260] = {};
    BuildRegisterFileName(GASTRO_ZAMOWIENIE, 11, name);
    ASSERT_EQ(HostWriteRegisterFile(name, ModuleDescriptor(1270), &voided, 1), 1);
  }
  static void AddBill(int ident, int order, int settledBy, int shift, double cash, double card, double voids) {
    ClosedBillRecord b{};
    b.IdentDok = ident;
    b.NrZamowienia = static_cast<int16_t>(order);
    b.RodzajDok = 1;
    b.Wartosc = (cash + card) * kZl;
    b.Gotowka = cash * kZl;
    b.Karta = card * kZl;
    b.WartoscStorn = voids * kZl;
    b.StatusZam = 0x4000;
    b.NrSali = 1;
    b.NrStolika = static_cast<int16_t>(order + 3);
    b.NrOperatora = static_cast<int16_t>(settledBy);
    b.NrOperatoraRozliczenia = static_cast<int16_t>(settledBy);
    b.NrRaportuZmiany = static_cast<int16_t>(shift);
    b.FlagiRaportu = 0x02;
    PutText(b.DataZamkniecia, "26.03.01");
    PutText(b.GodzZamkniecia, "12:00:00");
    CRachunki bills;
    ASSERT_EQ(bills.AppendClosedBillRecord(b), 0);
  }
  static ReportRangeRecord Shifts(int options) {
    ReportRangeRecord r{};
    r.kind = kRangeByShifts;
    r.shiftFrom = 10;
    r.shiftTo = 12;
    r.options = static_cast<int16_t>(options);
    return r;
  }
  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

TEST_F(PeriodicWaiter, OneOperatorOrAllByPaymentForm) {
  struct Case {
    int16_t operatorNo;
    std::vector<std::string> present, absent;
  };
  const Case cases[] = {
      // Ewa's bill under cash and under card, each time marked as part of
      // the bill; Adam's bill is not hers, shift 13 lies outside.
      {1, {"Operator:1 Ewa", "numery rap. zmian:0010 - 0010", "  1 #0001/10   Stolik:4*"}, {"#0002", "#0003"}},
      {0, {"Wszyscy operatorzy", "numery rap. zmian:0010 - 0011", "  2 #0002/11   Stolik:5"}, {"#0003"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operatorNo);
    ASSERT_EQ(RunPeriodicWaiterReport(Shifts(kRangeClosedShifts | kWaiterPeriodForms), c.operatorNo, 0, 1), 0);
    const std::string r = Report();
    for (const std::string& p : c.present) EXPECT_TRUE(Has(r, p)) << p << "\n" << r;
    for (const std::string& a : c.absent) EXPECT_FALSE(Has(r, a)) << a << "\n" << r;
  }
  // Ewa's bill is listed twice: once under cash, once under card.
  ASSERT_EQ(RunPeriodicWaiterReport(Shifts(kRangeClosedShifts | kWaiterPeriodForms), 1, 0, 1), 0);
  const std::string r = Report();
  const size_t first = r.find("#0001/10");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(r.find("#0001/10", first + 1), std::string::npos) << r;
}

TEST_F(PeriodicWaiter, VoidsOfTheOperatorOnAnyBillOfThePeriod) {
  ASSERT_EQ(RunPeriodicWaiterReport(Shifts(kRangeClosedShifts | kWaiterPeriodVoids), 5, 0, 1), 0);
  const std::string r = Report();
  EXPECT_TRUE(Has(r, "Stornowane pozycje")) << r;
  // Adam voided on Ewa's bill: listed with the bill's heading, his name
  // given as the one who voided.
  EXPECT_TRUE(Has(r, "#0001/10   Stolik:4 Ewa")) << r;
  EXPECT_TRUE(Has(r, "Piwo")) << r;
  EXPECT_TRUE(Has(r, "Stornowane przez:Adam")) << r;
  // Ewa voided nothing.
  ASSERT_EQ(RunPeriodicWaiterReport(Shifts(kRangeClosedShifts | kWaiterPeriodVoids), 1, 0, 1), 0);
  EXPECT_FALSE(Has(Report(), "Piwo"));
}

TEST_F(PeriodicWaiter, NeitherClosedNorCurrentShiftsHaveNoData) {
  const int before = HostTestBoxCount(0);
  EXPECT_EQ(RunPeriodicWaiterReport(Shifts(kWaiterPeriodForms), 0, 0, 1), 1);
  EXPECT_EQ(HostTestBoxCount(0), before + 1);
  EXPECT_TRUE(Has(Boxes(), "Brak danych do wydrukowania")) << Boxes();
  EXPECT_TRUE(ArchiveRecords().empty());
}

}  // namespace
}  // namespace mesora
