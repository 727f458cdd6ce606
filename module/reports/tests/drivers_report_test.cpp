// The drivers' report over stored closed bills: delivery bills only, per
// driver or together, payment marks, groups switched off and the window
// of a whole day.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/inc/text_field.h"
#include "module/core/settings_store.h"
#include "module/reports/drivers_report.h"
#include "module/reports/report_range.h"
#include "module/reports/tests/reports_fixture.h"

namespace mesora {
namespace {

// The tests write closed bills dated today, each with a one-line order file, then run the report
// or its period dialog from a key script. They check the printed text, the message boxes and the
// settings left in the store. SetUp fixes the date that Add and Today share, so the bills fall
// inside the window. A dialog script has to be set before the call that opens the dialog. Amounts
// are stored in ten-thousandths: 20 becomes 200000 and prints as 20.00.
constexpr double kZl = 10000;

class DriversReport : public test::ReportsFolder {
 protected:
  // The date is read once, so the bills of Add and the window of Today name the same day even if
  // midnight passes during a test.
  void SetUp() override {
    ReportsFolder::SetUp();
    EnsureBillSumFields();
    char today[16] = {};
    HostTodayDate(today);
    today_ = today;
  }
  // Amounts here are in whole złoty and Add scales them. The flags go into StatusZam unchanged,
  // where 0x100 makes a delivery bill; the group goes to the order line, not to the bill.
  struct Bill {
    int ident;
    int16_t driver;
    uint32_t flags;
    double cash, card, voucher, commission;
    const char* time;
    int16_t group;
  };
  // An ASSERT that fails here ends only this helper; the test itself goes on with the bill or its
  // order file incomplete.
  void Add(const Bill& d) const {
    ClosedBillRecord b{};
    b.IdentDok = d.ident;
    b.NrZamowienia = static_cast<int16_t>(d.ident);
    b.RodzajDok = 1;
    // The value is the sum of the three payments, so a bill with 15 by card and 5 by voucher is
    // worth 20.
    b.Wartosc = (d.cash + d.card + d.voucher) * kZl;
    b.Gotowka = d.cash * kZl;
    b.Karta = d.card * kZl;
    b.Bon = d.voucher * kZl;
    b.ProwizjaKierowcy = d.commission * kZl;
    b.StatusZam = d.flags;
    b.NrKierowcy = d.driver;
    PutText(b.WynosAdres, "Lipowa 7");
    PutText(b.DataZamkniecia, today_.c_str());
    PutText(b.GodzZamkniecia, d.time);
    CRachunki bills;
    ASSERT_EQ(bills.AppendClosedBillRecord(b), 0);
    OrderItemRecord line{};
    PutText(line.Nazwa, "Pizza");
    line.Identyfikator = 5;
    line.Grupa = d.group;
    line.Ilosc = 1000;
    // The single line carries the whole value of the bill, so the sum of a group equals the sum of
    // its bills.
    line.WartoscBrutto = b.Wartosc;
    char name[260] = {};
    BuildRegisterFileName(GASTRO_ZAMOWIENIE, d.ident, name);
    ASSERT_EQ(HostWriteRegisterFile(name, ModuleDescriptor(1270), &line, 1), 1);
  }
  // The window runs from the first to the last second of today, which lets in a bill closed at
  // exactly 23:59:59.
  DriversRangeRecord Today(int options) const {
    DriversRangeRecord r{};
    PutText(r.dateFrom, today_.c_str());
    PutText(r.dateTo, today_.c_str());
    PutText(r.timeFrom, "00:00:00");
    PutText(r.timeTo, "23:59:59");
    r.options = options;
    // The record starts zeroed, and a zero switches a group off, so each one has to be set to 1.
    for (int16_t& g : r.groups) g = 1;
    return r;
  }
  // The search resumes one character after each hit, so overlapping matches count too. A part such
  // as "Kierowca 3" would also match "Kierowca 30".
  static size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  std::string today_;
};

TEST_F(DriversReport, DeliveryBillsPerDriverOrTogether) {
  Add({1, 3, 0x100, 20, 0, 0, 2.5, "10:00:00", 1});
  Add({2, 3, 0x100 | 0x200, 0, 15, 5, 0, "23:59:59", 2});  // card and voucher, not settled, at the day's end
  Add({3, 4, 0x100, 12, 0, 0, 0, "11:00:00", 1});
  Add({4, 3, 0, 99, 0, 0, 0, "12:00:00", 1});  // not a delivery bill: never counted
  ASSERT_EQ(RunDriversReport(Today(kDriversPerDriver | kDriversBills | kDriversAddresses), 0, 1), 0);
  std::string r = Report();
  // Driver 3 has two bills and driver 4 one, yet both names are expected twice: the count does not
  // grow with the bills.
  EXPECT_EQ(Count(r, "Kierowca 3"), 2u) << r;
  EXPECT_EQ(Count(r, "Kierowca 4"), 2u) << r;
  EXPECT_EQ(Count(r, "#0004"), 0u) << r;
  EXPECT_EQ(Count(r, "  1. #0001 prowizja:  2.50"), 1u) << r;
  EXPECT_EQ(Count(r, "  2. #0002KB"), 1u) << r;
  // Bill 4 has the same address, so a fourth hit would show that it had slipped in.
  EXPECT_EQ(Count(r, "Lipowa 7"), 3u) << r;
  char line[64];
  // The width counts bytes. In Mazovia a Polish letter takes one byte, in UTF-8 two, so a label
  // without _mz would be padded too short. The 20.00 is bill 2 alone.
  std::snprintf(line, sizeof line, "%-27s%10.2f", "Wartość nierozliczona"_mz, 20.0);
  EXPECT_EQ(Count(r, line), 1u) << r;
  // Together: one block, no driver heading, all three delivery bills.
  ASSERT_EQ(RunDriversReport(Today(0), 0, 1), 0);
  r = Report();
  EXPECT_EQ(Count(r, "Kierowca"), 0u) << r;
  // 20 + 20 + 12 = 52; with bill 4 it would be 151.
  std::snprintf(line, sizeof line, "%-26s%11.2f", "Wartość ogółem"_mz, 52.0);
  EXPECT_EQ(Count(r, line), 1u) << r;
}

TEST_F(DriversReport, AGroupSwitchedOffIsNotListed) {
  Add({1, 3, 0x100, 20, 0, 0, 0, "10:00:00", 1});
  Add({2, 3, 0x100, 10, 0, 0, 0, "10:30:00", 2});
  DriversRangeRecord period = Today(kDriversGroups);
  period.groups[2] = 0;
  ASSERT_EQ(RunDriversReport(period, 0, 1), 0);
  const std::string r = Report();
  EXPECT_EQ(Count(r, "Grupa   1"), 1u) << r;
  EXPECT_EQ(Count(r, "Grupa   2"), 0u) << r;
  char line[64];
  // The total stays 20 + 10 = 30: switching a group off hides its section but does not take its
  // bills out of the sum.
  std::snprintf(line, sizeof line, "%-26s%11.2f", "Wartość ogółem"_mz, 30.0);
  EXPECT_EQ(Count(r, line), 1u) << r;
}

// F4 "Grupy" moves the groups chosen in the host's group chooser out of
// (and back into) the "** Grupy **" section; the dialog stays open, OK
// stores the groups and the report leaves the group switched off out.
TEST_F(DriversReport, F4ChoosesTheGroupsAndTheDialogStays) {
  Add({1, 3, 0x100, 20, 0, 0, 0, "10:00:00", 1});
  Add({2, 3, 0x100, 10, 0, 0, 0, "10:30:00", 2});
  HostTestClearBoxes(0);
  HostTestQueueGroupChoice(-2);
  // Each choice toggles a group: 2 goes out and stays out, 4 goes out and comes back.
  for (int g : {2, 4, 4}) HostTestQueueGroupChoice(g);
  ASSERT_EQ(HostTestSetDialogScript("click 16759\nclick 0x4114\nkey F4\nexpect-text 0 \"Wprowadź zakres dat\"\n"
                                    "key F12\n"),
            0);
  PrintDriversReport(0, 1);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  // The whole text is compared, so an extra box or another order of choices fails too.
  EXPECT_EQ(Boxes(), "Grupa 2 pominięta w raporcie\nGrupa 4 pominięta w raporcie\nGrupa 4 w raporcie\n");
  const std::string r = Report();
  EXPECT_EQ(Count(r, "Grupa   1"), 1u) << r;
  EXPECT_EQ(Count(r, "Grupa   2"), 0u) << r;
  uint8_t stored[kReportGroupCount];
  // This must be an ASSERT, because the array is not initialised and is read just below.
  ASSERT_TRUE(ReadGroupFilter(kDriversGroupsKey, stored));
  EXPECT_EQ(stored[2], 0);
  EXPECT_EQ(stored[4], 1);
}

// A window that ends before it starts, or a breakdown by groups with no
// group left, is named; the dialog stays and a cancel stores nothing.
TEST_F(DriversReport, AWindowEndingBeforeItStartsOrNoGroupIsRefused) {
  const struct {
    const char* what;
    std::string steps;
    const char* box;
  } cases[] = {
      {"dates reversed", "set 0x4016 \"26.12.20\"\nset 0x4017 \"26.12.19\"\n",
       "Koniec zakresu dat jest wcześniejszy od początku"},
      {"times reversed", "set 0x4016 \"26.12.20\"\nset 0x4017 \"26.12.20\"\nset 0x4105 \"12:00:00\"\n"
                         "set 0x4107 \"11:00:00\"\n",
       "Koniec zakresu dat jest wcześniejszy od początku"},
      {"no group", "click 0x4114\n", "Nie wybrano żadnej grupy towarów"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostTestClearBoxes(0);
    HostTestQueueGroupChoice(-2);
    // Every group out of the report for the last case.
    if (std::string(c.what) == "no group") {
      // A filter of zeros switches every group off. It is stored before the dialog opens, and as
      // this is the last case no other case meets it.
      uint8_t none[kReportGroupCount] = {};
      StoreGroupFilter(kDriversGroupsKey, none);
    }
    // A known text is stored first, so that any write by the cancelled dialog would show in the
    // comparison at the end.
    IniFileCall(2, "Gastro", kDriversReportKey, "%s", "0,,,,");
    DriversRangeRecord r{};
    // The first F12 is refused, the title shows that the dialog is still open, and Esc then closes
    // it.
    ASSERT_EQ(HostTestSetDialogScript((c.steps + "key F12\nexpect-text 0 \"Wprowadź zakres dat\"\nkey Esc\n").c_str()), 0);
    EXPECT_EQ(RunDriversRangeDialog(&r), dialogs::kCancel);
    EXPECT_STREQ(HostTestDialogFailures(1), "");
    EXPECT_NE(Boxes().find(c.box), std::string::npos) << Boxes();
    char text[160] = {};
    IniFileCall(1, "Gastro", kDriversReportKey, "%*[^\n]", static_cast<int>(sizeof text), text);
    EXPECT_STREQ(text, "0,,,,") << "nothing stored";
  }
}

TEST_F(DriversReport, WholeDayAndWholeMonthButtons) {
  DriversRangeRecord r{};
  ASSERT_EQ(HostTestSetDialogScript("click 16759\nclick 0x4110\nkey F12\n"), 0);
  ASSERT_EQ(RunDriversRangeDialog(&r), dialogs::kOk);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_EQ(std::string(r.dateFrom), today_);
  EXPECT_EQ(std::string(r.dateTo), today_);
  EXPECT_STREQ(r.timeFrom, "00:00:00");
  EXPECT_STREQ(r.timeTo, "23:59:59");
  EXPECT_EQ(r.options, kDriversPerDriver);
  // Stored and read again by the next run.
  DriversRangeRecord again{};
  // This run only confirms, and its record starts empty, so the values it returns come from what
  // the first run stored.
  ASSERT_EQ(HostTestSetDialogScript("key F12\n"), 0);
  ASSERT_EQ(RunDriversRangeDialog(&again), dialogs::kOk);
  EXPECT_EQ(FormatDriversRange(again), FormatDriversRange(r));
  struct Month {
    const char* date;
    const char* from;
    // February is tried in a leap year and in a common one, and December must end on the 31st
    // without running into the next year.
    const char* to;
  } months[] = {{"24.02.10", "24.02.01", "24.02.29"}, {"26.02.28", "26.02.01", "26.02.28"}, {"26.12.19", "26.12.01", "26.12.31"}};
  for (const Month& m : months) {
    char from[9], to[9];
    ASSERT_TRUE(WholeMonthOf(m.date, from, to)) << m.date;
    EXPECT_STREQ(from, m.from);
    EXPECT_STREQ(to, m.to);
  }
  char from[9], to[9];
  EXPECT_FALSE(WholeMonthOf("26.13.01", from, to));
  // No delivery bill in the window: nothing to print.
  EXPECT_EQ(RunDriversReport(Today(0), 0, 1), 1);
  EXPECT_NE(Boxes().find("Brak danych do wydrukowania"), std::string::npos);
}

}  // namespace
}  // namespace mesora
