// Happy hours: when a definition applies, what it covers and what it does
// to prices; the conversion of the older parameters; groups; barcodes.
#include <gtest/gtest.h>

#include <functional>

#include <ostream>

#include <cstring>
#include <span>

#include "module/products/happy_hours.h"
#include "module/products/named_parameters.h"
#include "module/products/options.h"
#include "module/products/product_catalogue.h"
#include "module/products/tests/products_fixture.h"
#include "module/products/towary.h"
#include "module/templates/templates.h"

namespace mesora::test {
namespace {

// The happy hours tests write definitions into the host's options record, fix the clock, and then
// build a CHappyDialog, which takes its definitions from that record; storing has to come before
// building. What a dialog changes is checked through the raw record or through a second dialog, so
// the test sees what was stored and not what the first one still holds. The later tests use the
// same host data folder for the conversion of older parameters, the group order, barcodes, and the
// options and sets of the catalogue: a small product world is written first, then loaded by the
// class under test.
HappyHourDefinition Definition(const char* from, const char* to, uint16_t weekdays, int32_t percent,
                               int16_t level = 0, uint16_t options = 0) {
  // Zero-filling leaves the date range and the group bits empty. Such a definition is not limited
  // by date and covers every group, so a test sets only what it wants to restrict.
  HappyHourDefinition d{};
  std::snprintf(d.timeFrom, sizeof d.timeFrom, "%s", from);
  std::snprintf(d.timeTo, sizeof d.timeTo, "%s", to);
  d.weekdays = weekdays;
  // Thousandths of a percent: 12500 is 12.5 %, 50000 is 50 %.
  d.percent = percent;
  d.priceLevel = level;
  d.options = options;
  return d;
}

// Reads the whole record, lays the definitions over it and writes it all back, because the record
// also holds options that are not happy hours. Definitions after the last one given keep what was
// stored before.
void StoreDefinitions(const std::vector<HappyHourDefinition>& defs) {
  uint8_t record[kGastroOptionsSize] = {};
  HostReadWriteConfigRecord(-1, kGastroOptionsRecord, record, sizeof record);
  // Definitions lie 103 bytes apart: the third one (k = 2) starts 206 bytes after
  // kHappyHoursOffset.
  for (size_t k = 0; k < defs.size(); ++k)
    std::memcpy(record + kHappyHoursOffset + 103 * k, &defs[k], sizeof defs[k]);
  HostReadWriteConfigRecord(1, kGastroOptionsRecord, record, sizeof record);
}

// Weekday bits count from Monday at bit 0, so Friday is bit 4 (16) and Saturday bit 5 (32).
constexpr uint16_t kFriday = 1 << 4, kSaturday = 1 << 5;

// One clock reading against one window. The weekday bits name the day on which the window opens,
// which matters for windows that run past midnight.
struct WindowCase {
  const char* date;  // 26.12.18 is a Friday
  const char* time;
  const char* from;
  const char* to;
  uint16_t weekdays;
  bool active;
  // Printed by its fields (gtest's byte dump would read the padding).
  friend void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.date << ' ' << c.time; }
};

class HappyWindows : public ProductsTest, public ::testing::WithParamInterface<WindowCase> {};

// Only definition 0 is stored, so an active window shows as a mask of exactly 1.
TEST_P(HappyWindows, ApplyOnTheirDaysAndTimes) {
  const WindowCase c = GetParam();
  StoreDefinitions({Definition(c.from, c.to, c.weekdays, 10000)});
  ASSERT_EQ(HostTestFixClockAt(c.date, c.time), 0);
  CHappyDialog happy;
  EXPECT_EQ(happy.ActiveMask() == 1, c.active);
}

// A window that ends earlier than it starts runs into the next day and is judged there by the day
// before. At 01:30 on Saturday the 22:00 to 02:00 window applies with Friday's bit, but not with
// Saturday's, since Saturday's window opens only at 22:00 that evening. In the plain window
// 16:00:01 is one second too late.
INSTANTIATE_TEST_SUITE_P(
    Windows, HappyWindows,
    ::testing::Values(WindowCase{"26.12.18", "15:00:00", "14:00:00", "16:00:00", kFriday, true},
                      WindowCase{"26.12.18", "16:00:01", "14:00:00", "16:00:00", kFriday, false},
                      WindowCase{"26.12.19", "15:00:00", "14:00:00", "16:00:00", kFriday, false},
                      // across midnight: Friday's evening and the small hours after it
                      WindowCase{"26.12.18", "23:30:00", "22:00:00", "02:00:00", kFriday, true},
                      WindowCase{"26.12.19", "01:30:00", "22:00:00", "02:00:00", kFriday, true},
                      WindowCase{"26.12.19", "01:30:00", "22:00:00", "02:00:00", kSaturday, false},
                      WindowCase{"26.12.18", "12:00:00", "22:00:00", "02:00:00", kFriday, false}));

// Gives all ten levels of the three price tables the same price, so any difference afterwards
// comes from the definition applied. Prices are in ten-thousandths: 100000 is 10.00.
ProductEntry Entry(int16_t group, int16_t vat, double price) {
  ProductEntry e{};
  e.group = group;
  e.vat = vat;
  for (int i = 0; i < 10; ++i) e.pricesA[i] = e.pricesB[i] = e.listPrices[i] = price;
  return e;
}

// Two definitions are active all day, every day: 12.5 % for group 3 alone and 50 % with price
// level 2 for all groups. Each product below shows which of them decides.
TEST_F(ProductsTest, HappyHoursLowerPricesOfCoveredProducts) {
  HappyHourDefinition first = Definition("00:00:00", "23:59:59", 0x7F, 12500);
  first.groups[0] = 1 << 3;  // group 3 only
  HappyHourDefinition second = Definition("00:00:00", "23:59:59", 0x7F, 50000, 2);
  StoreDefinitions({first, second});
  ASSERT_EQ(HostTestFixClockAt("26.12.18", "12:00:00"), 0);
  CHappyDialog happy;
  // Bit 0 and bit 1, one for each active definition.
  ASSERT_EQ(happy.Active(), 3);

  // Both definitions cover group 3, but the first one found decides and they are not added up:
  // 100000 less 12.5 % gives 87500, not 50000 or less.
  ProductEntry covered = Entry(3, 0, 100000);
  // The second argument 1 keeps the notice from being shown; the calls with 0 further down may
  // show it.
  ASSERT_EQ(happy.ApplyToProduct(&covered, 1), 1);
  const double b = covered.pricesB[0], a = covered.pricesA[9], list = covered.listPrices[0];
  EXPECT_DOUBLE_EQ(b, 87500) << "10.00 less 12.5 % is 8.75";
  EXPECT_DOUBLE_EQ(a, 87500);
  EXPECT_DOUBLE_EQ(list, 100000) << "list prices stay";
  EXPECT_EQ(HostTestBoxCount(0), 0) << "quiet";

  ProductEntry other = Entry(4, 0, 100000);
  ASSERT_EQ(happy.ApplyToProduct(&other, 0), 1) << "the second definition covers every group";
  const double half = other.pricesB[0];
  EXPECT_DOUBLE_EQ(half, 50000);
  // A fresh entry at full price, so this is a second loud discount by the same dialog. The box
  // count stays at 1 after both.
  ProductEntry again = Entry(4, 0, 100000);
  happy.ApplyToProduct(&again, 0);
  EXPECT_EQ(HostTestBoxCount(0), 1) << "the notice is shown once";

  // The group is covered by both definitions, yet a product with the VAT value 8 is left alone:
  // the answer is 0 and the price stays.
  ProductEntry exempt = Entry(3, 8, 100000);
  EXPECT_EQ(happy.ApplyToProduct(&exempt, 0), 0);
  const double kept = exempt.pricesB[0];
  EXPECT_DOUBLE_EQ(kept, 100000);

  // The price level is looked up apart from the discount. This product got its discount from the
  // first definition, but the level search passes that one over, as its level is 0, and goes on to
  // the second.
  int level = -1;
  EXPECT_EQ(happy.FindForProduct(&level, &covered), 1) << "the first has no price level, the second has";
  EXPECT_EQ(level, 1);

  // Categories of a mark set are left out of their definition.
  uint8_t marks[8192] = {};
  // A category's bit lies at the category plus 32768, so that negative 16-bit numbers fit too;
  // 8192 bytes hold all 65536 of them. Category 5 is bit 32773: byte 4096, bit 5.
  marks[(5 + 32768) / 8] = 1 << ((5 + 32768) % 8);
  // Each definition has a mark set of its own, counted from kHappyMarkSetBase; this one belongs to
  // the second definition.
  ASSERT_EQ(HostWriteMarkSet(kHappyMarkSetBase + 1, marks), 0);
  // The marks were stored after the dialog was built, so it has to load them again before they
  // count.
  happy.LoadProductMaps();
  ProductEntry excluded = Entry(4, 0, 100000);
  excluded.category = 5;
  // Nothing is left to apply: the first definition does not cover group 4 and the second now
  // leaves out category 5.
  EXPECT_EQ(happy.ApplyToProduct(&excluded, 1), 0);
  EXPECT_EQ(happy.CategoryExcluded(5, 1), 1);
  EXPECT_EQ(happy.CategoryExcluded(5, 0), 0);
}

// Both definitions are active, and only the second carries option 2, which rules out home
// delivery. The first must still make happy hours apply to a delivery.
TEST_F(ProductsTest, HomeDeliveryExclusionJudgesEachDefinition) {
  StoreDefinitions({Definition("00:00:00", "23:59:59", 0x7F, 1000),
                    Definition("00:00:00", "23:59:59", 0x7F, 1000, 0, 2)});
  ASSERT_EQ(HostTestFixClockAt("26.12.18", "12:00:00"), 0);
  CHappyDialog happy;
  happy.SetCurrent(0);  // the definition shown does not decide
  EXPECT_EQ(happy.ActiveForHomeDelivery(), 1);
}

// The answer tells what happened to the label: 2 when happy hours came on, 0 when nothing changed
// since the last call, 1 when they went off. SetActive sets the state directly, so no definition
// is stored.
TEST_F(ProductsTest, ButtonLabelChangesOnlyWithTheActiveSet) {
  ASSERT_EQ(HostTestFixClockAt("26.12.18", "12:00:00"), 0);
  CHappyDialog happy;
  happy.SetActive(1);
  EXPECT_EQ(happy.RefreshButtonLabel(), 2);
  EXPECT_EQ(happy.RefreshButtonLabel(), 0);
  happy.SetActive(0);
  EXPECT_EQ(happy.RefreshButtonLabel(), 1);
}

// Byte 700 stands for the options that share the record with the definitions; saving must carry it
// over unchanged.
TEST_F(ProductsTest, SavedDefinitionsKeepTheRestOfTheRecord) {
  uint8_t record[kGastroOptionsSize] = {};
  record[700] = 0x5A;
  HostReadWriteConfigRecord(1, kGastroOptionsRecord, record, sizeof record);
  CHappyDialog happy;
  happy.Definition(2) = Definition("10:00:00", "11:00:00", 1, 5000);
  // The group flags are the dialog's working form of the group bits, and saving packs them. They
  // start all on for a definition without groups, so they are cleared first to leave group 449
  // alone.
  for (short& f : std::span(happy.GroupFlags(2), 451)) f = 0;
  happy.GroupFlags(2)[449] = 1;
  ASSERT_EQ(happy.SaveDefinitions(), 0);
  uint8_t back[kGastroOptionsSize] = {};
  HostReadWriteConfigRecord(-1, kGastroOptionsRecord, back, sizeof back);
  EXPECT_EQ(back[700], 0x5A);
  HappyHourDefinition d;
  // Read from the raw record to check the stored layout. Group 449 is 56 * 8 + 1, so it is bit 1
  // of byte 56, which is 0x02.
  std::memcpy(&d, back + kHappyHoursOffset + 2 * 103, sizeof d);
  EXPECT_EQ(d.groups[56], 0x02) << "group 449 in the last byte";
  EXPECT_EQ(+d.percent, 5000);
}

// The five definitions are edited in one run of the dialog, and changes to the ones paged away
// from are kept until OK stores them together.
TEST_F(ProductsTest, EditDialogSavesAllFiveOnOkAndNoneOnCancel) {
  StoreDefinitions({Definition("10:00:00", "11:00:00", 1, 1000), Definition("12:00:00", "13:00:00", 1, 2000)});
  // The dialogs are built from this template block, so it is set before any Run.
  ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
  ASSERT_EQ(HostTestSetDialogScript(nullptr), 0);
  // Definition 5 edited, F10 goes round to definition 1, which is edited too.
  ASSERT_EQ(HostTestSetDialogScript("set 16655 25.000\n"
                                    "click 17408\n"
                                    "expect-text 0 \"Rabat Happy Hours nr 1\"\n"
                                    "set 16665 09:00:00\n"
                                    "click 20481\n"),
            0);
  {
    CHappyDialog happy;
    happy.SetCurrent(4);
    EXPECT_EQ(happy.Run(), 0);
  }
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  CHappyDialog saved;
  EXPECT_EQ(+saved.Definition(4).percent, 25000);
  EXPECT_STREQ(saved.Definition(0).timeFrom, "09:00:00");
  EXPECT_EQ(+saved.Definition(1).percent, 2000);

  // This dialog shows definition 1. The typed 50 % is dropped by "Anuluj", and a newly built
  // dialog still reads 1000.
  ASSERT_EQ(HostTestSetDialogScript("set 16655 50.000\nclick 20482\n"), 0);
  saved.Run();
  CHappyDialog unchanged;
  EXPECT_EQ(+unchanged.Definition(0).percent, 1000) << "\"Anuluj\" keeps what was stored";
  HostTestSetDialogScript(nullptr);
}

// "Grupy..." and "Kategorie..." open the host's choosers: the groups and
// the category marks chosen are stored with the definition.
TEST_F(ProductsTest, TheGroupsAndCategoriesOfADefinitionAreChosen) {
  StoreDefinitions({Definition("10:00:00", "11:00:00", 1, 1000)});
  ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
  // The first two clicks on 20481 close the choosers and the third closes the edit dialog. Without
  // that last OK nothing chosen would be stored.
  ASSERT_EQ(HostTestSetDialogScript("click 16757\nexpect-text 0 \"Zakres grup\"\nchoose 17920 3\nclick 20481\n"
                                    "click 16758\nexpect-text 0 \"Kategorie\"\nchoose 17920 2\nclick 20481\n"
                                    "click 20481\n"),
            0);
  {
    CHappyDialog happy;
    happy.SetCurrent(0);
    EXPECT_EQ(happy.Run(), 0);
  }
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  CHappyDialog saved;
  // A definition without groups covers every group: group 3 was turned off.
  EXPECT_EQ(saved.GroupFlags(0)[3], 0);
  // Choosing a row turns that one group over; its neighbours stay on.
  EXPECT_EQ(saved.GroupFlags(0)[4], 1);
  // Category marks are kept in mark sets outside the definition, so they are loaded before asking.
  saved.LoadProductMaps();
  EXPECT_EQ(saved.CategoryExcluded(2, 0), 1);
  EXPECT_EQ(saved.CategoryExcluded(3, 0), 0);
  HostTestSetDialogScript(nullptr);
}

// Every control of the edit dialog pressed on definition 1: each field,
// box and choice lands in its place of the stored definition, the two
// choosers open on the definition's own groups and categories, and the
// dialog stays open until OK (the title shows it is still definition 1).
TEST_F(ProductsTest, EveryControlOfTheEditDialogLandsInItsField) {
  ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
  using Check = std::function<void(CHappyDialog&)>;
  // The check gets a dialog built after the edited one has closed, so it sees only what OK stored.
  struct Case {
    std::string what;
    std::string steps;
    Check check;
  };
  std::vector<Case> cases = {
      {"Od godz", "set 16665 07:30:00\n", [](CHappyDialog& h) { const HappyHourDefinition& d = h.Definition(0); EXPECT_STREQ(d.timeFrom, "07:30:00"); }},
      {"Do godz", "set 16667 08:45:00\n", [](CHappyDialog& h) { const HappyHourDefinition& d = h.Definition(0); EXPECT_STREQ(d.timeTo, "08:45:00"); }},
      {"Rabat procentowy", "set 16655 12.500\n", [](CHappyDialog& h) { const HappyHourDefinition& d = h.Definition(0); EXPECT_EQ(+d.percent, 12500); }},
      {"Poziom cenowy", "choose 16643 3\n", [](CHappyDialog& h) { const HappyHourDefinition& d = h.Definition(0); EXPECT_EQ(+d.priceLevel, 3); }},
      {"Ważny od", "set 16645 01.01.27\n", [](CHappyDialog& h) { const HappyHourDefinition& d = h.Definition(0); EXPECT_STREQ(d.dateFrom, "01.01.27"); }},
      {"Do", "set 16647 31.12.27\n", [](CHappyDialog& h) { const HappyHourDefinition& d = h.Definition(0); EXPECT_STREQ(d.dateTo, "31.12.27"); }},
      {"no notice", "click 16692\n", [](CHappyDialog& h) { const HappyHourDefinition& d = h.Definition(0); EXPECT_EQ(+d.options, 0x1); }},
      {"not for home delivery", "click 16693\n", [](CHappyDialog& h) { const HappyHourDefinition& d = h.Definition(0); EXPECT_EQ(+d.options, 0x2); }},
      {"Grupy...", "click 16757\nexpect-text 0 \"Zakres grup\"\nchoose 17920 5\nclick 20481\n",
       [](CHappyDialog& h) {
         // Storing turns "no groups, so all of them" into explicit bits: 0xFF without bit 5 (0x20)
         // is 0xDF, and the next byte, groups 8 to 15, is full.
         const HappyHourDefinition& d = h.Definition(0);
         // Every group was covered: group 5 alone turned off.
         EXPECT_EQ(d.groups[0], 0xDF);
         EXPECT_EQ(d.groups[1], 0xFF);
       }},
      {"Kategorie...", "click 16758\nexpect-text 0 \"Kategorie\"\nchoose 17920 2\nclick 20481\n",
       [](CHappyDialog& h) {
         h.LoadProductMaps();
         EXPECT_EQ(h.CategoryExcluded(2, 0), 1);
         EXPECT_EQ(h.CategoryExcluded(1, 0), 0);
       }},
  };
  // The weekday boxes, Monday to Sunday: bit 0 to bit 6 (Friday stored set).
  for (int day = 0; day < 7; ++day)
    cases.push_back({"the weekday " + std::to_string(day), "click " + std::to_string(16672 + day) + "\n",
                     [day](CHappyDialog& h) { EXPECT_EQ(+h.Definition(0).weekdays, kFriday ^ (1 << day)); }});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts again from a definition with only Friday set, so no field set by an
    // earlier case remains. A click turns a weekday over: Monday gives 16 ^ 1 = 17, and Friday
    // itself gives 0.
    StoreDefinitions({Definition("10:00:00", "11:00:00", kFriday, 0)});
    HostTestSetDialogScript(nullptr);
    // The title is expected after the steps and before OK, which shows that the control neither
    // closed the dialog nor moved it to another definition.
    ASSERT_EQ(HostTestSetDialogScript((c.steps + "expect-text 0 \"Rabat Happy Hours nr 1\"\nclick 20481\n").c_str()), 0);
    {
      CHappyDialog happy;
      happy.SetCurrent(0);
      EXPECT_EQ(happy.Run(), 0);
    }
    EXPECT_STREQ(HostTestDialogFailures(0), "");
    CHappyDialog saved;
    c.check(saved);
  }
  HostTestSetDialogScript(nullptr);
}

// Group n goes to bit n % 8 of byte n / 8: group 0 gives byte 0 the value 1, group 9 gives byte 1
// the value 2, group 449 gives byte 56 the value 2. 450 groups therefore need 57 bytes.
TEST(GroupBits, PackAndUnpack) {
  short flags[450] = {};
  flags[0] = flags[9] = flags[449] = 1;
  unsigned char bits[57];
  EXPECT_EQ(PackGroupBits(flags, bits, 450), 0);
  EXPECT_EQ(bits[0], 1);
  EXPECT_EQ(bits[1], 2);
  EXPECT_EQ(bits[56], 2);
  short back[450];
  EXPECT_EQ(UnpackGroupBits(back, bits, 450), 0);
  EXPECT_EQ(std::memcmp(back, flags, sizeof flags), 0);
  // A null on either side is refused with 1.
  EXPECT_EQ(PackGroupBits(static_cast<const short*>(nullptr), bits, 450), 1);
  EXPECT_EQ(UnpackGroupBits(back, nullptr, 450), 1);
}

// ---- conversion of the older parameters -----------------------------------

HostParameterRecord Parameter(int32_t product, int16_t warehouse, const std::string& name, int16_t type,
                              int16_t value) {
  // The value field is raw bytes. Only its first two are filled here and the rest stay zero, which
  // for a "Zestaw" means that no entry is filled.
  HostParameterRecord r{};
  r.productId = product;
  r.warehouse = warehouse;
  r.type = type;
  std::snprintf(r.name, sizeof r.name, "%s", demo::Mz(name).c_str());
  std::memcpy(r.value, &value, 2);
  return r;
}

// Covers the merging of several named parameters into one option record, the conversion of sets,
// and the rule that the conversion runs only while there is no options register.
TEST_F(ProductsTest, OlderParametersAreConvertedOnce) {
  demo::ProductWorld w;
  // Without this the world would come with an options register and the conversion would have
  // nothing to do.
  w.KeepOptionsRegister(false);
  w.AddParameter(Parameter(5, 0, "Drukarki", 12, 0x3));
  w.AddParameter(Parameter(5, 0, "Wagowy", 8, 1));
  w.AddParameter(Parameter(5, 0, "Dodatek", 11, 2));
  w.AddParameter(Parameter(5, 0, "Max ilość składników", 11, 4));
  w.AddParameter(Parameter(6, 0, "Kolor", 11, 3));  // a name not converted
  // Set entries are 8 bytes each after a 4-byte head, so entry 7 starts at byte 4 + 56 = 60 of the
  // value.
  HostParameterRecord set = Parameter(7, 1, "Zestaw", 13, 0);
  const int16_t component[4] = {42, 1, 0x0001, 0};
  std::memcpy(set.value + 4 + 8 * 7, component, sizeof component);  // entry 7 only
  w.AddParameter(set);
  w.AddParameter(Parameter(8, 1, "Zestaw", 13, 0));  // no filled entry
  ASSERT_TRUE(w.Write());

  ASSERT_EQ(MigrateNamedParameters(), 0);
  // Reading with 1 also empties the record of progress calls, so the same check after the second
  // run sees that run alone.
  EXPECT_NE(std::string(HostTestProgressCalls(1)).find("Text(Zmiana formatu)"), std::string::npos);
  CNoweOpcjeTowarow options;
  ASSERT_EQ(options.Open(), 0);
  options.LoadAll();
  options.Sort();
  ASSERT_EQ(options.Count(), 3) << "products 5, 7 and 8";
  // The four parameters of product 5 end up in one record, each in its own field; "Wagowy" becomes
  // a flag.
  const ProductOptionRecord* o = options.Find(0, 5);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(+o->printers, 3);
  EXPECT_EQ(+o->flags, kSoldByWeight);
  EXPECT_EQ(+o->type, 2);
  EXPECT_EQ(+o->maxComponents, 4);
  EXPECT_EQ(options.Find(0, 6), nullptr);
  options.Close();

  CNoweZestawyTowarow sets;
  ASSERT_EQ(sets.Open(), 0);
  sets.LoadAll();
  sets.Sort();
  // Product 8 has an option record but no set, because none of its entries was filled.
  ASSERT_EQ(sets.Count(), 1);
  const ProductSetRecord* s = sets.Find(1, 7);
  ASSERT_NE(s, nullptr);
  // An entry keeps its place: entry 7 arrives in slot 7 and is not moved up to the free slot 0.
  EXPECT_EQ(+s->slots[7].productId, 42);
  EXPECT_EQ(+s->slots[7].flags, 1);
  EXPECT_EQ(+s->slots[0].productId, 0);
  EXPECT_EQ(sets.Find(1, 8), nullptr);
  sets.Close();

  // The options register exists now: a second run reads nothing.
  ASSERT_EQ(MigrateNamedParameters(), 0);
  EXPECT_EQ(std::string(HostTestProgressCalls(1)), "");
}

// The same name for the same product takes a new place each time, and the twenty-first is refused
// with 1.
TEST(NamedParameters, AtMostTwentyDefinitions) {
  CTowaryParametryDodatkoweGastro p;
  for (int i = 0; i < 20; ++i) EXPECT_EQ(p.AddParameter(-1, "x", 8), 0);
  EXPECT_EQ(p.AddParameter(-1, "x", 8), 1);
}

// ---- groups -------------------------------------------------------------------

TEST_F(ProductsTest, GroupsFollowFlagsNamesAndOrder) {
  demo::ProductWorld w;
  w.AddGroup(1, "zupy");
  w.AddGroup(2, "ALKOHOLE");
  w.AddGroup(449, "ostatnia");
  ASSERT_TRUE(w.Write());
  IniFileCall(2, "Gastro", "Grupy", "%s", "1011");  // group 1 off; 449 behind the text's end stays on
  CatalogueSettings s;
  s.groupOrder = 1;
  {
    CGrupyTowaroweDlaGastro g{s};
    // Groups 2, 449 and 0 remain; group 1 was turned off by its "0" in the text, where the
    // character's position is the group's number.
    ASSERT_EQ(g.Count(), 3);
    EXPECT_EQ(g.GroupAt(0), 2);
    EXPECT_EQ(g.GroupAt(1), 449);
    EXPECT_EQ(g.GroupAt(2), 0) << "\"Inne\" last by number";
    EXPECT_STREQ(g.GroupName(2), "Alkohole");
    EXPECT_STREQ(g.GroupName(1), "");
    // A group that is off also answers 0, which is the first place in the order, so the index
    // alone does not show that a group is listed.
    EXPECT_EQ(g.IndexOfGroup(1), 0);
    EXPECT_EQ(g.GroupAt(3), 450) << "outside the order: a group never shown";
    EXPECT_STREQ(g.GroupNameAt(-5), "");
    EXPECT_EQ(HostTestBoxCount(0), 0);
    // GroupNameAt takes a place in the order and stays quiet when it is out of range; GroupName
    // takes a group number and shows a box for an impossible one.
    EXPECT_STREQ(g.GroupName(451), "");
    EXPECT_EQ(HostTestBoxCount(0), 1);
  }
  s.groupOrder = 2;
  CGrupyTowaroweDlaGastro byName{s};
  EXPECT_EQ(byName.GroupAt(0), 2);
  EXPECT_EQ(byName.GroupAt(1), 449);
  EXPECT_EQ(byName.GroupAt(2), 0);
  int counts[450] = {};
  counts[449] = 3;
  // Only group 449 has products, so groups 2 and 0 go off. The re-order group comes first and
  // brings the count to 2.
  byName.Reload(counts, 1);
  EXPECT_EQ(byName.Count(), 2) << "groups without products are off; the re-order group is on";
  EXPECT_STREQ(byName.GroupNameAt(0), "Domawia-\nnie");

  IniFileCall(2, "Gastro", "Grupy", "%s", std::string(450, '0').c_str());
  CGrupyTowaroweDlaGastro none{s};
  // Even with every group turned off one entry remains, and it has no name.
  EXPECT_EQ(none.Count(), 1);
  EXPECT_STREQ(none.GroupNameAt(0), "");
}

TEST_F(ProductsTest, HostOrderPutsGroupsThatAreOffBehind) {
  demo::ProductWorld w;
  w.AddGroup(5, "piąta");
  w.AddGroup(7, "siódma");
  ASSERT_TRUE(w.Write());
  // Group 3 is first in the host's order but was never given a name here, so it is off: 3, 7, 5, 0
  // is shown as 7, 5, 0.
  const int32_t order[] = {3, 7, 5, 0};
  ASSERT_EQ(HostWriteProductGroupOrder(order, 4), 0);
  CGrupyTowaroweDlaGastro g{CatalogueSettings{}};
  ASSERT_EQ(g.Count(), 3);
  EXPECT_EQ(g.GroupAt(0), 7);
  EXPECT_EQ(g.GroupAt(1), 5);
  EXPECT_EQ(g.GroupAt(2), 0);
}

// ---- barcodes -------------------------------------------------------------------

TEST_F(ProductsTest, BarcodesLoadSortAndCollect) {
  demo::ProductWorld w;
  w.AddBarcode(0, 1, "B", 6000, 0.5);
  w.AddBarcode(0, 1, "A", 1000, 0.000001);
  w.AddBarcode(0, 1, "C", 3000);
  w.AddBarcode(0, 1, "X", 1000, 0, 0x0002);  // not used
  w.AddBarcode(0, 0, "Y", 1000);              // no product
  for (int i = 0; i < 250; ++i) w.AddBarcode(1, 9, "N" + std::to_string(i), 1000);
  ASSERT_TRUE(w.Write());
  CBarkody b;
  ASSERT_EQ(b.Open(), 0);
  b.LoadAll();
  // The records stay in memory after closing; all lookups below work on them.
  b.Close();
  b.Sort(0);
  // Three codes of product 1 and the 250 of product 9. The unused code and the one without a
  // product are dropped on loading.
  ASSERT_EQ(b.Count(), 253);
  BarcodeRecord* r = b.FindFirst(0, 1);
  ASSERT_NE(r, nullptr);
  // Codes of one product come in the order of the number given after the code: A with 1000, C with
  // 3000, B with 6000.
  EXPECT_STREQ(r->code, "A");
  EXPECT_EQ(r->flags & 0x8000, 0) << "a price below 0.00001";
  r = b.FindNext();
  EXPECT_STREQ(r->code, "C");
  r = b.FindNext();
  EXPECT_STREQ(r->code, "B");
  // The flag 0x8000 marks a code with a price of its own: B has 0.5, while A's 0.000001 is too
  // small to count as one.
  EXPECT_EQ(r->flags & 0x8000, 0x8000);
  EXPECT_EQ(b.FindNext(), nullptr);
  EXPECT_EQ(b.FindNext(), nullptr) << "the position stays at the last match";
  EXPECT_EQ(b.FindByCodeText("X"), nullptr);
  EXPECT_EQ(b.FindByCodeText("Y"), nullptr);
  // At most 200 codes are collected, though product 9 has 250. A null list is allowed and just
  // gives the count.
  EXPECT_EQ(b.CollectCodes(1, 9, nullptr), 200);
  EXPECT_EQ(b.CollectCodes(0, 5, nullptr), 0);
  b.Sort(2);
  // Another sort order does not change which code FindFirst gives for the product.
  EXPECT_STREQ(b.FindFirst(0, 1)->code, "A");
}

// ---- writing options and sets -----------------------------------------------------

TEST_F(ProductsTest, ChangedOptionsAndSetListsAreWritten) {
  demo::ProductWorld w;
  w.AddWarehouse(0, "A");
  w.AddGroup(1, "Pizze");
  w.AddProduct(P(0, 1, 1, "pizza"));
  w.AddProduct(P(0, 2, 1, "pizza duża"));
  w.AddOption(demo::Option(0, 1, 4));
  ASSERT_TRUE(w.Write());
  CTowary dialog{CatalogueSettings{}};
  // The same object seen through its base, so the entries found here are the very ones the dialog
  // edits and saves.
  CTowaryGastro& cat = dialog;
  ASSERT_EQ(cat.LoadCatalogue(1), 0);
  ProductEntry* pizza = cat.FindInGroup(1, 1, 0);
  ProductEntry* big = cat.FindInGroup(1, 2, 0);
  ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
  // The big pizza from the product list (the first row is the set itself),
  // then a page break before it.
  ASSERT_EQ(HostTestSetDialogScript("set 16712 \"3\"\nkey F3\nchoose 16641 1\nend 0x5001\nchoose 16641 0\n"
                                    "key F9\nend 0x5001\n"),
            0);
  // The chosen pizza takes the first slot, then F9 on that row puts a page break before it and
  // pushes it to slot 1.
  ASSERT_EQ(dialog.EditSetComponents(pizza, 0), 0);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_EQ(+pizza->maxComponents, 3);
  EXPECT_EQ(+pizza->mark, 1);
  EXPECT_EQ(+dialog.WorkingSet().slots[0].flags, kComponentPageBreak);
  EXPECT_EQ(+dialog.WorkingSet().slots[1].productId, 2);
  EXPECT_EQ(dialog.ComponentRow(1), 1);
  EXPECT_EQ(dialog.ComponentRow(2), 0);
  // The big pizza's own set now lists the big pizza too, which is why slot 1 of set 2 holds
  // product 2 below.
  ASSERT_EQ(dialog.CopySetDefinition(pizza, big), 0);
  big->type = 4;
  ASSERT_EQ(dialog.SaveChangedOptions(), 0);

  // A second catalogue loads from the data folder, so it shows what was written and not the
  // entries changed in memory.
  CTowaryGastro again{CatalogueSettings{}};
  ASSERT_EQ(again.LoadCatalogue(1), 0);
  EXPECT_EQ(+again.FindInGroup(1, 1, 0)->maxComponents, 3);
  EXPECT_EQ(+again.FindInGroup(1, 2, 0)->type, 4);
  ASSERT_NE(again.FindSet(2, 0), nullptr);
  EXPECT_EQ(+again.FindSet(2, 0)->slots[1].productId, 2);

  // An editor left without OK, or without a change, writes nothing.
  ASSERT_EQ(HostTestSetDialogScript("set 16712 \"9\"\nend 0x5002\n"), 0);
  // Cancelling also answers 0, so the result does not tell whether anything was changed; the entry
  // itself has to be looked at.
  EXPECT_EQ(dialog.EditSetComponents(pizza, 0), 0);
  HostTestSetDialogScript(nullptr);
  EXPECT_EQ(+pizza->maxComponents, 3);
}

}  // namespace
}  // namespace mesora::test
