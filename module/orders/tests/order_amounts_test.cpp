// Order-line amounts and the header totals from the stored lines.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "module/orders/zamowienie.h"
#include "module/orders/tests/order_fixture.h"

namespace {

using namespace mesora;
using mesora::test::OrderFolderTest;

// Builds a zeroed line, so fields not passed here, such as Data, Godz and Status3, start empty.
// Quantities are in thousandths (2000 is two pieces), money in 1/10000 of a zloty, and the
// discount in thousandths of a percent (12500 is 12.5%).
OrderItemRecord Item(int32_t quantity, double listPrice, double price, int32_t discount, uint16_t status = 0) {
  OrderItemRecord l{};
  l.Ilosc = quantity;
  l.CenaBezRabatu = listPrice;
  l.CenaBrutto = price;
  l.Rabat = discount;
  l.Status = status;
  return l;
}

// Each case runs RecalcOrderItem once. With fromDiscount 1 the price comes from the discount:
// 100000 less 12.5% is 87500, and two pieces make 175000. With 0 the discount comes from the
// price: 90000 of 100000 gives 10000. A frozen price ignores fromDiscount, so 95000 stays and the
// stored 20000 becomes 5000. Rounding is to 100 units: 33333 becomes 33300, and the list value
// 99999 becomes 100000.
TEST(OrderAmounts, PriceDiscountAndValues) {
  struct Case {
    const char* what;
    OrderItemRecord in;
    int fromDiscount;
    double price, value, listValue;
    int32_t discount;
  } cases[] = {
      {"discount sets the price", Item(2000, 100000, 0, 12500), 1, 87500, 175000, 200000, 12500},
      {"price sets the discount", Item(2000, 100000, 90000, 0), 0, 90000, 180000, 200000, 10000},
      {"zero list price keeps the discount", Item(1000, 0, 50000, 3000), 0, 50000, 50000, 0, 3000},
      {"a third-flag price is frozen",
       [] {
         auto l = Item(1000, 100000, 95000, 20000);
         l.Status3 = 0x1;
         return l;
       }(),
       1, 95000, 95000, 100000, 5000},
      {"frozen by bit 0x1000000 too",
       [] {
         auto l = Item(1000, 100000, 95000, 20000);
         l.Status3 = 0x1000000;
         return l;
       }(),
       1, 95000, 95000, 100000, 5000},
      {"rounded to the grosz", Item(3000, 33333, 0, 0), 1, 33300, 99900, 100000, 0},
  };
  for (auto& c : cases) {
    // RecalcOrderItem rewrites the record in place, so the case's input is copied first.
    OrderItemRecord l = c.in;
    RecalcOrderItem(&l, c.fromDiscount);
    EXPECT_DOUBLE_EQ(+(l.CenaBrutto), c.price) << c.what;
    EXPECT_DOUBLE_EQ(+(l.WartoscBrutto), c.value) << c.what;
    EXPECT_DOUBLE_EQ(+(l.WartoscBezRabatu), c.listValue) << c.what;
    EXPECT_EQ(+(l.Rabat), c.discount) << c.what;
  }
}

// The cancelled quantity is taken off the line: 3000 less 3000 leaves nothing to charge or
// prepare, while the cancelled value keeps 3 x 100000.
TEST(OrderAmounts, CancellationDeductionKitchenFlagsAndDate) {
  OrderItemRecord c = Item(3000, 100000, 100000, 0, kItemCancelled | kItemKitchen);
  c.IloscStorno = 3000;
  c.IloscKuchnia = 3000;
  RecalcOrderItem(&c, 0);
  EXPECT_EQ(+(c.Ilosc), 0);
  EXPECT_EQ(+(c.IloscKuchnia), 0);
  EXPECT_DOUBLE_EQ(+(c.WartoscBrutto), 0);
  EXPECT_DOUBLE_EQ(+(c.WartoscStorno), 300000);

  // Without kItemCancelled a cancelled quantity has no meaning, so the recalculation resets it to
  // 0.
  OrderItemRecord notCancelled = Item(1000, 100000, 100000, 0);
  notCancelled.IloscStorno = 500;
  RecalcOrderItem(&notCancelled, 0);
  EXPECT_EQ(+(notCancelled.IloscStorno), 0);

  // The kitchen has 1000 of the 2000 ordered, so the line counts as printed but must print again.
  // Once both quantities are 2000, the second call on the same record has to clear the print-again
  // bit left by the first.
  OrderItemRecord k = Item(2000, 100000, 100000, 0, kItemKitchen);
  k.IloscKuchnia = 1000;
  RecalcOrderItem(&k, 0);
  EXPECT_EQ(+(k.Status & 0xF), kItemKitchen | kItemPrinted | kItemPrintAgain);
  k.IloscKuchnia = 2000;
  RecalcOrderItem(&k, 0);
  EXPECT_EQ(+(k.Status & 0xF), kItemKitchen | kItemPrinted);

  // A line without the kitchen flag loses both print bits and is marked as needing no preparation.
  OrderItemRecord bar = Item(1000, 100000, 100000, 0, kItemPrinted | kItemPrintAgain);
  RecalcOrderItem(&bar, 0);
  EXPECT_EQ(+(bar.Status & 0xF), kItemNoPreparation);

  // The deducted value follows the price charged, not the list price: 2 x 60000.
  OrderItemRecord d = Item(2000, 100000, 60000, 0, kItemDeducted);
  RecalcOrderItem(&d, 0);
  EXPECT_DOUBLE_EQ(+(d.WartoscOdjeta), 120000);

  // The clock is fixed because an empty date makes the recalculation stamp the line with the
  // current date and time. It is released at the end, so that later tests do not run on the frozen
  // time.
  HostTestFixClockAt("24.03.15", "12:30:00");
  OrderItemRecord fresh = Item(1000, 100000, 100000, 0);
  RecalcOrderItem(&fresh, 0);
  EXPECT_STREQ(fresh.Data, "24.03.15");
  EXPECT_STREQ(fresh.Godz, "12:30:00");
  OrderItemRecord dated = Item(1000, 100000, 100000, 0);
  PutText(dated.Data, "24.03.14");
  RecalcOrderItem(&dated, 0);
  EXPECT_STREQ(dated.Godz, "") << "a line with a date is not given a time";
  HostTestReleaseClock(0);
}

class HeaderTotals : public OrderFolderTest {};

TEST_F(HeaderTotals, FromTheStoredLines) {
  // The handed-out quantity is set after the recalculation and equals the ordered one, so a line
  // counts as handed out unless a case resets it.
  auto line = [](const char* name, int32_t q, double listPrice, double price, uint16_t status = 0) {
    OrderItemRecord l = Line(name, 1, q, listPrice);
    l.CenaBrutto = price;
    l.Status = status;
    RecalcOrderItem(&l, 0);
    l.IloscWydana = l.Ilosc;
    return l;
  };
  OrderItemRecord cancelled = line("Anulowana", 2000, 50000, 50000, kItemCancelled);
  // The cancelled quantity has to be in place before the second recalculation, which moves 2 x
  // 50000 into the cancelled value. Two such lines give the 200000 expected below.
  cancelled.IloscStorno = 2000;
  RecalcOrderItem(&cancelled, 0);
  OrderItemRecord longName = line("Bardzo dluga nazwa dania", 1000, 10000, 10000);
  OrderItemRecord notOut = line("Kawa", 1000, 0, 20000, kItemKitchen);
  notOut.IloscWydana = 0;
  OrderItemRecord component = line("Frytki", 1000, 0, 0, kItemSetComponent);
  component.IloscWydana = 0;
  OrderItemRecord addon = line("Sos", 1000, 0, 5000, kItemAddOn | kItemDeducted | kItemMarksOrder);

  // In the discount case the amount is 90000 + 2.5 x 80000 = 290000, and only the first line adds
  // a discount, 100000 - 90000. The summary writes a quantity before the name only when it is not
  // one piece.
  struct Case {
    const char* what;
    std::vector<OrderItemRecord> lines;
    double amount, discount, cancelledValue, deducted;
    int cancelledLines;
    uint32_t status;  // the low bits 0x1, 0x2, 0x4, 0x8, 0x400
    std::string summary;
  } cases[] = {
      {"only cancelled lines", {cancelled, cancelled}, 0, 0, 200000, 0, 2, 0x2, ""},
      {"discount, a piece and 2.5 pieces",
       {line("Zupa", 1000, 100000, 90000), line("Piwo", 2500, 80000, 80000)},
       290000, 10000, 0, 0, 0, 0x2, "Zupa,2.5*Piwo,"},
      {"a list price of 0 adds no discount", {line("Woda", 1000, 0, 30000)}, 30000, 0, 0, 0, 0, 0x2, "Woda,"},
      {"names cut to 12, kitchen and not handed out",
       {longName, notOut}, 30000, 0, 0, 0, 0, 0x1 | 0x8, "Bardzo dluga,Kawa,"},
      {"a set component does not hold the order back", {component}, 0, 0, 0, 0, 0, 0x2, "Frytki,"},
      {"deducted add-on marks the order, not in the summary", {addon}, 5000, 0, 0, 5000, 0, 0x2 | 0x400, ""},
  };
  int ident = 500;
  for (auto& c : cases) {
    // A new identifier for each case keeps the lines stored for one case out of the next.
    ++ident;
    StoreLines(ident, c.lines);
    OrderHeaderRecord h{};
    h.IdentDok = ident;
    // Stale bits are set on purpose: the upper half, 0x2000 and the low four must be cleared or
    // worked out again from the lines, while 0x0100 must survive.
    h.StatusZam = 0xFFFF0000u | 0x2000 | 0x0100 | 0xF;
    RecalcOrderHeaderTotals(&h);
    EXPECT_DOUBLE_EQ(+(h.Wartosc), c.amount) << c.what;
    EXPECT_DOUBLE_EQ(+(h.KwotaRabatu), c.discount) << c.what;
    EXPECT_DOUBLE_EQ(+(h.WartoscStorn), c.cancelledValue) << c.what;
    EXPECT_DOUBLE_EQ(+(h.OdjeteDodatki), c.deducted) << c.what;
    EXPECT_EQ(+(h.IloscStorn), c.cancelledLines) << c.what;
    EXPECT_EQ(+(h.StatusZam), 0x0100 | c.status) << c.what;
    EXPECT_EQ(std::string(h.Podsumowanie), c.summary) << c.what;
  }
}

// Names are cut to 12 characters and each takes a comma. The first five use 45 characters, "Zupa
// pomidor," would make 58 and is left out, yet the shorter "Sok," still fits and ends the text at
// 49.
TEST_F(HeaderTotals, SummaryStaysWithin50AndTheLatestTimeIsKept) {
  std::vector<OrderItemRecord> lines;
  for (const char* n : {"Pierogi ruskie", "Schabowy z ziemniakami", "Kompot", "Herbata", "Ser",
                        "Zupa pomidorowa", "Sok"}) {
    OrderItemRecord l = Line(n, 1, 1000, 10000);
    PutText(l.Godz, "10:00:00");
    lines.push_back(l);
  }
  // Change and cancellation times compete with the entry times: 11:15 beats both 10:45 and the
  // 10:00 of the other lines.
  PutText(lines[2].GodzZmiany, "11:15:00");
  PutText(lines[4].GodzStorno, "10:45:00");
  StoreLines(601, lines);
  OrderHeaderRecord h{};
  h.IdentDok = 601;
  RecalcOrderHeaderTotals(&h);
  EXPECT_LE(std::string(h.Podsumowanie).size(), 50u);
  EXPECT_EQ(std::string(h.Podsumowanie), "Pierogi rusk,Schabowy z z,Kompot,Herbata,Ser,Sok,");
  EXPECT_STREQ(h.GodzZmiany, "11:15:00");

  // An order opened before midnight: the times count from its opening, so
  // what was entered after midnight is the latest, and a time still before
  // the opening's time of day is of the next day.
  struct {
    const char* opened;
    const char* lineTimes[3];
    const char* latest;
  } overMidnight[] = {
      {"23:50:00", {"23:50:00", "00:20:00", "23:55:00"}, "00:20:00"},
      {"23:50:00", {"23:58:00", "01:10:00", "00:05:00"}, "01:10:00"},
      {"08:00:00", {"09:00:00", "07:30:00", "12:00:00"}, "07:30:00"},
  };
  int ident = 610;
  for (const auto& c : overMidnight) {
    std::vector<OrderItemRecord> timed;
    for (const char* t : c.lineTimes) {
      OrderItemRecord l = Line("Kawa", 1, 1000, 10000);
      PutText(l.Godz, t);
      timed.push_back(l);
    }
    StoreLines(++ident, timed);
    OrderHeaderRecord o{};
    o.IdentDok = ident;
    PutText(o.GodzOtwarcia, c.opened);
    // The header starts with its opening time as the latest, so the result has to come from the
    // lines. For 23:50, the time 00:20 counts as 30 minutes later and beats 23:55, which is only
    // 5.
    PutText(o.GodzZmiany, c.opened);
    RecalcOrderHeaderTotals(&o);
    EXPECT_STREQ(o.GodzZmiany, c.latest) << c.opened << " " << c.lineTimes[1];
  }

  // A header with identifier 0 has no stored lines to total, so it must come back untouched, even
  // the low status bits that are otherwise cleared.
  OrderHeaderRecord never{};
  never.StatusZam = 0xF;
  never.Wartosc = 5;
  RecalcOrderHeaderTotals(&never);
  EXPECT_EQ(+(never.StatusZam), 0xFu);
  EXPECT_DOUBLE_EQ(+(never.Wartosc), 5);
}

}  // namespace

namespace {

class OrderLineLog : public mesora::test::OrderFolderTest {};

// Quantities are logged with three decimals (2500 as 2.500) and the name is padded to 40
// characters, here 4 + 36. A null line is allowed and logs the text alone.
TEST_F(OrderLineLog, LineWithItsQuantitiesOrTheTextAlone) {
  mesora::OrderItemRecord l = Line("Zupa", 1, 2500, 10000);
  l.IloscStorno = 500;
  l.NrOperatoraStorno = 4;
  mesora::LogOrderLine(&l, "storno");
  mesora::LogOrderLine(nullptr, "bez pozycji");
  std::ifstream in(folder_ / "LOG" / "MESORA.LOG");
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  const std::string name = std::string("Zupa") + std::string(36, ' ');
  EXPECT_NE(first.find(": " + name + " - il=2.500 il.storn=0.500 op.storn=4 - storno"), std::string::npos) << first;
  // Whatever precedes the first ": " is left out of the comparison.
  EXPECT_EQ(second.substr(second.find(": ") + 2), "bez pozycji");
}

}  // namespace
