// Voided lines on closed bills (a manager's void named) and the open
// bills kept on the table left out of the open-bills block.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/operators/kelner.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/inc/text_field.h"
#include "module/reports/open_bills_report.h"
#include "module/reports/report_lines.h"
#include "module/reports/shift_report.h"
#include "module/reports/tests/reports_fixture.h"

namespace mesora {
namespace {

// Record amounts are in ten-thousandths: 10 * kZl stores 100000, which the report prints as 10.00.
constexpr double kZl = 10000;

// Seeds two operators, then each test stores its bills, has a report block fill a line buffer and
// searches the text file written from it. A bill and its order lines are linked by the ident
// alone, so the number given to Order must equal the bill's IdentDok.
class BillBlocks : public test::ReportsFolder {
 protected:
  void SetUp() override {
    ReportsFolder::SetUp();
    EnsureBillSumFields();
    CKelner operators;
    for (auto [number, name] : {std::pair{1, "Ewa"}, std::pair{9, "Kierownik"}}) {
      WaiterRecord w{};
      w.number = static_cast<int16_t>(number);
      w.type = number == 9 ? 2 : 1;
      PutText(w.name, name);
      ASSERT_EQ(operators.SaveOperator(&w), 0);
    }
  }
  // The host write returns 1 on success, where the module's own calls return 0. A failed ASSERT
  // here leaves only this helper, and the calling test goes on.
  static void Order(int ident, const std::vector<OrderItemRecord>& lines) {
    char name[260] = {};
    BuildRegisterFileName(GASTRO_ZAMOWIENIE, ident, name);
    ASSERT_EQ(HostWriteRegisterFile(name, ModuleDescriptor(1270), lines.data(), static_cast<int32_t>(lines.size())), 1);
  }
  // Quantities are in thousandths, so 2000 is two pieces. Only the void fields are filled, and
  // they are positive; the report puts the minus sign.
  static OrderItemRecord Voided(const char* name, int32_t quantity, double zl, int by) {
    OrderItemRecord l{};
    PutText(l.Nazwa, name);
    l.NrDania = 3;
    l.Identyfikator = 7;
    l.IloscStorno = quantity;
    l.WartoscStorno = zl * kZl;
    l.NrOperatoraStorno = static_cast<int16_t>(by);
    return l;
  }
};

TEST_F(BillBlocks, VoidsOnClosedBills) {
  ClosedBillRecord b{};
  b.IdentDok = 11;
  b.NrZamowienia = 1;
  b.NrOperatora = 1;
  b.NrSali = 1;
  b.NrStolika = 4;
  // Equals the sum of the two voided lines below, 10 + 5.
  b.WartoscStorn = 15 * kZl;
  CRachunki bills;
  ASSERT_EQ(bills.AppendClosedBillRecord(b), 0);
  Order(11, {Voided("Piwo", 2000, 10, 9), Voided("Woda", 1000, 5, 1)});
  struct Case {
    int operatorNo;
    std::vector<std::string> expected;
  };
  char piwo[64], woda[64];
  // The columns add up to the 37-character report line: 21 + 6 + 10.
  std::snprintf(piwo, sizeof piwo, "%-21s%6s%10.2f", "Piwo", "-2", -10.0);
  std::snprintf(woda, sizeof woda, "%-21s%6s%10.2f", "Woda", "-1", -5.0);
  // The text takes 28 characters, so 9 blanks fill the line to 37.
  const std::string by9 = std::string("  Stornowane przez:Kierownik") + std::string(37 - 28, ' ');
  const Case cases[] = {
      {0, {piwo, by9, woda}},
      {9, {piwo, by9}},  // the manager's voids, on another waiter's bill
      {1, {woda}},       // the waiter's own: no "Stornowane przez"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operatorNo);
    ReportLineBuffer lines;
    ASSERT_EQ(lines.Clear(), 0);
    // The result is 1 even for operator 0, where two voids are listed, so it does not count void
    // lines.
    EXPECT_EQ(ListVoidsOnClosedBills(&lines, c.operatorNo, 1, 0), 1);
    ASSERT_EQ(lines.Reindex(), 0);
    ASSERT_EQ(lines.WriteTextFile(), 0);
    // Joined into one string, the lines must follow each other directly and in this order.
    std::string want;
    for (const std::string& l : c.expected) want += l + "\n";
    const std::string r = Report();
    EXPECT_NE(r.find("#0001/0    Stolik:4 Ewa"), std::string::npos) << r;
    EXPECT_NE(r.find(want), std::string::npos) << r;
  }
  // Marked by a shift report, the bill is in that shift's voids only.
  ASSERT_EQ(bills.ChangeClosedBill(11, [](ClosedBillRecord& r) {
              r.FlagiRaportu = 0x02;
              r.NrRaportuZmiany = 7;
            }),
            0);
  ReportLineBuffer lines;
  ASSERT_EQ(lines.Clear(), 0);
  // With shift 0 only bills not yet in a shift report are taken, so this one has dropped out;
  // asking for shift 7 finds it again.
  EXPECT_EQ(ListVoidsOnClosedBills(&lines, 0, 1, 0), 0);
  EXPECT_EQ(ListVoidsOnClosedBills(&lines, 0, 1, 7), 1);
}

TEST_F(BillBlocks, OpenBillsKeptOnTheTableLeftOut) {
  CRachunki bills;
  ASSERT_EQ(bills.OtworzPlikRachunkow(1858), 0);
  bills.ZamknijPlikRachunkow();
  std::vector<OrderHeaderRecord> open;
  for (int i = 0; i < 3; ++i) {
    OrderHeaderRecord h{};
    h.IdentDok = 100 + i;
    h.NrZamowienia = static_cast<int16_t>(i + 1);
    h.NrOperatora = 1;
    h.Wartosc = (i + 1) * 10 * kZl;
    h.StatusZam = i == 1 ? 0x8000 : 0;  // the second is finished, kept on the table
    PutText(h.DataOtwarcia, "26.03.14");
    PutText(h.GodzOtwarcia, "18:30:15");
    open.push_back(h);
  }
  char name[260] = {};
  // Open bill headers share one file under number 0, unlike order lines, which have a file per
  // ident.
  BuildRegisterFileName(GASTRO_RACHUNKI, 0, name);
  ASSERT_EQ(HostWriteRegisterFile(name, ModuleDescriptor(1269), open.data(), 3), 1);
  ReportLineBuffer lines;
  ASSERT_EQ(lines.Clear(), 0);
  EXPECT_EQ(ListOpenBills(&lines, 0, 1), 2);
  ASSERT_EQ(lines.Reindex(), 0);
  ASSERT_EQ(lines.WriteTextFile(), 0);
  const std::string r = Report();
  char line[64];
  // The precision cuts the text to 26 characters, so of "18:30" only the "1" is compared. The
  // leading 2 is the position in the list: bill #0003 comes second because #0002 takes no number.
  std::snprintf(line, sizeof line, "%-26.26s%11.2f", "2  #0003    1 2026.03.14 18:30", 30.0);
  EXPECT_NE(r.find(line), std::string::npos) << r;
  EXPECT_EQ(r.find("#0002"), std::string::npos) << r;
  // 10 + 30; the finished bill's 20 is missing from the total as well as from the list.
  std::snprintf(line, sizeof line, "%-26s%11.2f", "Ogółem PLN"_mz, 40.0);
  EXPECT_NE(r.find(line), std::string::npos) << r;
}

}  // namespace
}  // namespace mesora
