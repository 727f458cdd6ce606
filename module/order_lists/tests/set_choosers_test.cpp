// The add-ons chooser (32188) and the set-components chooser (32183): the
// rows they offer, the marks a press gives, the limits and refusals, and
// their pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "demo/product_world.h"
#include "hostapi/host_slots.h"
#include "module/core/register_catalogue.h"
#include "module/core/settings_store.h"
#include "module/order_lists/add_ons_chooser.h"
#include "module/order_lists/components_chooser.h"
#include "module/orders/tests/order_fixture.h"
#include "platform/canvas.h"

namespace {

using namespace mesora;

// Drives the two choosers by script instead of by hand. The tests build products and slots, load a
// chooser, and then either ask it for its rows directly or run its dialog under a script of
// clicks, keys and expected texts. Results are read back from the data handed to the chooser: the
// marks of the add-on entries, or flag 0x8000 of the page's slots. That data therefore has to
// outlive the chooser. Two tests also have the dialog painted to a PNG and search it for the ink
// of the marks. A script is host state and must be set before the Run it serves.
ProductEntry Entry(int16_t id, int16_t type, int16_t group, const char* symbol = nullptr) {
  ProductEntry e{};
  std::snprintf(e.name, sizeof e.name, "Produkt %d", id);
  std::snprintf(e.symbol, sizeof e.symbol, "%s", symbol ? symbol : ("S" + std::to_string(id)).c_str());
  e.productId = id;
  e.type = type;
  e.group = group;
  e.mark = 7;  // whatever an earlier chooser left
  return e;
}

// The folder the choosers' pictures are painted into: the build folder.
std::string PictureFolder() { return std::string(MESORA_BIN_DIR) + "/.."; }

// Whether a button's area of a painted picture holds a pixel of the colour.
bool ButtonShows(const platform::Image& p, int cellsHigh, int x, int y, COLORREF colour) {
  // The cells are counted from the bottom of the picture, so whatever height exceeds cellsHigh
  // rows of 20 pixels is taken as a bar above them. With 31 rows the cells fill the lowest 620
  // pixels, and a button at cell (2, 4) is searched from x 18 to 77 and from 80 to 119 pixels
  // below the bar.
  const int bar = p.Height() - cellsHigh * 20;
  for (int py = bar + y * 20; py < bar + (y + 2) * 20; ++py)
    for (int px = x * 9; px < x * 9 + 60; ++px)
      if (p.Pixel(px, py) == colour) return true;
  return false;
}

// The marks are recognised by one exact colour each, so a mark picture drawn in another shade, or
// smoothed until no pure pixel is left, would fail the picture checks.
constexpr COLORREF kDeductedInk = RGB(200, 30, 30);
constexpr COLORREF kTickInk = RGB(30, 150, 40);

class AddOnsChooser : public test::OrderDialogTest {};

// Without an own list the rows depend on type and group: types 2 and 3 come up for groups 5, 6 and
// 17 alike, type 1 only for its own group, and type 8 only for the group in its super-group. An
// own list replaces these rules as long as it yields something.
TEST_F(AddOnsChooser, RowsFromTheProductsOwnListOrTheGroupRules) {
  // Add-ons: 1 type 1 of group 5, 2 type 1 of group 6, 3 type 2, 4 type 8
  // (super-group 2), 5 type 3, 6 type 1 of group 5.
  std::vector<ProductEntry> addOns = {Entry(1, 1, 5), Entry(2, 1, 6), Entry(3, 2, 9),
                                      Entry(4, 8, 9), Entry(5, 3, 9), Entry(6, 1, 5)};
  OptionsData settings{};
  // The first index counts super-groups from 0, so super-group 2 is row 1 of the table; the second
  // index is the group number itself.
  settings.superGroups[1][17] = 1;  // group 17 belongs to super-group 2
  auto own = [](std::vector<ComponentSlot> slots) {
    ProductSetRecord r{};
    for (size_t i = 0; i < slots.size(); ++i) r.slots[i] = slots[i];
    return r;
  };
  const ProductSetRecord twoExplicit = own({{0, 6, 0, 0}, {0, 2, 0, 0}});
  const ProductSetRecord groupFirst = own({{0, 0, 0x4000, 0}, {0, 3, 0, 0}});
  // Add-on 4 is named first and the 0x2000 slot then brings in the others. The expected rows 4, 1,
  // 2, 3, 5, 6 show that the named one keeps its place and is not offered twice.
  const ProductSetRecord everyOne = own({{0, 4, 0, 0}, {0, 0, 0x2000, 0}});
  // Neither slot finds an add-on: there is no product 77, and product 1 is not accepted with a 3
  // in the slot's first field. The rows expected are therefore exactly those of group 6 without a
  // list.
  const ProductSetRecord unknown = own({{0, 77, 0, 0}, {3, 1, 0, 0}});
  struct Case {
    const char* what;
    int group;
    const ProductSetRecord* ownList;
    std::vector<int16_t> rows;
  } cases[] = {
      {"group 5 by the rules", 5, nullptr, {1, 3, 5, 6}},
      {"group 6 by the rules", 6, nullptr, {2, 3, 5}},
      {"group 17 in super-group 2", 17, nullptr, {3, 4, 5}},
      {"two explicit add-ons in the list's order", 5, &twoExplicit, {6, 2}},
      {"the group slot first ignores the rest", 5, &groupFirst, {1, 6}},
      {"every add-on not yet taken after an explicit one", 5, &everyOne, {4, 1, 2, 3, 5, 6}},
      {"add-ons not in the catalogue fall back to the rules", 6, &unknown, {2, 3, 5}},
  };
  for (const Case& c : cases) {
    CDodatki chooser;
    chooser.LoadAddOns(addOns.data(), static_cast<int>(addOns.size()), c.group, &settings, c.ownList);
    std::vector<int16_t> rows;
    for (int r = 0; r < chooser.RowCount(); ++r) rows.push_back(chooser.RowEntry(r)->productId);
    EXPECT_EQ(rows, c.rows) << c.what;
    // Loading has to clear the marks of all entries, also of those that get no row, such as 2 and
    // 4 in the first case. Only that first case starts from the 7 set by Entry, because the
    // entries are shared by the cases.
    for (const ProductEntry& e : addOns) EXPECT_EQ(+e.mark, 0) << c.what;
  }
  // The row callback refuses rows that are not there.
  CDodatki chooser;
  chooser.LoadAddOns(addOns.data(), static_cast<int>(addOns.size()), 6, &settings, nullptr);
  // Row -1 asks for the number of rows, here add-ons 2, 3 and 5. That makes row 3 the first one
  // past the end, and rows below -1 have to be refused as well.
  EXPECT_EQ(chooser.HandleEvent22(-1), 3);
  for (short row : {-2, -3, 3, 44, 32767}) EXPECT_EQ(chooser.HandleEvent22(row), 0) << row;
  // The text starts with the unticked mark, character 174 (0xAE), and a blank. The tick list cuts
  // off exactly these two characters before it shows the name, so the layout must not change on
  // one side alone.
  EXPECT_STREQ(reinterpret_cast<const char*>(chooser.HandleEvent22(0)), "\xAE Produkt 2");
}

TEST_F(AddOnsChooser, PressesCycleTheMarksAndThePicturesFollowThem) {
  std::vector<ProductEntry> addOns;
  // Fifty add-ons are more than the 44 row buttons, so the list has to scroll. Paging forward
  // starts at product 9 and not 7, because the start stays on a whole line of four; rows 8 to 49
  // then fill 42 buttons and leave the last one, 16685, unused.
  for (int16_t id = 1; id <= 50; ++id) addOns.push_back(Entry(id, 2, 1));
  CDodatki chooser;
  chooser.LoadAddOns(addOns.data(), 50, 1, nullptr, nullptr);
  HostTestSetPictureFolder(PictureFolder().c_str());
  HostTestSetDialogScript(
      // three presses bring row 0 back, two make row 1 deducted, one row 2 chosen
      "expect-text 16642 \"Produkt 1\"\nexpect-state 16641 0x800 1\n"
      "click 16642\nclick 16642\nclick 16642\nclick 16643\nclick 16643\nclick 16644\n"
      // Enter moves the current row (row 2) on once more: deducted
      "key Enter\n"
      // the rows scroll away and back; the marks' pictures stay
      "click 16687\nexpect-text 16642 \"Produkt 9\"\nexpect-state 16685 0x800 1\nclick 16686\n"
      "expect-text 16642 \"Produkt 1\"\n"
      "click 16689\nexpect-text 16642 \"Produkt 5\"\nclick 16688\n"
      "click 16645\n"
      "png set_add_ons.png\nend 0x5001\n");
  EXPECT_EQ(chooser.Run(), dialogs::kOk);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  // A press takes a mark from 0 to 1 (chosen), to 2 (deducted) and back to 0. Row 0 had three
  // presses, row 1 two, row 2 one press and Enter, row 3 one, and row 4 none.
  const int16_t marks[] = {0, 2, 2, 1, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(+addOns[static_cast<size_t>(i)].mark, marks[i]) << i;
  const platform::Image p = platform::Image::LoadPng(PictureFolder() + "/set_add_ons.png");
  ASSERT_FALSE(p.Empty());
  EXPECT_EQ(p.Width(), 80 * 9);
  // The buttons of a line stand 18 cells apart, so rows 0 to 3 begin at cells 2, 20, 38 and 56.
  // Row 0 went through both marks and must show neither ink.
  EXPECT_FALSE(ButtonShows(p, 31, 2, 4, kDeductedInk) || ButtonShows(p, 31, 2, 4, kTickInk)) << "row 0";
  EXPECT_TRUE(ButtonShows(p, 31, 20, 4, kDeductedInk)) << "row 1 deducted";
  EXPECT_TRUE(ButtonShows(p, 31, 38, 4, kDeductedInk)) << "row 2 deducted";
  EXPECT_TRUE(ButtonShows(p, 31, 56, 4, kTickInk)) << "row 3 chosen";
}

// Fixture that fills a catalogue by hand and holds the order lines a chooser compares its
// components with. The lists start empty, which stands for an order without any component yet; a
// test that needs held lines puts them in before it makes the chooser.
class ComponentsChooser : public test::OrderDialogTest {
 protected:
  // Products of group 1 (ids 1..n), and the page naming them.
  void Products(int n, int group = 1) {
    for (int16_t id = 1; id <= n; ++id) {
      ProductEntry e = Entry(id, 0, static_cast<int16_t>(group));
      catalogue_.AddToGroup(&e, group, 1);
    }
  }
  static ProductSetRecord Page(std::vector<ComponentSlot> slots, int16_t setProduct = 0) {
    ProductSetRecord r{};
    r.productId = setProduct;
    for (size_t i = 0; i < slots.size(); ++i) r.slots[i] = slots[i];
    return r;
  }
  // Empty slots are skipped, so a comparison shows the order of the products but not gaps between
  // them. Tests that care about the exact place look at page.slots as well.
  std::vector<int16_t> SlotProducts(const ProductSetRecord& page) {
    std::vector<int16_t> out;
    for (const ComponentSlot& s : page.slots)
      if (s.productId) out.push_back(s.productId);
    return out;
  }
  CTowaryGastro catalogue_{CatalogueSettings{}};
  OrderItemRecord* lists_[4] = {};
  int counts_[4] = {};
  // The lists are released with free, so they may only hold null or memory from malloc. The
  // fixture's own cleaning comes before that of the base class.
  void TearDown() override {
    for (auto*& l : lists_) std::free(l);
    RemoveCatalogueHooks();
    OrderDialogTest::TearDown();
  }
};

TEST_F(ComponentsChooser, GroupSlotsExpandIntoTheirProductsWithinThePage) {
  // Group 12: 121 (type 0), 122 (type 0, already on the page), 123 (a set),
  // 124 (type 3).
  for (auto [id, type] : {std::pair<int16_t, int16_t>{121, 0}, {122, 0}, {123, 5}, {124, 3}}) {
    ProductEntry e = Entry(id, type, 12);
    catalogue_.AddToGroup(&e, 12, 1);
  }
  Products(3);
  ProductEntry other = Entry(130, 0, 1);
  catalogue_.AddToGroup(&other, 1, 1);
  // The flags add up to 0x7809. Masked with 0x87FF they leave 0x0009, so the products that replace
  // the group slot inherit 0x0008 and 0x0001 but none of the four bits of 0x7800.
  const uint16_t groupFlags = 0x4000 | 0x0800 | 0x1000 | 0x2000 | 0x0008 | 0x0001;
  ProductSetRecord page = Page({{0, 122, 0, 1000}, {12, 0, groupFlags, 2500}, {0, 130, 0, 1000}});
  CSkladniki chooser(0, 1, lists_, counts_);
  ASSERT_EQ(chooser.LoadComponents(&catalogue_, &page, 100, 0, 0), 1);
  // The group slot turns into 121 and 124 in place: 122 is left out because the page already names
  // it, and 123 because it is a set. Product 130 moves from slot 2 to slot 3 to make room.
  EXPECT_EQ(SlotProducts(page), (std::vector<int16_t>{122, 121, 124, 130}));
  for (int slot : {1, 2}) {
    EXPECT_EQ(+page.slots[slot].flags, groupFlags & 0x87FF) << slot;
    EXPECT_EQ(+page.slots[slot].multiplier, 2500) << slot;
  }
  EXPECT_EQ(chooser.RowCount(), 4);

  // A full page: the group slot's products take only the room it leaves;
  // the components behind it all stay.
  std::vector<ComponentSlot> full;
  // All 100 slots are taken, with the group slot at index 49 in place of product 249. Its own
  // place is the only room it has, so 121 fits and 124 is dropped rather than pushing 299 off the
  // end.
  for (int16_t i = 0; i < 100; ++i)
    full.push_back(i == 49 ? ComponentSlot{12, 0, 0x4800, 1000} : ComponentSlot{0, static_cast<int16_t>(200 + i), 0, 1000});
  for (int16_t i = 0; i < 100; ++i) {
    ProductEntry e = Entry(static_cast<int16_t>(200 + i), 0, 1);
    catalogue_.AddToGroup(&e, 1, 1);
  }
  ProductSetRecord big = Page(full);
  CSkladniki second(0, 1, lists_, counts_);
  ASSERT_EQ(second.LoadComponents(&catalogue_, &big, 100, 0, 0), 1);
  const std::vector<int16_t> slots = SlotProducts(big);
  ASSERT_EQ(slots.size(), 100u);
  EXPECT_EQ(slots[49], 121) << "the first product of the group where the group slot was";
  EXPECT_EQ(slots[99], 299) << "the last component is still on the page";
  EXPECT_EQ(second.RowCount(), 100);
}

// A group slot whose first field is 0 stands for add-ons instead of the products of a numbered
// group. Which add-ons it gives depends on the group of the set product named by the page, so this
// test needs a catalogue loaded from written files, where groups and product types are known.
TEST_F(ComponentsChooser, GroupSlotsOfAddOns) {
  // Add-ons 1 (type 1, group 1), 2 (type 1, group 2), 3 (type 2); the set
  // 10 lies in group 1.
  InstallRegisterTypeHook();
  IniFileCall(2, "Gastro", "Magazyny", "%s", "1111111111");
  demo::ProductWorld w;
  w.AddWarehouse(0, "Kuchnia");
  w.AddGroup(1, "Dania");
  w.AddGroup(2, "Napoje");
  for (auto [id, group, type] : {std::tuple<int16_t, int16_t, int16_t>{1, 1, 1}, {2, 2, 1}, {3, 1, 2}, {10, 1, 18}}) {
    demo::Product p;
    p.id = id;
    p.group = group;
    p.name = "Produkt " + std::to_string(id);
    p.gross = 10000;
    w.AddProduct(p);
    ProductOptionRecord o{};
    o.productId = id;
    o.type = type;
    w.AddOption(o);
  }
  // The files must be written before the catalogue loads them. The types travel in the option
  // records, not in the product records.
  ASSERT_TRUE(w.Write());
  CTowaryGastro catalogue{CatalogueSettings{}};
  ASSERT_EQ(catalogue.LoadCatalogue(0), 0);
  struct Case {
    const char* what;
    int16_t setProduct;
    uint16_t flags;
    std::vector<int16_t> products;
  } cases[] = {{"the set's group's add-ons of type 1", 10, 0x4000, {1}},
               {"an unknown set: type 1 of every group", 99, 0x4000, {1, 2}},
               {"every add-on", 10, 0x4000 | 0x2000, {1, 2, 3}}};
  // Add-on 3 lies in the set's group but has type 2, so 0x4000 alone leaves it out and only the
  // added 0x2000 brings it in. The set product 10 itself never appears.
  for (const Case& c : cases) {
    ProductSetRecord page = Page({{0, 0, c.flags, 1000}}, c.setProduct);
    CSkladniki chooser(0, 1, lists_, counts_);
    ASSERT_EQ(chooser.LoadComponents(&catalogue, &page, 100, 0, 0), 1) << c.what;
    EXPECT_EQ(SlotProducts(page), c.products) << c.what;
    EXPECT_EQ(chooser.RowCount(), static_cast<int>(c.products.size())) << c.what;
  }
}

// A component counts as a duplicate only if the same set holds it with a quantity other than zero.
// Of the three lines, product 2 is therefore refused, while product 3 at quantity 0 and product 4
// in set 9 can still be ticked.
TEST_F(ComponentsChooser, MaximumDuplicatesAndTheRemainingLine) {
  Products(5);
  // The set (number 4) already holds product 2 and, at quantity 0, product 3.
  OrderItemRecord held = test::OrderFolderTest::Line("P2", 2, 1000, 0);
  held.NrZestawu = 4;
  OrderItemRecord zero = test::OrderFolderTest::Line("P3", 3, 0, 0);
  zero.NrZestawu = 4;
  OrderItemRecord otherSet = test::OrderFolderTest::Line("P4", 4, 1000, 0);
  otherSet.NrZestawu = 9;
  test::OrderFolderTest::Put(lists_, counts_, 0, {held, zero, otherSet});
  ProductSetRecord page =
      Page({{0, 1, 0, 1000}, {0, 2, 0, 1000}, {0, 3, 0, 1000}, {0, 4, 0, 1000}, {0, 5, 0x0008, 1000}});
  CSkladniki chooser(0, 4, lists_, counts_);
  ASSERT_EQ(chooser.LoadComponents(&catalogue_, &page, 100, 0, 0), 1);
  // The literals are split because a hex escape swallows every hex digit after it: "\x01c" would
  // be the one character 0x1C, and "\x053" would be "S". An answer line stands before the press
  // whose message box it closes.
  HostTestSetDialogScript(
      "expect-text 17931 \"\x01" "c\x01Można jeszcze dodać \x05" "3\x01 składniki\"\n"
      "expect-state 15360 0x800 1\n"
      // product 2 is in the set already: refused by a press and by Enter
      "answer 0x5001\nclick 16643\nexpect-value 16641 1\nanswer 0x5001\nkey Enter\n"
      "click 16642\nexpect-text 17931 \"\x01" "c\x01Można jeszcze dodać \x05" "2\x01 składniki\"\n"
      "click 16644\nexpect-text 17931 \"\x01" "c\x01Można jeszcze dodać \x05" "1\x01 składnik\"\n"
      "click 16645\nexpect-state 17931 0x800 1\n"
      // a fourth is over the maximum
      "answer 0x5001\nclick 16646\n"
      // unticking one lets another in
      "click 16642\nclick 16646\nend 0x5001\n");
  EXPECT_EQ(chooser.Run(3, 1), dialogs::kOk);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  std::vector<bool> ticked;
  for (int i = 0; i < 5; ++i) ticked.push_back((page.slots[i].flags & 0x8000) != 0);
  // Rows 0, 2 and 3 used up the three places, so row 4 was refused until row 0 was unticked. Row 1
  // was refused both times and never got the flag.
  EXPECT_EQ(ticked, (std::vector<bool>{false, false, true, true, true}));
  ASSERT_EQ(HostTestBoxCount(0), 3);
  EXPECT_STREQ(HostTestBoxText(0, 1), "Ten składnik może być w zestawie tylko raz");
  EXPECT_STREQ(HostTestBoxText(1, 1), "Ten składnik może być w zestawie tylko raz");
  EXPECT_STREQ(HostTestBoxText(2, 1), "Ten zestaw zawiera maksymalną ilość składników.\nAby dodać - usuń inny składnik");
}

// The word follows the Polish plural: 1 takes "składnik", 4 and 22 take "składniki", 5 and 12 take
// "składników". The 12 guards against looking at the last digit alone, since it ends in 2 like 22
// but takes the other form. Nothing is shown at zero or with the limit off.
TEST_F(ComponentsChooser, RemainingLineTakesThePluralAndHidesWithoutALimit) {
  Products(2);
  struct Case {
    int remaining;
    int limitOn;
    const char* text;  // null: hidden
  } cases[] = {{1, 1, "1\x01 składnik"}, {4, 1, "4\x01 składniki"}, {5, 1, "5\x01 składników"},
               {12, 1, "12\x01 składników"}, {22, 1, "22\x01 składniki"}, {0, 1, nullptr}, {5, 0, nullptr}};
  for (const Case& c : cases) {
    ProductSetRecord page = Page({{0, 1, 0, 1000}, {0, 2, 0, 1000}});
    CSkladniki chooser(0, 1, lists_, counts_);
    ASSERT_EQ(chooser.LoadComponents(&catalogue_, &page, 100, 0, 1), 1);
    std::string script = c.text ? std::string("expect-text 17931 \"\x01" "c\x01Można jeszcze dodać \x05") + c.text + "\"\n"
                                : std::string("expect-state 17931 0x800 1\n");
    // The chooser was loaded with 1 as its last argument, and control 15360 is then expected to be
    // visible; the maximum test loads with 0 and expects it hidden. F2 ends the dialog with the
    // back answer.
    script += "expect-state 15360 0x800 0\nkey F2\n";
    HostTestSetDialogScript(script.c_str());
    EXPECT_EQ(chooser.Run(c.remaining, c.limitOn), kBackKey) << c.remaining;
    EXPECT_STREQ(HostTestDialogFailures(0), "") << c.remaining;
    // Takes the script away before the string it was set from ends with this pass.
    HostTestSetDialogScript(nullptr);
  }
}

TEST_F(ComponentsChooser, CountsOnlyItsRowsAndFindsHiddenGroups) {
  // Product 1 lies in a group the screen does not show; 99 is nowhere.
  ProductEntry hidden = Entry(1, 0, 7);
  catalogue_.AddToGroup(&hidden, 7, 1);
  // Both slots are ticked, but only product 1 can get a row. Product 99 costs one message box
  // while loading and must not count as ticked, or it would use up a place nobody can free on the
  // screen.
  ProductSetRecord page = Page({{0, 1, 0x8000, 1000}, {0, 99, 0x8000, 1000}});
  CSkladniki chooser(0, 1, lists_, counts_);
  ASSERT_EQ(chooser.LoadComponents(&catalogue_, &page, 100, 0, 0), 1);
  ASSERT_EQ(chooser.RowCount(), 1);
  EXPECT_EQ(chooser.RowProduct(0)->productId, 1);
  EXPECT_EQ(chooser.CountTicked(), 1) << "slot 0 counted once, the slot without a row not at all";
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_NE(std::string(HostTestBoxText(0, 1)).find("nie ma w bazie"), std::string::npos);
  EXPECT_EQ(chooser.HandleEvent22(-1), 1);
  for (short row : {-2, 1, 100}) EXPECT_EQ(chooser.HandleEvent22(row), 0) << row;
  EXPECT_EQ(chooser.CheckDuplicate(-2), 0);
}

TEST_F(ComponentsChooser, SortModes) {
  // Mode 3 puts symbols that are whole numbers first, by value, with blanks around them ignored:
  // -5, " 7 ", 9, 10. The others follow as text: "12-4", "1x", "abc".
  const char* symbols[] = {"10", "9", "abc", "-5", "12-4", " 7 ", "1x"};
  std::vector<ComponentSlot> slots;
  for (int16_t i = 0; i < 7; ++i) {
    ProductEntry e = Entry(static_cast<int16_t>(i + 1), 0, 1, symbols[i]);
    // Colours fall from 10 to 4 and names from g to a, so sorting by either one turns the page
    // round. Modes 1 and 4 both expect that order.
    e.colour = static_cast<int16_t>(10 - i);
    std::snprintf(e.name, sizeof e.name, "%c", "gfedcba"[i]);
    catalogue_.AddToGroup(&e, 1, 1);
    slots.push_back({0, static_cast<int16_t>(i + 1), 0, 1000});
  }
  struct Case {
    int mode;
    std::vector<int16_t> order;
  } cases[] = {{0, {1, 2, 3, 4, 5, 6, 7}},
               {1, {7, 6, 5, 4, 3, 2, 1}},
               {3, {4, 6, 2, 1, 5, 7, 3}},
               {4, {7, 6, 5, 4, 3, 2, 1}}};
  for (const Case& c : cases) {
    // Every mode starts from a fresh page, so no case can pass on an order left by the one before.
    ProductSetRecord page = Page(slots);
    CSkladniki chooser(0, 1, lists_, counts_);
    ASSERT_EQ(chooser.LoadComponents(&catalogue_, &page, 100, c.mode, 0), 1);
    HostTestSetDialogScript("end 0x5002\n");
    EXPECT_EQ(chooser.Run(0, 0), dialogs::kCancel);
    std::vector<int16_t> order;
    for (int r = 0; r < chooser.RowCount(); ++r) order.push_back(chooser.RowProduct(r)->productId);
    EXPECT_EQ(order, c.order) << c.mode;
  }
}

TEST_F(ComponentsChooser, PaintsItsPage) {
  Products(6);
  // Products 1 and 3 arrive ticked and the click ticks product 2. The first three buttons must
  // then show the tick, whether it came with the page or from a press, and the fourth must not.
  ProductSetRecord page = Page({{0, 1, 0x8000, 1000}, {0, 2, 0, 1000}, {0, 3, 0x8000, 1000}, {0, 4, 0, 1000},
                                {0, 5, 0, 1000}, {0, 6, 0, 1000}});
  CSkladniki chooser(0, 1, lists_, counts_);
  ASSERT_EQ(chooser.LoadComponents(&catalogue_, &page, 100, 0, 1), 1);
  HostTestSetPictureFolder(PictureFolder().c_str());
  HostTestSetDialogScript("click 16643\npng set_components.png\nend 0x5001\n");
  EXPECT_EQ(chooser.Run(5, 1), dialogs::kOk);
  const platform::Image p = platform::Image::LoadPng(PictureFolder() + "/set_components.png");
  ASSERT_FALSE(p.Empty());
  for (int column : {0, 1, 2}) EXPECT_TRUE(ButtonShows(p, 31, 2 + 18 * column, 4, kTickInk)) << column;
  EXPECT_FALSE(ButtonShows(p, 31, 56, 4, kTickInk));
}

}  // namespace
