// The products dialog: its form and data routines, the stored defaults,
// filter and last place, the binding of its screens, and a manager's work
// on 31840 through the host's dialog script.
#include <gtest/gtest.h>

#include <functional>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/opcje.h"
#include "module/core/settings_store.h"
#include "module/printer_settings/printers.h"
#include "module/products/component_editor.h"
#include "module/products/group_button_editor.h"
#include "module/products/product_form.h"
#include "module/products/product_settings.h"
#include "module/inc/tests/script_used_up.h"
#include "module/products/tests/products_fixture.h"
#include "module/products/towary.h"
#include "module/templates/templates.h"
#include "platform/canvas.h"

namespace mesora::test {
namespace {

// The same number as 0x5009, which other scripts here write in hexadecimal. The tests that refuse
// a deletion answer 20490, the next number up.
constexpr int kYes = 20489;

// ---- pure routines ---------------------------------------------------------------

TEST(ProductForm, CheckMasksSetAndClearOnlyTheTenOptionBits) {
  const short none[10] = {}, all[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  uint16_t ten = 0;
  for (uint16_t b : kDefaultFlagBits) ten |= b;
  // Six bits from 0x00FC and four from 0x3A00 make ten, so no bit stands twice in the table. Both
  // the product form and the defaults screens count on this order of bits.
  EXPECT_EQ(ten, 0x3AFC);
  EXPECT_EQ(FlagsFromChecks(all), ten);
  EXPECT_EQ(FlagsFromChecks(none), 0);
  // Shares no bit with 0x3AFC, so the expectations below can tell a flag that was kept from one
  // that was set: the two together give 0x7FFF.
  const uint16_t others = 0x4503;  // printers, loaded mark, pizza, discounts locked, re-order copy
  // The first argument says which bits may change and the second what they become. With nothing
  // chosen, ten values of 1 alter nothing.
  EXPECT_EQ(ApplyCheckMask(none, all, others), others);
  // Everything chosen and no value set clears the ten bits and leaves the others: 0xFFFF becomes
  // 0xC503.
  EXPECT_EQ(ApplyCheckMask(all, none, 0xFFFF), static_cast<uint16_t>(0xFFFF & ~ten));
  EXPECT_EQ(ApplyCheckMask(all, all, others), others | ten);
  const short second[10] = {0, 1};  // only the scale switch is changed
  // The second switch is the bit 0x0200. It is chosen and its value is 0, so it goes; 0x0004 is
  // also one of the ten, but it was not chosen and stays.
  EXPECT_EQ(ApplyCheckMask(second, none, 0x0204), 0x0004);
}

// The kind list shows codes in its own order while entries hold types, so the two tables must undo
// each other. A type without a code of its own would be changed merely by opening and closing the
// form.
TEST(ProductForm, KindCodesAndTypesConvertBothWays) {
  // Marks the codes already given. Twenty types that give twenty different codes between 0 and 19
  // leave no gap and no clash, which is what makes the way back unambiguous.
  bool codeSeen[20] = {};
  for (int type = 0; type < 20; ++type) {
    const int code = KindCodeOfType(type);
    ASSERT_GE(code, 0);
    ASSERT_LT(code, 20);
    EXPECT_FALSE(codeSeen[code]) << "code " << code << " given twice";
    codeSeen[code] = true;
    EXPECT_EQ(TypeOfKindCode(code), type);
  }
  EXPECT_EQ(KindCodeOfType(3), 1);
  EXPECT_EQ(KindCodeOfType(19), 4);
  EXPECT_EQ(KindCodeOfType(17), 9);
  EXPECT_EQ(TypeOfKindCode(25), 25) << "a code in no row stays";
  EXPECT_EQ(KindChoiceText().rfind(" Artykuł"_mz, 0), 0u);
}

// Kinds are bits that may be joined, and 0 sets no limit. A type may belong to more than one kind:
// type 3 is listed both under articles and under add-ons.
TEST(ProductForm, FilterKindsTakeTheirTypes) {
  struct Case {
    int kinds;
    int type;
    bool listed;
  } cases[] = {
      {0, 17, true},  {kKindArticles, 0, true}, {kKindArticles, 3, true},  {kKindArticles, 1, false},
      {kKindAddOns, 3, true}, {kKindAddOns, 16, true}, {kKindAddOns, 0, false}, {kKindAddOns, 4, false},
      {kKindSets, 19, true}, {kKindSets, 7, false}, {kKindArticles | kKindSets, 5, true},
  };
  // In the last case articles and sets are joined, and type 5 is listed because one fitting kind
  // is enough.
  for (const Case& c : cases) EXPECT_EQ(TypeInKinds(c.type, c.kinds), c.listed) << c.kinds << " " << c.type;
}

// An ending is an underscore followed by digits at the very end of the name. "Pizza_x" and
// "Pizza_" have none, so the new number is added to the whole name, which is why the latter gets
// two underscores.
TEST(ProductForm, CopyNamesReplaceAnEarlierCopysEnding) {
  struct Case {
    std::string name, copy;
  } cases[] = {
      {"Pizza_12", "Pizza_57"},
      {"Pizza_x", "Pizza_x_57"},
      {"a_1_b_2", "a_1_b_57"},
      {"Pizza_", "Pizza__57"},
      {"Zupa", "Zupa_57"},
      {std::string(117, 'x'), std::string(117, 'x')},  // 120 characters with "_57": no new ending
      {std::string(116, 'x'), std::string(116, 'x') + "_57"},
  };
  // Only the last ending is replaced: "a_1_b_2" keeps its "_1". The length limit is 119
  // characters: 116 and the three of "_57" just fit, while 117 would make 120, so that name comes
  // back unchanged rather than cut.
  for (const Case& c : cases) EXPECT_EQ(CopyName(c.name.c_str(), 57), c.copy) << c.name;
}

// Availability is looked at before the kind: a set of type 4 has the style \x04, but once its
// availability is 1 it gets \x06, the same as an unavailable article.
TEST(ProductForm, RowsAreStyledByKindAndAvailability) {
  ProductEntry e{};
  struct Case {
    int type, availability;
    const char* style;
  } cases[] = {{0, 0, ""}, {3, 0, ""}, {1, 0, "\x05"}, {12, 0, "\x05"}, {4, 0, "\x04"}, {17, 0, "\x04"},
               {4, 1, "\x06"}, {0, 1, "\x06"}};
  for (const Case& c : cases) {
    e.type = static_cast<int16_t>(c.type);
    e.availability = static_cast<int16_t>(c.availability);
    EXPECT_STREQ(RowStyleCode(e), c.style) << c.type << "/" << c.availability;
  }
  // The match is found without regard to case but shown in the row's own letters: "GHER" marks
  // "gher". \x02 opens the mark, and in a row without a style \x01 closes it.
  EXPECT_EQ(MarkSearchMatch("Margherita\r12.00\r", "GHER", ""), "Mar\x02gher\x01ita\r12.00\r");
  // In a styled row the mark is closed by the row's own style code instead of \x01, so the rest of
  // the name keeps its style. The literals are split because a hex escape takes in any hex digits
  // after it: "\x04aw" would read as one character 0x4A and a "w".
  EXPECT_EQ(MarkSearchMatch("\x04Zestaw\r\x04" "9.00\r", "zest", "\x04"), "\x04\x02Zest\x04" "aw\r\x04" "9.00\r");
  EXPECT_EQ(MarkSearchMatch("Zupa\r", "xyz", ""), "Zupa\r");
  // The offset counts Mazovia bytes, one for each letter: five for "Żurek" and one for the space
  // give 6. In UTF-8 the Ż alone would take two. The letters Ś and Ą must match their small forms
  // as well.
  EXPECT_EQ(FindTextNoCase("Żurek śląski"_mz, "ŚLĄ"_mz) - "Żurek śląski"_mz, 6);
}

// The form and the entry hold the same values in different shapes: ten flag bits become ten
// switches, and the pizza bit becomes a field of its own. Filling a form and writing it back must
// lose nothing, or opening a product would count as a change.
TEST(ProductForm, FormAndEntryExchangeEveryValue) {
  ProductEntry e{};
  std::strcpy(e.name, "Pizza");
  std::strcpy(e.symbol, "PZ");
  std::strcpy(e.unit, "szt");
  std::strcpy(e.classification, "10.85");
  e.vat = 1;
  e.group = 3;
  e.warehouse = 2;
  e.pricesB[0] = 250000;
  e.pricesB[2] = 300000;
  e.purchasePrice = 90000;
  // The first three are among the ten option bits and come out as switches 0, 1 and 9. The pizza
  // flag is not one of the ten and must travel through its own field.
  e.flags = kSoldByWeight | kScaleAutoRead | kSinglePortionAddOn | kPizzaSet;
  e.printers = 0x0801;
  e.type = 19;
  e.availability = 1;
  e.defaultDiscount = 12500;
  e.nextGroup = 7;
  e.afterChoice = 2;
  e.colour = 5;
  e.maxComponents = 4;
  e.freeComponents = 2;
  ProductFormRecord f{};
  EntryToForm(&e, f);
  // The unary plus makes a temporary int, so the macros, which take their arguments by reference,
  // do not bind to a field inside the record. The other expectations on record fields do the same.
  EXPECT_EQ(+f.switches[0], 1);
  EXPECT_EQ(+f.switches[1], 1);
  EXPECT_EQ(+f.switches[9], 1);
  EXPECT_EQ(+f.pizza, 1);
  EXPECT_EQ(CompareFormWithEntry(f, e), 0);
  ProductEntry back{};
  // Set before the form is written back, to show that FormToEntry fills an existing entry and
  // leaves its number alone. The number identifies the product, so overwriting it would turn the
  // entry into another one.
  back.productId = 9;
  FormToEntry(f, back);
  EXPECT_EQ(CompareFormWithEntry(f, back), 0);
  EXPECT_EQ(+back.flags, e.flags);
  EXPECT_EQ(+back.productId, 9) << "the number is not the form's";

  // The answer tells what kind of saving a change needs. 1 stands for values the host stores, such
  // as names, prices and VAT; 2 for the module's own options. The dialog tests below show the
  // first written at once and the second at the close.
  struct Change {
    const char* what;
    void (*apply)(ProductFormRecord&);
    int answer;
  } changes[] = {
      {"name", [](ProductFormRecord& r) { std::strcpy(r.name, "PIZZA"); }, 1},
      {"unit", [](ProductFormRecord& r) { std::strcpy(r.unit, "kg"); }, 1},
      {"price 2", [](ProductFormRecord& r) { r.prices[1] = 1; }, 1},
      {"purchase price", [](ProductFormRecord& r) { r.purchasePrice = 1; }, 1},
      {"VAT", [](ProductFormRecord& r) { r.vat = 0; }, 1},
      {"a switch", [](ProductFormRecord& r) { r.switches[4] = 1; }, 2},
      {"printers", [](ProductFormRecord& r) { r.printers = 0; }, 2},
      {"colour", [](ProductFormRecord& r) { r.colour = 0; }, 2},
      {"kind", [](ProductFormRecord& r) { r.kind = 0; }, 2},
      {"pizza", [](ProductFormRecord& r) { r.pizza = 0; }, 2},
      {"reserved", [](ProductFormRecord& r) { r.reserved2 = 0; }, 2},
  };
  for (const Change& c : changes) {
    // Each change starts from a fresh copy of the matching form, so an answer belongs to that one
    // change and not to those before it. The name differs from the entry's only in case, and that
    // already counts.
    ProductFormRecord changed = f;
    c.apply(changed);
    EXPECT_EQ(CompareFormWithEntry(changed, e), c.answer) << c.what;
  }
  // The form still holds the pizza from above, so this shows that a null entry empties it rather
  // than leaving the earlier product's values on the screen.
  EntryToForm(nullptr, f);
  EXPECT_EQ(+f.name[0], 0);
  EXPECT_EQ(+f.colour, 0);
}

// The entry holds gross prices only, and the net ones are worked out from its VAT rate while the
// host's record is filled.
TEST(ProductForm, TheHostRecordTakesGrossAndNetPrices) {
  ProductEntry e{};
  std::strcpy(e.name, "Zupa");
  std::strcpy(e.code, "C1");
  e.productId = 12;
  e.vat = 0;  // 23 %
  e.pricesB[0] = 123000;
  e.purchasePrice = 24600;
  uint8_t record[host_product::kRecordSize];
  // A pattern that no value written below would leave by chance. Bytes that still hold 0x5A
  // afterwards were not touched, which is how the stock field is checked.
  std::memset(record, 0x5A, sizeof record);
  EntryToHostRecord(&e, record);
  // Copies the bytes out instead of casting the pointer, since a field may start at an offset not
  // aligned for a double, such as 231.
  auto at = [&](int offset) {
    double v;
    std::memcpy(&v, record + offset, 8);
    return v;
  };
  EXPECT_STREQ(reinterpret_cast<const char*>(record + host_product::kName), "Zupa");
  EXPECT_STREQ(reinterpret_cast<const char*>(record + host_product::kCode), "C1");
  EXPECT_DOUBLE_EQ(at(host_product::kPricesB), 123000);
  // At 23 % the net price is the gross one divided by 1.23: 123000 / 1.23 = 100000.
  EXPECT_DOUBLE_EQ(at(host_product::kPricesA), 100000);
  EXPECT_DOUBLE_EQ(at(host_product::kPurchasePrice), 24600);
  // The net purchase price, worked out in the same way: 24600 / 1.23 = 20000.
  EXPECT_DOUBLE_EQ(at(231), 20000);
  EXPECT_EQ(record[host_product::kStock], 0x5A) << "fields the entry has not stay";
  int16_t id;
  std::memcpy(&id, record + host_product::kProductId, 2);
  EXPECT_EQ(id, 12);
}

// ---- settings --------------------------------------------------------------------

TEST_F(ProductsTest, DefaultsFilterAndPlaceSurviveTheStore) {
  GroupDefaultsForm g{};
  g.values.checks[0] = 1;
  g.values.checks[9] = 1;
  g.values.printers = 0x0402;
  g.values.nextGroup = 12;
  g.values.afterChoice = 1;
  g.values.colour = 3;
  g.values.discount = 15000;
  g.values.availability = 1;
  WriteProductDefaults(g.values);
  ProductDefaults read;
  ReadProductDefaults(read);
  // Compares the whole record byte by byte, so a value written but not read back, or read into a
  // neighbouring field, is noticed even if it is not named above.
  EXPECT_EQ(std::memcmp(&read, &g.values, sizeof read), 0);

  // Sets marks 0, 3, 6, 9, 12 and 15 and clears the rest, a pattern that changes if marks are
  // moved by one place.
  for (int i = 0; i < 16; ++i) g.marks[i] = static_cast<int16_t>(i % 3 == 0);
  int16_t order[16];
  // The marks are stored in another order than the form shows them: the form's mark 1 goes to
  // place 7, while mark 15 keeps its place. MarksToForm has to reverse exactly this order, which
  // the comparison further down proves over all sixteen.
  MarksFromForm(g, order);
  EXPECT_EQ(order[7], g.marks[1]) << "the scale switch is the eighth value";
  EXPECT_EQ(order[15], g.marks[15]);
  WriteDefaultMarks(order);
  int16_t again[16];
  ReadDefaultMarks(again);
  GroupDefaultsForm f{};
  MarksToForm(again, f);
  EXPECT_EQ(std::memcmp(f.marks, g.marks, sizeof f.marks), 0);

  ProductFilterBlock filter{};
  filter.position = 4;
  // The filter is stored as one line of values parted by commas, so texts that hold a comma or a
  // quote are the hard cases. A comma must not split the name in two.
  std::strcpy(filter.name, "pizza, duża");
  std::strcpy(filter.symbol, "P\"1");
  std::strcpy(filter.group, "x,\"y\"");
  WriteProductFilter(filter);
  ProductFilterBlock back;
  ReadProductFilter(back);
  EXPECT_EQ(+back.position, 4);
  EXPECT_STREQ(back.name, "pizza, duża");
  // A quote in a text without a comma comes back as it was. Only the group text, which has both,
  // gets apostrophes in place of its quotes.
  EXPECT_STREQ(back.symbol, "P\"1");
  EXPECT_STREQ(back.group, "x,'y'") << "a quote inside a quoted text becomes an apostrophe";

  WriteLastPosition(3, 9);
  int gi = 0, pi = 0;
  ReadLastPosition(gi, pi);
  EXPECT_EQ(gi, 3);
  EXPECT_EQ(pi, 9);
}

TEST_F(ProductsTest, GarbledSettingsReadAsZero) {
  // Reading stops at the first value that is not a number. The 1 before "abc" is kept, while the 7
  // after it is dropped, although it would be readable by itself.
  IniFileCall(2, "Gastro", "TowDefault", "%s", "1,abc,7,99999,1");
  ProductDefaults d;
  ReadProductDefaults(d);
  EXPECT_EQ(+d.checks[0], 1);
  EXPECT_EQ(+d.checks[2], 0) << "nothing after the garbled value is taken";
  EXPECT_EQ(+d.printers, 0);
  // Sixteen readable numbers this time, with values outside their fields' ranges among them. Such
  // a value reads as 0 and is not brought to the nearest limit: the first, 5, is a check box and
  // becomes 0, not 1.
  IniFileCall(2, "Gastro", "TowDefault", "%s", "5,0,0,0,0,0,70000,0,0,0,999,0,9,9,-4,3");
  ReadProductDefaults(d);
  EXPECT_EQ(+d.checks[0], 0);
  EXPECT_EQ(+d.printers, 0);
  EXPECT_EQ(+d.nextGroup, 0);
  EXPECT_EQ(+d.afterChoice, 0);
  EXPECT_EQ(+d.discount, 0);
  EXPECT_EQ(+d.availability, 0);
  IniFileCall(2, "Gastro", "TowLastPos", "%s", "-5,x");
  // Both start at 1, so the zeros below prove that the reader sets them itself for a negative and
  // for an unreadable number.
  int g = 1, p = 1;
  ReadLastPosition(g, p);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(p, 0);
  IniFileCall(2, "Gastro", "FiltrTowar", "%s", "zz");
  ProductFilterBlock f;
  ReadProductFilter(f);
  EXPECT_EQ(+f.position, 0);
  EXPECT_EQ(+f.name[0], 0);
}

// ---- the screens' binding --------------------------------------------------------

std::string Script(std::initializer_list<std::string> lines) {
  // Each step gets its own line end, the last one too, so scripts made here can be joined to
  // others with a plain +.
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

TEST_F(ProductsTest, TheScreensBindTheirRecords) {
  // The templates have to be given to the host before a dialog is run by its number; the fixture
  // further down does the same in its SetUp.
  ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
  ProductFormRecord form{};
  form.groupIndex = 0;
  std::strcpy(form.search, "szukaj");
  form.warehouse = 3;
  form.group = 4;
  form.kind = 5;
  std::strcpy(form.name, "Nazwa");
  std::strcpy(form.symbol, "SYM");
  std::strcpy(form.unit, "szt");
  std::strcpy(form.classification, "PK");
  form.vat = 2;
  form.availability = 1;
  form.switches[1] = 1;
  form.switches[9] = 1;
  // Bit n belongs to box 16732 + n on this screen: bit 8 is 16740 and bit 11 is 16743, both
  // expected ticked below, while bit 9, box 16741, is not.
  form.printers = 0x0900;  // printers 9 and 12
  form.nextGroup = 6;
  form.afterChoice = 2;
  form.pizza = 1;
  ASSERT_EQ(HostTestSetDialogScript(Script({"expect-text 16646 \"szukaj\"", "expect-value 16660 3",
                                            "expect-value 17157 4", "expect-value 16710 5",
                                            "expect-text 16652 \"Nazwa\"", "expect-text 16654 \"SYM\"",
                                            "expect-text 16656 \"szt\"", "expect-text 16650 \"PK\"",
                                            "expect-value 17153 2", "expect-value 16708 1",
                                            "expect-value 16692 0", "expect-value 16698 1", "expect-value 16701 1",
                                            "expect-value 16740 1", "expect-value 16743 1", "expect-value 16741 0",
                                            "expect-value 17237 6", "expect-value 16762 2", "set 16656 \"kg\"",
                                            "end 0x5001"})
                                        .c_str()),
            0);
  // The script first checks what the host put on the screen from the record, then changes the
  // unit. The "kg" seen afterwards in the record shows the way back when the dialog ends with OK.
  EXPECT_EQ(HostRunDialog(nullptr, kProductsTemplate, &form, nullptr, 0), dialogs::kOk);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_STREQ(form.unit, "kg");
  EXPECT_EQ(+form.pizza, 1) << "values past the bound part stay";

  ProductFilterBlock filter{};
  std::strcpy(filter.name, "pizza");
  std::strcpy(filter.group, "dania");
  // Each kind bit has its own box. Add-ons tick 16652 only, and the click on 16653 must join the
  // sets' bit to it without clearing the first.
  filter.kinds = kKindAddOns;
  ASSERT_EQ(HostTestSetDialogScript(Script({"expect-text 16642 \"pizza\"", "expect-text 16644 \"dania\"",
                                            "expect-value 16651 0", "expect-value 16652 1", "click 16653",
                                            "end 0x5001"})
                                        .c_str()),
            0);
  EXPECT_EQ(HostRunDialog(nullptr, kProductListTemplate, &filter, nullptr, 0), dialogs::kOk);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_EQ(+filter.kinds, kKindAddOns | kKindSets);

  GroupDefaultsForm g{};
  g.values.checks[1] = 1;
  // Bit 10, which is box 16839 here. On the defaults screens the boxes of printers 10 to 12 are
  // 16838 to 16840 and do not follow on from 16740 as on the product form.
  g.values.printers = 0x0400;  // printer 11
  g.values.colour = 3;
  g.values.discount = 2500;
  g.values.availability = 1;
  g.marks[1] = 1;
  g.marks[15] = 1;
  // Run over both defaults screens. They use the same control numbers for the values they share,
  // so one set of expectations fits a plain ProductDefaults and the values at the head of the
  // group form.
  const std::string defaults = Script({"expect-value 16698 1", "expect-value 16692 0", "expect-value 16839 1",
                                       "expect-value 16740 0", "expect-value 16772 3"});
  ProductDefaults d = g.values;
  ASSERT_EQ(HostTestSetDialogScript((defaults + "end 0x5001\n").c_str()), 0);
  EXPECT_EQ(HostRunDialog(nullptr, kProductDefaultsTemplate, &d, nullptr, 0), dialogs::kOk);
  // Adds what only the group screen has: availability and the "Zmień" marks. Mark 1 is box 16708
  // and mark 15 is box 16752; the click on 16742 sets mark 10.
  ASSERT_EQ(HostTestSetDialogScript(
                (defaults + Script({"expect-value 16776 1", "expect-value 16708 1", "expect-value 16702 0",
                                    "expect-value 16752 1", "click 16742", "end 0x5001"}))
                    .c_str()),
            0);
  EXPECT_EQ(HostRunDialog(nullptr, kGroupDefaultsTemplate, &g, nullptr, 0), dialogs::kOk);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_EQ(+g.marks[10], 1) << "the printers' mark";
}


// ---- a manager's work on the products dialog ------------------------------------

class ProductsDialog : public ProductsTest {
 protected:
  // The order matters: the base fixture prepares the host, the templates come next, and WriteWorld
  // then needs a host ready to store products, counters and settings.
  void SetUp() override {
    ProductsTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    WriteWorld();
  }
  // The kitchen's four products in two groups, the next number 57, the
  // dialog placed on the pizzas (written over whatever was there).
  void WriteWorld() {
    demo::ProductWorld w;
    w.AddWarehouse(0, "Kuchnia");
    w.AddGroup(1, "Pizze");
    w.AddGroup(2, "Zupy");
    w.AddProduct(P(0, 1, 1, "Margherita", 250000));
    w.AddProduct(P(0, 2, 1, "Pizza_12", 270000));
    w.AddProduct(P(0, 3, 1, "Capricciosa", 290000));
    w.AddProduct(P(0, 4, 2, "Żurek", 120000));
    w.AddOption(demo::Option(0, 1, 0));
    ASSERT_TRUE(w.Write());
    // The counter holds the last number given, so a new product or a copy becomes 57. The names
    // and write logs expected below rest on that.
    ASSERT_EQ(HostTestSetCounter(4, 56), 0);
    // Takes the log of product writes and drops it, so that a test sees only the writes made by
    // its own dialog.
    HostTestProductWrites(1);
    CTowaryGastro c{CatalogueSettings{}};
    ASSERT_EQ(c.LoadCatalogue(1), 0);
    // The dialog works with a group's place in the list and not with its number, so the place of
    // group 1 is looked up in a loaded catalogue.
    pizze_ = c.groups.IndexOfGroup(1);
    ASSERT_GE(pizze_, 0);
    WriteLastPosition(pizze_, 0);
  }
  // The script and the failing of writes live in the host and not in the fixture. Left set, they
  // would reach into the next test.
  void TearDown() override {
    HostTestSetDialogScript(nullptr);
    HostTestFailProductWrites(0);
    ProductsTest::TearDown();
  }
  // Runs the dialog over the script; the failed steps ("" none).
  std::string RunWith(const std::string& script) {
    // Each run builds its own dialog, which loads the catalogue afresh, so what a later run shows
    // has gone through the store. Run answers 0 for every script used here, even when no dialog
    // could open.
    EXPECT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    CTowary dialog{CatalogueSettings{}};
    EXPECT_EQ(dialog.Run(0), 0);
    return HostTestDialogFailures(0);
  }
  // The position of a product in its group as the dialog shows it.
  static int At(int group, int id) {
    // The list is shown in display order, which is neither the order of writing nor that of
    // numbers. Tests therefore ask for the row of a product instead of assuming it.
    CTowaryGastro c{CatalogueSettings{}};
    c.LoadCatalogue(1);
    return c.IndexInGroup(group, static_cast<short>(id), 0);
  }
  // Loads again, so the entry shows what is stored and not what a dialog held in memory. The
  // catalogue is the caller's, because the entry returned belongs to it and must outlive this
  // call.
  static const ProductEntry* Stored(CTowaryGastro& c, int group, int id) {
    c.LoadCatalogue(1);
    return c.FindInGroup(group, static_cast<short>(id), 0);
  }
  // Reading the log also empties it, so call this once for each run and keep the text if it is
  // needed twice.
  static std::string Writes() { return HostTestProductWrites(1); }
  int pizze_ = 0;
};

TEST_F(ProductsDialog, ANewProductIsStoredAtItsFirstChange) {
  // F3 only shows an empty form. The product is not written yet, so leaving at this point must use
  // up neither a record nor a place in the group.
  EXPECT_EQ(RunWith(Script({"key F3", "expect-text 16652 \"\"", "end 0x5001"})), "");
  EXPECT_EQ(Writes().find("write"), std::string::npos);
  CTowaryGastro c{CatalogueSettings{}};
  c.LoadCatalogue(1);
  EXPECT_EQ(c.GroupCount(1), 3) << "closing first leaves nothing in the product file";

  EXPECT_EQ(RunWith(Script({"key F3", "set 16652 \"Hawajska\"", "end 0x5001"})), "");
  const std::string writes = Writes();
  // The order is part of the contract with the host: the flag goes down first, the number is
  // prepared as new, the product is written, the follow-up runs, and only then does the flag go up
  // again.
  EXPECT_NE(writes.find("flag 0;prepare 57 new;write 0/57;after 0/57;flag 1;"), std::string::npos) << writes;
  CTowaryGastro again{CatalogueSettings{}};
  const ProductEntry* made = Stored(again, 1, 57);
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->name, "Hawajska");
  EXPECT_EQ(+made->vat, 33);
  EXPECT_NE(+made->symbol[0], 0) << "the host gave the symbol";
}

TEST_F(ProductsDialog, OptionsWaitForTheCloseAndHostFieldsAreWrittenAtOnce) {
  const int margherita = At(1, 1);
  // Both clicks change options only: 16692 is the first switch and 16734 the third printer, bit 2,
  // hence the 0x0004 found below.
  EXPECT_EQ(RunWith(Script({"choose 16643 " + std::to_string(margherita), "click 16692", "click 16734",
                            "end 0x5001"})),
            "");
  EXPECT_EQ(Writes().find("write"), std::string::npos) << "options only: no host write";
  CTowaryGastro c{CatalogueSettings{}};
  const ProductEntry* m = Stored(c, 1, 1);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->flags & kSoldByWeight, kSoldByWeight);
  EXPECT_EQ(+m->printers, 0x0004);

  // The dialog is left with 0x5002 instead of OK, and the new name must be stored all the same: a
  // name or a price is written when it is changed, not when the dialog ends.
  EXPECT_EQ(RunWith(Script({"choose 16643 " + std::to_string(margherita), "set 16652 \"Margherita duża\"",
                            "set 16662 \"31\"", "end 0x5002"})),
            "");
  const std::string writes = Writes();
  EXPECT_NE(writes.find("prepare 1 Gastro;write 0/1;"), std::string::npos) << writes;
  CTowaryGastro d{CatalogueSettings{}};
  m = Stored(d, 1, 1);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->name, "Margherita duża"_mz);
}

TEST_F(ProductsDialog, AFailedWriteKeepsTheProductAsItWas) {
  // Makes the host refuse product writes until TearDown lifts it. The script then expects the old
  // name back in the field straight after the change, so the form never goes on showing a value
  // that was not stored.
  HostTestFailProductWrites(1);
  HostTestClearBoxes(0);
  EXPECT_EQ(RunWith(Script({"choose 16643 " + std::to_string(At(1, 1)), "set 16652 \"Inna\"",
                            "expect-text 16652 \"Margherita\"", "end 0x5001"})),
            "");
  ASSERT_GE(HostTestBoxCount(0), 1);
  EXPECT_STREQ(HostTestBoxText(0, 1), "Nie zapisano towaru o Id=1");
  CTowaryGastro c{CatalogueSettings{}};
  EXPECT_STREQ(Stored(c, 1, 1)->name, "Margherita");
}

TEST_F(ProductsDialog, CopyFindAndDelete) {
  // The copy is named by the rule of CopyName: the ending of "Pizza_12" gives way to the new
  // number, 57.
  EXPECT_EQ(RunWith(Script({"choose 16643 " + std::to_string(At(1, 2)), "key F6", "expect-text 16652 \"Pizza_57\"",
                            "end 0x5001"})),
            "");
  CTowaryGastro c{CatalogueSettings{}};
  const ProductEntry* copy = Stored(c, 1, 57);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->name, "Pizza_57");
  // The symbol must not be carried over from the product copied, or two products would answer to
  // the same one.
  EXPECT_STRNE(copy->symbol, "S2");

  // With the last product current the search goes round to the first.
  int last = 0, first = 0;
  {
    CTowaryGastro g{CatalogueSettings{}};
    g.LoadCatalogue(1);
    // The copy made above is in the group as well, so the places are taken from the catalogue as
    // it now stands.
    last = g.GroupCount(1) - 1;
    for (int i = 0; i < g.GroupCount(1); ++i)
      if (std::strcmp(g.EntryOfGroup(i, 1)->name, "Margherita") == 0) first = i;
  }
  // If Margherita were the last product itself, the search would find it without going round, and
  // the step below would prove nothing.
  ASSERT_NE(first, last);
  // The search starts after the current product, and from the last row it has to begin again at
  // the top. "MARG" also shows that case does not matter.
  EXPECT_EQ(RunWith(Script({"choose 16643 " + std::to_string(last), "set 16646 \"MARG\"", "click 16645",
                            "expect-value 16643 " + std::to_string(first), "expect-text 16652 \"Margherita\"",
                            "end 0x5001"})),
            "");

  // Deleting asks first; "no" keeps the product.
  const int capricciosa = At(1, 3);
  EXPECT_EQ(RunWith(Script({"choose 16643 " + std::to_string(capricciosa), "answer 20490", "key F4",
                            "end 0x5001"})),
            "");
  EXPECT_EQ(Writes().find("delete"), std::string::npos);
  // The write log was emptied by the check before, so the deletion found in it can only come from
  // this run, where the question was answered with yes.
  EXPECT_EQ(RunWith(Script({"choose 16643 " + std::to_string(capricciosa), "answer " + std::to_string(kYes),
                            "key F4", "end 0x5001"})),
            "");
  EXPECT_NE(Writes().find("delete 0/3;"), std::string::npos);
  CTowaryGastro d{CatalogueSettings{}};
  EXPECT_EQ(Stored(d, 1, 3), nullptr);
  EXPECT_NE(d.FindInGroup(1, 1, 0), nullptr);
}

TEST_F(ProductsDialog, NoWarehouseNoDialog) {
  // Takes the warehouses out of the settings, and the world written next holds a group but no
  // warehouse, so neither source offers one.
  IniFileCall(2, "Gastro", "Magazyny", "%s", "0000000000");
  HostTestClearBoxes(0);
  demo::ProductWorld none;
  none.AddGroup(1, "Pizze");
  ASSERT_TRUE(none.Write());
  // The script is empty: had the dialog opened, there would be no step to end it. Only the message
  // may appear.
  EXPECT_EQ(RunWith(""), "");
  ASSERT_GE(HostTestBoxCount(0), 1);
  EXPECT_NE(std::string(HostTestBoxText(0, 1)).find("magazynu"), std::string::npos);
}

TEST_F(ProductsDialog, TheListTakesTypedLettersAndFiltersOnRequest) {
  CTowary t{CatalogueSettings{}};
  ASSERT_EQ(t.LoadCatalogue(1), 0);
  // 77, 65 and 82 are the letters M, A and R. Typed while the list is current, they gather in the
  // name filter, and F3 then applies it and leaves one row.
  ASSERT_EQ(HostTestSetDialogScript(Script({"key 77", "key 65", "key 82", "expect-text 16642 \"MAR\"",
                                            "key F3", "choose 16641 0", "end 0x5001"})
                                        .c_str()),
            0);
  ProductEntry* chosen = t.FilterProducts(0);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  ASSERT_NE(chosen, nullptr);
  EXPECT_STREQ(chosen->name, "Margherita");
  EXPECT_EQ(t.FilterHits().size(), 1u);
  ProductFilterBlock stored;
  // The filter used is also written to the settings, so the next opening of the list starts from
  // it.
  ReadProductFilter(stored);
  EXPECT_STREQ(stored.name, "MAR");

  // Cancelled: no product.
  ASSERT_EQ(HostTestSetDialogScript("key F4\nend 0x5002\n"), 0);
  // Cancelling gives no product, but the hits stay as the list last showed them: F4 had cleared
  // "MAR", so all four are there.
  EXPECT_EQ(t.FilterProducts(0), nullptr);
  EXPECT_EQ(t.FilterHits().size(), 4u) << "\"Czyść\" lists every product";

  // Kinds from the caller; a group text narrows to that group.
  t.Filter() = ProductFilterBlock{};
  // ApplyFilter works on the filter without opening the list. "zup" is found in "Zupy" whatever
  // the case, and every hit then comes from group 2.
  std::strcpy(t.Filter().group, "zup");
  t.ApplyFilter();
  ASSERT_EQ(t.FilterHits().size(), 1u);
  EXPECT_EQ(+t.FilterHits()[0].group, 2);
  t.Filter().group[0] = 0;
  std::strcpy(t.Filter().symbol, "s4");
  t.ApplyFilter();
  EXPECT_EQ(t.FilterHits().size(), 1u);
  t.Filter().symbol[0] = 0;
  // The kitchen has no sets, so a filter for them leaves an empty list instead of falling back to
  // every product.
  t.Filter().kinds = kKindSets;
  t.ApplyFilter();
  EXPECT_TRUE(t.FilterHits().empty());
}

TEST_F(ProductsDialog, MarkingAllFollowsTheFirstListedProduct) {
  CTowary t{CatalogueSettings{}};
  ASSERT_EQ(t.LoadCatalogue(1), 0);
  // Row 1 is marked alone, then all are asked for. What happens depends on the first row: it is
  // unmarked, so all four become marked, and row 1 is not turned back.
  ASSERT_EQ(HostTestSetDialogScript(Script({"key F4", "choose 16641 1", "click 20992", "click 1", "end 0x5001"}).c_str()),
            0);
  t.FilterProducts(0);
  EXPECT_EQ(t.MarkedCount(), 4) << "the first was not marked: all are";
  // The marks outlast the closing of the list. The first row is now marked, so the same button
  // clears them all.
  ASSERT_EQ(HostTestSetDialogScript(Script({"click 1", "end 0x5001"}).c_str()), 0);
  t.FilterProducts(0);
  EXPECT_EQ(t.MarkedCount(), 0);
  EXPECT_EQ(t.MarkedEntryAt(0), nullptr);
  // Marked in the order 2, then 0, so that the order of marking and the order of display differ.
  ASSERT_EQ(HostTestSetDialogScript(Script({"choose 16641 2", "click 20992", "choose 16641 0", "click 20992",
                                            "end 0x5001"})
                                        .c_str()),
            0);
  t.FilterProducts(0);
  ASSERT_EQ(t.MarkedCount(), 2);
  const FilterHit first = t.FilterHits()[0];
  // The first marked entry is row 0, though it was marked second. Code that walks through the
  // marked products gets them as the list shows them.
  EXPECT_EQ(t.MarkedEntryAt(0), t.EntryOfGroup(first.position, first.group)) << "counted in display order";
  const ProductEntry* e = t.MarkedEntryAt(0);
  char row[200];
  // \xAF starts a marked row and \xAE an unmarked one, followed by the row's number counted from
  // 1. Prices are held in ten-thousandths, so 250000 shows as 25.00. The literal is split to keep
  // the "1" out of the hex escape.
  std::snprintf(row, sizeof row, "\xAF" "1\r%s\rPizze\r%.2f\r%.2f\r%.2f\r", e->name, e->pricesB[0] / 10000,
                e->pricesB[1] / 10000, e->pricesB[2] / 10000);
  EXPECT_EQ(t.ListRow(0), row);
  EXPECT_EQ(t.ListRow(1).substr(0, 2), "\xAE" "2");
  EXPECT_EQ(t.ListRow(4), "") << "past the list";
}

// Every control of the product list pressed over the kitchen's four
// products: the filter fields and "Filtruj", "Czyść", the kind boxes,
// marking one and all, the paging buttons and a typed letter each do their
// own; only OK (the row's product), Anuluj and Esc end the list.
TEST_F(ProductsDialog, EveryControlOfTheProductListDoesItsOwn) {
  struct Case {
    std::string what;
    std::string script;  // the list still shows its title after it
    size_t listed;       // the products listed at the end
    int marked;
    const char* name;    // the name filter afterwards
    const char* chosen;  // the product OK takes ("" none)
    std::string end = "key F12\n";
  };
  // "key F3" and a click on 0x3D00 both press "Filtruj". A filter text alone leaves all four
  // products listed until then. With four rows a page down cannot move a whole page and stops on
  // the last one, row 3.
  const std::vector<Case> cases = {
      {"a row", "choose 16641 2\n", 4, 0, "", "Capricciosa"},
      {"the name filter, then Filtruj", "set 16642 \"mar\"\nkey F3\n", 1, 0, "mar", "Margherita"},
      {"the name filter alone filters nothing", "set 16642 \"mar\"\n", 4, 0, "mar", "Margherita"},
      {"the symbol filter, then Filtruj", "set 16643 \"s4\"\nclick 0x3D00\n", 1, 0, "", "Żurek"},
      {"the group filter, then Filtruj", "set 16644 \"zup\"\nkey F3\n", 1, 0, "", "Żurek"},
      {"Czyść", "set 16642 \"mar\"\nkey F3\nkey F4\nexpect-text 16642 \"\"\n", 4, 0, "", "Margherita"},
      {"Towary", "click 16651\nexpect-value 16651 1\n", 4, 0, "", "Margherita"},
      {"Dodatki", "click 16652\n", 0, 0, "", ""},
      {"Zestawy", "click 16653\n", 0, 0, "", ""},
      {"Zaznacz", "choose 16641 1\nclick 20992\n", 4, 1, "", "Pizza_12"},
      {"Zaznacz wszystkie", "click 1\n", 4, 4, "", "Margherita"},
      {"to the end", "click 30208\nexpect-value 16641 3\n", 4, 0, "", "Żurek"},
      {"to the start", "click 30208\nclick 33792\nexpect-value 16641 0\n", 4, 0, "", "Margherita"},
      {"a page down", "click 20736\nexpect-value 16641 3\n", 4, 0, "", "Żurek"},
      {"a page up", "click 30208\nclick 18688\nexpect-value 16641 0\n", 4, 0, "", "Margherita"},
      {"a typed letter goes into the name filter", "key 77\nexpect-text 16642 \"M\"\n", 4, 0, "M", "Margherita"},
      {"Anuluj", "choose 16641 1\n", 4, 0, "", "", "click 0x5002\n"},
      {"Esc", "choose 16641 1\n", 4, 0, "", "", "key Esc\n"},
  };
  // Asked for before and after each press. The second time it proves that the control under test
  // has not closed the list.
  const std::string title = "expect-text 17930 \"\\x01c\\x01Lista produktów\"\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // FilterProducts stores the filter it used, so without this a case would start with the texts
    // of the one before.
    WriteProductFilter(ProductFilterBlock{});
    CTowary t{CatalogueSettings{}};
    ASSERT_EQ(t.LoadCatalogue(1), 0);
    // Clears whatever the script before left over, so a step that was not reached cannot run in
    // the next case.
    HostTestSetDialogScript(nullptr);
    ASSERT_EQ(HostTestSetDialogScript((title + c.script + title + c.end).c_str()), 0);
    const ProductEntry* chosen = t.FilterProducts(0);
    EXPECT_STREQ(test::FailuresWithScriptLeftOver(), "");
    EXPECT_EQ(t.FilterHits().size(), c.listed);
    EXPECT_EQ(t.MarkedCount(), c.marked);
    EXPECT_STREQ(t.Filter().name, c.name);
    // A null product counts as the empty name. Stored names are in the host's encoding, so the
    // expected one is converted too; otherwise "Żurek" would never match.
    EXPECT_EQ(chosen ? std::string(chosen->name) : std::string(), demo::Mz(c.chosen));
  }
}

TEST_F(ProductsDialog, PrinterNamesAndGroupDefaults) {
  LocalPrinterRecord bar{};
  std::strcpy(bar.name, "Bar");
  // The place counts from 0: 10 is the eleventh printer, whose box is 16839 on both defaults
  // screens.
  CacheLocalPrinter(&bar, 10);
  CTowary t{CatalogueSettings{}};
  // 16699 is the check with index 7, set here and stored with OK. The end of this test relies on
  // it still being there.
  ASSERT_EQ(HostTestSetDialogScript("expect-text 16839 \"Bar\"\nclick 16699\nend 0x5001\n"), 0);
  t.EditProductDefaults(0);
  EXPECT_EQ(+t.Defaults().checks[7], 1);
  // On the group's screen the printer box carries the same name but starts disabled, as its
  // "Zmień" mark is not set.
  ASSERT_EQ(HostTestSetDialogScript("expect-text 16839 \"Bar\"\nexpect-state 16839 2 1\nend 0x5002\n"), 0);
  EXPECT_EQ(t.EditGroupDefaults(0), 1);
  EXPECT_STREQ(HostTestDialogFailures(0), "");

  // F9: the marked defaults go into every product of the group.
  EXPECT_EQ(RunWith(Script({"key F9", "click 16702", "expect-state 16692 2 0", "click 16692", "click 16742",
                            "click 16734", "click 16750", "set 16774 \"12.5\"", "answer " + std::to_string(kYes),
                            "end 0x5001", "end 0x5001"})),
            "");
  CTowaryGastro c{CatalogueSettings{}};
  c.LoadCatalogue(1);
  // The script marked and set the first switch, the printers and the discount, so each product of
  // the group must have got them, including those that had no option record before.
  for (int i = 0; i < c.GroupCount(1); ++i) {
    const ProductEntry& e = c.GroupEntries(1)[i];
    EXPECT_EQ(e.flags & kSoldByWeight, kSoldByWeight) << e.name;
    EXPECT_EQ(e.flags & kOncePerOrder, 0) << "an unmarked option stays";
    EXPECT_EQ(+e.printers, 0x0004) << e.name;
  }
  EXPECT_EQ(c.GroupEntries(2)[0].flags & kSoldByWeight, 0) << "another group";
  ProductDefaults d;
  ReadProductDefaults(d);
  // Both defaults screens keep their values in the same stored record. The group screen wrote its
  // new first switch there and had to leave check 7 from the product screen in place.
  EXPECT_EQ(+d.checks[0], 1);
  EXPECT_EQ(+d.checks[7], 1) << "the product form's value is kept";
}

// Every control of the new products' defaults pressed in turn: each box
// and list sets its own value only; the printers' boxes carry the kitchen
// printers' names; only OK stores, Anuluj and Esc keep what was stored.
TEST_F(ProductsDialog, EveryControlOfTheProductDefaultsSetsItsOwnValue) {
  LocalPrinterRecord bar{};
  std::strcpy(bar.name, "Bar");
  CacheLocalPrinter(&bar, 10);
  struct Case {
    std::string press;
    std::function<void(ProductDefaults&)> change;
  };
  // Control numbers in the order of the checks, not in rising order: check 1 is 16698, and 16693
  // comes only third. The index in this table is the index in ProductDefaults.
  const int options[10] = {16692, 16698, 16693, 16694, 16695, 16696, 16697, 16699, 16700, 16701};
  std::vector<Case> cases;
  for (int n = 0; n < 10; ++n)
    cases.push_back({"click " + std::to_string(options[n]) + "\n", [n](ProductDefaults& d) { d.checks[n] = 1; }});
  // The index is the printer's bit. After the ninth box the numbers jump from 16740 to 16838.
  const int printers[12] = {16732, 16733, 16734, 16735, 16736, 16737, 16738, 16739, 16740, 16838, 16839, 16840};
  for (int n = 0; n < 12; ++n)
    cases.push_back({"click " + std::to_string(printers[n]) + "\n",
                     [n](ProductDefaults& d) { d.printers = static_cast<uint16_t>(1u << n); }});
  cases.push_back({"choose 16762 1\n", [](ProductDefaults& d) { d.afterChoice = 1; }});
  cases.push_back({"choose 16772 7\n", [](ProductDefaults& d) { d.colour = 7; }});
  // Also asks for the name on the eleventh printer's box, so the names are checked before and
  // after each press.
  const std::string title = "expect-text 17930 \"\\x01c\\x01Domyślne parametry towaru\"\nexpect-text 16839 \"Bar\"\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press);
    for (const char* end : {"key F12\n", "click 0x5002\n", "key Esc\n"}) {
      SCOPED_TRACE(end);
      // Starts each run from empty stored defaults. Otherwise the value stored by the OK run would
      // still be there when Anuluj and Esc are checked.
      WriteProductDefaults(ProductDefaults{});
      CTowary t{CatalogueSettings{}};
      HostTestSetDialogScript(nullptr);
      ASSERT_EQ(HostTestSetDialogScript((title + c.press + title + end).c_str()), 0);
      t.EditProductDefaults(0);
      EXPECT_STREQ(test::FailuresWithScriptLeftOver(), "");
      ProductDefaults want{}, stored{};
      // The fifth character tells the endings apart: "key F12" has an F there, "click" a k and
      // "key Esc" an E. Only OK changes what is expected to be stored.
      if (end[4] == 'F') c.change(want);
      ReadProductDefaults(stored);
      // The whole record is compared, so a control that also changed some other value fails here,
      // and not only one that missed its own.
      EXPECT_EQ(std::memcmp(&stored, &want, sizeof want), 0);
    }
  }
}

// Every control of the group defaults pressed in turn: each "Zmień" box
// enables its own value's controls only, and the value then set is taken
// with its mark; only OK, Anuluj and Esc end the screen.
TEST_F(ProductsDialog, EveryChangeBoxOfTheGroupDefaultsEnablesItsOwnValue) {
  struct Case {
    int mark;                   // the "Zmień" box
    std::vector<int> controls;  // what it enables
    std::string press;          // the value set once enabled
    std::function<void(const ProductDefaults&)> check;
  };
  auto option = [](int n) { return [n](const ProductDefaults& d) { EXPECT_EQ(+d.checks[n], 1); }; };
  const int options[10] = {16692, 16698, 16693, 16694, 16695, 16696, 16697, 16699, 16700, 16701};
  // Runs parallel to the options above: mark n lets option n be changed. The numbers follow the
  // same uneven order, with the second mark at 16708.
  const int marks[10] = {16702, 16708, 16703, 16704, 16705, 16706, 16707, 16709, 16710, 16711};
  std::vector<Case> cases;
  for (int n = 0; n < 10; ++n)
    cases.push_back({marks[n], {options[n]}, "click " + std::to_string(options[n]) + "\n", option(n)});
  // The eleventh mark covers all the printers together. The two boxes pressed are bits 2 and 11:
  // 0x0004 and 0x0800 give 0x0804.
  cases.push_back({16742,
                   {16731, 16732, 16733, 16734, 16735, 16736, 16737, 16738, 16739, 16740, 16838, 16839, 16840},
                   "click 16734\nclick 16840\n",
                   [](const ProductDefaults& d) { EXPECT_EQ(+d.printers, 0x0804); }});
  // The go-to group is enabled with its mark; its value is the host's group
  // list's and is not pressed here.
  cases.push_back({16744, {17236, 17237}, "", [](const ProductDefaults&) {}});
  cases.push_back({16746, {16761, 16762}, "choose 16762 1\n",
                   [](const ProductDefaults& d) { EXPECT_EQ(+d.afterChoice, 1); }});
  cases.push_back({16748, {16771, 16772}, "choose 16772 3\n",
                   [](const ProductDefaults& d) { EXPECT_EQ(+d.colour, 3); }});
  // The discount is typed in per cent and held in thousandths: 12.5 becomes 12500.
  cases.push_back({16750, {16773, 16774}, "set 16774 \"12.5\"\n",
                   [](const ProductDefaults& d) { EXPECT_EQ(+d.discount, 12500); }});
  cases.push_back({16752, {16775, 16776}, "choose 16776 1\n",
                   [](const ProductDefaults& d) { EXPECT_EQ(+d.availability, 1); }});
  const std::string title = "expect-text 17930 \"\\x01c\\x01Domyślne parametry grupy\"\n";
  // Writes one step for each control: state 2 is "disabled", and the last number says whether it
  // is expected to be on.
  auto state = [](const std::vector<int>& ids, int disabled) {
    std::string s;
    for (int id : ids) s += "expect-state " + std::to_string(id) + " 2 " + std::to_string(disabled) + "\n";
    return s;
  };
  // The index has a meaning of its own: case i sets mark i of the form, as the check of the marks
  // below assumes. The cases must therefore stay in the order of the marks: ten switches,
  // printers, next group, after choice, colour, discount, availability.
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.mark);
    // Another value's controls stay disabled.
    const std::vector<int>& other = cases[(i + 1) % cases.size()].controls;
    for (const char* end : {"key F12\n", "click 0x5002\n", "key Esc\n"}) {
      SCOPED_TRACE(end);
      // From no defaults and no marks stored.
      WriteProductDefaults(ProductDefaults{});
      const int16_t none[16] = {};
      WriteDefaultMarks(none);
      CTowary t{CatalogueSettings{}};
      HostTestSetDialogScript(nullptr);
      // The order follows the screen: the value's controls are disabled, its mark is clicked, they
      // are enabled while the next case's are still disabled, and only then is the value set.
      ASSERT_EQ(HostTestSetDialogScript((title + state(c.controls, 1) + "click " + std::to_string(c.mark) + "\n" +
                                         state(c.controls, 0) + state(other, 1) + c.press + title + end)
                                            .c_str()),
                0);
      t.EditGroupDefaults(0);
      EXPECT_STREQ(test::FailuresWithScriptLeftOver(), "");
      const GroupDefaultsForm& f = t.GroupDefaults();
      const bool ok = end[4] == 'F';
      // After OK exactly one mark is set, that of the box pressed. After Anuluj or Esc the form
      // holds none, though a box had been ticked on the screen.
      for (int m = 0; m < 16; ++m) EXPECT_EQ(+f.marks[m], ok && m == static_cast<int>(i) ? 1 : 0) << m;
      if (ok) c.check(f.values);
      const ProductDefaults untouched{};
      if (!ok) EXPECT_EQ(std::memcmp(&f.values, &untouched, sizeof untouched), 0);
    }
  }
}

TEST_F(ProductsDialog, TheProductFormKeepsTheGroupFormsDiscountAndAvailability) {
  // Discount and availability have no control on the product screen but lie in the same stored
  // record. Saving that screen must carry them along and not reset them to zero.
  ProductDefaults all{};
  all.discount = 5000;
  all.availability = 1;
  WriteProductDefaults(all);
  CTowary t{CatalogueSettings{}};
  ASSERT_EQ(HostTestSetDialogScript("click 16692\nend 0x5001\n"), 0);
  t.EditProductDefaults(0);
  ProductDefaults d;
  ReadProductDefaults(d);
  EXPECT_EQ(+d.checks[0], 1);
  EXPECT_EQ(+d.discount, 5000);
  EXPECT_EQ(+d.availability, 1);
}

// ---- the component editor ----------------------------------------------------------

class ComponentEditor : public ProductsDialog {
 protected:
  // Runs the editor of the given template over the working record.
  std::string Edit(CTowary& t, int templateId, const std::string& script, int type = 4) {
    // The set being edited lives in the CTowary passed in, so several calls in a row go on with
    // the same slots. The screen's other values start empty each time, and the last ones are kept
    // for the checks.
    EXPECT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    ComponentEditorData data{};
    last_ = RunComponentEditor(t, templateId, type, data);
    data_ = data;
    return HostTestDialogFailures(0);
  }
  // The text of the newest message, or nothing if none was shown. Tests clear the boxes first, so
  // that an old message is not taken for a new one.
  static std::string Box() { return HostTestBoxCount(0) > 0 ? HostTestBoxText(HostTestBoxCount(0) - 1, 1) : ""; }
  int last_ = 0;
  ComponentEditorData data_{};
};

TEST_F(ComponentEditor, AddingStopsAtTheLimitAndRefusesWrongKinds) {
  CTowary t{CatalogueSettings{}};
  ASSERT_EQ(t.LoadCatalogue(1), 0);
  ProductSetRecord& r = t.WorkingSet();
  // Fills slots 0 to 98 and leaves a single free one, the last.
  for (int n = 0; n < 99; ++n) r.slots[n] = {0, 4, 0, 1000};
  t.FindInGroup(1, 1, 0)->marked = 1;
  t.FindInGroup(1, 2, 0)->marked = 1;
  HostTestClearBoxes(0);
  // Two products are marked for one free slot. The whole addition is refused: not even the first
  // of them is put in. The two endings close the product list and then the editor.
  EXPECT_EQ(Edit(t, kComponentEditorTemplate, "key F3\nend 0x5001\nend 0x5001\n"), "");
  EXPECT_EQ(Box(), "Maksymalnie może być 100 składników. Można dodać jeszcze maksymalnie 1.");
  EXPECT_EQ(+r.slots[99].productId, 0);

  // One marked product fits into the last slot.
  t.FindInGroup(1, 2, 0)->marked = 0;
  // After adding, the new slot becomes the current row, here 99, and its quantity starts at 1000,
  // which is one piece.
  EXPECT_EQ(Edit(t, kComponentEditorTemplate, "key F3\nend 0x5001\nexpect-value 16641 99\nend 0x5001\n"), "");
  EXPECT_EQ(+r.slots[99].productId, 1);
  EXPECT_EQ(+r.slots[99].multiplier, 1000);
  HostTestClearBoxes(0);
  // With every slot used the message comes before the product list is opened, so the script needs
  // only one ending.
  EXPECT_EQ(Edit(t, kComponentEditorTemplate, "key F3\nend 0x5001\n"), "");
  EXPECT_EQ(Box(), "Maksymalnie może być 100 składników. Nie można dodać kolejnego.");

  // A set goes into no list; an article into no add-on list.
  t.WorkingSet() = ProductSetRecord{};
  // Marked products take precedence over the chosen row, so the mark is removed to let the rows
  // chosen below count.
  t.FindInGroup(1, 1, 0)->marked = 0;
  t.FindInGroup(1, 3, 0)->type = 4;
  const int capricciosa = t.IndexInGroup(1, 3, 0), margherita = t.IndexInGroup(1, 1, 0);
  struct Case {
    int templateId;
    std::string keys;
    int row;
    const char* box;
  } cases[] = {
      {kComponentEditorTemplate, "key F3", capricciosa, "Zestaw nie może mieć w składzie innego zestawu"},
      // The add-on list offers add-ons; without the kind every product.
      {kAddOnEditorTemplate, "key F11\nclick 16652", margherita,
       "W liście dodatków indywidualnych można dodawać tylko produkty o statusie 'dodatki'."},
  };
  for (const Case& c : cases) {
    HostTestClearBoxes(0);
    // The product list lists the group's products first (display order).
    EXPECT_EQ(Edit(t, c.templateId,
                   c.keys + "\nkey F4\nchoose 16641 " + std::to_string(c.row) + "\nend 0x5001\nend 0x5001\n", 4),
              "");
    EXPECT_EQ(Box(), c.box);
    // Refused before anything is stored: the working set is still empty after the message.
    EXPECT_EQ(+t.WorkingSet().slots[0].productId, 0) << c.box;
  }
}

TEST_F(ComponentEditor, SplittingMovingAndFlagBoxes) {
  CTowary t{CatalogueSettings{}};
  ASSERT_EQ(t.LoadCatalogue(1), 0);
  ProductSetRecord& r = t.WorkingSet();
  // The bits 0x6000 say what kind of row this is, while bit 0 is the flag box "O". They share one
  // field, so changing the flags must not touch the rest.
  r.slots[0] = {0, 0, 0x6001, 1000};  // "Dodatki z wszystkich grup"
  r.slots[1] = {0, 1, 0x0002, 1000};
  r.slots[98] = {0, 2, 0, 1000};

  // "O" on the group row keeps what the row is.
  EXPECT_EQ(Edit(t, kComponentEditorTemplate, "choose 16641 0\nexpect-value 16651 1\nclick 16651\nend 0x5001\n"), "");
  EXPECT_EQ(+r.slots[0].flags, 0x6000);
  // Box 16651 puts bit 0 back and 16657, the seventh, adds 0x0040: 0x6000 becomes 0x6041.
  EXPECT_EQ(Edit(t, kComponentEditorTemplate, "choose 16641 0\nclick 16651\nclick 16657\nend 0x5001\n"), "");
  EXPECT_EQ(+r.slots[0].flags, 0x6041);

  // "Dziel" on 98 is ignored; on 1 it opens a page before the component.
  EXPECT_EQ(Edit(t, kComponentEditorTemplate, "choose 16641 98\nkey F9\nchoose 16641 1\nkey F9\nend 0x5001\n"), "");
  // The break takes the component's place and everything from there moves down by one: product 1
  // from slot 1 to 2, product 2 from 98 to 99.
  EXPECT_EQ(+r.slots[1].flags, kComponentPageBreak);
  EXPECT_EQ(+r.slots[2].productId, 1);
  EXPECT_EQ(+r.slots[99].productId, 2);
  // With the last slot used a split would push it out: refused.
  HostTestClearBoxes(0);
  // Slot 99 is in use now, and moving it on would lose its product. The split is refused with a
  // message, and no slot has moved.
  EXPECT_EQ(Edit(t, kComponentEditorTemplate, "choose 16641 2\nkey F9\nend 0x5001\n"), "");
  EXPECT_EQ(Box(), "Maksymalnie może być 100 składników");
  EXPECT_EQ(+r.slots[2].productId, 1);
  EXPECT_EQ(+r.slots[99].productId, 2);

  // Row 98 moves down to 99 and back; row 0 does not move up.
  r.slots[98] = r.slots[99];
  r.slots[99] = ComponentSlot{};
  // The move goes with the row: after F8 the current row is 99. On row 0 the button for moving up
  // is disabled, so nothing can be moved before the first slot.
  EXPECT_EQ(Edit(t, kComponentEditorTemplate,
                 "choose 16641 98\nkey F8\nexpect-value 16641 99\nchoose 16641 0\nexpect-state 0x4100 2 1\nend 0x5001\n"),
            "");
  EXPECT_EQ(+r.slots[99].productId, 2);
  EXPECT_EQ(+r.slots[0].flags, 0x6041);

  // "Usuń" closes the gap.
  EXPECT_EQ(Edit(t, kComponentEditorTemplate, "choose 16641 1\nkey F4\nend 0x5001\n"), "");
  // Removing the page break in slot 1 moves all that follow up by one, empty slots included, and
  // leaves slot 99 empty.
  EXPECT_EQ(+r.slots[1].productId, 1);
  EXPECT_EQ(+r.slots[98].productId, 2);
  EXPECT_EQ(+r.slots[99].productId, 0);
}

// "Mnożnik" asks the current slot's quantity in one set; thousandths are
// kept, a refused or cancelled prompt leaves the slot as it was.
TEST_F(ComponentEditor, TheMultiplierPromptSetsTheSlotsQuantity) {
  CTowary t{CatalogueSettings{}};
  ASSERT_EQ(t.LoadCatalogue(1), 0);
  ProductSetRecord& r = t.WorkingSet();
  r.slots[0] = {0, 1, 0, 1000};
  r.slots[1] = {0, 2, 0, 1000};
  EXPECT_EQ(Edit(t, kComponentEditorTemplate, "choose 16641 1\nkey F2\ntype 2.5\nend 0x5001\n"), "");
  EXPECT_EQ(+r.slots[1].multiplier, 2500);
  EXPECT_EQ(+r.slots[0].multiplier, 1000);
  // 0.0125 is 12.5 thousandths, more than the slot can hold exactly, and is rounded up to 13.
  EXPECT_EQ(Edit(t, kComponentEditorTemplate, "choose 16641 1\nkey F2\ntype 0.0125\nend 0x5001\n"), "");
  EXPECT_EQ(+r.slots[1].multiplier, 13);
  EXPECT_EQ(Edit(t, kComponentEditorTemplate, "choose 16641 1\nkey F2\nkey Esc\nend 0x5001\n"), "");
  EXPECT_EQ(+r.slots[1].multiplier, 13);
  // Past the prompt's limit the number is refused.
  EXPECT_NE(Edit(t, kComponentEditorTemplate, "choose 16641 1\nkey F2\ntype 1000\nend 0x5001\n"), "");
  EXPECT_EQ(+r.slots[1].multiplier, 13);
}

// F5's question "Czy dodać pozostałe dodatki lub artykuły?" answered by
// each of its own buttons, with the answers the host gives them: the add-ons
// of the group, of every group, or (after the group chooser, above) a
// group's articles; Esc adds nothing.
TEST_F(ComponentEditor, EachButtonOfTheRestQuestionAddsItsKindOfRow) {
  CTowary t{CatalogueSettings{}};
  ASSERT_EQ(t.LoadCatalogue(1), 0);
  ProductSetRecord& r = t.WorkingSet();
  r.slots[0] = {0, 1, 0, 1000};
  // 0x4001 is the row for one group's add-ons, and 0x2000 widens it to every group. Bit 0 is the
  // "O" box, so such rows start with it set.
  const struct {
    const char* answer;
    uint16_t flags;
  } cases[] = {{"0x5009", 0x4001}, {"0x5003", 0x6001}, {"0x5002", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // Empties the slot the case before had filled, so that each answer adds its row at the same
    // place.
    r.slots[1] = ComponentSlot{};
    HostTestClearBoxes(0);
    EXPECT_EQ(Edit(t, kComponentEditorTemplate, std::string("answer ") + c.answer + "\nkey F5\nend 0x5001\n"), "");
    ASSERT_EQ(HostTestBoxCount(0), 1);
    EXPECT_EQ(std::string(HostTestBoxText(0, 1)),
              "Czy dodać pozostałe dodatki lub artykuły?\n"
              "[0:Dodatki z ~g~rupy][1:Dodatki z wszystkich grup][2:Artykuły z grupy]");
    EXPECT_EQ(+r.slots[1].flags, c.flags);
    // Rows for a group also get a quantity of 1000, like a product. With Esc the slot stays wholly
    // empty.
    EXPECT_EQ(+r.slots[1].multiplier, c.flags ? 1000 : 0);
    EXPECT_EQ(+r.slots[1].warehouse, 0) << "no group asked";
  }
}

TEST_F(ComponentEditor, GroupRowsAndMissingProducts) {
  CTowary t{CatalogueSettings{}};
  ASSERT_EQ(t.LoadCatalogue(1), 0);
  ProductSetRecord& r = t.WorkingSet();
  r.slots[0] = {0, 1, 0, 1000};
  // The set names a product the catalogue does not have, as may happen after a deletion. It must
  // neither stop the listing nor vanish from the set.
  r.slots[1] = {0, 99, 0x0001, 2000};  // no such product
  HostTestQueueGroupChoice(-2);
  HostTestQueueGroupChoice(2);
  EXPECT_EQ(Edit(t, kComponentEditorTemplate, "answer 0x5004\nkey F5\nend 0x5001\n"), "");
  // 0x0800 marks a row of a group's articles, where 0x4001 alone would mean its add-ons.
  EXPECT_EQ(+r.slots[2].flags, 0x4801);
  // Group rows keep their group in the warehouse field, one higher than its number, so that 0 can
  // still mean that no group was chosen.
  EXPECT_EQ(+r.slots[2].warehouse, 3) << "the group's number + 1";
  EXPECT_EQ(t.ComponentRowText(2), std::string("3\r") + "Artykuły z grupy Zupy"_mz + "\r\r\r\r\r\rO\r\r\r");
  EXPECT_EQ(Edit(t, kComponentEditorTemplate, "answer 0x5004\nkey F5\nend 0x5001\n"), "");
  EXPECT_EQ(+r.slots[3].flags, 0) << "a cancelled group choice adds nothing";

  const std::string summary = t.ComponentSummary();
  // One Margherita and nothing else: neither the missing product, though its quantity is 2000, nor
  // the group row adds to the sums.
  EXPECT_EQ(summary, "\r\r\r\r25.00\r26.00\r27.00\r\r0.00\r");
  EXPECT_EQ(+r.slots[1].productId, 99) << "a missing product stays in the set";
  EXPECT_EQ(t.ComponentRowText(1), "2\rNie znaleziono towaru o Id=99\r\r\r\r\r\rO\r\r0");
  // An empty slot shows only its row number, counted from 1, so slot 50 is row 51.
  EXPECT_EQ(t.ComponentRowText(50), "51\r");
  bool optional = false;
  EXPECT_EQ(ComponentStatusLetters(0x00FF, &optional), "*D-WKBO1-");
  EXPECT_TRUE(optional);
}

// Every control of the set's component list pressed over a set of
// Margherita and Żurek (not printed in the kitchen): what each changes in
// the working record and the screen's block; only OK and Esc end it.
TEST_F(ComponentEditor, EveryControlOfTheComponentListDoesItsOwn) {
  const ComponentSlot margherita{0, 1, 0, 1000}, zurek{0, 4, 0x0002, 1000};
  using Check = std::function<void(const ProductSetRecord&, const ComponentEditorData&)>;
  // The expected slots are captured by value, because the lambda is called long after the list it
  // was made from has gone. Only the slots given are compared, from the first on; a case that
  // wants a slot empty lists an empty one.
  auto slots = [](std::vector<ComponentSlot> want) {
    return [want](const ProductSetRecord& r, const ComponentEditorData&) {
      for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(+r.slots[i].productId, +want[i].productId);
        EXPECT_EQ(+r.slots[i].warehouse, +want[i].warehouse);
        EXPECT_EQ(+r.slots[i].flags, +want[i].flags);
        EXPECT_EQ(+r.slots[i].multiplier, +want[i].multiplier);
      }
    };
  };
  auto row = [](int n) {
    return [n](const ProductSetRecord&, const ComponentEditorData& d) { EXPECT_EQ(d.currentRow, n); };
  };
  struct Case {
    std::string what;
    std::string script;  // the list still shows its title after it
    Check check;
    std::string end = "key F12\n";
  };
  std::vector<Case> cases;
  // Box n sets bit n of the current slot's flags, so the eight boxes 16651 to 16658 cover 0x0001
  // to 0x0080. Żurek in the next slot must keep its own 0x0002.
  for (int box = 0; box < 8; ++box)
    cases.push_back({"flag box " + std::to_string(box + 1), "click " + std::to_string(16651 + box) + "\n",
                     slots({{0, 1, static_cast<uint16_t>(1u << box), 1000}, zurek})});
  // The product list opened by F3 shows display order, so the row of Margherita is looked up once
  // in a catalogue of its own.
  const int at = [] {
    CTowaryGastro c{CatalogueSettings{}};
    c.LoadCatalogue(1);
    return c.IndexInGroup(1, 1, 0);
  }();
  // A page is 15 rows: one page down goes from row 0 to 15, and two down and one up end there too.
  // Unlike the product list, the component list always has 100 rows, so "to the end" is row 99.
  const std::vector<Case> more = {
      {"Mnożnik", "key F2\ntype 3\n", slots({{0, 1, 0, 3000}, zurek})},
      {"Dodaj: the product chosen in the list",
       "key F3\nkey F4\nchoose 16641 " + std::to_string(at) + "\nend 0x5001\nexpect-value 16641 2\n",
       slots({margherita, zurek, margherita})},
      {"Usuń", "key F4\n", slots({zurek, {}})},
      {"Dodaj grupę: articles of a group", "answer 0x5004\nkey F5\n", slots({margherita, zurek, {3, 0, 0x4801, 1000}})},
      {"W górę", "choose 16641 1\nkey F7\nexpect-value 16641 0\n", slots({zurek, margherita})},
      {"W dół", "key F8\nexpect-value 16641 1\n", slots({zurek, margherita})},
      {"Dziel", "key F9\n", slots({{0, 0, kComponentPageBreak, 1000}, margherita, zurek})},
      {"to the end", "click 30208\nexpect-value 16641 99\n", row(99)},
      {"to the start", "click 30208\nclick 33792\nexpect-value 16641 0\n", row(0)},
      {"a page down", "click 20736\nexpect-value 16641 15\n", row(15)},
      {"a page up", "click 20736\nclick 20736\nclick 18688\nexpect-value 16641 15\n", row(15)},
      {"the pizza switch", "click 16662\n",
       [](const ProductSetRecord&, const ComponentEditorData& d) { EXPECT_EQ(d.pizza, 1); }},
      {"the most components and the free ones", "set 16712 \"5\"\nset 16714 \"2\"\n",
       [](const ProductSetRecord&, const ComponentEditorData& d) {
         EXPECT_EQ(d.maxComponents, 5);
         EXPECT_EQ(d.freeComponents, 2);
       }},
      {"Esc", "click 16651\n", [](const ProductSetRecord&, const ComponentEditorData&) {}, "key Esc\n"},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  const std::string title = "expect-text 17930 \"\\x01c\\x01Lista składników zestawu\"\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTowary t{CatalogueSettings{}};
    ASSERT_EQ(t.LoadCatalogue(1), 0);
    t.WorkingSet() = ProductSetRecord{};
    t.WorkingSet().slots[0] = margherita;
    t.WorkingSet().slots[1] = zurek;
    HostTestClearBoxes(0);
    HostTestSetDialogScript(nullptr);
    // Only this case opens the group chooser. An answer queued for the others would stay in the
    // host and be taken by a later case.
    if (c.what.rfind("Dodaj grupę", 0) == 0) HostTestQueueGroupChoice(2);
    Edit(t, kComponentEditorTemplate, title + c.script + title + c.end);
    EXPECT_STREQ(test::FailuresWithScriptLeftOver(), "");
    EXPECT_EQ(last_, c.end == "key Esc\n" ? dialogs::kCancel : dialogs::kOk);
    // Adding a group asks its question in a box, so that case has one. Any other box would be a
    // refusal the case does not expect.
    EXPECT_EQ(HostTestBoxCount(0), c.what.rfind("Dodaj grupę", 0) == 0 ? 1 : 0);
    c.check(t.WorkingSet(), data_);
  }
}

// Every control of an article's individual add-ons list pressed over
// Margherita and Żurek, with Capricciosa an add-on: F11 adds add-ons only,
// F3 and F9 are not there; only OK and Esc end the list.
TEST_F(ComponentEditor, EveryControlOfTheAddOnListDoesItsOwn) {
  const ComponentSlot margherita{0, 1, 0, 1000}, zurek{0, 4, 0x0002, 1000}, capricciosa{0, 3, 0, 1000};
  struct Case {
    std::string what;
    std::string script;
    std::vector<ComponentSlot> slots;
    std::string box;  // the message shown ("" none)
    std::string end = "key F12\n";
  };
  // Rows in the product list depend on its kind filter: with add-ons only, row 0 is Capricciosa;
  // once 16652 is unticked it is Margherita, an article, and is refused. The Esc case keeps its
  // deletion: the editor changes the working set directly and does not put it back.
  const std::vector<Case> cases = {
      {"Mnożnik", "key F2\ntype 2\n", {{0, 1, 0, 2000}, zurek}},
      {"Dodaj: the add-ons listed", "click 0x8500\nchoose 16641 0\nend 0x5001\nexpect-value 16641 2\n",
       {margherita, zurek, capricciosa}},
      {"Dodaj: an article refused", "key F11\nclick 16652\nchoose 16641 0\nend 0x5001\n", {margherita, zurek, {}},
       "W liście dodatków indywidualnych można dodawać tylko produkty o statusie 'dodatki'."},
      {"F3 and F9 are not there", "key F3\nkey F9\n", {margherita, zurek, {}}},
      {"Usuń", "key F4\n", {zurek, {}}},
      {"Dodaj grupę: add-ons of all groups", "answer 0x5003\nkey F5\n", {margherita, zurek, {0, 0, 0x6001, 1000}}},
      {"W górę", "choose 16641 1\nkey F7\n", {zurek, margherita}},
      {"W dół", "key F8\n", {zurek, margherita}},
      {"the paging buttons", "click 30208\nexpect-value 16641 99\nclick 18688\nexpect-value 16641 84\n"
                             "click 20736\nexpect-value 16641 99\nclick 33792\nexpect-value 16641 0\n",
       {margherita, zurek}},
      {"Esc", "key F4\n", {zurek}, "", "key Esc\n"},
  };
  const std::string title = "expect-text 17930 \"\\x01c\\x01Lista dodatków indywidualnych\"\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTowary t{CatalogueSettings{}};
    ASSERT_EQ(t.LoadCatalogue(1), 0);
    // Type 1 makes Capricciosa an add-on in the loaded catalogue only. Nothing is stored, and the
    // next case loads it as an article again.
    t.FindInGroup(1, 3, 0)->type = 1;
    t.WorkingSet() = ProductSetRecord{};
    t.WorkingSet().slots[0] = margherita;
    t.WorkingSet().slots[1] = zurek;
    HostTestClearBoxes(0);
    HostTestSetDialogScript(nullptr);
    Edit(t, kAddOnEditorTemplate, title + c.script + title + c.end, 0);
    EXPECT_STREQ(test::FailuresWithScriptLeftOver(), "");
    EXPECT_EQ(last_, c.end == "key Esc\n" ? dialogs::kCancel : dialogs::kOk);
    const bool asked = c.what.rfind("Dodaj grupę", 0) == 0;
    // One box is expected either for the question about groups or for the refusal of an article;
    // no case has both.
    EXPECT_EQ(HostTestBoxCount(0), c.box.empty() && !asked ? 0 : 1);
    if (!c.box.empty()) EXPECT_EQ(Box(), c.box);
    for (size_t i = 0; i < c.slots.size(); ++i) {
      SCOPED_TRACE(i);
      const ComponentSlot& r = t.WorkingSet().slots[i];
      EXPECT_EQ(+r.productId, +c.slots[i].productId);
      EXPECT_EQ(+r.warehouse, +c.slots[i].warehouse);
      EXPECT_EQ(+r.flags, +c.slots[i].flags);
      EXPECT_EQ(+r.multiplier, +c.slots[i].multiplier);
    }
  }
}

TEST_F(ProductsDialog, TheLastPlaceAndTheKindsControls) {
  // A stored place past the groups opens on the first group.
  WriteLastPosition(99, 5);
  // Group 99 does not exist, and the product's place 5 is dropped along with it, as it has no
  // meaning in another group. The place actually shown is what gets stored at the close.
  EXPECT_EQ(RunWith(Script({"expect-value 16642 0", "expect-value 16643 0", "end 0x5001"})), "");
  int g = -1, p = -1;
  ReadLastPosition(g, p);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(p, 0);
  // An article shows "Dodatki indywid.", a set "Składniki zestawu"; a set
  // priced from its components hides the prices.
  WriteLastPosition(pizze_, At(1, 1));
  // State 0x800 is "hidden". For the article the button for components is hidden, while the one
  // for add-ons and the first price show. Choosing kind 7 turns all three round at once, before
  // anything is saved.
  EXPECT_EQ(RunWith(Script({"expect-state 0x3F00 0x800 1", "expect-state 0x8500 0x800 0",
                            "expect-state 16662 0x800 0", "choose 16710 7", "expect-state 0x3F00 0x800 0",
                            "expect-state 0x8500 0x800 1", "expect-state 16662 0x800 1", "end 0x5001"})),
            "");
  CTowaryGastro c{CatalogueSettings{}};
  EXPECT_EQ(+Stored(c, 1, 1)->type, 5) << "kind code 7 is the set priced from its components";
}

TEST_F(ProductsDialog, ANumberAProductHasIsNeverGivenAgain) {
  // With the counter at 0 the next number would be 1, which Margherita has. Numbers 1 to 4 are
  // passed over, and the copy gets 5.
  ASSERT_EQ(HostTestSetCounter(4, 0), 0);
  EXPECT_EQ(RunWith(Script({"choose 16643 " + std::to_string(At(1, 2)), "key F6", "expect-text 16652 \"Pizza_5\"",
                            "end 0x5001"})),
            "");
  CTowaryGastro c{CatalogueSettings{}};
  ASSERT_NE(Stored(c, 1, 1), nullptr);
  EXPECT_STREQ(c.FindInGroup(1, 1, 0)->name, "Margherita") << "product 1 is not written over";
  ASSERT_NE(c.FindInGroup(1, 5, 0), nullptr);
  EXPECT_STREQ(c.FindInGroup(1, 5, 0)->name, "Pizza_5");
}

TEST_F(ProductsDialog, ProductRowsShowTheValueColumnAndTheSearch) {
  CTowary t{CatalogueSettings{}};
  ASSERT_EQ(t.LoadCatalogue(1), 0);
  // The form holds the group's place in the list, not its number, and ProductRow reads its
  // products from there.
  t.Form().groupIndex = static_cast<int16_t>(pizze_);
  const int m = t.IndexInGroup(1, 1, 0);
  EXPECT_EQ(t.ProductRow(m), "Margherita\r25.00\r");
  std::strcpy(t.Form().search, "GHER");
  EXPECT_EQ(t.ProductRow(m), "Mar\x02gher\x01ita\r25.00\r");
  ProductEntry* c = t.FindInGroup(1, 3, 0);
  c->type = 4;
  c->availability = 1;
  t.Form().search[0] = 0;
  // Type 4 alone would give the style \x04; being unavailable comes first. Each column starts with
  // the code anew, and the literal is split because the C of the name is a hex digit.
  EXPECT_EQ(t.ProductRow(t.IndexInGroup(1, 3, 0)), "\x06" "Capricciosa\r\x06" "29.00\r") << "an unavailable set";
  EXPECT_EQ(t.ProductRow(99), "");
  EXPECT_EQ(t.GroupRow(pizze_), "Pizze\r3\r");
}

// ---- the screens painted -------------------------------------------------------------

TEST_F(ProductsDialog, TheScreensArePainted) {
  const std::filesystem::path pictures = std::filesystem::path(MESORA_BIN_DIR) / "pictures";
  std::filesystem::create_directories(pictures);
  // From here on the script's "png" steps save into this folder, so it has to be set before the
  // dialog runs.
  HostTestSetPictureFolder(pictures.string().c_str());
  // Button 16942 is colour 2 and shows its letter between asterisks once chosen, while A loses
  // them. Each key then opens a screen, which is pictured and left with 0x5002 before the next
  // key.
  const std::string failures =
      RunWith(Script({"choose 16643 " + std::to_string(At(1, 1)), "click 16942",
                      "expect-text 16942 \"\\x01c\\x01*B*\"", "expect-text 16941 \"\\x01c\\x01A\"",
                      "png products-31840.png", "key F2",
                      "png products-31853.png", "end 0x5002", "key F7", "png products-31878.png", "end 0x5002",
                      "key F9", "png products-31885.png", "end 0x5002", "key F11", "png products-31954.png",
                      "end 0x5002", "end 0x5001"}));
  CTowary t{CatalogueSettings{}};
  t.LoadCatalogue(1);
  ASSERT_EQ(HostTestSetDialogScript("png products-31858.png\nend 0x5002\n"), 0);
  ComponentEditorData data{};
  RunComponentEditor(t, kComponentEditorTemplate, 4, data);
  // The second screen opens over the first, so two Esc are needed to close both.
  ASSERT_EQ(HostTestSetDialogScript("png products-32199.png\nclick 17666\npng products-32198.png\nkey Esc\nkey Esc\n"),
            0);
  OpenGroupButtonEditor();
  // Taken back before the checks, so that a failed one cannot leave later tests saving pictures.
  HostTestSetPictureFolder(nullptr);
  EXPECT_EQ(failures, "");
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  CTowaryGastro stored{CatalogueSettings{}};
  // The colour buttons run from 16940 for colour 0, so a click on 16942 stores 2.
  EXPECT_EQ(+Stored(stored, 1, 1)->colour, 2) << "the colour is an option, saved at the close";
  for (const char* png : {"products-31840.png", "products-31853.png", "products-31878.png", "products-31885.png",
                          "products-31954.png", "products-31858.png", "products-32199.png", "products-32198.png"}) {
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(pictures / png, ec), 1000u) << png;
  }
  // The colour buttons wear the general colours: button A (16941) in the
  // first of them, in the bottom row of the form's side.
  const platform::Image shot = platform::Image::LoadPng((pictures / "products-31840.png").string());
  ASSERT_FALSE(shot.Empty());
  // Counts the pixels of exactly that colour in the lowest tenth of the picture, between 60 and 80
  // % of its width. The area is taken in proportion to the picture, so it follows the size of the
  // form, and 200 pixels are more than a few stray ones.
  int inColour = 0, all = 0;
  for (int y = shot.Height() * 9 / 10; y < shot.Height(); ++y)
    for (int x = shot.Width() * 6 / 10; x < shot.Width() * 8 / 10; ++x, ++all)
      inColour += shot.Pixel(x, y) == static_cast<COLORREF>(kDefaultColours[0]);
  EXPECT_GT(inColour, 200) << inColour << " of " << all;
}

}  // namespace
}  // namespace mesora::test

namespace mesora::test {
namespace {

// Every command key of the products dialog pressed on Margherita: each
// opens its screen (seen, then left) or does its own on the product, and
// the dialog is still there after it; only OK ends it.
TEST_F(ProductsDialog, EveryKeyDoesItsOwnAndTheDialogStays) {
  struct Case {
    std::string what;
    std::vector<std::string> steps;
    int opened = 0;  // the template it opens, 0 none
    std::function<void(CTowaryGastro&)> check = nullptr;
  };
  // Worked out once for all cases. It stays right because WriteWorld puts the same products back
  // before each case.
  const std::string on = "choose 16643 " + std::to_string(At(1, 1));
  std::vector<Case> cases = {
      {"F2 Lista", {on, "key F2", "expect-text 0 \"Lista produktów\"", "end 0x5002"}, 31853},
      {"F3 Nowy", {on, "key F3", "expect-text 16652 \"\""}},
      {"F4 Usuń answered yes", {on, "answer " + std::to_string(kYes), "key F4"}, 0,
       [](CTowaryGastro& c) { EXPECT_EQ(Stored(c, 1, 1), nullptr); }},
      {"F4 Usuń answered no", {on, "answer 20490", "key F4"}, 0,
       [](CTowaryGastro& c) { EXPECT_NE(Stored(c, 1, 1), nullptr); }},
      {"F11 Dodatki indywid.", {on, "key F11", "expect-text 0 \"Lista dodatków indywidualnych\"", "end 0x5002"},
       31954},
      {"F6 Kopiuj", {on, "key F6", "expect-text 16652 \"Margherita_57\""}, 0,
       [](CTowaryGastro& c) { EXPECT_NE(Stored(c, 1, 57), nullptr); }},
      {"F7 Domyślne", {on, "key F7", "expect-text 0 \"Domyślne parametry towaru\"", "end 0x5002"}, 31878},
      {"F8 Domyślnie towar", {on, "key F8", "expect-text 16652 \"Margherita\""}},
      {"F9 Domyślnie grupa", {on, "key F9", "expect-text 0 \"Domyślne parametry grupy\"", "end 0x5002"}, 31885},
      {"Znajdź", {on, "set 16646 \"capri\"", "click 16645", "expect-text 16652 \"Capricciosa\""}},
  };
  // Colour 0 is tried as well: pressing its button must leave the product with 0 and not be taken
  // for no choice.
  for (int k = 0; k <= 7; ++k)
    cases.push_back({"the colour " + std::to_string(k), {on, "click " + std::to_string(16940 + k)}, 0,
                     [k](CTowaryGastro& c) {
                       ASSERT_NE(Stored(c, 1, 1), nullptr);
                       EXPECT_EQ(+Stored(c, 1, 1)->colour, k);
                     }});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases delete products, add copies and use up numbers, so each gets the kitchen anew, with
    // the counter back at 56. Without that the copy would not be number 57.
    WriteWorld();
    std::string script;
    for (const std::string& l : c.steps) script += l + "\n";
    HostTestSetDialogScript(nullptr);
    HostTestDialogJournal(1);
    EXPECT_EQ(RunWith(script + "expect-text 0 \"Produkty\"\nend 0x5001\n"), "");
    // The journal holds the screens opened and the answers they ended with. A case that opens a
    // screen must find its template there, and the first ending of 31840 must carry 20481, the
    // 0x5001 of the script's last step, so no key closed the dialog earlier.
    const std::string journal = HostTestDialogJournal(1);
    if (c.opened) EXPECT_NE(journal.find(";" + std::to_string(c.opened) + " -2 0"), std::string::npos) << journal;
    // The dialog ended once, at the script's end.
    EXPECT_EQ(journal.find("31840 2 "), journal.find("31840 2 20481")) << journal;
    // Checked in a new catalogue after the dialog has closed, so that deletions, copies and
    // colours are seen as stored.
    CTowaryGastro after{CatalogueSettings{}};
    if (c.check) c.check(after);
  }
}

}  // namespace
}  // namespace mesora::test
