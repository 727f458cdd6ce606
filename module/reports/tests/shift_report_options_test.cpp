// The shift report's option words against the lines printed: the internal
// issues and cash in/out (0x40, per operator with 0x1), the stock update
// after the report (0x80) and the operators' work time (0x1000).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/operators/kelner.h"
#include "module/core/opcje.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/core/settings_store.h"
#include "module/inc/text_field.h"
#include "module/reports/shift_report.h"
#include "module/reports/tests/reports_fixture.h"

namespace mesora {
namespace {

// Runs the shift report over a small fixed set of operators and bills and checks either the
// printed text or the recorded host calls. The fixture stores that set before each test; a test
// then writes the option word to the settings, calls PrintShiftReport and reads the result back.
// The setting has to be written first, because the report takes its options from there and not
// from an argument. Amounts are held in ten-thousandths, so 15 * kZl is stored as 150000 and
// prints as 15.00.
constexpr double kZl = 10000;

class ShiftReportOptions : public test::ReportsFolder {
 protected:
  void SetUp() override {
    ReportsFolder::SetUp();
    HostTestFixClockAt("26.03.14", "22:00:00");
    HostTestManagerCalls(1);
    struct Op {
      int number, type;
      const char *name, *start, *end, *login;
    };
    // Ewa worked 08:00-16:30, Jan has no end (his last login ends it), the
    // driver is never listed, Ola has no stamps at all.
    const Op ops[] = {{1, kOperatorWaiter, "Ewa", "08:00:00", "16:30:00", "16:30:00"},
                      {2, kOperatorWaiter, "Jan", "10:00:00", "", "12:15:00"},
                      {3, kOperatorDriver, "Kierowca", "09:00:00", "17:00:00", "17:00:00"},
                      {4, kOperatorManager, "Ola", "", "", ""}};
    CKelner operators;
    for (const Op& o : ops) {
      WaiterRecord w{};
      w.number = static_cast<int16_t>(o.number);
      w.type = static_cast<int16_t>(o.type);
      PutText(w.name, o.name);
      // Dates are filled only beside a time, so an operator without a stamp keeps both fields
      // empty from the zeroed record.
      if (*o.start) PutText(w.workStartDate, "26.03.14");
      PutText(w.workStartTime, o.start);
      if (*o.end) PutText(w.workEndDate, "26.03.14");
      PutText(w.workEndTime, o.end);
      if (*o.login) PutText(w.lastLoginDate, "26.03.14");
      PutText(w.lastLoginTime, o.login);
      ASSERT_EQ(operators.SaveOperator(&w), 0);
    }
    // The waiter numbers refer to the operators saved above, which is where the per-operator
    // headings get "Ewa" and "Jan". Cash records carry ident 0, and Add picks their status flag by
    // that.
    Add(1, 1, kClosedKindReceipt, 80, "");
    Add(2, 1, kClosedKindRw, 15, "kuchnia");
    Add(3, 2, kClosedKindRw, 5, "bar");
    Add(0, 1, kClosedKindCash, 100, "wplata");
    Add(0, 2, kClosedKindCash, -30, "wyplata");
  }
  static void Add(int ident, int waiter, int16_t kind, double zl, const char* text) {
    ClosedBillRecord b{};
    b.IdentDok = ident;
    b.RodzajDok = kind;
    b.Wartosc = zl * kZl;
    b.StatusZam = ident ? 0x4000 : 0x2000;
    b.NrOperatoraRozliczenia = static_cast<int16_t>(waiter);
    PutText(b.Opis, text);
    PutText(b.DataZamkniecia, "26.03.14");
    PutText(b.GodzZamkniecia, "12:00:00");
    CRachunki bills;
    // A failed assertion leaves only Add, so SetUp carries on with the next bill, but gtest then
    // skips the test body.
    ASSERT_EQ(bills.AppendClosedBillRecord(b), 0);
  }
  // The report's lines without their padding and without empty lines.
  std::string Lines() const {
    // A line is handled only when its newline arrives, so text after the last newline would be
    // dropped.
    std::string out, line;
    for (char c : Report()) {
      if (c != '\n') {
        line += c;
        continue;
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      // Leading spaces are skipped and inner runs shrink to one, so "  Ewa      15.00" becomes
      // "Ewa 15.00" and the expected texts need no column widths.
      std::string squeezed;
      for (char d : line)
        if (d != ' ' || (!squeezed.empty() && squeezed.back() != ' ')) squeezed += d;
      if (!squeezed.empty()) out += squeezed + "\n";
      line.clear();
    }
    return out;
  }
};

TEST_F(ShiftReportOptions, OptionWordsAgainstTheLinesPrinted) {
  const std::string sep(37, '-');  // a separator as wide as the print-out
  // (The title is one character wider than the print-out: cut.)
  const std::string rw =
      sep + "\n" + std::string("RW typu zużycie (bez strat i surowców)"_mz).substr(0, 37) + "\n" + sep + "\n";
  const std::string kp = sep + "\nKP/KW\n" + sep + "\n";
  const std::string work = sep + "\n" + std::string("Czas pracy operatorów"_mz) + "\n" + sep + "\n";
  // `present` must occur as one unbroken block, which also fixes the order of its lines; `absent`
  // is a list split at '|', and none of its parts may occur. An empty `present` matches any
  // report.
  struct Case {
    int options;
    std::string present, absent;
  };
  // With 0x41 each operator's total comes first, then a separator and that operator's own entries.
  // The word is run twice, once for the internal issues and once for the cash block.
  const Case cases[] = {
      {0, "", "RW typu|KP/KW|Czas pracy operator"},
      {0x40, rw + "kuchnia 15.00\nbar 5.00\n" + kp + "wplata 100.00\nwyplata -30.00\n", "Czas pracy operator"},
      {0x41, rw + "Ewa 15.00\n" + sep + "\nkuchnia 15.00\nJan 5.00\n" + sep + "\nbar 5.00\n", ""},
      {0x41, kp + "Ewa 100.00\n" + sep + "\nwplata 100.00\nJan -30.00\n" + sep + "\nwyplata -30.00\n", ""},
      {0x1000,
       work + "Ewa\n2026.03.14 08:00 - 2026.03.14 16:30\nCzas pracy: 8h 30min\nJan\n2026.03.14 10:00 - 2026.03.14 12:15\n"
              "Czas pracy: 2h 15min\n",
       "Kierowca|Ola|RW typu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    ASSERT_EQ(IniFileCall(2, "Gastro", "RaportZmiany", "%d", c.options), 0);
    WaiterRecord w{};
    w.number = 1;
    w.type = kOperatorWaiter;
    // The second argument 0 asks for an X report, which leaves the bills unmarked, so every case
    // sees the same five.
    ASSERT_EQ(PrintShiftReport(&w, 0, 1, 0), 0);
    const std::string lines = Lines();
    EXPECT_NE(lines.find(c.present), std::string::npos) << lines;
    size_t at = 0;
    // For "Kierowca|Ola|RW typu" the bars are at 8 and 12, so the parts start at 0, 9 and 13; the
    // last has no bar and ends the loop.
    while (at < c.absent.size()) {
      const size_t bar = c.absent.find('|', at);
      const std::string part = c.absent.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
      if (!part.empty()) EXPECT_EQ(lines.find(part), std::string::npos) << part;
      at = bar == std::string::npos ? c.absent.size() : bar + 1;
    }
    // None of these words contains 0x80, so no stock update may have been requested.
    EXPECT_STREQ(HostTestManagerCalls(1), "");
  }
}

TEST_F(ShiftReportOptions, StockUpdateAfterTheReportFromTheShiftsStart) {
  ASSERT_EQ(IniFileCall(2, "Gastro", "RaportZmiany", "%d", 0x80), 0);
  COpcjeOgolne o;
  o.Load();
  // The length is capped at 8 because the date may fill its field without a terminator.
  const std::string start(o.Data().global.shiftStartDate, strnlen(o.Data().global.shiftStartDate, 8));
  WaiterRecord w{};
  w.number = 1;
  w.type = kOperatorWaiter;
  ASSERT_EQ(PrintShiftReport(&w, 0, 1, 0), 0);
  std::string expected;
  for (int kind : {811, 24, 805, 118, 121})
    expected += "HostRecountStock(" + std::to_string(kind) + ",\"" + start + "\",0xE0001);";
  // Comparing the whole string checks the five calls, their order and that nothing else was
  // called.
  EXPECT_EQ(std::string(HostTestManagerCalls(1)), expected);
}

// The blocks' order: the internal issues and cash in/out after the
// products and before the discounts and the price levels.
TEST_F(ShiftReportOptions, InternalIssuesAndCashComeBeforeDiscountsAndPriceLevels) {
  {
    // The receipt (the first bill) carries a discount.
    CRachunki bills;
    ASSERT_EQ(bills.OtworzPlikRachunkowZakonczonych(), 0);
    // Reading fills the shared current record, which is edited in place and written back to the
    // same position. The ident check makes sure that it is the receipt.
    ASSERT_EQ(bills.OdczytajRekordRachunkuZakonczonego(0), 0);
    ASSERT_EQ(+CRachunki::ClosedCurrent()->IdentDok, 1);
    CRachunki::ClosedCurrent()->KwotaRabatu = 8 * kZl;
    ASSERT_EQ(bills.WriteClosedBillRecord(0), 0);
    bills.ZamknijPlikRachunkowZakonczonych();
  }
  // The lines agree with the receipt: 72.00 after an 8.00 discount plus 8.00 undiscounted gives
  // its 80.00.
  OrderItemRecord lines[2]{};
  PutText(lines[0].Nazwa, "Zupa");
  lines[0].Identyfikator = 5;
  lines[0].Ilosc = 1000;
  lines[0].NrCeny = 1;
  lines[0].Rabat = 10000;
  lines[0].WartoscBezRabatu = 80 * kZl;
  lines[0].WartoscBrutto = 72 * kZl;
  PutText(lines[1].Nazwa, "Kawa");
  lines[1].Identyfikator = 6;
  lines[1].Ilosc = 1000;
  lines[1].NrCeny = 1;
  lines[1].WartoscBrutto = lines[1].WartoscBezRabatu = 8 * kZl;
  char name[260] = {};
  BuildRegisterFileName(GASTRO_ZAMOWIENIE, 1, name);
  // Success is 1 here, unlike the 0 of the other calls.
  ASSERT_EQ(HostWriteRegisterFile(name, ModuleDescriptor(1270), lines, 2), 1);
  ASSERT_EQ(IniFileCall(2, "Gastro", "RaportZmiany", "%d", 0x40 | 0x100 | 0x200 | 0x800), 0);
  WaiterRecord w{};
  w.number = 1;
  w.type = kOperatorWaiter;
  ASSERT_EQ(PrintShiftReport(&w, 0, 1, 0), 0);
  const std::string text = Lines();
  const size_t rw = text.find("RW typu"), kp = text.find("KP/KW"), discounts = text.find("Rabaty procentowe"),
               prices = text.find("Poziomy cenowe");
  // A missing heading gives npos, the largest value, so a missing `prices` would pass the last
  // comparison unnoticed. `kp` needs no check of its own: npos could not be less than a found
  // `discounts`.
  ASSERT_NE(rw, std::string::npos) << text;
  ASSERT_NE(discounts, std::string::npos) << text;
  ASSERT_NE(prices, std::string::npos) << text;
  EXPECT_LT(rw, kp) << text;
  EXPECT_LT(kp, discounts) << text;
  EXPECT_LT(discounts, prices) << text;
}

}  // namespace
}  // namespace mesora
