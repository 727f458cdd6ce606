// Old closed bills and finished open-bill records taken out: the limit
// date, the bills a shift's purge may take, the carried cash and the
// register too small to purge.
#include <gtest/gtest.h>

#include <cstring>

#include <filesystem>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "module/orders/rachunki.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/inc/text_field.h"
#include "module/reports/bill_purges.h"
#include "module/reports/tests/reports_fixture.h"

namespace mesora {
namespace {

constexpr double kZl = 10000;

class BillPurges : public test::ReportsFolder {
 protected:
  static ClosedBillRecord Bill(int ident, const char* date, bool reported, double cash, double change = 0) {
    ClosedBillRecord b{};
    b.IdentDok = ident;
    b.RodzajDok = 1;
    b.Wartosc = (cash - change) * kZl;
    b.Gotowka = cash * kZl;
    b.Reszta = change * kZl;
    b.FlagiRaportu = reported ? 0x02 : 0;
    PutText(b.DataZamkniecia, date);
    return b;
  }
  static void Store(const std::vector<ClosedBillRecord>& records) {
    char name[260] = {};
    BuildRegisterFileName(GASTRO_RACHUNKI_ZAMKNIETE, 0, name);
    ASSERT_EQ(HostWriteRegisterFile(name, ModuleDescriptor(1273), records.data(), static_cast<int32_t>(records.size())),
              1);
    for (const ClosedBillRecord& r : records) {
      if (!r.IdentDok) continue;
      OrderItemRecord line{};
      BuildRegisterFileName(GASTRO_ZAMOWIENIE, r.IdentDok, name);
      ASSERT_EQ(HostWriteRegisterFile(name, ModuleDescriptor(1270), &line, 1), 1);
    }
  }
  static std::vector<ClosedBillRecord> Stored() {
    std::vector<ClosedBillRecord> out;
    CRachunki bills;
    if (bills.OtworzPlikRachunkowZakonczonych() != 0) return out;
    for (int n = 0; n < bills.closedCount && bills.OdczytajRekordRachunkuZakonczonego(n) == 0; ++n)
      out.push_back(*CRachunki::ClosedCurrent());
    bills.ZamknijPlikRachunkowZakonczonych();
    return out;
  }
  bool OrderFileThere(int ident) const {
    char name[260] = {};
    BuildRegisterFileName(GASTRO_ZAMOWIENIE, ident, name);
    return std::filesystem::exists(folder_ / std::filesystem::path(name).filename());
  }
};

TEST_F(BillPurges, TheManagerChoosesTheDateAndTheCashIsCarried) {
  Store({Bill(1, "26.01.10", false, 50, 5), Bill(2, "26.01.20", true, 30), Bill(3, "26.03.01", true, 70)});
  ASSERT_EQ(HostTestSetDialogScript("set 0x4016 \"26.02.01\"\nkey F12\n"), 0);
  EXPECT_EQ(PurgeOldClosedBills(kPurgeAskDate), 2);
  const std::vector<ClosedBillRecord> left = Stored();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(+left[0].IdentDok, 3);
  // One cash record, already in a shift report, with 45.00 + 30.00.
  EXPECT_EQ(+left[1].IdentDok, 0);
  EXPECT_EQ(+left[1].StatusZam, 0x2000u);
  EXPECT_EQ(+left[1].FlagiRaportu, 0x02);
  EXPECT_DOUBLE_EQ(+left[1].Wartosc, 75 * kZl);
  EXPECT_STREQ(left[1].DataZamkniecia, "26.01.20");
  EXPECT_FALSE(OrderFileThere(1));
  EXPECT_FALSE(OrderFileThere(2));
  EXPECT_TRUE(OrderFileThere(3));
  EXPECT_NE(Boxes().find("Ilość usuniętych zapisów: 2"), std::string::npos) << Boxes();
  // Cancelled: nothing goes.
  ASSERT_EQ(HostTestSetDialogScript("key Esc\n"), 0);
  EXPECT_EQ(PurgeOldClosedBills(kPurgeAskDate), -1);
  EXPECT_EQ(Stored().size(), 2u);
}

// The bills go with their cash carried in one step: when it fails, every
// bill stays (and with it the balance), their order files too.
TEST_F(BillPurges, AFailedPurgeLeavesEveryBillAndItsCash) {
  Store({Bill(1, "26.01.10", true, 50, 5), Bill(2, "26.01.20", true, 30), Bill(3, "26.03.01", true, 70)});
  const std::vector<ClosedBillRecord> before = Stored();
  ASSERT_EQ(HostTestSetDialogScript("set 0x4016 \"26.02.01\"\nkey F12\n"), 0);
  HostTestInjectFailures(3, 1);
  EXPECT_EQ(PurgeOldClosedBills(kPurgeAskDate), 0);
  HostTestInjectFailures(3, 0);
  const std::vector<ClosedBillRecord> left = Stored();
  ASSERT_EQ(left.size(), before.size());
  for (size_t i = 0; i < left.size(); ++i) EXPECT_EQ(std::memcmp(&left[i], &before[i], sizeof left[i]), 0) << i;
  EXPECT_TRUE(OrderFileThere(1));
  EXPECT_TRUE(OrderFileThere(2));
  EXPECT_NE(Boxes().find("Błąd zapisania informacji o wpłacie/wypłacie"), std::string::npos) << Boxes();
  EXPECT_NE(Boxes().find("Ilość usuniętych zapisów: 0"), std::string::npos) << Boxes();
}

// Another station takes a bill out (its last record moves into the hole)
// between the search and the purge: nothing is taken on the old list; the
// search is made again on the register as it stands, and the right bills
// go with the right cash.
TEST_F(BillPurges, ABillTakenOutMeanwhileMakesTheSearchStartAgain) {
  Store({Bill(1, "26.01.10", true, 10), Bill(2, "26.01.20", true, 20), Bill(3, "26.03.01", true, 70),
         Bill(4, "26.01.25", true, 40)});
  struct Once {
    static void TakeOutTheFirst() {
      SetPurgeBeforeRemovingHook(nullptr);
      CRachunki other;
      ASSERT_EQ(other.OtworzPlikRachunkowZakonczonych(), 0);
      ASSERT_EQ(other.DeleteClosedBillRecord(0), 0);
      other.ZamknijPlikRachunkowZakonczonych();
    }
  };
  struct NoHook {
    ~NoHook() { SetPurgeBeforeRemovingHook(nullptr); }
  } noHook;
  SetPurgeBeforeRemovingHook(&Once::TakeOutTheFirst);
  ASSERT_EQ(HostTestSetDialogScript("set 0x4016 \"26.02.01\"\nkey F12\n"), 0);
  EXPECT_EQ(PurgeOldClosedBills(kPurgeAskDate), 2);
  const std::vector<ClosedBillRecord> left = Stored();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(+left[0].IdentDok, 3);
  EXPECT_EQ(+left[1].IdentDok, 0);
  EXPECT_DOUBLE_EQ(+left[1].Wartosc, 60 * kZl) << "bills 2 and 4";
}

TEST_F(BillPurges, AfterAShiftOnlyReportedBillsGoAndSmallRegistersStay) {
  std::vector<ClosedBillRecord> records(999, Bill(0, "20.01.01", false, 0));  // empty records: they may go
  records[0] = Bill(1, "20.01.01", false, 10);  // not in a shift report yet
  records[1] = Bill(2, "20.01.01", true, 10);
  records[2] = Bill(3, "20.01.01", true, -10);  // the cash of the two sums to zero
  Store(records);
  EXPECT_EQ(PurgeOldClosedBills(kPurgeAfterShift), 0);  // 999 records: left alone
  EXPECT_EQ(Stored().size(), 999u);
  CRachunki bills;
  ASSERT_EQ(bills.AppendClosedBillRecord(Bill(4, "26.12.01", true, 5)), 0);  // the 1,000th, recent
  EXPECT_EQ(PurgeOldClosedBills(kPurgeAfterShiftZ), 998);
  const std::vector<ClosedBillRecord> left = Stored();
  ASSERT_EQ(left.size(), 2u);  // the unreported bill and the recent one; no carried record
  EXPECT_EQ(+left[0].IdentDok, 1);
  EXPECT_EQ(+left[1].IdentDok, 4);
}

TEST_F(BillPurges, FinishedAndEmptyOpenBillsGo) {
  std::vector<OrderHeaderRecord> open(3);
  open[0].IdentDok = 10;
  open[0].StatusZam = 0x8000;  // finished, kept on the table for its dish state
  open[1].IdentDok = 11;       // still open
  open[2] = OrderHeaderRecord{};  // empty
  char name[260] = {};
  BuildRegisterFileName(GASTRO_RACHUNKI, 0, name);
  ASSERT_EQ(HostWriteRegisterFile(name, ModuleDescriptor(1269), open.data(), 3), 1);
  EXPECT_EQ(PurgeFinishedOpenBills(), 0);
  CRachunki bills;
  ASSERT_EQ(bills.OtworzPlikRachunkow(1858), 0);
  ASSERT_EQ(bills.openCount, 1);
  ASSERT_EQ(bills.OdczytajRekordRachunku(0), 0);
  EXPECT_EQ(+CRachunki::Current()->IdentDok, 11);
  bills.ZamknijPlikRachunkow();
}

TEST(HostDates, AdjustedByYearsMonthsAndDays) {
  struct Case {
    const char* date;
    int years, months, days;
    const char* want;
  } cases[] = {
      {"26.03.31", 0, -1, -1, "26.02.27"},  // the day kept within February, then a day back
      {"26.01.15", 0, -8, -8, "25.05.07"},
      {"24.02.29", 1, 0, 0, "25.02.28"},
      {"26.12.19", 0, 1, 0, "27.01.19"},
  };
  for (const Case& c : cases) {
    char date[9];
    PutText(date, c.date);
    EXPECT_EQ(HostAdjustDate(date, c.years, c.months, c.days), 0) << c.date;
    EXPECT_STREQ(date, c.want) << c.date;
  }
  char bad[9] = "26.13.01";
  EXPECT_EQ(HostAdjustDate(bad, 0, -1, 0), -1);
  EXPECT_STREQ(bad, "26.13.01");
}

}  // namespace
}  // namespace mesora
