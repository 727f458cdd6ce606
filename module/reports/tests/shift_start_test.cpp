// The start of a shift: the cash declaration counted from notes and
// coins, its print-out and the opening-cash record.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/core/opcje.h"
#include "module/reports/report_lines.h"
#include "module/reports/shift_start.h"
#include "module/reports/tests/reports_fixture.h"

namespace mesora {
namespace {

// Runs PrintShiftStart for operator 4 with scripted dialog keys, then checks what it leaves
// behind: the report text, the message boxes and the closed-bills file. A script has to be set
// before the call it answers. The name of payment form 1 is host state, so SetUp sets it after the
// base folder is ready and TearDown takes it back before the base cleans up.
class ShiftStart : public test::ReportsFolder {
 protected:
  void SetUp() override {
    ReportsFolder::SetUp();
    HostTestSetPaymentFormName(1, "Gotówka"_mz);
  }
  void TearDown() override {
    HostTestSetPaymentFormName(1, nullptr);
    ReportsFolder::TearDown();
  }
  // Reads records from number 0 until a read returns non-zero, copying each one before the next
  // read. A file that cannot be opened also gives an empty list.
  static std::vector<ClosedBillRecord> ClosedBills() {
    std::vector<ClosedBillRecord> out;
    CRachunki bills;
    if (bills.OtworzPlikRachunkowZakonczonych() != 0) return out;
    for (int n = 0; bills.OdczytajRekordRachunkuZakonczonego(n) == 0; ++n) out.push_back(*CRachunki::ClosedCurrent());
    return out;
  }
};

TEST_F(ShiftStart, CountedCashPrintedAndRecorded) {
  HostTestFixClockAt("26.03.14", "07:58:00");
  // Three notes of 200 and a coin of 2 gr make 600.02; a count typed over
  // again makes the sum again.
  ASSERT_EQ(HostTestSetDialogScript("key F3\nset 0x4120 \"3\"\nset 0x412C \"5\"\nset 0x412C \"1\"\n"
                                    "expect-value 0x4120 3\nkey F12\n"),
            0);
  ASSERT_EQ(PrintShiftStart(4, nullptr), 0);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_EQ(Boxes(), "");
  const std::vector<ClosedBillRecord> stored = ClosedBills();
  ASSERT_EQ(stored.size(), 1u);
  // The unary plus yields a temporary, so the macro's reference parameter does not bind to the
  // record's field itself.
  EXPECT_EQ(+stored[0].RodzajDok, kClosedKindOpeningCash);
  // Amounts are stored in ten-thousandths: 600.02 * 10000 = 6000200, negative for opening cash.
  EXPECT_DOUBLE_EQ(+stored[0].Wartosc, -6000200);
  EXPECT_EQ(+stored[0].NrOperatora, 4);
  const std::string r = Report();
  char cash[64];
  std::snprintf(cash, sizeof cash, "%-26s%11.2f\n", "Gotówka"_mz, 600.02);
  EXPECT_EQ(r.find("***POCZĄTEK ZMIANY ***"_mz), 0u) << r;
  EXPECT_NE(r.find("2026.03.14 07:58:00"), std::string::npos) << r;
  EXPECT_NE(r.find(cash), std::string::npos) << r;
  EXPECT_NE(r.find("200 zł -     3"_mz), std::string::npos) << r;
  EXPECT_NE(r.find("  2 gr -     1"), std::string::npos) << r;
}

TEST_F(ShiftStart, CancelledOrZeroCash) {
  ASSERT_EQ(HostTestSetDialogScript("key Esc\n"), 0);
  EXPECT_EQ(PrintShiftStart(4, nullptr), 1);
  // This must come before the F12 run below, which creates the same file.
  EXPECT_FALSE(std::filesystem::exists(ReportTextPath()));
  // Zero declared: printed, no opening-cash record.
  ASSERT_EQ(HostTestSetDialogScript("key F12\n"), 0);
  EXPECT_EQ(PrintShiftStart(4, nullptr), 0);
  EXPECT_TRUE(std::filesystem::exists(ReportTextPath()));
  EXPECT_TRUE(ClosedBills().empty());
  EXPECT_EQ(Boxes(), "");
}

}  // namespace
}  // namespace mesora
