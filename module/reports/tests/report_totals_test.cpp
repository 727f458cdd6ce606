// The totals of a day's closed bills and their block in the report file,
// the tallies of order lines and the cash declaration's lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/inc/text_field.h"
#include "module/reports/report_lines.h"
#include "module/reports/report_totals.h"
#include "module/reports/tests/reports_fixture.h"

namespace mesora {
namespace {

using test::ReportsFolder;
// Feeds hand-made closed bills, order lines and cash declarations to the report code, and checks
// both the sums in memory and the text written from them. Amounts are held in ten-thousandths of a
// zloty, so 80.00 is 800000, and this factor converts the zlotys used in the tests. Records are
// accumulated into a totals object first, then printed into a cleared line buffer, which
// ReportLinesOf writes to the report file and reads back. The expected lines are built by small
// formatters that repeat the report's column widths.
constexpr double kZl = 10000;

// Lines of a 37-character report: value only, quantity only, both, text.
std::string V(const char* text, double zl) {
  char out[80];
  std::snprintf(out, sizeof out, "%-26.26s%11.2f", text, zl);
  return out;
}
std::string Q(const char* text, int count) {
  char out[80];
  std::snprintf(out, sizeof out, "%-31.31s%6.0d", text, count);  // a count of 0 is blanks
  return out;
}
// 21 + 6 + 10 columns. The count is passed as text, so a zero prints as "0" here, while Q leaves
// it blank.
std::string QV(const char* text, const char* count, double zl) {
  char out[80];
  std::snprintf(out, sizeof out, "%-21.21s%6s%10.2f", text, count, zl);
  return out;
}
// Pads to the full width, so T("") is a line of 37 spaces and not an empty string.
std::string T(const char* text) {
  char out[80];
  std::snprintf(out, sizeof out, "%-37.37s", text);
  return out;
}

// Takes zlotys and leaves all payment fields at zero for the caller to fill. Records flagged
// 0x2000, used here for opening cash and for cash paid in or out, get no document number.
ClosedBillRecord Bill(int16_t kind, double total, uint32_t flags = 0) {
  ClosedBillRecord b{};
  b.RodzajDok = kind;
  b.Wartosc = total * kZl;
  b.StatusZam = flags;
  b.IdentDok = (flags & 0x2000) ? 0 : 1;
  return b;
}

// The fixture day: opening cash 200.00; #0001 receipt 80.00 = 50.00 cash
// + 30.00 card, fiscalised, 2 guests, a void of 2 pieces worth 10.00;
// #0002 45.50 paid 50.00 cash with 4.50 change, unfiscalised, no guests;
// #0003 invoice 120.00 by transfer, 3 guests; #0004 RW 15.00 cash;
// #0005 delivery 35.00 cash, commission 5.00, fiscalised; a cash return
// of -20.00; KP 100.00 and KW -30.00.
std::vector<ClosedBillRecord> FixtureDay() {
  std::vector<ClosedBillRecord> day;
  ClosedBillRecord opening = Bill(kClosedKindOpeningCash, -200, 0x2000);  // stored negative
  day.push_back(opening);
  ClosedBillRecord b1 = Bill(kClosedKindReceipt, 80, 0x4000);
  b1.Gotowka = 50 * kZl;
  b1.Karta = 30 * kZl;
  b1.IloscOsob = 2;
  b1.IloscStorn = 1;
  b1.WartoscStorn = 10 * kZl;
  day.push_back(b1);
  ClosedBillRecord b2 = Bill(kClosedKindReceipt, 45.5);
  b2.Gotowka = 50 * kZl;
  // 50.00 handed over less 4.50 change leaves the 45.50 of the bill.
  b2.Reszta = 4.5 * kZl;
  day.push_back(b2);
  ClosedBillRecord b3 = Bill(kClosedKindInvoice, 120);
  b3.Przelew = 120 * kZl;
  b3.IloscOsob = 3;
  day.push_back(b3);
  ClosedBillRecord b4 = Bill(kClosedKindRw, 15);
  b4.Gotowka = 15 * kZl;
  day.push_back(b4);
  ClosedBillRecord b5 = Bill(kClosedKindReceipt, 35, 0x4000 | 0x100);
  b5.Gotowka = 35 * kZl;
  b5.NrKierowcy = 3;
  b5.ProwizjaKierowcy = 5 * kZl;
  day.push_back(b5);
  ClosedBillRecord ret = Bill(kClosedKindReturn, -20);
  ret.Gotowka = -20 * kZl;
  day.push_back(ret);
  day.push_back(Bill(kClosedKindCash, 100, 0x2000));
  day.push_back(Bill(kClosedKindCash, -30, 0x2000));
  return day;
}

class Totals : public ReportsFolder {
 protected:
  void SetUp() override {
    ReportsFolder::SetUp();
    // These names label the payment lines in the printed block, so the expected texts depend on
    // them.
    const std::pair<int, const char*> forms[] = {{1, "Gotówka"_mz}, {2, "Przelew"}, {3, "Czek"}, {12, "Karta"}, {13, "Bon"}};
    for (const auto& f : forms) HostTestSetPaymentFormName(f.first, f.second);
    HostTestSetCurrency(1, "EUR", 4.3 * kZl);
  }
  void TearDown() override {
    // Names and the currency are set in the host, not in the data folder, so removing the folder
    // would not undo them.
    for (int form : {1, 2, 3, 12, 13}) HostTestSetPaymentFormName(form, nullptr);
    HostTestSetCurrency(1, nullptr, 0);
    ReportsFolder::TearDown();
  }
  // Uses EXPECT because gtest's ASSERT macros return without a value and can't stand in a function
  // that returns one.
  std::vector<std::string> ReportLinesOf(ReportLineBuffer& b) {
    EXPECT_EQ(b.Reindex(), 0);
    EXPECT_EQ(b.WriteTextFile(), 0);
    std::vector<std::string> lines;
    // Text() looks in the test's folder, so only the file name is taken from the full path.
    std::string text = Text(std::filesystem::path(ReportTextPath()).filename()), line;
    for (char c : text) {
      if (c == '\n') {
        // A line is kept only when its newline arrives; an empty file gives an empty list.
        lines.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    return lines;
  }
};

TEST_F(Totals, FixtureDayBlock) {
  ReportTotals t;
  for (const ClosedBillRecord& b : FixtureDay()) AccumulateClosedBill(&t, b);
  EXPECT_EQ(t.orders, 5);
  // Bills without a guest number count as one guest: 2 + 1 + 3 + 1 + 1 = 8.
  EXPECT_EQ(t.guests, 8);
  ReportLineBuffer b;
  ASSERT_EQ(b.Clear(), 0);
  PrintTotalsBlock(&b, &t);
  // Total: 80 + 45.50 + 120 + 15 + 35 - 20 = 275.50. Cash without the RW: 50 + 45.50 + 35 - 20 =
  // 110.50. Cash on hand: 200 opening + 110.50 + 100 paid in - 30 paid out - 5 commission =
  // 375.50, or 390.50 with the RW's 15. The averages are 275.50 / 5 = 55.10 and 275.50 / 8 =
  // 34.44.
  const std::vector<std::string> expected = {
      V("Ogółem"_mz, 275.50),
      // The invoice, the unfiscalised receipt and the return (not
      // fiscalised either): only the internal issues never are.
      V("W tym nie zafiskalizowano", 145.50),
      V("W tym zwroty", -20.00),
      T(""),
      V("Gotówka stan początkowy"_mz, 200.00),
      QV("Gotówka"_mz, "5", 110.50),
      V("Gotówka (z RW)"_mz, 125.50),
      V("RW Gotówka"_mz, 15.00),
      V("RW Karta", 0),
      V("RW Czek", 0),
      V("RW Bon", 0),
      V("Wpłaty"_mz, 100.00),
      V("Wypłaty"_mz, -30.00),
      QV("Bon", "0", 0),
      QV("Czek", "0", 0),
      QV("Karta", "1", 30.00),
      V("EUR", 0),
      V("Inne 1", 0),
      V("Inne 2", 0),
      V("Inne 3", 0),
      T(""),
      V("Przelew", 120.00),
      T(""),
      V("Prowizja kierowcy", 5.00),
      T(""),
      V("Gotówka stan"_mz, 375.50),
      V("Gotówka stan (z RW)"_mz, 390.50),
      T(""),
      Q("Ilość zamówień"_mz, 5),
      Q("Ilość gości"_mz, 8),
      QV("Ilość paragonów"_mz, "3", 160.50),
      QV("Ilość faktur"_mz, "1", 120.00),
      QV("Ilość faktur do par"_mz, "0", 0),
      QV("Ilość WZ"_mz, "0", 0),
      QV("Ilość RW"_mz, "1", 15.00),
      QV("Ilość RW (surowce)"_mz, "0", 0),
      QV("Ilość RW (fak.og.)"_mz, "0", 0),
      QV("Ilość hotel"_mz, "0", 0),
      QV("Ilość zwrotów"_mz, "1", -20.00),
      Q("Ilość pustych"_mz, 0),
      T(""),
      Q("Ilość stornowań"_mz, 1),
      V("Kwota stornowan", 10.00),
      V("Odjęte dodatki"_mz, 0),
      V("Kwota rabatów"_mz, 0),
      T(""),
      V("Średnio zamówienie"_mz, 55.10),
      V("Średnio gość"_mz, 34.44),
      T(""),
      V("Napiwki", 0),
  };
  const std::vector<std::string> got = ReportLinesOf(b);
  // Stops on a different length, because the loop below indexes expected by the lines received.
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "line " << i + 1;
}

TEST_F(Totals, KindsAndEdges) {
  struct Case {
    const char* what;
    ClosedBillRecord bill;
    // A pointer to member lets one table check different sums; it fits only fields of type double.
    double ReportTotals::*field;
    double expected;
    int orders;
  };
  ClosedBillRecord rwCard = Bill(kClosedKindRw, 40);
  rwCard.Gotowka = 10 * kZl;
  rwCard.Karta = 30 * kZl;
  // The change must leave both sums alone: cash stays 0, and RW cash is the full 10.00, not 9.00.
  rwCard.Reszta = 1 * kZl;
  ClosedBillRecord hotel = Bill(kClosedKindRwHotel, 70);
  hotel.Przelew = 70 * kZl;
  // The fixture day stores this amount as negative; either sign has to come out as a positive
  // opening cash.
  ClosedBillRecord openingPositive = Bill(kClosedKindOpeningCash, 150, 0x2000);
  ClosedBillRecord unfiscalisedReturn = Bill(kClosedKindReturn, -20);
  ClosedBillRecord voids = Bill(kClosedKindReceipt, 20, 0x4000);
  voids.IloscStorn = 2;
  voids.WartoscStorn = 7 * kZl;  // the bytes after the int16 count never join it
  const Case cases[] = {
      {"an RW adds no cash or change", rwCard, &ReportTotals::cash, 0, 1},
      {"an RW's card counts as card", rwCard, &ReportTotals::card, 30 * kZl, 1},
      {"an RW's cash is RW cash", rwCard, &ReportTotals::rwCash, 10 * kZl, 1},
      {"an RW is never unfiscalised", rwCard, &ReportTotals::unfiscalisedAmount, 0, 1},
      {"a return not fiscalised is", unfiscalisedReturn, &ReportTotals::unfiscalisedAmount, -20 * kZl, 0},
      {"a hotel RW's room charge", hotel, &ReportTotals::hotelRwAmount, 70 * kZl, 1},
      {"opening cash stored positive", openingPositive, &ReportTotals::openingCash, 150 * kZl, 0},
      {"opening cash is no total", openingPositive, &ReportTotals::totalAmount, 0, 0},
      {"voided value", voids, &ReportTotals::voidAmount, 7 * kZl, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh totals for each case, so that no bill adds to the result of another.
    ReportTotals t;
    AccumulateClosedBill(&t, c.bill);
    EXPECT_DOUBLE_EQ(t.*c.field, c.expected);
    EXPECT_EQ(t.orders, c.orders);
  }
  // The counts are not doubles and can't go in the table above, so the same bill is added again
  // here.
  ReportTotals t;
  AccumulateClosedBill(&t, voids);
  EXPECT_EQ(t.voidCount, 2);
  EXPECT_EQ(t.guests, 1) << "no guests count as one";
  // No orders: no averages, and no division.
  ReportTotals empty;
  ReportLineBuffer b;
  ASSERT_EQ(b.Clear(), 0);
  PrintTotalsBlock(&b, &empty);
  for (const std::string& line : ReportLinesOf(b)) EXPECT_EQ(line.find("Średnio"_mz), std::string::npos) << line;
}

TEST_F(Totals, TalliesOfLines) {
  SalesTallies tallies;
  OrderItemRecord soup{}, soupAgain{}, wine{}, far{};
  PutText(soup.Nazwa, "Zupa");
  soup.Identyfikator = 5;
  soup.Grupa = 2;
  soup.Ilosc = 1000;
  soup.WartoscBrutto = 12 * kZl;
  soup.WartoscBezRabatu = 15 * kZl;
  // Bit n selects printers[n], so this mask fills slots 0 and 2 and leaves slot 1 empty.
  soup.Drukarki = 0x1 | 0x4;  // printed on printers 1 and 3
  soupAgain = soup;
  soupAgain.Ilosc = 2000;
  soupAgain.WartoscBrutto = 24 * kZl;
  soupAgain.WartoscBezRabatu = 24 * kZl;
  PutText(wine.Nazwa, "Andruty");
  wine.Identyfikator = 9;
  wine.Grupa = 7;
  wine.Ilosc = 500;
  wine.WartoscBrutto = 8 * kZl;
  wine.WartoscBezRabatu = 8 * kZl;
  far = wine;
  far.Grupa = 457;  // slot 7
  // Same name as the wine but another identifier, so it has to stay a separate product row.
  far.Identyfikator = 10;
  for (const OrderItemRecord* l : {&soup, &soupAgain, &wine, &far}) tallies.Add(*l, true, true);
  EXPECT_EQ(tallies.groups[2].quantity, 3000);
  EXPECT_DOUBLE_EQ(tallies.groups[2].value, 36 * kZl);
  // The discount is the value before discount less the value charged: (15 - 12) + (24 - 24) =
  // 3.00.
  EXPECT_DOUBLE_EQ(tallies.groups[2].discount, 3 * kZl);
  // Groups 7 and 457 share this slot: 500 + 500.
  EXPECT_EQ(tallies.groups[7].quantity, 1000);
  EXPECT_EQ(tallies.printers[0].quantity, 3000);
  EXPECT_EQ(tallies.printers[2].quantity, 3000);
  EXPECT_EQ(tallies.printers[1].quantity, 0);
  // A line counts once for each of its printers: (12 + 24) x 2 = 72.00. The wine lines name no
  // printer and add nothing.
  EXPECT_DOUBLE_EQ(tallies.printerSum, 72 * kZl);
  // Four lines give three rows, since both soups have identifier 5.
  ASSERT_EQ(tallies.products.Count(), 3);
  tallies.products.SortByName();
  EXPECT_STREQ(tallies.products.Row(0).name, "Andruty");
  EXPECT_STREQ(tallies.products.Row(2).name, "Zupa");
  // The unary plus gives gtest a plain value instead of a reference to the record's field.
  EXPECT_EQ(+tallies.products.Row(2).quantity, 3000);
}

TEST_F(Totals, CashDeclarationLines) {
  CashDeclarationRecord d{};
  d.counts[0] = 3;   // 3 x 200 zł
  d.counts[12] = 1;  // 1 x 2 gr
  d.cash = CountedCash(d);
  // 3 x 200.00 is 6000000 and 1 x 0.02 is 200.
  EXPECT_DOUBLE_EQ(+d.cash, 6000200);
  d.cheques = 50 * kZl;
  ReportLineBuffer b;
  ASSERT_EQ(b.Clear(), 0);
  // Cash 10.00 short, cheques exactly, vouchers 5.00 over.
  PrintCashDeclaration(&b, &d, 10 * kZl, 0.000001, -5 * kZl);
  const std::string dashes(37, '-');
  const std::vector<std::string> expected = {
      dashes, T("Deklaracja płatności"_mz), dashes, V("Gotówka"_mz, 600.02), V("za mało"_mz, 10.00), T(""),
      dashes, T("Nominały"_mz), T("200 zł -     3"_mz), T("  2 gr -     1"), dashes, V("Czek", 50.00),
      V("Bon", 0), V("za dużo"_mz, 5.00), T(""),
  };
  EXPECT_EQ(ReportLinesOf(b), expected);
  // No counts: no denominations block; negative counts count as none.
  CashDeclarationRecord none{};
  none.counts[3] = -4;
  EXPECT_DOUBLE_EQ(CountedCash(none), 0);
  ReportLineBuffer c;
  ASSERT_EQ(c.Clear(), 0);
  // Puts the count back to zero, so the printing below is checked with no counts at all.
  none.counts[3] = 0;
  PrintDenominations(&c, &none);
  EXPECT_TRUE(ReportLinesOf(c).empty());
}

}  // namespace
}  // namespace mesora
