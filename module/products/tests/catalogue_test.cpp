// Loading the catalogue in its four modes, filters, lookups and sorting.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/inc/tests/failing_growth.h"
#include "module/products/options.h"
#include "module/products/product_catalogue.h"
#include "module/products/tests/products_fixture.h"
#include "module/inc/tests/broken_file.h"

namespace mesora::test {
namespace {

// Warehouse 0 and 1 with a small menu of every kind.
demo::ProductWorld Menu() {
  demo::ProductWorld w;
  w.AddWarehouse(0, "Kuchnia");
  w.AddWarehouse(1, "Bar");
  w.AddGroup(1, "Zupy");
  w.AddGroup(2, "Dodatki");
  w.AddGroup(25, "Napoje");
  w.AddProduct(P(0, 1, 1, "ROSÓŁ"));
  w.AddProduct(P(0, 2, 2, "frytki"));           // type 3: article and add-on
  w.AddProduct(P(0, 3, 2, "sos czosnkowy"));    // type 1: add-on only
  w.AddProduct(P(0, 4, 1, "zestaw obiadowy"));  // type 5: priced from components
  w.AddProduct(P(0, 5, 1, "niedostępny"));      // availability 1
  w.AddProduct(P(1, 1, 475, "cola"));           // group 475 is filed under 25
  w.AddOption(demo::Option(0, 2, 3));
  w.AddOption(demo::Option(0, 3, 1));
  w.AddOption(demo::Option(0, 4, 5));
  ProductOptionRecord off = demo::Option(0, 5, 0);
  off.availability = 1;
  w.AddOption(off);
  ProductSetRecord set{};
  set.warehouse = 0;
  set.productId = 4;
  set.slots[0] = {0, 1, 0, 1000};
  w.AddSet(set);
  return w;
}

struct ModeCase {
  int mode;
  int group1, group2, group25, group0, specials;
  bool setPricesZero;
  // The test's name shows the mode (the padding bytes are never printed).
  friend void PrintTo(const ModeCase& c, std::ostream* os) { *os << "mode " << c.mode; }
};

class LoadModes : public ProductsTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(LoadModes, FileProductsByMode) {
  ASSERT_TRUE(Menu().Write());
  const ModeCase c = GetParam();
  CTowaryGastro cat{CatalogueSettings{}};
  ASSERT_EQ(cat.LoadCatalogue(c.mode), 0);
  EXPECT_EQ(cat.GroupCount(1), c.group1);
  EXPECT_EQ(cat.GroupCount(2), c.group2);
  EXPECT_EQ(cat.GroupCount(25), c.group25);
  EXPECT_EQ(cat.GroupCount(0), c.group0);
  EXPECT_EQ(cat.SpecialCount(), c.specials);
  const ProductEntry* set = cat.FindInGroup(1, 4, 0);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->pricesB[0] == 0 && set->pricesA[0] == 0 && set->listPrices[9] == 0, c.setPricesZero);
  EXPECT_NE(cat.FindSet(4, 0), nullptr);
  const uint16_t dialogFlag = cat.FindInGroup(1, 1, 0)->flags & kLoadedForDialog;
  EXPECT_EQ(dialogFlag != 0, c.mode == 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, LoadModes,
                         ::testing::Values(
                             // selling: add-ons apart, type 3 twice, copies into group 0, unavailable left out
                             ModeCase{0, 2, 1, 1, 3, 2, true},
                             // products dialog: everything in its own group, no add-on list
                             ModeCase{1, 3, 2, 1, 0, 0, false},
                             // handheld exchange: no copies into group 0
                             ModeCase{2, 2, 1, 1, 0, 2, true}, ModeCase{3, 2, 1, 1, 3, 2, true}));

TEST_F(ProductsTest, ProductOfTypeThreeIsAnAddOnAndAnArticle) {
  ASSERT_TRUE(Menu().Write());
  CTowaryGastro cat{CatalogueSettings{}};
  ASSERT_EQ(cat.LoadCatalogue(0), 0);
  const ProductEntry* found = cat.FindProduct(2, 0);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(+found->type, 3) << "found in the add-on list first";
  ASSERT_NE(cat.FindInGroup(2, 2, 0), nullptr);
  EXPECT_EQ(+cat.FindInGroup(2, 2, 0)->type, 0);
  EXPECT_EQ(cat.FindInGroup(2, 3, 0), nullptr) << "a type-1 add-on is only in the add-on list";
  EXPECT_EQ(cat.FindProduct(5, 0), nullptr) << "unavailable";
  EXPECT_STREQ(cat.FindProduct(1, 0)->name, "Ros\xa2\x92") << "first letter capital, Mazovia ó";
}

// A stored record that still carries working flags (printers attached,
// loaded for the dialog, discounts locked by a frozen price) loses them
// at its next load; its stored flags stay.
TEST_F(ProductsTest, WorkingFlagsOfAStoredRecordAreDroppedAtLoad) {
  demo::ProductWorld w = Menu();
  ProductOptionRecord soup = demo::Option(0, 1, 0);
  soup.flags = kLoadedForDialog | kHasPrinters | kDiscountsLocked | kSoldByWeight | kOncePerOrder;
  w.AddOption(soup);
  ASSERT_TRUE(w.Write());
  CTowaryGastro cat{CatalogueSettings{}};
  ASSERT_EQ(cat.LoadCatalogue(0), 0);
  const ProductEntry* found = cat.FindProduct(1, 0);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->flags, kSoldByWeight | kOncePerOrder);
}

TEST_F(ProductsTest, GroupNumbersAreFiledUnderTheirRemainder) {
  demo::ProductWorld w = Menu();
  w.AddProduct(P(1, 2, -25, "dziwna"));
  ASSERT_TRUE(w.Write());
  CTowaryGastro cat{CatalogueSettings{}};
  ASSERT_EQ(cat.LoadCatalogue(1), 0);
  ASSERT_EQ(cat.GroupCount(25), 1);
  EXPECT_EQ(+cat.GroupEntries(25)[0].group, 475);
  ASSERT_EQ(cat.GroupCount(425), 1);
  EXPECT_EQ(GroupSlotOf(-450), 0);
}

TEST_F(ProductsTest, GroupZeroCopiesCanBeSwitchedOff) {
  ASSERT_TRUE(Menu().Write());
  CatalogueSettings s;
  s.orderOptions = 0x10;
  CTowaryGastro cat{s};
  ASSERT_EQ(cat.LoadCatalogue(0), 0);
  EXPECT_EQ(cat.GroupCount(0), 0);
}

// Group 0 holds its own products and a copy of every other group's, in
// the order the files give them; a copy and its product are edited apart,
// and every load makes the copies afresh, however the lists were used.
TEST_F(ProductsTest, GroupZeroCopiesAreEntriesOfTheirOwn) {
  demo::ProductWorld w;
  w.AddWarehouse(0, "Kuchnia");
  w.AddWarehouse(1, "Bar");
  w.AddProduct(P(0, 1, 1, "rosół"));
  w.AddProduct(P(0, 2, 0, "chleb"));
  w.AddProduct(P(0, 3, 2, "frytki"));
  w.AddProduct(P(0, 4, 450, "masło"));  // filed under 0
  w.AddProduct(P(1, 1, 1, "cola"));
  ASSERT_TRUE(w.Write());
  CTowaryGastro cat{CatalogueSettings{}};
  const std::vector<std::pair<int, int>> order = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 1}};
  // Group 0 as it is now, checked against the products' own entries
  // where the product is a copy (byte for byte when `same`).
  auto groupZero = [&](const char* when, bool same) {
    ASSERT_EQ(cat.GroupCount(0), 5) << when;
    std::vector<std::pair<int, int>> keys;
    for (int i = 0; i < cat.GroupCount(0); ++i) {
      const ProductEntry& e = cat.GroupEntries(0)[i];
      keys.push_back({e.warehouse, e.productId});
      const int slot = GroupSlotOf(e.group);
      if (slot == 0 || !same) continue;
      const ProductEntry* own = cat.FindInGroup(slot, e.productId, e.warehouse);
      ASSERT_NE(own, nullptr) << when;
      EXPECT_EQ(std::memcmp(own, &e, sizeof e), 0) << when << ": product " << e.productId;
    }
    EXPECT_EQ(keys, order) << when;
  };

  ASSERT_EQ(cat.LoadCatalogue(0), 0);
  EXPECT_EQ(cat.GroupCount(0), 5) << "counted before the list is used";
  EXPECT_EQ(cat.ProductTotal(), 5);
  std::vector<std::string> listed;
  for (int i = 0; i < cat.GroupCount(0); ++i) listed.push_back(cat.ListedEntry(0, i).name);
  groupZero("loaded", true);
  for (int i = 0; i < cat.GroupCount(0); ++i)
    EXPECT_STREQ(cat.GroupEntries(0)[i].name, listed[static_cast<size_t>(i)].c_str());
  EXPECT_EQ(cat.ProductTotal(), 5);

  // An edit of the product first, its copy then: each keeps its own.
  cat.SetNeedsLoading();
  ASSERT_EQ(cat.LoadCatalogue(0), 0);
  cat.FindInGroup(1, 1, 0)->stock = 77;
  EXPECT_EQ(+cat.FindInGroup(0, 1, 0)->stock, 0) << "the copy is the product as loaded";
  cat.FindInGroup(0, 3, 0)->stock = 55;
  EXPECT_EQ(+cat.FindInGroup(2, 3, 0)->stock, 0) << "the product is not its copy";

  // Loads one after another, used or not, give the same group 0.
  for (int again = 0; again < 2; ++again) {
    cat.SetNeedsLoading();
    ASSERT_EQ(cat.LoadCatalogue(0), 0);
  }
  groupZero("loaded again", true);
  cat.FindInGroup(2, 3, 0)->stock = 9;
  cat.SetNeedsLoading();
  ASSERT_EQ(cat.LoadCatalogue(0), 0);
  groupZero("loaded after an edit", true);
  EXPECT_EQ(+cat.FindInGroup(0, 3, 0)->stock, 0);

  // An addition to group 0 and a removal from a group before the copies
  // are first used.
  cat.SetNeedsLoading();
  ASSERT_EQ(cat.LoadCatalogue(0), 0);
  ProductEntry extra = *cat.FindInGroup(1, 1, 1);
  extra.productId = 9;
  ASSERT_GE(cat.AddToGroup(&extra, 0, 1), 0);
  ASSERT_EQ(cat.GroupCount(0), 6);
  EXPECT_EQ(+cat.GroupEntries(0)[5].productId, 9);
  cat.RemoveFromGroup(0, 2);
  EXPECT_EQ(cat.FindInGroup(2, 3, 0), nullptr);
  EXPECT_NE(cat.FindInGroup(0, 3, 0), nullptr) << "its copy stays";
}

// A load asked for group 0's order makes no copies: it tells where each
// of group 0's entries is, the same entries in the same order as group 0
// of the mode's load, and leaves the catalogue marked for loading, so the
// mode's next load makes the copies.
TEST_F(ProductsTest, GroupZeroOrderIsToldWithoutTheCopies) {
  demo::ProductWorld w = Menu();
  w.AddProduct(P(0, 6, 0, "chleb"));
  w.AddProduct(P(1, 2, 450, "woda"));  // filed under 0
  w.AddProduct(P(1, 3, 2, "ketchup"));
  w.AddOption(demo::Option(1, 2, 3));  // an add-on of group 0 is also its article
  ASSERT_TRUE(w.Write());
  struct Case {
    int mode;
    int16_t orderOptions;
  } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 0x10}};
  for (const Case& c : cases) {
    CatalogueSettings s;
    s.orderOptions = c.orderOptions;
    CTowaryGastro full{s}, told{s};
    ASSERT_EQ(full.LoadCatalogue(c.mode), 0);
    GrowableArray<EntryPlace> order;
    order.Append({1, 1}, 1);  // cleared by the load
    ASSERT_EQ(told.LoadCatalogue(c.mode, &order), 0);
    const std::string name = "mode " + std::to_string(c.mode) + (c.orderOptions ? " without copies" : "");
    ASSERT_EQ(static_cast<int>(order.size()), full.GroupCount(0)) << name;
    for (int i = 0; i < full.GroupCount(0); ++i)
      EXPECT_EQ(std::memcmp(&told.ListedEntry(order[static_cast<size_t>(i)]), &full.ListedEntry(0, i), sizeof(ProductEntry)), 0)
          << name << ": entry " << i;
    int own = 0;
    for (const EntryPlace& p : order) own += p.group == 0;
    EXPECT_EQ(told.GroupCount(0), own) << name << ": group 0 holds its own only";
    for (int g = 1; g < kGroupSlots; ++g) EXPECT_EQ(told.GroupCount(g), full.GroupCount(g)) << name << ": group " << g;
    EXPECT_EQ(told.SpecialCount(), full.SpecialCount()) << name;
    EXPECT_EQ(told.NeedsLoading(), 1) << name;
    ASSERT_EQ(told.LoadCatalogue(c.mode), 0);
    ASSERT_EQ(told.GroupCount(0), full.GroupCount(0)) << name << ": loaded again";
    EXPECT_EQ(std::memcmp(told.GroupEntries(0), full.GroupEntries(0), sizeof(ProductEntry) * size_t(full.GroupCount(0))), 0)
        << name << ": loaded again";
  }
}

TEST_F(ProductsTest, FiltersLeaveProductsOut) {
  demo::ProductWorld w = Menu();
  demo::Product meat = P(0, 9, 1, "mięso");
  meat.category = 7;
  w.AddProduct(meat);
  ASSERT_TRUE(w.Write());
  CTowaryGastro cat{CatalogueSettings{}};
  short none[100] = {};
  cat.SetFilter(none, nullptr, nullptr);
  EXPECT_EQ(cat.LoadCatalogue(1), 0);
  EXPECT_EQ(cat.ProductTotal(), 0);

  short onlyBar[100] = {};
  onlyBar[1] = 1;
  cat.SetFilter(onlyBar, nullptr, nullptr);
  ASSERT_EQ(cat.LoadCatalogue(1), 0);
  EXPECT_EQ(cat.ProductTotal(), 1);

  static char categories[8192] = {};
  categories[(7 + 32768) / 8] = static_cast<char>(1 << ((7 + 32768) % 8));
  short groups[450] = {};
  groups[1] = 1;
  cat.SetFilter(nullptr, groups, categories);
  ASSERT_EQ(cat.LoadCatalogue(1), 0);
  EXPECT_EQ(cat.GroupCount(1), 3) << "group 1 without the product of category 7";
  EXPECT_EQ(cat.GroupCount(2), 0);
}

TEST_F(ProductsTest, WarehouseSettingKeepsWarehouseNinetyNine) {
  demo::ProductWorld w;
  w.AddWarehouse(99, "Ostatni");
  w.AddWarehouse(5, "Nieużywany");
  w.AddProduct(P(99, 1, 1, "piwo"));
  w.AddProduct(P(5, 1, 1, "wino"));
  ASSERT_TRUE(w.Write());
  Warehouses(std::string(99, '0').append("1").c_str());
  CTowaryGastro cat{CatalogueSettings{}};
  ASSERT_EQ(cat.LoadCatalogue(1), 0);
  EXPECT_EQ(cat.ProductTotal(), 1);
  EXPECT_NE(cat.FindInGroup(1, 1, 99), nullptr);
  EXPECT_EQ(cat.WarehouseMask()[5], '0');
}

TEST_F(ProductsTest, MissingProductFileEndsTheLoad) {
  demo::ProductWorld w;
  w.AddWarehouse(0, "A");
  ASSERT_TRUE(w.Write());
  std::filesystem::remove(folder_ / "MMMg0.MGR");
  CTowaryGastro cat{CatalogueSettings{}};
  EXPECT_EQ(cat.LoadCatalogue(0), -1);
  EXPECT_EQ(cat.NeedsLoading(), 1);
  EXPECT_EQ(cat.Promotions(), nullptr);
}

// A register cut short (the warehouses, a product file, the options) ends
// the load with the user told: no menu with products missing or add-ons
// filed as ordinary articles.
TEST_F(ProductsTest, ACutRegisterEndsTheLoadAndSaysSo) {
  std::string options;
  {
    ASSERT_TRUE(Menu().Write());
    CNoweOpcjeTowarow o;
    ASSERT_EQ(o.Open(), 0);
    options = o.FileName();
  }
  for (const std::string& path : {(folder_ / "MMMu3.UNR").string(), (folder_ / "MMMg0.MGR").string(), options}) {
    ASSERT_TRUE(Menu().Write());
    const auto size = std::filesystem::file_size(path);
    ASSERT_TRUE(test::BreakFileTail(path, static_cast<long>(size / 3))) << path;
    HostTestClearBoxes(0);
    CTowaryGastro cat{CatalogueSettings{}};
    EXPECT_EQ(cat.LoadCatalogue(0), -1) << path;
    EXPECT_EQ(cat.NeedsLoading(), 1) << path;
    EXPECT_EQ(cat.FindProduct(1, 0), nullptr) << path;
    EXPECT_EQ(cat.FindInGroup(0, 3, 0), nullptr) << path << ": an add-on filed as an article";
    ASSERT_EQ(HostTestBoxCount(0), 1) << path;
    EXPECT_NE(std::string(HostTestBoxText(0, 1)).find("Problemy z odczytem rejestru"), std::string::npos)
        << HostTestBoxText(0, 1);
  }
}

TEST_F(ProductsTest, SecondLoadInTheSameModeIsSkipped) {
  demo::ProductWorld w = Menu();
  ASSERT_TRUE(w.Write());
  CTowaryGastro cat{CatalogueSettings{}};
  ASSERT_EQ(cat.LoadCatalogue(1), 0);
  const int before = cat.ProductTotal();
  w.AddProduct(P(0, 7, 1, "nowy"));
  ASSERT_TRUE(w.Write());
  ASSERT_EQ(cat.LoadCatalogue(1), 0);
  EXPECT_EQ(cat.ProductTotal(), before);
  cat.SetNeedsLoading();
  ASSERT_EQ(cat.LoadCatalogue(1), 0);
  EXPECT_EQ(cat.ProductTotal(), before + 1);
  ASSERT_NE(cat.Promotions(), nullptr);
  EXPECT_EQ(cat.Promotions()->LoadCount(), 2);
}

TEST_F(ProductsTest, CodeLookupFindsSymbolsThenBarcodes) {
  demo::ProductWorld w = Menu();
  w.AddBarcode(0, 1, "5900001", 1000);
  w.AddBarcode(0, 77, "5900077", 1000);  // a product not in the catalogue
  w.AddBarcode(0, 2, "PLU1", 6000);      // the PLU of product 1 as another's barcode
  ASSERT_TRUE(w.Write());
  CTowaryGastro cat{CatalogueSettings{}};
  ASSERT_EQ(cat.LoadCatalogue(0), 0);
  ASSERT_EQ(cat.Barcodes().Count(), 3);
  ProductEntry* e = cat.FindByCode(2, "s1");
  ASSERT_NE(e, nullptr) << "symbols compare without letter case";
  EXPECT_EQ(+e->productId, 1);
  EXPECT_EQ(cat.FoundByBarcode(), 0);
  e = cat.FindByCode(1, "PLU1");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(+e->productId, 2) << "with the PLU option off only the barcode matches";
  EXPECT_EQ(cat.FoundByBarcode(), 1);
  const int32_t multiplier = cat.Barcodes().LastFound()->multiplier;
  EXPECT_EQ(multiplier, 6000);
  EXPECT_EQ(cat.FindByCode(1, "5900077"), nullptr);
  EXPECT_EQ(cat.FoundByBarcode(), 1);
  EXPECT_EQ(cat.FindByCode(1, "nic"), nullptr);
  EXPECT_EQ(cat.FoundByBarcode(), 0);

  cat.Settings().restaurantOptions = 0x800;
  e = cat.FindByCode(1, "PLU1");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(+e->productId, 1);
  EXPECT_EQ(cat.FoundByBarcode(), 0);
}

// The code lookup as a walk over every list, in the lookup's order.
ProductEntry* WalkForCode(CTowaryGastro& cat, int group, const char* code, int* byBarcode) {
  *byBarcode = 0;
  const bool byPlu = cat.Settings().FindByPlu();
  auto matches = [&](const ProductEntry& e) { return HostCompareTexts(byPlu ? e.code : e.symbol, code) == 0; };
  auto search = [&](int g) -> ProductEntry* {
    if (g < 0 || g >= kGroupSlots) return nullptr;
    for (int i = 0; i < cat.GroupCount(g); ++i)
      if (matches(cat.GroupEntries(g)[i])) return &cat.GroupEntries(g)[i];
    return nullptr;
  };
  if (ProductEntry* e = search(group)) return e;
  for (int i = 0; i < cat.groups.Count(); ++i)
    if (cat.groups.GroupAt(i) != group)
      if (ProductEntry* e = search(cat.groups.GroupAt(i))) return e;
  for (int i = 0; i < cat.SpecialCount(); ++i)
    if (matches(cat.SpecialEntries()[i])) return &cat.SpecialEntries()[i];
  for (int i = 0; i < cat.Barcodes().Count(); ++i) {
    const BarcodeRecord& b = cat.Barcodes().Records()[i];
    if (HostCompareTexts(b.code, code) == 0) {
      *byBarcode = 1;
      return cat.FindProduct(b.productId, b.warehouse);
    }
  }
  return nullptr;
}

// Products by key as a walk: the add-on list, then the groups in display
// order (or the one group given).
ProductEntry* WalkForKey(CTowaryGastro& cat, int group, short id, short warehouse, bool specialsFirst) {
  auto search = [&](int g) -> ProductEntry* {
    if (g < 0 || g >= kGroupSlots) return nullptr;
    for (int i = 0; i < cat.GroupCount(g); ++i)
      if (cat.GroupEntries(g)[i].productId == id && cat.GroupEntries(g)[i].warehouse == warehouse)
        return &cat.GroupEntries(g)[i];
    return nullptr;
  };
  if (specialsFirst)
    for (int i = 0; i < cat.SpecialCount(); ++i)
      if (cat.SpecialEntries()[i].productId == id && cat.SpecialEntries()[i].warehouse == warehouse)
        return &cat.SpecialEntries()[i];
  if (group != -1) return search(group);
  for (int i = 0; i < cat.groups.Count(); ++i)
    if (ProductEntry* e = search(cat.groups.GroupAt(i))) return e;
  return nullptr;
}

// The indexed lookup answers what the walk answers, entry and barcode
// alike, for duplicates across and within groups and the add-on list,
// letter case, missing codes, both code fields and after list changes.
TEST_F(ProductsTest, IndexedCodeLookupAnswersAsTheWalkOverEveryList) {
  demo::ProductWorld w;
  w.AddWarehouse(0, "Kuchnia");
  w.AddWarehouse(1, "Bar");
  for (int g : {1, 2, 25}) w.AddGroup(static_cast<int16_t>(g), "G" + std::to_string(g));
  const char* symbols[] = {"A1", "a1", "ŻUR", "B7", "A1", "żur", "C3", "B7", "D4", "ĄĆ"};
  const int16_t groupsOf[] = {1, 2, 25, 1, 25, 1, 2, 2, 1, 25};
  for (int16_t i = 0; i < 10; ++i)
    for (int16_t h = 0; h < 2; ++h) w.AddProduct(P(h, static_cast<int16_t>(i + 1), groupsOf[i], "P", 10000, symbols[i]));
  w.AddOption(demo::Option(0, 4, 3));  // an article and an add-on
  w.AddOption(demo::Option(1, 9, 1));  // an add-on only
  w.AddBarcode(0, 1, "5900001", 1000);
  w.AddBarcode(1, 3, "5900001", 2000);  // the same code again: the first wins
  w.AddBarcode(0, 77, "5900077", 1000);  // a product outside the catalogue
  w.AddBarcode(1, 2, "c3", 1000);        // a symbol as another product's barcode
  w.AddBarcode(0, 5, "plu4", 1000);
  ASSERT_TRUE(w.Write());
  CTowaryGastro cat{CatalogueSettings{}};
  ASSERT_EQ(cat.LoadCatalogue(0), 0);
  ASSERT_GT(cat.SpecialCount(), 0);
  const std::vector<std::string> codes = {"A1",      "a1",      "żur"_mz, "ŻUR"_mz,  "ąć"_mz,   "B7",   "b7",
                                          "C3",      "D4",      "PLU4",   "plu1",    "5900001", "5900077",
                                          "nic",     "",        "A",      "A1 ",     "PLU10",   "ĄĆĄĆĄĆĄĆĄĆĄĆĄĆĄĆĄĆ"_mz};
  auto compareAll = [&](const char* when) {
    for (int group : {-1, 0, 1, 2, 25, 449})
      for (const std::string& code : codes) {
        SCOPED_TRACE(testing::Message() << when << " group " << group << " code " << code);
        int walkBarcode = 0;
        ProductEntry* expected = WalkForCode(cat, group, code.c_str(), &walkBarcode);
        ProductEntry* got = cat.FindByCode(group, code.c_str());
        EXPECT_EQ(got, expected);
        EXPECT_EQ(cat.FoundByBarcode(), walkBarcode);
      }
  };
  auto compareKeys = [&](const char* when) {
    for (short id = 0; id <= 12; ++id)
      for (short warehouse : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << when << " product " << id << "/" << warehouse);
        EXPECT_EQ(cat.FindProduct(id, warehouse), WalkForKey(cat, -1, id, warehouse, true));
        for (int group : {-1, 0, 1, 2, 25, 449, 451, -5})
          EXPECT_EQ(cat.FindInGroup(group, id, warehouse), WalkForKey(cat, group, id, warehouse, false));
      }
  };
  compareAll("symbols");
  compareKeys("loaded");
  cat.groups.Settings().groupOrder = cat.groups.Settings().groupOrder ? 0 : 1;
  cat.groups.BuildOrder();
  compareAll("another group order");
  compareKeys("another group order");
  cat.Settings().restaurantOptions = 0x800;
  compareAll("PLU codes");
  cat.Settings().restaurantOptions = 0;
  ProductEntry extra = cat.GroupEntries(1)[0];
  std::snprintf(extra.symbol, sizeof extra.symbol, "%s", "NOWY");
  cat.AddToGroup(&extra, 2, 0);
  compareAll("after an addition");
  EXPECT_NE(cat.FindByCode(1, "nowy"), nullptr);
  cat.RemoveFromGroup(0, 1);
  cat.RemoveFromGroup(0, 25);
  compareAll("after removals");
  compareKeys("after removals");
  cat.SetNeedsLoading();
  ASSERT_EQ(cat.LoadCatalogue(0), 0);
  EXPECT_EQ(cat.FindByCode(1, "nowy"), nullptr);
  compareAll("after a reload");
}

// Options and barcodes read in one scan of their file are the records the
// reads one by one through the index give, in the same order, also when
// deletions moved records away from their place in the file.
TEST_F(ProductsTest, ScannedLoadGivesWhatTheReadsByPositionGive) {
  demo::ProductWorld w;
  for (int16_t i = 1; i <= 40; ++i) {
    w.AddOption(demo::Option(static_cast<int16_t>(i % 3), i, i % 4, 0, 1));
    w.AddBarcode(static_cast<int16_t>(i % 2), i, "59" + std::to_string(100 + i), 1000, i % 5 ? 0 : 1.5, i == 7 ? 2 : 0);
  }
  w.AddOption(demo::Option(0, 0, 1));  // no product: left out
  ASSERT_TRUE(w.Write());
  auto deleteSome = [](auto& reader) {
    ASSERT_EQ(reader.Open(), 0);
    for (int32_t position : {3, 0, 17})
      ASSERT_EQ(HostDeleteRegisterRecord(reader.IndexTable(), position, reader.Descriptor(), &reader.RecordCount(),
                                         reader.DataFile(), reader.IndexFile(), 1),
                1);
    reader.Close();
  };
  auto sameBytes = [](auto& scanned, auto& read) {
    ASSERT_EQ(scanned.Count(), read.Count());
    ASSERT_GT(scanned.Count(), 30);
    EXPECT_EQ(std::memcmp(scanned.Records(), read.Records(), sizeof *scanned.Records() * size_t(read.Count())), 0);
  };
  {
    CNoweOpcjeTowarow scanned, read;
    deleteSome(scanned);
    ASSERT_EQ(scanned.Open(), 0);
    ASSERT_EQ(scanned.LoadAll(), scanned.kLoaded);
    ASSERT_EQ(read.Open(), 0);
    read.LoadWith([](const ProductOptionRecord& r) { return r.productId != 0; });
    sameBytes(scanned, read);
  }
  {
    CBarkody scanned, read;
    deleteSome(scanned);
    ASSERT_EQ(scanned.Open(), 0);
    ASSERT_EQ(scanned.LoadAll(), scanned.kLoaded);
    ASSERT_EQ(read.Open(), 0);
    read.LoadWith(&CBarkody::KeepLoaded);
    sameBytes(scanned, read);

    // Out of memory halfway: nothing is loaded, and the register's current
    // record, which the scan reads into, is as it was.
    const std::string code = scanned.Records()[5].code;
    ASSERT_NE(scanned.FindByCodeText(code.c_str()), nullptr);
    auto* current = static_cast<BarcodeRecord*>(scanned.Descriptor()->currentRecord);
    std::memset(current, 0x5A, sizeof *current);
    const BarcodeRecord before = *current;
    {
      test::FailingGrowth noMemory;
      EXPECT_EQ(scanned.LoadAll(), scanned.kNoMemory);
    }
    EXPECT_EQ(scanned.Count(), 0);
    EXPECT_EQ(scanned.FindByCodeText(code.c_str()), nullptr);
    EXPECT_EQ(std::memcmp(current, &before, sizeof before), 0);
    ASSERT_EQ(scanned.LoadAll(), scanned.kLoaded);
    EXPECT_NE(scanned.FindByCodeText(code.c_str()), nullptr);
  }
}

struct SortCase {
  int mode;
  std::vector<std::string> symbols;
  std::vector<int> colours;
  std::vector<int> expectedIds;
  friend void PrintTo(const SortCase& c, std::ostream* os) { *os << "mode " << c.mode; }
};

class SortModes : public ProductsTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(SortModes, OrderTheGroup) {
  const SortCase c = GetParam();
  demo::ProductWorld w;
  w.AddWarehouse(0, "A");
  w.AddGroup(1, "Grupa");
  for (size_t i = 0; i < c.symbols.size(); ++i) {
    const int16_t id = static_cast<int16_t>(i + 1);
    w.AddProduct(P(0, id, 1, "p", 10000, c.symbols[i]));
    ProductOptionRecord o = demo::Option(0, id, 0);
    o.colour = static_cast<int16_t>(c.colours[i]);
    w.AddOption(o);
  }
  ASSERT_TRUE(w.Write());
  CatalogueSettings s;
  s.productOrder = static_cast<int16_t>(c.mode);
  CTowaryGastro cat{s};
  ASSERT_EQ(cat.LoadCatalogue(1), 0);
  std::vector<int> ids;
  std::vector<const ProductEntry*> inOrder;
  cat.GroupEntriesInOrder(1, &inOrder);
  for (int i = 0; i < cat.GroupCount(1); ++i) ids.push_back(cat.EntryOfGroup(i, 1)->productId);
  EXPECT_EQ(ids, c.expectedIds);
  // The whole group at once, taken before any entry was asked for: the same.
  ASSERT_EQ(inOrder.size(), ids.size());
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(+inOrder[i]->productId, ids[i]);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SortModes,
    ::testing::Values(SortCase{3, {"10", "9", "-2", "x"}, {0, 0, 0, 0}, {3, 4, 2, 1}},
                      SortCase{2, {"10", "9", "B", "a"}, {0, 0, 0, 0}, {1, 2, 4, 3}},
                      SortCase{4, {"a", "b", "c"}, {0, 7, 3}, {2, 3, 1}},
                      SortCase{0, {"c", "b", "a"}, {0, 0, 0}, {1, 2, 3}}));

TEST_F(ProductsTest, GroupPositionsAddRemoveAndClamp) {
  ASSERT_TRUE(Menu().Write());
  CatalogueSettings s;
  s.productOrder = 1;
  CTowaryGastro cat{s};
  ASSERT_EQ(cat.LoadCatalogue(1), 0);
  ASSERT_EQ(cat.GroupCount(2), 2);
  EXPECT_EQ(cat.EntryOfGroup(-1, 2), nullptr);
  EXPECT_EQ(cat.EntryOfGroup(99, 2), cat.EntryOfGroup(1, 2));
  ProductEntry extra = *cat.EntryOfGroup(0, 2);
  std::strcpy(extra.name, "aaa");
  extra.productId = 50;
  EXPECT_EQ(cat.AddToGroup(&extra, 2, 0), 0) << "sorted first by name";
  EXPECT_EQ(cat.IndexInGroup(2, 50, 0), 0);
  EXPECT_EQ(cat.RemoveFromGroup(0, 2), 0);
  EXPECT_EQ(cat.IndexInGroup(2, 50, 0), -1);
  cat.RemoveFromGroup(1, 2);
  cat.RemoveFromGroup(0, 2);
  EXPECT_EQ(cat.GroupCount(2), 0);
  EXPECT_EQ(cat.EntryOfGroup(0, 2), nullptr);
}

TEST_F(ProductsTest, EntryFromAFullHostRecordKeepsEveryCharacter) {
  demo::Product p = P(0, 1, 1, std::string(130, 'n'), 25000, std::string(20, 's'));
  p.code = std::string(20, 'c');
  p.unit = "kilogram";
  p.flagWord = 0x1000000;
  const auto r = demo::ProductWorld::HostRecord(p);
  ProductEntry e;
  MakeProductEntry(&e, 3, r.data());
  EXPECT_EQ(std::strlen(e.name), 120u);
  EXPECT_EQ(std::strlen(e.symbol), 16u);
  EXPECT_EQ(std::strlen(e.code), 16u);
  EXPECT_STREQ(e.unit, "kilog");
  EXPECT_EQ(+e.warehouse, 3);
  const double list = e.listPrices[0], gross = e.pricesB[0];
  EXPECT_EQ(list, gross);
  EXPECT_EQ(+e.priceFlags, 0x1000000u);
}

}  // namespace
}  // namespace mesora::test
