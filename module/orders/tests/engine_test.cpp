// The order engine: lines from products, merging and numbering, limits,
// readiness, the rebuilt list with its automatic lines, sums.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "demo/product_world.h"
#include "hostapi/mazovia.h"
#include "module/core/register_catalogue.h"
#include "module/screen/screen_object.h"
#include "module/core/settings_store.h"
#include "module/inc/table_records.h"
#include "module/order_window/zamowienie2.h"
#include "module/orders/tests/order_fixture.h"
#include "module/orders/tests/world_catalogue.h"
#include "module/products/order_line.h"

namespace {

using namespace mesora;

// Shared helpers for the order tests. Lines and lists are built with Line and Put from the base
// fixture; message texts are read back from the host's test boxes.
class EngineTest : public test::OrderFolderTest {
 protected:
  // A null text becomes an empty string, because a std::string must not be built from a null
  // pointer.
  static std::string Box(int i) { return HostTestBoxText(i, 1) ? HostTestBoxText(i, 1) : ""; }
  // Prices are money x 10,000 and rise with the level, from 10000 at level 0 to 100000 at level 9.
  // List price and price B are equal, so a test that wants a discount must change one of them.
  static ProductEntry Entry(int16_t id, uint16_t flags = 0, int16_t type = 0) {
    ProductEntry e{};
    std::snprintf(e.name, sizeof e.name, "Produkt %d", id);
    std::snprintf(e.symbol, sizeof e.symbol, "S%d", id);
    std::snprintf(e.unit, sizeof e.unit, "szt");
    e.productId = id;
    e.flags = flags;
    e.type = type;
    for (int k = 0; k < 10; ++k) e.pricesB[k] = e.listPrices[k] = 10000.0 * (k + 1);
    return e;
  }
  // Each pair is a product number and its price at level 0.
  static void LoadCatalogue(CTowaryGastro& cat, std::vector<std::pair<int16_t, double>> products) {
    test::LoadWorldCatalogue(cat, products);
  }
  // The catalogue hooks go first, while what the base fixture set up still stands.
  void TearDown() override {
    RemoveCatalogueHooks();
    OrderFolderTest::TearDown();
  }
};

// ---- the window object ----

TEST_F(EngineTest, WindowBuiltOverTheModuleScreen) {
  // Serves just as an address that can be recognised when the window hands it back.
  int context = 0;
  CZamowienie2 w(&context);
  EXPECT_EQ(w.Context(), &context);
  EXPECT_EQ(w.Parent(), static_cast<void*>(GetModuleScreen()));
  EXPECT_EQ(w.serviceWaived, 0);
  EXPECT_EQ(w.setsFolded, 1) << "sets are shown folded from the start";
  EXPECT_DOUBLE_EQ(w.EnteredPriceOr(12345), 12345);
  EXPECT_DOUBLE_EQ(w.EnteredQuantityOrOne(), 1.0);
  // Typed values are in whole units: a price of 2.5 comes back as 25000. A negative quantity is
  // passed on as typed and not replaced by one.
  w.enteredPrice = 2.5;
  w.enteredQuantity = -2;
  EXPECT_DOUBLE_EQ(w.EnteredPriceOr(12345), 25000);
  EXPECT_DOUBLE_EQ(w.EnteredQuantityOrOne(), -2);
  // With two arguments the first one is the parent, where the constructor with one argument takes
  // the module screen.
  int owner = 0;
  CZamowienie2 owned(&owner, nullptr);
  EXPECT_EQ(owned.Parent(), &owner);
}

// The list holds a set's main line, a plain component, a hidden component and a separator. Folded,
// the main line and the separator count, 2 rows; opening the set adds the plain component, 3;
// unfolding shows the hidden one too, 4.
TEST_F(EngineTest, FoldedSetsHideOtherSetsComponents) {
  CZamowienie2 w;
  OrderItemRecord set = Line("zestaw", 1, 1000, 1);
  set.Status = kItemSetMain;
  set.NrZestawu = 1;
  OrderItemRecord c = Line("zupa", 2, 1000, 0);
  c.Status = kItemSetComponent;
  c.NrZestawu = 1;
  OrderItemRecord hidden = c;
  // This bit keeps a component out of the rows of an open set, but not out of the unfolded list.
  hidden.OpcjeSkladnika = 0x0080;
  OrderItemRecord sep{};
  sep.Status = kItemCourseSeparator;
  Put(w, 0, {set, c, hidden, sep});
  EXPECT_EQ(w.VisibleRowCount(nullptr, nullptr, 0), 2) << "no set open";
  w.openSet = 1;
  EXPECT_EQ(w.VisibleRowCount(nullptr, nullptr, 0), 3) << "the open set less its hidden component";
  w.setsFolded = 0;
  EXPECT_EQ(w.VisibleRowCount(nullptr, nullptr, 0), 4);
  EXPECT_EQ(w.CountSeparatorLines(0), 1);
  EXPECT_EQ(w.CountSeparatorLines(1), 0) << "a list without an array";
}

// ---- a product entry into an order line ----

TEST_F(EngineTest, CopyProductEntrySetsStatusFromFlagsAndType) {
  // The expected status is built up bit by bit: 0x0001 with printers or 0x0002 without, then one
  // bit for each further product flag. Types 3 and 12 add 0x0040, while type 5 adds nothing.
  struct Case {
    uint16_t flags;
    int16_t type;
    uint16_t status;
  } cases[] = {
      {0, 0, 0x0002},
      {kHasPrinters, 0, 0x0001},
      {kSoldByWeight | kAddOnsMandatory, 0, 0x0002 | 0x0020 | 0x0400},
      {kHasPrinters | kSoldByWeight | kAddOnsMandatory, 0, 0x0001 | 0x0020 | 0x0400},
      {kPriceByHand | kWeightConfirmation, 0, 0x0002 | 0x0010 | 0x1000},
      {0, 3, 0x0002 | 0x0040},
      {0, 12, 0x0002 | 0x0040},
      {0, 5, 0x0002},
  };
  for (const Case& c : cases) {
    ProductEntry e = Entry(7, c.flags, c.type);
    OrderItemRecord l{};
    l.Status = 0xFFFF;  // what the line held is gone
    CopyProductEntryToRecord(&l, &e);
    // The unary plus hands the macro a promoted copy of the value instead of a reference to the
    // record's field.
    EXPECT_EQ(+l.Status, c.status) << "flags " << c.flags << " type " << c.type;
  }
}

// The entry's fields are filled by hand and looked up again in the line under their other names.
// The promotion mark has no field of its own there and turns into bit 0x2000 of Status2.
TEST_F(EngineTest, CopyProductEntryCopiesFieldsAndPromotionMark) {
  ProductEntry e = Entry(9);
  std::snprintf(e.code, sizeof e.code, "5901234567890123");
  std::snprintf(e.classification, sizeof e.classification, "10.71.11.0");
  e.warehouse = 2;
  e.group = 14;
  e.category = 3;
  e.vat = 5;
  e.printers = 0x6;
  e.maxComponents = 4;
  e.freeComponents = 2;
  e.priceFlags = 0x1000000;
  e.defaultDiscount = 5000;
  e.classificationClass = 77;
  // The low byte 0x6b is 'k' and lies first in memory on a little-endian machine, followed by
  // 0x67, 'g'.
  e.hostValue1 = 0x676b;  // "kg"
  e.hostValue2 = 10000;
  e.promotionMarks = 1;
  OrderItemRecord l{};
  CopyProductEntryToRecord(&l, &e);
  EXPECT_STREQ(l.Nazwa, "Produkt 9");
  EXPECT_STREQ(l.Symbol, "S9");
  EXPECT_STREQ(l.Jm, "szt");
  EXPECT_STREQ(l.Plu, "5901234567890123") << "the whole code";
  EXPECT_STREQ(l.PKWIU, "10.71.11.0");
  EXPECT_EQ(+l.NrMag, 2);
  EXPECT_EQ(+l.Grupa, 14);
  EXPECT_EQ(+l.Kategoria, 3);
  EXPECT_EQ(+l.Vat, 5);
  EXPECT_EQ(+l.Drukarki, 0x6);
  EXPECT_EQ(+l.MaxSkladnikow, 4);
  EXPECT_EQ(+l.DarmoweSkladniki, 2);
  EXPECT_EQ(+l.Status3, 0x1000000u);
  EXPECT_EQ(+l.Rabat, 5000);
  EXPECT_EQ(+l.KlasaGtu, 77u);
  EXPECT_EQ(+l.WartoscHosta1, 0x676bu);
  EXPECT_EQ(+l.WartoscHosta2, 10000u);
  EXPECT_EQ(l.Status2 & 0x2000, 0x2000);
  // A caller that skips this step is left with product number 0 in the line.
  EXPECT_EQ(+l.Identyfikator, 0) << "the product number is the caller's";
}

// The set price is the sum of its components at each price level, without the optional ones and
// without the free ones at the front.
TEST_F(EngineTest, SetPricedFromItsComponents) {
  // Without a registered summing function the price checks below would have nothing to test, so
  // the test ends here.
  ASSERT_NE(SetComponentPriceSummer(), nullptr);
  CTowaryGastro cat{CatalogueSettings{}};
  LoadCatalogue(cat, {{1, 50000}, {2, 30000}, {3, 20000}});
  ProductSetRecord rec{};
  rec.productId = 10;
  rec.slots[0] = {0, 1, 0, 1000};
  rec.slots[1] = {0, 2, kComponentOptional, 1000};  // optional: not priced
  rec.slots[2] = {0, 2, 0, 1000};
  rec.slots[3] = {0, 3, 0, 1000};
  ASSERT_EQ(cat.StoreSetRecord(rec), 0);
  ProductEntry set = Entry(10, 0, 5);
  // Slots 0, 2 and 3 count: 50000 + 30000 + 20000 = 100000. Slot 1 names the same product as slot
  // 2 but is optional. At level 1 the three counted components together cost 30000 more.
  cat.UpdateSetPrices(&set);
  EXPECT_DOUBLE_EQ(set.pricesB[0], 100000);
  EXPECT_DOUBLE_EQ(set.pricesB[1], 130000) << "level by level";
  // The free component is the first counted one, worth 50000, which leaves 30000 + 20000.
  set.freeComponents = 1;  // the first counted component is free
  cat.UpdateSetPrices(&set);
  EXPECT_DOUBLE_EQ(set.pricesB[0], 50000);
  // No record was stored for product 11, so the 10000 that Entry gave it must survive.
  ProductEntry lone = Entry(11, 0, 5);
  cat.UpdateSetPrices(&lone);
  EXPECT_DOUBLE_EQ(lone.pricesB[0], 10000) << "a set without a record keeps its prices";
  // Product 99 is not in the catalogue, and one such component makes the whole sum fail with -1.
  rec.slots[4] = {0, 99, 0, 1000};
  EXPECT_EQ(SumSetComponentPrices(&rec, &set, &cat), -1);
  ProductEntry kept = Entry(12, 0, 18);
  kept.pricesB[0] = 5000;
  kept.freeComponents = 0;
  // The unknown product has to leave the record first, or the next sum would fail as well.
  rec.slots[4] = {};
  SumSetComponentPrices(&rec, &kept, &cat);
  // 5000 of its own plus 100000 from the components.
  EXPECT_DOUBLE_EQ(kept.pricesB[0], 105000) << "type 18 adds to its own price";
}

// ---- inserting: merging and numbering ----

TEST_F(EngineTest, RepeatedProductMergesOnlyWhenEqual) {
  // Each case changes the first line, its repeat or the order itself before the repeat is
  // inserted. The lambdas capture nothing, which is what lets them be plain function pointers.
  struct Case {
    const char* what;
    void (*change)(OrderItemRecord& first, OrderItemRecord& again, CZamowienie& o);
    bool merges;
  } cases[] = {
      {"the same", [](OrderItemRecord&, OrderItemRecord&, CZamowienie&) {}, true},
      {"another note", [](OrderItemRecord&, OrderItemRecord& a, CZamowienie&) { PutText(a.Uwagi, "bez cebuli"); },
       false},
      {"another price", [](OrderItemRecord&, OrderItemRecord& a, CZamowienie&) { a.CenaBrutto = 12000; }, false},
      {"another table", [](OrderItemRecord&, OrderItemRecord& a, CZamowienie&) { a.NrStolika = 4; }, false},
      {"sent to the kitchen", [](OrderItemRecord& f, OrderItemRecord&, CZamowienie&) { f.IloscKuchnia = 1000; },
       false},
      {"weighed", [](OrderItemRecord& f, OrderItemRecord& a, CZamowienie&) { f.FlagiTow = a.FlagiTow = 0x4; }, false},
      {"with an add-on",
       [](OrderItemRecord&, OrderItemRecord&, CZamowienie& o) {
         OrderItemRecord addOn = test::OrderFolderTest::Line("sos", 50, 1000, 2000);
         addOn.Status = kItemAddOn;
         o.InsertItem(0, &addOn);
       },
       false},
      {"before a course separator",
       [](OrderItemRecord&, OrderItemRecord&, CZamowienie& o) {
         OrderItemRecord sep{};
         sep.Status = kItemCourseSeparator;
         o.InsertItem(-2, &sep);
       },
       false},
  };
  for (const Case& c : cases) {
    CZamowienie o;
    OrderItemRecord first = Line("zupa", 5, 1000, 10000);
    // The repeat is copied before the case changes anything, so apart from the quantity just the
    // case's own change sets the two lines apart.
    OrderItemRecord again = first;
    again.Ilosc = 2000;
    // Runs before the first line is inserted, so a change to `first` reaches the list too.
    c.change(first, again, o);
    if (o.counts[0] == 0) {
      ASSERT_EQ(o.InsertItem(-1, &first), 0) << c.what;
    } else {
      // The first line goes in front of what the case put in.
      OrderItemRecord kept[2] = {o.lists[0][0], {}};
      // The line the case put in is saved in `kept`; resetting the count empties the list, so that
      // the first line takes index 0 and the saved one follows it.
      o.counts[0] = 0;
      o.InsertItem(-1, &first);
      o.InsertItem(-2, &kept[0]);
      // Mode -2 does not number the line, so the add-on is tied to its main line by hand.
      if (kept[0].Status & kItemAddOn) o.lists[0][1].NrTowaru = o.lists[0][0].NrTowaru;
    }
    const int before = o.counts[0];
    // The result is the index of the line that took the quantity: 0 after a merge, otherwise the
    // old count, since a new line goes to the end.
    const int at = o.InsertItem(0, &again);
    if (c.merges) {
      EXPECT_EQ(at, 0) << c.what;
      EXPECT_EQ(+o.counts[0], before) << c.what;
      EXPECT_EQ(+o.lists[0][0].Ilosc, 3000) << c.what;
      // 1000 + 2000 gives 3000, and three pieces at 10000 are worth 30000, so the merge must
      // recalculate the value as well.
      EXPECT_DOUBLE_EQ(+o.lists[0][0].WartoscBrutto, 30000) << c.what;
    } else {
      EXPECT_EQ(at, before) << c.what;
      EXPECT_EQ(+o.counts[0], before + 1) << c.what;
      EXPECT_EQ(+o.lists[0][0].Ilosc, 1000) << c.what;
    }
  }
}

// The inserted line is passed by a pointer into the very array that has to grow. Once the block
// moves, that pointer is stale, so the insert needs its copy before growing.
TEST_F(EngineTest, InsertingALineOfTheListItselfCopiesItBeforeTheListGrows) {
  CZamowienie o;
  constexpr int kLines = 40;
  for (int i = 0; i < kLines; ++i) {
    OrderItemRecord l = Line("zupa", static_cast<int16_t>(i + 1), 1000 * (i + 1), 10000);
    ASSERT_EQ(o.InsertItem(-2, &l), i);
  }
  // Every insert grows the block by one line, so it moves now and then.
  for (int i = 0; i < kLines; ++i) ASSERT_EQ(o.InsertItem(-2, &o.lists[0][i]), kLines + i);
  ASSERT_EQ(o.counts[0], 2 * kLines);
  // The quantity is compared with the number from the first loop and not with the first half, so
  // damage to both halves alike would show.
  for (int i = 0; i < kLines; ++i) {
    EXPECT_EQ(+o.lists[0][kLines + i].NrTowaru, +o.lists[0][i].NrTowaru);
    EXPECT_EQ(+o.lists[0][kLines + i].Ilosc, 1000 * (i + 1));
    EXPECT_STREQ(o.lists[0][kLines + i].Nazwa, "zupa");
  }
}

// Covers the numbers a line gets on insertion: the highest plus one for a main line, the main
// line's number for an add-on, and the two negative modes.
TEST_F(EngineTest, ItemNumbering) {
  CZamowienie o;
  OrderItemRecord a = Line("schabowy", 1, 1000, 30000);
  ASSERT_EQ(o.InsertItem(5, &a), 0);
  EXPECT_EQ(+o.lists[0][0].NrTowaru, 1) << "a new line in an empty list gets 1";
  OrderItemRecord b = Line("pierogi", 2, 1000, 20000);
  // The number brought along is overwritten: with 1 as the highest in the list, the line gets 2
  // and not 40.
  b.NrTowaru = 40;
  o.InsertItem(5, &b);
  EXPECT_EQ(+o.lists[0][1].NrTowaru, 2) << "highest + 1";
  EXPECT_EQ(o.MaxItemNumber(), 2);
  OrderItemRecord addOn = Line("surówka", 3, 1000, 5000);
  addOn.Status = kItemAddOn;
  addOn.NrTowaru = 9;
  const int at = o.InsertItem(0, &addOn);
  EXPECT_EQ(+o.lists[0][at].NrTowaru, 1) << "the add-on takes its main line's number";
  OrderItemRecord raw = Line("raw", 4, 1000, 100);
  o.InsertItem(-2, &raw);
  EXPECT_EQ(+o.lists[0][3].NrTowaru, 0) << "mode -2 keeps the number";
  // The highest number so far is 2, so this line gets 3; the 0 of the raw line before it does not
  // disturb the count.
  OrderItemRecord numbered = Line("raw", 4, 1000, 100);
  o.InsertItem(-1, &numbered);
  EXPECT_EQ(+o.lists[0][4].NrTowaru, 3) << "mode -1 numbers an item without a number";

  CZamowienie onlyAddOns;
  OrderItemRecord x = Line("sos", 3, 1000, 5000);
  x.Status = kItemAddOn;
  x.NrTowaru = 7;
  // The list starts with an add-on, so the search for a main line by the next insert reaches the
  // first line without finding one.
  onlyAddOns.InsertItem(-2, &x);
  x.NrTowaru = 8;
  onlyAddOns.InsertItem(0, &x);
  EXPECT_EQ(+onlyAddOns.lists[0][1].NrTowaru, 8) << "no main line down to the first: the add-on keeps its number";
  o.orderNumber = 0;
  // Both queries return 0 for the empty current list, although list 0 still holds numbers up to 3.
  o.currentList = 1;
  EXPECT_EQ(o.MaxItemNumber(), 0);
  EXPECT_EQ(o.MaxSetNumber(), 0);
}

// ---- limits ----

TEST_F(EngineTest, QuantityLimitsPerOrder) {
  CTowaryGastro cat{CatalogueSettings{}};
  LoadCatalogue(cat, {{5, 10000}, {6, 10000}});
  ASSERT_NE(cat.FindProduct(5, 0), nullptr);
  // Limits are in thousandths like the quantities: at least 2 pieces of product 5 and at most 1.5
  // of product 6.
  cat.FindProduct(5, 0)->minimumPerOrder = 2000;
  cat.FindProduct(6, 0)->maximumPerOrder = 1500;
  // l0 and l1 are the first two lists. The limits apply to the order as a whole, so 1000 in each
  // meets a minimum of 2000 and breaks a maximum of 1500.
  struct Case {
    const char* what;
    std::vector<OrderItemRecord> l0, l1;
    int result;
    const char* start;
  } cases[] = {
      {"two lines reach the minimum", {Line("a", 5, 1000, 1), Line("a", 5, 1000, 1)}, {}, 0, ""},
      {"one line below the minimum", {Line("a", 5, 1000, 1)}, {}, 1, "Za mała ilość produktu: Produkt 5\nZamówiono 1,"},
      {"the minimum over two courses", {Line("a", 5, 1000, 1)}, {Line("a", 5, 1000, 1)}, 0, ""},
      {"the maximum over two courses", {Line("b", 6, 1000, 1)}, {Line("b", 6, 1000, 1)}, 1,
       "Za duża ilość produktu: Produkt 6\nZamówiono 2,"},
      {"within the maximum", {Line("b", 6, 1500, 1)}, {}, 0, ""},
  };
  for (const Case& c : cases) {
    // Clearing per case makes box 0 belong to the case at hand.
    HostTestClearBoxes(0);
    CZamowienie2 w;
    w.catalogue = &cat;
    Put(w, 0, c.l0);
    Put(w, 1, c.l1);
    EXPECT_EQ(w.CheckQuantityLimits(), c.result) << c.what;
    if (c.result) {
      ASSERT_EQ(HostTestBoxCount(0), 1) << c.what;
      // rfind from position 0 tests for a prefix, so the wording after the ordered quantity stays
      // open.
      EXPECT_EQ(Box(0).rfind(c.start, 0), 0u) << c.what << ": " << Box(0);
    } else {
      EXPECT_EQ(HostTestBoxCount(0), 0) << c.what;
    }
  }
}

// The agreement allows 3000 of product 5, and the order already holds two lines of 1000. The
// checks differ in whether a line is being added or an existing one changed.
TEST_F(EngineTest, EventAgreedQuantity) {
  CZamowienie2 w;
  // Stands in for the lookup of the agreement: the agreed quantity goes out through the pointer,
  // and 0 means nothing was agreed for that product.
  w.eventAgreement = [](int, short, short product, double, int* agreed) {
    *agreed = product == 5 ? 3000 : 0;
    return 0;
  };
  OrderItemRecord line = Line("tort", 5, 1000, 10000);
  Put(w, 0, {line, line});
  EXPECT_EQ(w.CheckEventQuantity(0, &line, 0, 0), 0) << "no event order";
  w.eventId = 4;
  // 3000 agreed less the 2000 already in the order.
  EXPECT_EQ(w.EventQuantityLeft(&line), 1000);
  EXPECT_EQ(w.CheckEventQuantity(0, &line, 0, 0), 0) << "3 of 3";
  // For a changed line its old quantity is taken out first: 2000 - 1000 + 2000 = 3000 still fits.
  EXPECT_EQ(w.CheckEventQuantity(0, &line, 1, 2000), 0) << "a line changed from 1 to 2";
  // 2000 - 1000 + 3000 = 4000 goes over the agreed 3000.
  EXPECT_EQ(w.CheckEventQuantity(0, &line, 1, 3000), 1);
  EXPECT_EQ(Box(0),
            "Produkt nie może być dodany w większej ilości\n(Zgodnie z umową o imprezę)\nMaksymalna ilośc tego "
            "produktu to: 3.00");
  OrderItemRecord free = Line("kawa", 6, 9000, 100);
  EXPECT_EQ(w.CheckEventQuantity(0, &free, 0, 0), 0) << "nothing agreed: always allowed";
  // The same change to 9000 would be refused for an ordinary line; the flag lifts the check.
  line.FlagiTow = kEventReorderCopy;
  EXPECT_EQ(w.CheckEventQuantity(0, &line, 1, 9000), 0) << "a re-order copy";
}

// One piece at 300000 and two at 100000 make 500000, spread over two lists. The limit is passed
// when the total is above it, not when it is reached, and 0 switches the check off.
TEST_F(EngineTest, OrderAmountLimit) {
  CZamowienie2 w;
  Put(w, 0, {Line("a", 1, 1000, 300000)});
  Put(w, 1, {Line("b", 2, 2000, 100000)});
  w.amountLimit = 500000;
  EXPECT_EQ(w.CheckOrderLimit(), 0) << "equal to the limit";
  // One ten-thousandth below the total is enough to refuse. The message still shows 50.00, because
  // the limit is rounded to two places.
  w.amountLimit = 499999;
  EXPECT_EQ(w.CheckOrderLimit(), 1);
  EXPECT_EQ(Box(0), "Ustalony limit dla tego zamówienia: 50.00\nzostał przekroczony.\nProszę zmienić zamówienie.");
  w.amountLimit = 0;
  EXPECT_EQ(w.CheckOrderLimit(), 0) << "no limit";
}

// The return value is 0 to go on, 1 for too little stock and -1 for an unknown product. The last
// argument decides whether a message is shown.
TEST_F(EngineTest, StockCheckAgainstTheHostProduct) {
  demo::ProductWorld world;
  world.AddWarehouse(0, "Kuchnia");
  demo::Product p;
  p.id = 12;
  p.name = "Piwo";
  p.stock = 3000;
  world.AddProduct(p);
  ASSERT_TRUE(world.Write());
  // Starts at a value no stock here has, so the check below proves that the call filled it in.
  int stock = -1;
  EXPECT_EQ(CheckProductStock(0, 12, 3000, &stock, 1), 0) << "exactly enough: no question";
  EXPECT_EQ(stock, 3000);
  EXPECT_EQ(HostTestBoxCount(0), 0);
  // With the last argument 0 the shortage is reported by the result alone, and the stock pointer
  // may be null.
  EXPECT_EQ(CheckProductStock(0, 12, 4000, nullptr, 0), 1);
  EXPECT_EQ(HostTestBoxCount(0), 0);
  // The answer must be queued before the call, because the question is put and answered inside it.
  HostTestQueueAnswer(0x5009);
  EXPECT_EQ(CheckProductStock(0, 12, 4000, nullptr, 1), 0) << "the user goes on";
  EXPECT_EQ(Box(0), "Produkt:\nPiwo\nmoże mieć za mały stan magazynowy.\nObecny stan magazynowy:3.000\nCzy kontynuować?");
  EXPECT_EQ(CheckProductStock(0, 13, 1, nullptr, 1), -1);
  // Box 1, since the question above still occupies box 0.
  EXPECT_EQ(Box(1), "Nie znaleziono towaru o Id=13");
}

// Follows one product through repeated preparation at price level 1, where the list price of 25000
// and the price of 20000 differ, so that it can be seen which price ends up in which field.
TEST_F(EngineTest, PreparedLineAndItsPriceRules) {
  CZamowienie2 w;
  w.tableNumber = 7;
  ProductEntry e = Entry(3, kHasPrinters);
  e.listPrices[1] = 25000;
  e.pricesB[1] = 20000;
  // The note is used up: it moves to the prepared line and the window's copy is emptied, so the
  // next product does not inherit it.
  std::snprintf(w.pendingNote, sizeof w.pendingNote, "na wynos");
  ASSERT_EQ(w.PrepareLineFromProduct(&e, 2000, 1, 0), 0);
  // The prepared line is the current record of this descriptor. The pointer is fetched once, and
  // later preparations write into the same record, so the checks below read it again without a new
  // lookup.
  const auto* line = static_cast<OrderItemRecord*>(ModuleDescriptor(1270)->currentRecord);
  EXPECT_EQ(+line->Ilosc, 2000);
  EXPECT_EQ(+line->Identyfikator, 3);
  EXPECT_EQ(+line->NrStolika, 7);
  EXPECT_DOUBLE_EQ(+line->CenaBrutto, 20000);
  EXPECT_DOUBLE_EQ(+line->CenaBezRabatu, 25000);
  EXPECT_DOUBLE_EQ(+line->CenaOryginalna, 25000);
  // The price level is kept as a mask: level 1 is bit 1, value 2.
  EXPECT_EQ(+line->NrCeny, 0x2);
  EXPECT_STREQ(line->Uwagi, "na wynos");
  EXPECT_EQ(+w.pendingNote[0], 0);
  // A promotion price shows no discount.
  e.promotionMarks = 1;
  ASSERT_EQ(w.PrepareLineFromProduct(&e, 1000, 1, 0), 0);
  EXPECT_DOUBLE_EQ(+line->CenaBezRabatu, 20000);
  // A typed price wins once.
  w.enteredPrice = 7.5;
  ASSERT_EQ(w.PrepareLineFromProduct(&e, 1000, 1, 0), 0);
  EXPECT_DOUBLE_EQ(+line->CenaBrutto, 75000);
  EXPECT_EQ(+w.enteredPrice, 0);
  ASSERT_EQ(w.PrepareLineFromProduct(&e, 1000, 1, 0), 0);
  EXPECT_DOUBLE_EQ(+line->CenaBrutto, 20000);
  // Zero price refused; asked first when the option says so.
  e.pricesB[1] = 0;
  // With 0x0100 alone a zero price is refused at once. Together with 0x0080 the price question
  // comes first, and its answer of 9000 lets the line through.
  w.opcje.Data().local.orderOptions = 0x0100;
  EXPECT_EQ(w.PrepareLineFromProduct(&e, 1000, 1, 0), 1);
  EXPECT_EQ(Box(0), "Zakaz pobrania pozycji z zerową ceną");
  w.opcje.Data().local.orderOptions = 0x0100 | 0x0080;
  // The hook writes the price straight into the line and returns 0 to carry on.
  w.askLinePrice = [](CZamowienie2*, OrderItemRecord* l) {
    l->CenaBrutto = 9000;
    return 0;
  };
  EXPECT_EQ(w.PrepareLineFromProduct(&e, 1000, 1, 0), 0);
  EXPECT_DOUBLE_EQ(+line->CenaBrutto, 9000);
}

// A stock of 2000 allows the quantity to stay at 2000 but not to rise to 3000. The check only
// judges the change; the line keeps its quantity.
TEST_F(EngineTest, SelfServiceQuantityChangeShowsTheMaximum) {
  demo::ProductWorld world;
  world.AddWarehouse(0, "Kuchnia");
  demo::Product p;
  p.id = 12;
  p.name = "Piwo";
  p.stock = 2000;
  world.AddProduct(p);
  ASSERT_TRUE(world.Write());
  CZamowienie2 w;
  // Set before the check, as the message with the maximum is tested for the self-service mode.
  w.runMode = kWindowSelfService;
  Put(w, 0, {Line("Piwo", 12, 2000, 10000)});
  EXPECT_EQ(w.CheckQuantityChange(3000, &w.lists[0][0]), 1);
  EXPECT_EQ(Box(0), "Piwo\nNie można sprzedać w takiej ilości\nMaksymalna ilość to 2");
  EXPECT_EQ(+w.lists[0][0].Ilosc, 2000) << "the line is kept";
  EXPECT_EQ(w.CheckQuantityChange(2000, &w.lists[0][0]), 0);
}

// ---- readiness ----

TEST_F(EngineTest, ReadinessChecks) {
  // In the three result columns 1 means ready. An unsent kitchen line stops approval alone, as
  // does Status2 0x0008; a missing weight, weight confirmation or price also stops the bill;
  // unsettled add-ons (0x0400) stop the kitchen as well.
  struct Case {
    uint16_t status, status2;
    int32_t kitchen;
    int approve, bill, kitchenReady;
    const char* approveText;
  } cases[] = {
      {kItemKitchen, 0, 1000, 1, 1, 1, nullptr},
      {kItemKitchen, 0, 0, 0, 1, 1, "Lista 2 niewysłana do\u00A0kuchni!\n\nNie można zatwierdzić ani\u00A0wydrukować\u00A0zamówienia."},
      {kItemNoPreparation, 0, 0, 1, 1, 1, nullptr},
      {kItemNoPreparation | 0x0400, 0, 0, 0, 0, 0,
       "W pozycji 1 (Lista 2):\nkotlet\nNie ustalono dodatków do produktu. Nie można zatwierdzić zamówienia."},
      {kItemNoPreparation | 0x0020, 0, 0, 0, 0, 1,
       "W pozycji 1 (Lista 2):\nkotlet\nNie wpisano wagi produktu. Nie można zatwierdzić ani wydrukować zamówienia."},
      {kItemNoPreparation | 0x1000, 0, 0, 0, 0, 1,
       "W pozycji 1 (Lista 2):\nkotlet\nNie potwierdzono wagi produktu. Nie można zatwierdzić ani wydrukować zamówienia."},
      {kItemNoPreparation | 0x0010, 0, 0, 0, 0, 1,
       "W pozycji 1 (Lista 2):\nkotlet\nNie wpisano ceny produktu. Nie można zatwierdzić ani wydrukować zamówienia."},
      {kItemNoPreparation, 0x0008, 0, 0, 1, 1,
       "W pozycji 1 (Lista 2):\nkotlet\nNie zatwierdzono ilości wyliczanej wg czasu. Nie można zatwierdzić ani "
       "wydrukować zamówienia."},
  };
  for (const Case& c : cases) {
    // List 0 gets a line that passes the checks, and the line under test goes into list 1. The
    // messages count lists from 1 and therefore name "Lista 2".
    CZamowienie o;
    OrderItemRecord sent = Line("zupa", 1, 1000, 100);
    sent.Status = kItemKitchen;
    sent.IloscKuchnia = 1000;
    OrderItemRecord l = Line("kotlet", 2, 1000, 100);
    l.Status = c.status;
    l.Status2 = c.status2;
    l.IloscKuchnia = c.kitchen;
    Put(o, 0, {sent});
    Put(o, 1, {l});
    HostTestClearBoxes(0);
    // First without messages, then with them: the result must be the same, and the silent call
    // must leave no box.
    EXPECT_EQ(o.CheckAddOnsBeforeApprove(0), c.approve) << c.status;
    EXPECT_EQ(HostTestBoxCount(0), 0) << "show 0: no message";
    EXPECT_EQ(o.CheckAddOnsBeforeApprove(1), c.approve);
    if (c.approveText) {
      EXPECT_EQ(Box(0), c.approveText);
    }
    EXPECT_EQ(o.CheckAddOnsBeforeBill(0), c.bill) << c.status;
    EXPECT_EQ(o.CheckAddOnsBeforeKitchen(0), c.kitchenReady) << c.status;
  }
  // The bill and the kitchen end their messages differently from approval, so each is checked once
  // with a line in list 0.
  HostTestClearBoxes(0);
  CZamowienie o;
  OrderItemRecord l = Line("kotlet", 2, 1000, 100);
  l.Status = 0x0010;
  Put(o, 0, {l});
  o.CheckAddOnsBeforeBill(1);
  EXPECT_EQ(Box(0), "W pozycji 1 (Lista 1):\nkotlet\nNie wpisano ceny produktu.  Nie można wydrukować rachunku.");
  l.Status = 0x0400;
  Put(o, 0, {l});
  o.CheckAddOnsBeforeKitchen(1);
  EXPECT_EQ(Box(1), "W pozycji 1 (Lista 1):\nkotlet\nNie ustalono dodatków do produktu. Nie można wysłać do kuchni.");
  // With messages switched off for the object, a request to show them still returns the refusal,
  // and the box count stays at the two from above.
  o.failureMessages = 0;
  EXPECT_EQ(o.CheckAddOnsBeforeKitchen(1), 0);
  EXPECT_EQ(HostTestBoxCount(0), 2) << "the object shows no messages";
}

// ---- the rebuilt list ----

TEST_F(EngineTest, ServiceLineLeavesOutTakeawayLines) {
  // The service is 10 % of the lines that are not takeaway: 800000 gives 80000, and the total is
  // 800000 + 200000 + 80000.
  CZamowienie o;
  o.opcje.Record().restaurantOptions = 0x0200;
  // The percentage is scaled by 10,000, so 100000 is 10 %.
  o.opcje.Record().tipPercent = 100000;
  o.opcje.Record().tipExemption = 1;
  OrderItemRecord takeaway = Line("pizza", 2, 1000, 200000);
  takeaway.Status = kItemMarksOrder;
  Put(o, 0, {Line("obiad", 1, 1000, 800000), takeaway});
  const double total = o.RebuildCurrentList();
  EXPECT_DOUBLE_EQ(total, 1080000);
  ASSERT_EQ(+o.counts[0], 3);
  EXPECT_STREQ(o.lists[0][2].Nazwa, "Serwis 10%");
  EXPECT_DOUBLE_EQ(+o.lists[0][2].CenaBrutto, 80000);
  EXPECT_EQ(+o.lists[0][2].Vat, 33);
  EXPECT_EQ(o.lists[0][2].Status2 & kItem2Automatic, kItem2Automatic);
  EXPECT_DOUBLE_EQ(+o.serviceAmount, 80000);
  // The rebuild also writes the service to the current bill, which is shared state outside the
  // order object.
  EXPECT_DOUBLE_EQ(CRachunki::Current()->KwotaSerwisu, 80000);
  // The automatic line must leave the list before the sum is taken again, or the service would be
  // charged on itself.
  EXPECT_DOUBLE_EQ(o.RebuildCurrentList(), 1080000) << "the line is replaced, not added again";
  EXPECT_EQ(+o.counts[0], 3);
  // Waiving the service removes the line already there at the next rebuild.
  o.serviceWaived = 1;
  EXPECT_DOUBLE_EQ(o.RebuildCurrentList(), 1000000);
  EXPECT_EQ(+o.counts[0], 2);
}

// The service covers the whole order but has one line, in whichever list is current. With 1000000
// in list 0 and 500000 in list 1, the service is 150000 and the line moves out of list 0.
TEST_F(EngineTest, OneServiceLineWhenTheCurrentListChanges) {
  CZamowienie o;
  o.opcje.Record().restaurantOptions = 0x0200;
  o.opcje.Record().tipPercent = 100000;
  Put(o, 0, {Line("zupa", 1, 1000, 1000000)});
  EXPECT_DOUBLE_EQ(o.RebuildCurrentList(), 1100000);
  EXPECT_EQ(o.counts[0], 2);
  o.currentList = 1;
  Put(o, 1, {Line("deser", 2, 1000, 500000)});
  EXPECT_DOUBLE_EQ(o.RebuildCurrentList(), 1650000) << "10 % of 150.00, once";
  EXPECT_EQ(o.counts[0], 1);
  ASSERT_EQ(o.counts[1], 2);
  EXPECT_DOUBLE_EQ(+o.lists[1][1].CenaBrutto, 150000);
  // List 2 has no lines of its own, so its count of 1 is the service line, and list 1 falls back
  // to its single item.
  o.currentList = 2;
  EXPECT_DOUBLE_EQ(o.RebuildCurrentList(), 1650000) << "an empty current list gets the order's service line";
  EXPECT_EQ(o.counts[1], 1);
  EXPECT_EQ(o.counts[2], 1);
}

// A negative percentage means an amount per guest: -50000 charges 50000 for each. The guests
// become the line's quantity, 4000 for four and 1000 for one, and the name carries no percentage.
TEST_F(EngineTest, ServicePerGuest) {
  for (int guests : {4, 1}) {
    CZamowienie o;
    o.opcje.Record().restaurantOptions = 0x0200;
    o.opcje.Record().tipPercent = -50000;
    // Set before the rebuild, which takes the number of guests from the current bill.
    CRachunki::Current()->IloscOsob = static_cast<int16_t>(guests);
    Put(o, 0, {Line("obiad", 1, 1000, 800000)});
    o.RebuildCurrentList();
    ASSERT_EQ(+o.counts[0], 2);
    EXPECT_STREQ(o.lists[0][1].Nazwa, "Serwis");
    EXPECT_EQ(+o.lists[0][1].Ilosc, guests > 1 ? 4000 : 1000);
    EXPECT_DOUBLE_EQ(+o.lists[0][1].CenaBrutto, 50000);
  }
}

// A line left over from the balance of add-ons taken off and put on. Two pizzas without an add-on
// of 15000 give 2 x 15000 = 30000.
TEST_F(EngineTest, AddOnCompensation) {
  CZamowienie o;
  o.opcje.Record().restaurantOptions = 0x0400;
  OrderItemRecord main = Line("pizza", 1, 2000, 300000);
  main.NrTowaru = 1;
  OrderItemRecord without = Line("bez sera", 2, 1000, 0);
  without.Status = kItemAddOn | kItemDeducted;
  without.CenaOryginalna = 15000;
  without.NrTowaru = 1;
  Put(o, 0, {main, without});
  o.RebuildCurrentList();
  ASSERT_EQ(+o.counts[0], 3);
  EXPECT_EQ(+o.lists[0][1].Ilosc, -2000) << "a 'without' add-on follows its main item negated";
  EXPECT_STREQ(o.lists[0][2].Nazwa, "Kompesacja dodatków (+/-)"_mz);
  EXPECT_DOUBLE_EQ(+o.lists[0][2].CenaBrutto, 30000);
  OrderItemRecord extra = Line("oliwki", 3, 1000, 0);
  extra.Status = kItemAddOn;
  extra.CenaOryginalna = 10000;
  extra.NrTowaru = 1;
  // Mode -2 puts the add-on behind the compensation line; the next rebuild moves it under its main
  // item, which makes the compensation line number 3.
  o.InsertItem(-2, &extra);
  o.RebuildCurrentList();
  ASSERT_EQ(+o.counts[0], 4);
  // Two pieces of the added one at 10000 take 20000 off the 30000.
  EXPECT_DOUBLE_EQ(+o.lists[0][3].CenaBrutto, 10000) << "3.00 less the 2.00 of the added one";
  // Index 2 is the added add-on by now. At 20000 it is worth 40000 for two, more than the 30000
  // taken off, so no compensation line remains and three lines are left.
  o.lists[0][2].CenaOryginalna = 20000;  // the added add-on outweighs the taken one
  o.RebuildCurrentList();
  EXPECT_EQ(+o.counts[0], 3);
}

// Eight lines go in and five come out. The separator at the top, the add-on without a main item
// and the empty line are dropped.
TEST_F(EngineTest, RebuildPlacesAndCleansLines) {
  CZamowienie o;
  OrderItemRecord sep{};
  sep.Status = kItemCourseSeparator;
  OrderItemRecord main = Line("stek", 1, 3000, 100000);
  main.NrTowaru = 1;
  main.FlagiTow = 0;
  OrderItemRecord addOn = Line("sos", 2, 1000, 5000);
  addOn.Status = kItemAddOn;
  addOn.NrTowaru = 1;
  OrderItemRecord orphan = addOn;
  // No main item has number 9, so the rebuild finds no place for this add-on.
  orphan.NrTowaru = 9;
  OrderItemRecord empty = Line("nic", 3, 0, 100);
  OrderItemRecord reduced = Line("zmniejszony", 4, 0, 100);
  // The quantity is 0 as in the line before, but part of it went to the kitchen, and that keeps
  // the line in the list.
  reduced.IloscKuchnia = 1000;
  reduced.NrTowaru = 2;
  OrderItemRecord other = Line("deser", 5, 1000, 100);
  other.NrTowaru = 3;
  // A separator at the top, the add-on before its main item, an orphan
  // add-on, an empty line, a reduced line sent to the kitchen.
  Put(o, 0, {sep, addOn, main, orphan, empty, reduced, sep, other});
  o.RebuildCurrentList();
  ASSERT_EQ(+o.counts[0], 5);
  EXPECT_STREQ(o.lists[0][0].Nazwa, "stek");
  EXPECT_STREQ(o.lists[0][1].Nazwa, "sos");
  EXPECT_EQ(+o.lists[0][1].Ilosc, 3000) << "the add-on follows its main item";
  EXPECT_STREQ(o.lists[0][2].Nazwa, "zmniejszony");
  // The separator between two items stays and gains the mark for no preparation.
  EXPECT_EQ(+o.lists[0][3].Status, kItemCourseSeparator | kItemNoPreparation);
  EXPECT_STREQ(o.lists[0][4].Nazwa, "deser");
  // Add-ons of a weighed main item keep one piece.
  o.lists[0][0].FlagiTow = 0x4;
  o.RebuildCurrentList();
  EXPECT_EQ(+o.lists[0][1].Ilosc, 1000);
}

// A component listed above its set moves under it, one whose set number has no main line is
// dropped, and so is a cancelled one.
TEST_F(EngineTest, RebuildKeepsSetsTogether) {
  CZamowienie o;
  OrderItemRecord set = Line("zestaw", 1, 2000, 200000);
  set.Status = kItemSetMain;
  set.NrZestawu = 1;
  set.NrTowaru = 1;
  OrderItemRecord c1 = Line("zupa", 2, 1000, 0);
  c1.Status = kItemSetComponent;
  c1.NrZestawu = 1;
  c1.NrTowaru = 1;
  OrderItemRecord c2 = c1;
  PutText(c2.Nazwa, "napój");
  c2.Identyfikator = 3;
  // This bit fixes the component at one piece, while the other component follows the set's
  // quantity of 2000.
  c2.OpcjeSkladnika = 0x0040;
  OrderItemRecord lost = c1;
  // No main line carries set number 5.
  lost.NrZestawu = 5;
  OrderItemRecord cancelled = c1;
  cancelled.Status = kItemSetComponent | kItemCancelled;
  Put(o, 0, {c1, Line("kawa", 9, 1000, 100), set, lost, c2, cancelled});
  o.RebuildCurrentList();
  ASSERT_EQ(+o.counts[0], 4);
  EXPECT_STREQ(o.lists[0][0].Nazwa, "kawa");
  EXPECT_STREQ(o.lists[0][1].Nazwa, "zestaw");
  EXPECT_STREQ(o.lists[0][2].Nazwa, "zupa");
  EXPECT_EQ(+o.lists[0][2].Ilosc, 2000);
  EXPECT_EQ(+o.lists[0][3].Ilosc, 1000) << "a component of quantity one";
}

// Lines moved in from another order may share the item number of a main
// item (or the set number of a set) already here: each add-on and component
// stays with the nearest owner above it and no line is lost or doubled.
TEST_F(EngineTest, RebuildPlacesEachLineOnceWhenOwnersShareANumber) {
  // Builds a line from just the values that decide its place: status, item number and set number,
  // with the quantity showing which owner it followed.
  auto line = [](const char* name, int16_t product, int32_t quantity, uint16_t status, int16_t item, int16_t set) {
    OrderItemRecord l = Line(name, product, quantity, 10000);
    l.Status = status;
    l.NrTowaru = item;
    l.NrZestawu = set;
    return l;
  };
  struct Case {
    const char* what;
    std::vector<OrderItemRecord> lines;
    std::vector<std::pair<const char*, int32_t>> expected;  // name, quantity
  };
  // The owners in a case have different quantities on purpose. In the first case the add-on ends
  // at 3000, which names M2, the nearest above, and not M1 with 1000. With no owner above, the
  // second case takes the first one below.
  const Case cases[] = {
      {"two main items of one number, their add-on, another item",
       {line("M1", 1, 1000, 0, 1, 0), line("M2", 2, 3000, 0, 1, 0), line("AD", 3, 1000, kItemAddOn, 1, 0),
        line("C", 4, 2000, 0, 2, 0)},
       {{"M1", 1000}, {"M2", 3000}, {"AD", 3000}, {"C", 2000}}},
      {"an add-on above both main items goes to the first",
       {line("AD", 3, 1000, kItemAddOn, 1, 0), line("M1", 1, 2000, 0, 1, 0), line("M2", 2, 3000, 0, 1, 0)},
       {{"M1", 2000}, {"AD", 2000}, {"M2", 3000}}},
      {"two sets of one number, each with its component",
       {line("S1", 1, 1000, kItemSetMain, 1, 1), line("K1", 2, 1000, kItemSetComponent, 1, 1),
        line("S2", 3, 2000, kItemSetMain, 2, 1), line("K2", 4, 1000, kItemSetComponent, 2, 1),
        line("C", 5, 1000, 0, 3, 0)},
       {{"S1", 1000}, {"K1", 1000}, {"S2", 2000}, {"K2", 2000}, {"C", 1000}}},
  };
  for (const Case& k : cases) {
    // Adds the case's description to a failure message, as the loop would otherwise hide which
    // case failed.
    SCOPED_TRACE(k.what);
    CZamowienie o;
    Put(o, 0, k.lines);
    o.RebuildCurrentList();
    // Has to stop the test on a mismatch, because the loop below reads as many lines as are
    // expected.
    ASSERT_EQ(o.counts[0], static_cast<int>(k.expected.size()));
    for (size_t i = 0; i < k.expected.size(); ++i) {
      EXPECT_STREQ(o.lists[0][i].Nazwa, k.expected[i].first) << "line " << i;
      EXPECT_EQ(+o.lists[0][i].Ilosc, k.expected[i].second) << "line " << i;
    }
  }
}

// ---- sums and queries ----

TEST_F(EngineTest, SumsAndCounts) {
  // One window is carried through the whole test, so the later checks depend on the lists, payment
  // and snapshot left by the earlier ones.
  CZamowienie2 w;
  EXPECT_EQ(w.CountUpToLastNonEmptyList(), 0);
  EXPECT_EQ(w.HasOnlyCancelledItems(), 0) << "no lines at all";
  OrderItemRecord kg = Line("ser", 1, 500, 100000);
  // The unit is stored as raw characters inside a number field, so four bytes are copied in. The
  // capital K checks that case does not matter.
  std::memcpy(&kg.WartoscHosta1, "Kg\0\0", 4);
  kg.WartoscHosta2 = 10000;
  OrderItemRecord kgs = Line("ser2", 2, 700, 100000);
  // A longer unit that begins like "kg" and must not be counted under it.
  std::memcpy(&kgs.WartoscHosta1, "kgs\0", 4);
  kgs.WartoscHosta2 = 10000;
  OrderItemRecord returned = Line("zwrot", 3, 1000, 10000);
  returned.Status2 = 0x1;
  returned.Vat = 8;
  Put(w, 2, {kg, kgs, returned});
  // Counts up to the last list with lines, so a single filled list at index 2 gives 3, whereas the
  // next check counts the filled lists themselves and gives 1.
  EXPECT_EQ(w.CountUpToLastNonEmptyList(), 3);
  EXPECT_EQ(w.CountNonEmptyLists(), 1);
  EXPECT_EQ(w.HasReturnedItems(), 0) << "VAT code 8 is left out";
  EXPECT_DOUBLE_EQ(w.OrderQuantityInUnits(nullptr, nullptr, 1, "kg", nullptr), 500);
  EXPECT_DOUBLE_EQ(w.OrderQuantityInUnits(nullptr, nullptr, 1, "", nullptr), 0);
  {
    // Lines of the same unit one after another, and a different one between.
    CZamowienie2 units;
    OrderItemRecord second = kg, other = kgs, last = kg;
    std::memcpy(&second.WartoscHosta1, "kG\0x", 4);  // after its zero a byte that is not compared
    Put(units, 0, {kg, second, other, last});
    // Three lines of 500 match, although one lies behind a line of another unit; the 700 in
    // between is left for the second query.
    EXPECT_DOUBLE_EQ(units.OrderQuantityInUnits(nullptr, nullptr, 1, "kg", nullptr), 1500);
    EXPECT_DOUBLE_EQ(units.OrderQuantityInUnits(nullptr, nullptr, 1, "kgs", nullptr), 700);
  }
  EXPECT_EQ(w.ProductQuantityInOrder(0, 2), 700);
  EXPECT_DOUBLE_EQ(w.OrderValueOfLists(), 50000 + 70000 + 10000);
  // More than the order's 130000. The last argument decides whether the result stops at zero or
  // may go below it.
  w.paidWithPoints = 500000;
  EXPECT_DOUBLE_EQ(w.OrderValueTotal(nullptr, nullptr, 1, 1), 0) << "paid with points: never negative";
  EXPECT_LT(w.OrderValueTotal(nullptr, nullptr, 1, 0), 0);
  w.SaveItemSnapshot();
  EXPECT_EQ(+w.savedCounts[2], 3);
  // The snapshot keeps its own counts, so clearing the lists does not touch it.
  w.ClearLists(0);
  EXPECT_EQ(+w.counts[2], 0);
  EXPECT_EQ(+w.savedCounts[2], 3);
  // List 3 holds the cancelled lines. With the other lists empty, a line here is what makes the
  // order one of cancelled items only.
  Put(w, 3, {Line("anulowany", 4, 0, 100)});
  EXPECT_EQ(w.HasOnlyCancelledItems(), 1);
  Put(w, 0, {Line("a", 1, 1000, 1)});
  // The line in list 3 is still there but does not count; otherwise the result would be 4.
  EXPECT_EQ(w.CountUpToLastNonEmptyList(), 1);
}

}  // namespace

namespace mesora {
namespace {

// Table 4 stands in one hall and table 7 in two, so the cases cover a clear match, no match and an
// ambiguous one, the last also with a hall of any tables allowed.
TEST_F(EngineTest, TypedTableNumberIsCheckedAgainstTheHalls) {
  char name[260];
  HostBuildRegisterFileName(1857, name, "MMM", ".UNR", 85);
  for (auto [hall, table] : {std::pair{1, 4}, std::pair{2, 7}, std::pair{3, 7}}) {
    TableRecord t{};
    t.hall = static_cast<int16_t>(hall);
    t.table = static_cast<int16_t>(table);
    ASSERT_EQ(Nowy_rekord(nullptr, nullptr, nullptr, nullptr, name, 1857, ModuleDescriptor(1268), &t, -1), 0);
  }
  CZamowienie2 w;
  struct Case {
    int table, anyTable, accepted, hall;
    // In the texts below the literal is broken after \x01, because the letter c is a hex digit and
    // would otherwise be read as part of the escape.
    const char* message;  // UTF-8 behind its byte-order mark
  } cases[] = {
      {4, 0, 1, 1, ""},
      {9, 0, 0, -5, "\xEF\xBB\xBF\x01" "c\x02Nie  ma  takiego  stolika!\x01"},
      {7, 0, 0, -5, "\xEF\xBB\xBF\x01" "c\x02Stolik  znajduje  się\x01\n\x02na  wielu  salach!\x01"},
      {7, 1, 1, 0, ""},  // a hall of any tables: no hall
  };
  for (const Case& c : cases) {
    // -5 is neither a table nor a hall in the register, so a refusal that changed either value
    // would show.
    w.tableNumber = -5;
    w.stoliki.currentHall = -5;
    int table = c.table;
    // Filled beforehand, so an accepted number must actively empty the message.
    char message[320] = "x";
    EXPECT_EQ(w.CheckTableNumber(&table, message, sizeof message, c.anyTable), c.accepted) << c.table;
    EXPECT_STREQ(message, c.message) << c.table;
    // When a table number fits several halls and that is allowed, the hall is set to 0 and not to
    // the first match.
    EXPECT_EQ(w.stoliki.currentHall, c.hall) << c.table;
    EXPECT_EQ(w.tableNumber, c.accepted ? c.table : -5) << c.table;
  }
}

}  // namespace
}  // namespace mesora
