// The tables report over stored closed bills and their orders: the totals
// block alone, tables with and without a hall, the name filter, merged
// tables and the category marks.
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
#include "module/reports/tables_report.h"
#include "module/reports/tests/reports_fixture.h"

namespace mesora {
namespace {

constexpr double kZl = 10000;

class TablesReport : public test::ReportsFolder {
 protected:
  void SetUp() override {
    ReportsFolder::SetUp();
    EnsureBillSumFields();
    // Table 4 of hall 1: soup and coffee; table 5: coffee; a bill without
    // a table: juice of category 9.
    AddBill(11, 1, 4, 25, {{"ZUPA dnia", 10, 1, 1000, 15}, {"Kawa", 20, 2, 2000, 10}});
    AddBill(12, 1, 5, 8, {{"Kawa", 20, 2, 1000, 8}});
    AddBill(13, 0, 0, 6, {{"Sok", 30, 9, 1000, 6}});
  }
  struct Line {
    const char* name;
    int16_t id, category;
    int32_t quantity;
    double zl;
  };
  static void AddBill(int ident, int16_t hall, int16_t table, double zl, const std::vector<Line>& items) {
    ClosedBillRecord b{};
    b.IdentDok = ident;
    b.NrZamowienia = static_cast<int16_t>(ident - 10);
    b.RodzajDok = 1;
    b.Wartosc = zl * kZl;
    b.Gotowka = zl * kZl;
    b.StatusZam = 0x4000;
    b.NrSali = hall;
    b.NrStolika = table;
    b.IloscOsob = 2;
    b.NrRaportuZmiany = 10;
    b.FlagiRaportu = 0x02;
    PutText(b.DataZamkniecia, "26.03.01");
    PutText(b.GodzZamkniecia, "12:00:00");
    CRachunki bills;
    ASSERT_EQ(bills.AppendClosedBillRecord(b), 0);
    std::vector<OrderItemRecord> lines;
    for (const Line& l : items) {
      OrderItemRecord r{};
      PutText(r.Nazwa, l.name);
      r.Identyfikator = l.id;
      r.Kategoria = static_cast<uint16_t>(l.category);
      r.Ilosc = l.quantity;
      r.WartoscBrutto = l.zl * kZl;
      lines.push_back(r);
    }
    char name[260] = {};
    BuildRegisterFileName(GASTRO_ZAMOWIENIE, ident, name);
    ASSERT_EQ(HostWriteRegisterFile(name, ModuleDescriptor(1270), lines.data(), static_cast<int32_t>(lines.size())), 1);
  }
  // Every category chosen but those given.
  static void ChooseCategoriesBut(std::vector<int> left) {
    std::vector<uint8_t> marks(8192, 0xFF);
    for (int c : left) marks[static_cast<size_t>(c / 8)] &= static_cast<uint8_t>(~(1u << (c % 8)));
    ASSERT_EQ(HostWriteMarkSet(kTablesCategoryMarks, marks.data()), 0);
  }
  static TablesRangeRecord Period(int options, const char* filter = "") {
    TablesRangeRecord r{};
    r.range.kind = kRangeByShifts;
    r.range.shiftFrom = r.range.shiftTo = 10;
    r.range.options = static_cast<int16_t>(kRangeClosedShifts | options);
    PutText(r.nameFilter, filter);
    return r;
  }
  static size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

TEST_F(TablesReport, OptionsDecideTheBlocks) {
  ChooseCategoriesBut({});
  struct Case {
    int options;
    const char* filter;
    std::vector<std::pair<std::string, size_t>> counts;  // a text and how often it appears
  };
  const Case cases[] = {
      // Without products and categories: the totals block only.
      {0, "", {{"Sala:", 0}, {"Kawa", 0}}},
      // Each table, the one without a hall too, with its products.
      {kTablesProducts, "", {{"Sala:1   Stolik:4", 2}, {"Sala:1   Stolik:5", 2}, {"Sala:0   Stolik:0", 2}, {"Kawa", 2}}},
      // The filter is case-blind: "zupa" finds "ZUPA dnia" only.
      {kTablesProducts, "zupa", {{"FILTR NA NAZW", 1}, {"ZUPA dnia", 1}, {"Kawa", 0}, {"Sok", 0}}},
      // Tables not split: coffee of two tables is one line, no table block.
      {kTablesProducts | kTablesNotSplit, "", {{"Kawa", 1}, {"Stolik:4", 0}}},
      // The bills of each table, under the table (the order number is cut
      // on a printer 37 characters wide).
      {kTablesProducts | kTablesBills, "", {{"12:00:00 #000", 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    SCOPED_TRACE(c.filter);
    ASSERT_EQ(RunTablesReport(Period(c.options, c.filter), 0, 1), 0);
    const std::string r = Report();
    EXPECT_EQ(Count(r, "O G "), 1u) << r;
    for (const auto& [part, n] : c.counts) EXPECT_EQ(Count(r, part), n) << part << "\n" << r;
  }
  // Merged coffee: 2 + 1 pieces, 18.00.
  ASSERT_EQ(RunTablesReport(Period(kTablesProducts | kTablesNotSplit), 0, 1), 0);
  char coffee[64];
  std::snprintf(coffee, sizeof coffee, "%-21s%6s%10.2f", "Kawa", "3", 18.0);
  EXPECT_NE(Report().find(coffee), std::string::npos) << Report();
}

TEST_F(TablesReport, ACategoryLeftOutKeepsItsValueInTheTotals) {
  ChooseCategoriesBut({9});
  ASSERT_EQ(RunTablesReport(Period(kTablesProducts | kTablesCategories), 0, 1), 0);
  const std::string r = Report();
  EXPECT_EQ(Count(r, "Sok"), 0u) << r;
  EXPECT_EQ(Count(r, "Kategoria 9"), 0u) << r;
  EXPECT_EQ(Count(r, "Kategoria 2"), 1u) << r;
  EXPECT_EQ(Count(r, "ZASTOSOWANO FILTR KATAGORII"), 1u) << r;
  // The table without a hall still has its bill of 6.00 in its totals.
  const size_t block = r.find("Sala:0   Stolik:0");
  ASSERT_NE(block, std::string::npos) << r;
  EXPECT_NE(r.find("6.00", block), std::string::npos) << r;
}

TEST_F(TablesReport, NoBillInThePeriodAndTheStoredFilter) {
  TablesRangeRecord none = Period(0);
  none.range.shiftFrom = none.range.shiftTo = 11;
  EXPECT_EQ(RunTablesReport(none, 0, 1), 1);
  EXPECT_NE(Boxes().find("Brak danych do wydrukowania"), std::string::npos) << Boxes();
  // The filter keeps its commas through the settings text.
  TablesRangeRecord stored = Period(kTablesProducts, "a,b");
  TablesRangeRecord back{};
  ParseTablesRange(FormatTablesRange(stored).c_str(), back);
  EXPECT_STREQ(back.nameFilter, "a,b");
  EXPECT_EQ(back.range.options, stored.range.options);
  EXPECT_EQ(back.range.shiftTo, 10);
}

TEST_F(TablesReport, ThePeriodDialogTakesTheKindTheBoxesAndTheFilter) {
  TablesRangeRecord r = Period(kTablesProducts);
  // By shifts: the dates cannot be typed; by dates the shift numbers go.
  ASSERT_EQ(HostTestSetDialogScript("expect-state 0x4016 2 1\nexpect-value 0x4108 10\n"
                                    "choose 16758 0\nexpect-value 0x4108 0\nexpect-state 0x4016 2 0\n"
                                    "set 0x4016 \"26.03.01\"\nclick 0x4117\nset 0x4120 \"kawa, duża\"\nkey F12\n"),
            0);
  EXPECT_EQ(RunTablesRangeDialog(&r), dialogs::kOk);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_EQ(r.range.kind, kRangeByDates);
  EXPECT_STREQ(r.range.dateFrom, "26.03.01");
  EXPECT_EQ(r.range.options, kRangeClosedShifts | kTablesProducts | kTablesBills);
  EXPECT_STREQ(r.nameFilter, "kawa, duża"_mz);
}

}  // namespace
}  // namespace mesora
