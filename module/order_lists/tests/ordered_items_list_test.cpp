// The ordered-items list: row texts with their colours, the course
// subtotal and the summary line, the refresh mark, the unit-name match,
// the set helpers, and the list on the order window (cells, tap, picture).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/order_lists/ordered_items_list.h"
#include "module/orders/sets.h"
#include "module/orders/tests/order_fixture.h"
#include "module/orders/tests/world_catalogue.h"
#include "module/order_window/zamowienie2.h"
#include "module/order_window/window_sets.h"
#include "module/core/register_catalogue.h"
#include "module/products/order_line.h"
#include "module/products/product_catalogue.h"

namespace mesora::test {
namespace {

// A cell as a row text carries it: two colours, the third byte, the text.
std::string C(int first, int second, const std::string& text) {
  // The 0x01 after the two numbers puts the text in the cell's first colour. C(4, 4, "2/1") is the
  // bytes 4, 4, 1 and then "2/1"; FillRow takes off the first two and CellLines the third.
  return std::string{static_cast<char>(first), static_cast<char>(second), '\x01'} + text;
}
// A cell of a line of quantity 0 (cancelled): the renderer's code too.
std::string X(int first, int second, const std::string& text) {
  // The first three bytes after the colours are the crossing-out code, and the last 0x01 is the
  // same third byte that C writes.
  return std::string{static_cast<char>(first), static_cast<char>(second)} + "\x01o\x01\x01" + text;
}

std::vector<std::string> Cells(intptr_t text) {
  std::vector<std::string> out;
  // A zero answer gives no cells at all, which keeps it apart from an empty row text in the
  // comparisons.
  if (!text) return out;
  std::string s = reinterpret_cast<const char*>(text);
  size_t start = 0;
  for (size_t end; (end = s.find('\r', start)) != std::string::npos; start = end + 1)
    out.push_back(s.substr(start, end - start));
  // Text after the last '\r' counts as a cell only when there is some. "a\rb\rc\r\r" gives four
  // cells with the last one empty, while "a\rb\rc\r" gives three, so the expected "" at the end
  // proves that the fourth cell is there.
  if (start < s.size()) out.push_back(s.substr(start));
  return out;
}

class OrderedItems : public OrderDialogTest {};

// A UTF-8 text in the module's code page.
std::string Mazovia(const char* utf8) {
  // A Mazovia character takes one byte and its UTF-8 form at least one, so the input length is
  // room enough. A failed conversion gives an empty string, which then shows up as a mismatch.
  std::string out(std::strlen(utf8) + 1, '\0');
  const int n = HostConvertCodePage(6, 1, utf8, static_cast<int>(std::strlen(utf8)), out.data(),
                                    static_cast<int>(out.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

TEST_F(OrderedItems, RowTextsCarryTheLineStateInTextsAndColours) {
  struct Case {
    const char* what;
    // Changes the base line for one case. It runs after the defaults are set, so a case may
    // overwrite any of them, the kitchen quantity included.
    void (*shape)(OrderItemRecord&);
    std::vector<std::string> cells;
  };
  // The base line: "Cola" 2 x 5.00, all of it in the kitchen.
  const Case cases[] = {
      {"kitchen has 1 of 2", [](OrderItemRecord& l) { l.IloscKuchnia = 1000; },
       {C(4, 4, "2/1"), C(4, 4, "Cola"), C(4, 4, "10.00"), ""}},
      {"all in the kitchen", [](OrderItemRecord&) {}, {C(2, 2, "2"), C(2, 2, "Cola"), C(2, 2, "10.00"), ""}},
      {"no preparation", [](OrderItemRecord& l) { l.Status = kItemNoPreparation, l.IloscKuchnia = 0; },
       {C(1, 1, "2"), C(1, 1, "Cola"), C(1, 1, "10.00"), ""}},
      {"an add-on", [](OrderItemRecord& l) { l.Status = kItemAddOn; },
       {C(2, 2, "+2"), C(2, 2, "\n\x05" "Cola"), C(3, 2, "10.00"), ""}},
      {"a cancelled add-on: no +",
       [](OrderItemRecord& l) {
         // With Ilosc at 0 the cells fall back on the cancelled amounts: IloscStorno 1000 is shown
         // as 1 and WartoscStorno 50000 as 5.00.
         l.Status = kItemAddOn | kItemCancelled, l.IloscStorno = 1000, l.Ilosc = 0, l.IloscKuchnia = 0;
         l.WartoscStorno = 50000;
       },
       {X(2, 2, "1"), X(2, 2, "\n\x05" "Cola"), X(3, 2, "5.00"), ""}},
      {"package unit", [](OrderItemRecord& l) { l.Mnoznik = 500, std::memcpy(l.Jm, "kg", 3); },
       {C(2, 2, "2\n0.5kg"), C(2, 2, "Cola"), C(2, 2, "10.00"), ""}},
      {"weight not entered", [](OrderItemRecord& l) { l.Status = 0x20; },
       {C(2, 2, "waga?"), C(2, 2, "Cola"), C(3, 2, "10.00"), ""}},
      {"weight not confirmed", [](OrderItemRecord& l) { l.Status = 0x1000; },
       {C(2, 2, "zatw.\nwagę"_mz), C(2, 2, "Cola"), C(3, 2, "10.00"), ""}},
      {"price not entered", [](OrderItemRecord& l) { l.Status = 0x10; },
       {C(2, 2, "2"), C(2, 2, "Cola"), C(3, 2, "cena?"), ""}},
      {"a discount", [](OrderItemRecord& l) { l.Rabat = 10000, l.WartoscBrutto = 90000; },
       {C(2, 2, "2"), C(2, 2, "Cola"), C(2, 2, "9.00\n-10%"), ""}},
      {"a special price", [](OrderItemRecord& l) { l.ZnacznikiCennika = kItemSpecialPriceList; },
       {C(2, 2, "2"), C(2, 2, "Cola"), C(6, 2, "10.00"), ""}},
      {"all handed to the guest", [](OrderItemRecord& l) { l.IloscWydana = 2000; },
       {C(6, 6, "2"), C(6, 6, "Cola"), C(6, 6, "10.00"), ""}},
      {"part handed to the guest", [](OrderItemRecord& l) { l.IloscWydana = 1000; },
       {C(2, 6, "2\n\x05" "1\x01"), C(2, 2, "Cola"), C(2, 2, "10.00"), ""}},
      {"takeaway with a note", [](OrderItemRecord& l) { l.Status = kItemMarksOrder, std::memcpy(l.Uwagi, "bez lodu", 9); },
       {C(2, 2, "2"), C(2, 2, "Cola\n\x05" "Na wynos bez lodu"), C(2, 2, "10.00"), ""}},
      {"timer minutes", [](OrderItemRecord& l) { l.MinutaWpisu = 75, std::memcpy(l.Uwagi, "szybko", 7); },
       {C(2, 2, "2"), C(2, 2, "Cola\n\x05" "11:15 szybko"), C(2, 2, "10.00"), ""}},
  };
  for (const Case& c : cases) {
    CZamowienie2 w;
    // Quantities are in thousandths and money in ten-thousandths: 2000 is 2 pieces and 50000 is
    // 5.00, so the value cell reads 10.00. Percentages use the money scale, so a Rabat of 10000
    // reads -10%.
    OrderItemRecord l = Line("Cola", 1, 2000, 50000);
    l.IloscKuchnia = 2000;
    // The timer case counts from this time: 75 minutes after 10:00 is the 11:15 it expects.
    std::memcpy(l.Godz, "10:00:00", 9);
    c.shape(l);
    // The braces copy the line, so the case has to shape it before this call; a later change to l
    // would not reach the window.
    Put(w, 0, {l});
    // Row -1 is no line of the list: the answer to it is 1 here, for the one line put in. The
    // lines themselves are asked from row 0.
    EXPECT_EQ(w.HandleEvent25(-1, 0), 1) << c.what;
    EXPECT_EQ(Cells(w.HandleEvent25(0, 0)), c.cells) << c.what;
  }
}

TEST_F(OrderedItems, SetLinesShowTheSetValueByKind) {
  struct Case {
    int16_t kind;
    const char* value;
  } cases[] = {{5, "zestaw\n7.00"}, {19, "zestaw\n7.00"}, {18, "zestaw\n27.00"}, {4, "zestaw\n20.00"}};
  // The set costs 20.00 and its live components 3.00 and 4.00. Kinds 5 and 19 show the components
  // alone, 7.00; kind 18 adds them to the set's price, 27.00; kind 4 shows the set's price, 20.00.
  for (const Case& c : cases) {
    CZamowienie2 w;
    // Unfolded, the components have rows of their own, so row 1 below is the first of them.
    w.setsFolded = 0;
    OrderItemRecord main = Line("Zestaw", 10, 1000, 200000);
    main.Status = kItemSetMain, main.NrZestawu = 1, main.TypTow = c.kind, main.IloscKuchnia = 1000;
    OrderItemRecord a = Line("Frytki", 11, 1000, 30000), b = Line("Sok", 12, 1000, 40000);
    OrderItemRecord gone = Line("Cola", 13, 0, 90000);
    // The kitchen quantity equals the ordered one, which gives the components colour 2 as in the
    // case "all in the kitchen". This assignment replaces the whole status, so the cancelled flag
    // has to be added after it.
    for (OrderItemRecord* x : {&a, &b, &gone}) x->Status = kItemSetComponent, x->NrZestawu = 1, x->IloscKuchnia = x->Ilosc;
    gone.Status |= kItemCancelled;
    Put(w, 0, {main, a, b, gone});
    EXPECT_EQ(Cells(w.HandleEvent25(0, 0))[2], C(3, 2, c.value)) << c.kind;
    EXPECT_EQ(Cells(w.HandleEvent25(1, 0)), (std::vector<std::string>{C(2, 2, "1"), C(2, 2, "\n\x05" "Frytki"),
                                                                      C(2, 2, ""), ""}))
        << "a component: its name under the set, no value";
  }
}

TEST_F(OrderedItems, TimeChargedLineCountsTheTimeSinceItsEntry) {
  // The dates read year, month, day. From 10:00 on the 18th to 12:30 on the 19th is 26 hours 30
  // minutes, still shown in hours; to 12:00 on the 20th is 50 hours, shown as 2 days 2 hours. The
  // limit differs from ElapsedSinceText, which turns to days at 25 hours already.
  struct Case {
    const char* date;
    const char* time;
    const char* shown;
  } cases[] = {{"26.12.19", "12:30:00", "10:00:00 minęło:26 godz 30 min"},
               {"26.12.20", "12:00:00", "10:00:00 minęło:2 dni 2 godz"}};
  for (const Case& c : cases) {
    ASSERT_EQ(HostTestFixClockAt(c.date, c.time), 0);
    CZamowienie2 w;
    OrderItemRecord l = Line("Bilard", 1, 1000, 0);
    // This flag makes the line charged by time: its quantity cell then shows the two words instead
    // of the 1 ordered.
    l.Status2 = 0x8;
    // Nine bytes are the eight characters and their terminating zero.
    std::memcpy(l.Data, "26.12.18", 9);
    std::memcpy(l.Godz, "10:00:00", 9);
    Put(w, 0, {l});
    const auto cells = Cells(w.HandleEvent25(0, 0));
    // Stops the test before the indexing below could run past a shorter answer.
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0], C(3, 4, "nalicz\nczas"));
    EXPECT_EQ(cells[1], C(4, 4, "Bilard\n\x05" + Mazovia(c.shown)));
    EXPECT_EQ(cells[2], C(3, 4, "0.00"));
  }
  // The fixed clock is the host's, not the window's, so it would last into later tests.
  HostTestReleaseClock(0);
}

TEST_F(OrderedItems, CourseSeparatorShowsTheSubtotalOfItsCourse) {
  CZamowienie2 w;
  OrderItemRecord sep{};
  sep.Status = kItemCourseSeparator;
  // Rows 1 and 4 are the separators. The first course is 12.00; the second is 45.00 plus 2 x 5.00,
  // which is 55.00. A sum that did not start again at row 1 would give 67.00.
  Put(w, 0, {Line("Zupa", 1, 1000, 120000), sep, Line("Stek", 2, 1000, 450000), Line("Sok", 3, 2000, 50000), sep});
  const std::string ruler(33, '_');
  auto row = [&](int r) { return std::string(reinterpret_cast<const char*>(w.HandleEvent25(static_cast<short>(r), 0))); };
  // The 33 underscores are cut to 20 for the first cell and 30 for the third, and doubled before
  // the cut to 60 because one ruler is too short. The row has no leading colour numbers, unlike
  // the rows of order lines.
  EXPECT_EQ(row(1), ruler.substr(0, 20) + "\n\r" + (ruler + ruler).substr(0, 60) + "\n\x05podsumowanie  dania nr 1\r" +
                        ruler.substr(0, 30) + "\n\x05" "12.00\r\r");
  EXPECT_NE(row(4).find("dania nr 2\r"), std::string::npos);
  EXPECT_NE(row(4).find("\x05" "55.00\r"), std::string::npos) << "only the lines since the last separator";
}

TEST_F(OrderedItems, ARowAskedRightAfterAChangeAnswersNothingOnce) {
  CZamowienie2 w;
  Put(w, 0, {Line("Cola", 1, 1000, 50000)});
  // Both lists are marked, but only list 0 is asked. Its first answer is 0 and clears its mark,
  // and the same question then gets the row.
  w.itemsListChanged[0] = 1;
  w.itemsListChanged[1] = 1;
  EXPECT_EQ(w.HandleEvent25(0, 0), 0);
  EXPECT_EQ(w.itemsListChanged[0], 0);
  EXPECT_EQ(w.itemsListChanged[1], 1) << "the second list keeps its own mark";
  EXPECT_EQ(Cells(w.HandleEvent25(0, 0))[1], C(4, 4, "Cola"));
  // A row past the end answers an empty string, not 0, so a caller can tell it from the answer
  // right after a change.
  EXPECT_STREQ(reinterpret_cast<const char*>(w.HandleEvent25(5, 0)), "") << "a row past the last line";
}

TEST_F(OrderedItems, SummaryLineSumsQuantitiesDiscountAndValue) {
  auto summary = [](CZamowienie2& w) { return std::string(reinterpret_cast<const char*>(w.HandleEvent25(-2, 0))); };
  {
    // A window without lines still answers, with a total of 0.00. The text opens with the UTF-8
    // byte order mark, unlike the row texts, which are in the module code page.
    CZamowienie2 w;
    EXPECT_EQ(summary(w), "\xEF\xBB\xBF \t  Do zapłaty: 0.00 zł \r") << "an empty order: no quantities, no discount";
  }
  CZamowienie2 w;
  OrderItemRecord cola = Line("Cola", 1, 2000, 50000), ser = Line("Ser", 2, 1500, 100000),
                  sok = Line("Sok", 3, 500, 40000);
  std::memcpy(cola.Jm, "szt", 4);
  std::memcpy(ser.Jm, "kg", 3);
  std::memcpy(sok.Jm, "l", 2);
  // The lines stand in both lists, and the summary adds them together: 2 x 5.00, 1.5 x 10.00 and
  // 0.5 x 4.00 make 27.00.
  Put(w, 0, {cola, ser});
  Put(w, 1, {sok});
  // 5000 is 5%. It appears as text only: the total stays at the 27.00 of the lines and is not
  // reduced to 25.65.
  w.presetDiscount = 5000;
  EXPECT_EQ(summary(w), "\xEF\xBB\xBF (2) 1.5 kg   0.5 litr\tRabat:5%     Do zapłaty: 27.00 zł \r");
}

TEST(UnitNames, EntriesMatchByTheirLength) {
  struct Case {
    UnitEntry entry;
    const char* unit;
    int matches;
  } cases[] = {{{"l", 2}, "l", 1},       {{"l", 2}, "litr", 0},   {{"kg", 3}, "kg", 1}, {{"kg", 3}, "kgs", 0},
               {{"kg", 3}, "KG", 1},     {{"litr", 4}, "litr", 1}, {{"litr", 4}, "litry", 1},
               {{"litr", 4}, "lit", 0},  {{"litr", 4}, "l", 0}};
  // A length that counts the terminating zero asks for the whole word, so {"kg", 3} refuses "kgs".
  // One that leaves it out asks for a start, so {"litr", 4} accepts "litry" but not "lit", whose
  // fourth byte is the zero.
  for (const Case& c : cases) EXPECT_EQ(UnitNameMatches(&c.entry, 1, c.unit), c.matches) << c.entry.text << " " << c.unit;
}

TEST_F(OrderedItems, SetHelpersSumTheComponentLines) {
  OrderItemRecord main = Line("Zestaw", 10, 1000, 150000);
  main.Status = kItemSetMain, main.NrZestawu = 2, main.NrTowaru = 7;
  OrderItemRecord lines[5] = {main, Line("A", 1, 1000, 40000), Line("B", 2, 1000, 60000), Line("C", 3, 1000, 30000),
                              Line("D", 4, 1000, 70000)};
  for (int i = 1; i < 5; ++i) lines[i].Status = kItemSetComponent, lines[i].NrZestawu = 2;
  lines[3].Status |= kItemCancelled;
  // The loop gave all four components set number 2, so D is moved to set 3 only now. With C
  // cancelled, A and B remain: 40000 + 60000 = 100000.
  lines[4].NrZestawu = 3;
  EXPECT_DOUBLE_EQ(SumSetComponentValues(lines, 5, 2), 100000) << "no main line, no cancelled line, no other set";
  EXPECT_DOUBLE_EQ(SumSetComponentValues(lines, 0, 2), 0);
}

// Sets priced against a catalogue of the product world.
class SetPrices : public OrderedItems {
 protected:
  void TearDown() override {
    // TearDown also runs after a failed assertion, so the hooks cannot stay behind for the next
    // test.
    RemoveCatalogueHooks();
    OrderedItems::TearDown();
  }
  static void Load(CTowaryGastro& cat, const std::vector<std::pair<int16_t, double>>& products) {
    LoadWorldCatalogue(cat, products);
  }
};

TEST_F(SetPrices, ChosenComponentsRaiseTheSetPriceNeverLowerIt) {
  ASSERT_NE(SetComponentPriceSummer(), nullptr);
  struct Case {
    double chosenA, chosenB;
    double price;
  } cases[] = {{60000, 70000, 230000}, {40000, 40000, 200000}};
  // Choosing 6.00 for 4.00 and 7.00 for 6.00 adds 2.00 and 1.00 to the set's 20.00, giving 23.00.
  // In the second case B is 2.00 cheaper than the component it replaces, and the price stays at
  // 20.00.
  for (const Case& c : cases) {
    CTowaryGastro cat{CatalogueSettings{}};
    // The set costs 20.00; its own components 4.00 and 6.00; the guest's
    // choice replaces them.
    Load(cat, {{10, 200000}, {1, 40000}, {2, 60000}, {3, c.chosenA}, {4, c.chosenB}});
    ProductSetRecord rec{};
    rec.productId = 10;
    rec.slots[0] = {0, 1, 0, 1000};
    rec.slots[1] = {0, 2, 0, 1000};
    ASSERT_EQ(cat.StoreSetRecord(rec), 0);
    CZamowienie2 w;
    // The window holds only a pointer. The catalogue is declared before the window and so is
    // destroyed after it.
    w.catalogue = &cat;
    // The line starts at price 0, so the price checked below can only come from the catalogue and
    // the components.
    OrderItemRecord main = Line("Zestaw", 10, 1000, 0);
    main.Status = kItemSetMain, main.NrZestawu = 1, main.NrTowaru = 1, main.Rabat = 10000;
    OrderItemRecord a = Line("A", 3, 1000, 0), b = Line("B", 4, 1000, 0);
    for (OrderItemRecord* x : {&a, &b}) x->Status = kItemSetComponent, x->NrZestawu = 1;
    // The main line stands last: it is found there too.
    Put(w, 0, {a, b, main});
    // A separate copy is passed in, to show that both it and the line stored at index 2 get the
    // new price.
    OrderItemRecord given = main;
    EXPECT_EQ(PriceSetFromChosenComponents(&given, w.lists[0], w.counts[0], 0, w), 0);
    EXPECT_DOUBLE_EQ(given.CenaBrutto, c.price);
    EXPECT_DOUBLE_EQ(w.lists[0][2].CenaBezRabatu, c.price);
    // The 10% of Rabat still applies to the raised price: 23.00 becomes 20.70, or 207000 within
    // half a unit.
    EXPECT_NEAR(w.lists[0][2].WartoscBrutto, c.price * 0.9, 0.5) << "the discount kept";
  }
}

TEST_F(SetPrices, PromotionKeepsThePriceAndAMissingMainLineIsSaid) {
  CTowaryGastro cat{CatalogueSettings{}};
  Load(cat, {{10, 200000}});
  CZamowienie2 w;
  w.catalogue = &cat;
  // 12.34 differs from the catalogue's 20.00, so the two calls below show which of the prices was
  // used.
  OrderItemRecord main = Line("Zestaw", 10, 1000, 123400);
  main.Status = kItemSetMain, main.NrZestawu = 1, main.ZnacznikiCennika = kItemSpecialPriceList;
  EXPECT_EQ(PriceSetFromChosenComponents(&main, nullptr, 0, 0, w), 0);
  EXPECT_DOUBLE_EQ(main.CenaBrutto, 123400);
  // Without the special price mark the same call goes on to price the line. The list is empty, so
  // the main line is not found and the answer is -1, yet the line passed in has already become
  // 20.00.
  main.ZnacznikiCennika = 0;
  EXPECT_EQ(PriceSetFromChosenComponents(&main, nullptr, 0, 0, w), -1);
  EXPECT_DOUBLE_EQ(main.CenaBrutto, 200000) << "the line given is priced all the same";
}

TEST_F(OrderedItems, WindowListPagesAndTakesTheTappedRow) {
  const std::filesystem::path pictures = folder_ / "pictures";
  std::filesystem::create_directories(pictures);
  HostTestSetPictureFolder(pictures.c_str());
  CZamowienie2 w;
  w.tableNumber = 5;
  std::vector<OrderItemRecord> lines;
  for (int i = 0; i < 14; ++i) {
    OrderItemRecord l = Line(("Danie " + std::to_string(i + 1)).c_str(), static_cast<int16_t>(i + 1), 1000, 100000);
    std::memcpy(l.Jm, "szt", 4);
    // Every second line is wholly in the kitchen, so the picture shows rows in different colours.
    l.IloscKuchnia = i % 2 ? 1000 : 0;
    lines.push_back(l);
  }
  // One line of 2 and thirteen of 1 make the 15 pieces, and at 10.00 each the 150.00, that the
  // script expects in the summary.
  lines[1].Ilosc = 2000, lines[1].WartoscBrutto = 200000;
  Put(w, 0, lines);
  // Row 1 is tapped (its quantity cell), then the second page's first row.
  HostTestSetDialogScript(nullptr);
  // With 3 columns and 12 rows from control 17665, 17668 is offset 3: row 1, column 0. 17702
  // follows the 36 cells and the page back button, so it turns the page forward. 17665 is then row
  // 12, and 17700, offset 35, would be row 23 of only 14.
  ASSERT_EQ(HostTestSetDialogScript("expect-text 22530 \" (15)\\t  Do zapłaty: 150.00 zł \\r\"\n"
                                    "click 17668\npng items.png\nclick 17702\nclick 17665\nclick 17700\nkey Esc\n"),
            0);
  // Returns once the script's Esc has closed the window, so the checks below read the state the
  // clicks left behind.
  w.RunOrderWindow(0);
  EXPECT_EQ(std::string(HostTestDialogFailures(0)), "");
  ASSERT_NE(w.ItemsList(0), nullptr);
  EXPECT_EQ(w.ItemsList(0)->CurrentIndex(), 12) << "the second page's first row; a cell past the rows does nothing";
  EXPECT_EQ(w.ItemsList(0)->FirstShown(), 12);
  EXPECT_EQ(w.ItemsList(0)->TappedColumn(), 0);
  HostTestSetPictureFolder(nullptr);
  EXPECT_TRUE(std::filesystem::exists(pictures / "items.png"));
  KeepPictureForALook(pictures / "items.png");
}

}  // namespace
}  // namespace mesora::test
