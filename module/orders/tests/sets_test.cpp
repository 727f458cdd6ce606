// Sets entering an order (all of a set or nothing, numbering, auxiliary
// sets) and the set pricing: free components, the price carried by the
// components, the price that grows with extra components.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "demo/product_world.h"
#include "hostapi/host_slots.h"
#include "module/core/register_catalogue.h"
#include "module/core/settings_store.h"
#include "module/inc/growable_array.h"
#include "module/orders/sets.h"
#include "module/orders/tests/order_fixture.h"
#include "module/order_window/zamowienie2.h"
#include "module/order_window/window_sets.h"
#include "module/templates/templates.h"

namespace {

using namespace mesora;

constexpr double M = 10000.0;  // one money unit

// One product of a test's catalogue. Its type says how it behaves in an order: the set types used
// below are 4, 5, 17, 18 and 19, and type 1 makes an add-on. The defaults give an ordinary
// product.
struct Item {
  int16_t id;
  double gross;  // level 1
  int16_t type = 0;
  int16_t group = 1;
  int16_t freeComponents = 0;
};

// World() writes product registers, loads them and opens a window. Add() then puts a set into the
// order the way the window does, and Lines(), L() and Box() show what came of it.
class Sets : public test::OrderFolderTest {
 protected:
  void SetUp() override {
    OrderFolderTest::SetUp();
    HostTestSetDialogScript("");
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    InstallRegisterTypeHook();
    IniFileCall(2, "Gastro", "Magazyny", "%s", "1111111111");
  }
  void TearDown() override {
    // The window points to the catalogue, so it goes first, then the catalogue, and the hooks are
    // removed once neither exists.
    w_.reset();
    cat_.reset();
    RemoveCatalogueHooks();
    OrderFolderTest::TearDown();
  }
  // A catalogue of warehouse 0 with groups 1 and 2, and the order window over it.
  void World(const std::vector<Item>& items) {
    demo::ProductWorld w;
    w.AddWarehouse(0, "Kuchnia");
    w.AddGroup(1, "Dania");
    w.AddGroup(2, "Dodatki");
    for (const Item& i : items) {
      demo::Product p;
      p.id = i.id;
      p.group = i.group;
      p.name = "Produkt " + std::to_string(i.id);
      p.symbol = "S" + std::to_string(i.id);
      p.gross = i.gross;
      w.AddProduct(p);
      // An option record is written only for a product that needs one; ordinary products are
      // loaded without it.
      if (i.type != 0 || i.freeComponents != 0) {
        ProductOptionRecord o{};
        o.productId = i.id;
        o.type = i.type;
        o.freeComponents = i.freeComponents;
        w.AddOption(o);
      }
    }
    // An ASSERT in a helper leaves only the helper, not the test. If one fails here, the window is
    // not created for this world.
    ASSERT_TRUE(w.Write());
    cat_ = std::make_unique<CTowaryGastro>(CatalogueSettings{});
    ASSERT_EQ(cat_->LoadCatalogue(0), 0);
    w_ = std::make_unique<CZamowienie2>();
    w_->catalogue = cat_.get();
    w_->windowOperator.number = 1;
  }
  // The position in the vector becomes the slot number, which matters because lines are identified
  // and numbered by slot. In a slot the second value is the product, the third the flags and the
  // fourth the quantity, 1000 being one piece. The number of slots is not checked against the
  // record's array.
  static ProductSetRecord Set(int16_t product, std::vector<ComponentSlot> slots) {
    ProductSetRecord r{};
    r.productId = product;
    for (size_t i = 0; i < slots.size(); ++i) r.slots[i] = slots[i];
    return r;
  }
  // The shared order line record. PrepareLineFromProduct fills it, and AddSetToOrder takes the
  // set's main line from it.
  OrderItemRecord* Current() { return static_cast<OrderItemRecord*>(ModuleDescriptor(1270)->currentRecord); }
  // The set product's main line in the current record, then the set added.
  int Add(const ProductSetRecord& set, int type, int quantity = 1000, int level = 0, int setNumber = 0,
          int componentsOnly = 0, int addOnItem = 0) {
    ProductEntry* p = cat_->FindProduct(set.productId, set.warehouse);
    EXPECT_NE(p, nullptr);
    // EXPECT does not stop the function, so the null product has to be caught before it is used
    // below.
    if (!p) return -100;
    // Has to come before AddSetToOrder, which finds the main line in the record filled here.
    EXPECT_EQ(w_->PrepareLineFromProduct(p, quantity, level, 0), 0);
    // The order of the last three arguments differs from that of Add(): the add-on's item number
    // comes before the set number and the components-only switch.
    return w_->AddSetToOrder(&set, type, quantity, level, addOnItem, setNumber, componentsOnly);
  }
  int Count() const { return w_->counts[w_->currentList]; }
  OrderItemRecord& L(int i) { return w_->lists[w_->currentList][i]; }
  // A copy, which stays valid when the list grows or is cleared. References from L() do not.
  std::vector<OrderItemRecord> Lines() const {
    const int c = w_->currentList;
    return std::vector<OrderItemRecord>(w_->lists[c], w_->lists[c] + w_->counts[c]);
  }
  static std::string Box(int i) { return HostTestBoxText(i, 1) ? HostTestBoxText(i, 1) : ""; }
  void Put(const std::vector<OrderItemRecord>& lines) { OrderFolderTest::Put(*w_, 0, lines); }
  // An ordinary line that is in the order beforehand. Its item and set numbers decide which
  // numbers the next set gets.
  static OrderItemRecord Plain(int16_t product, int16_t item, int16_t set = 0) {
    OrderItemRecord l = Line("X", product, 1000, 10 * M);
    l.NrTowaru = item;
    l.NrZestawu = set;
    l.Status = kItemNoPreparation;
    return l;
  }

  std::unique_ptr<CTowaryGastro> cat_;
  std::unique_ptr<CZamowienie2> w_;
};

TEST(SetPriceLevels, LowestOfTheTenPriceBits) {
  // The lowest bit set among bits 0 to 9 gives the level: 0x0006 has bits 1 and 2, so 1. Bits from
  // 10 up are ignored, so 0x0600 gives 9 and 0x0400 gives 0. Level 0 is also the answer for an
  // empty mask.
  const std::pair<int, int> cases[] = {{0, 0}, {0x0001, 0}, {0x0004, 2}, {0x0006, 1},
                                       {0x0600, 9}, {0x0400, 0}, {0xFC00, 0}, {0x0200, 9}};
  for (auto [mask, level] : cases) EXPECT_EQ(PriceLevelFromMask(mask), level) << std::hex << mask;
}

TEST_F(Sets, TypeFourGivesTheMainLineAndPricelessComponentsNumberedAfterIt) {
  World({{1, 12 * M}, {2, 8 * M}, {3, 5 * M}, {10, 30 * M, 4}});
  Put({Plain(50, 5)});
  const ProductSetRecord set = Set(10, {{0, 1, 0, 1000}, {0, 2, 0, 1000}, {0, 3, 0, 1000}});
  ProductEntry* p = cat_->FindProduct(10, 0);
  ASSERT_EQ(w_->PrepareLineFromProduct(p, 1000, 0, 0), 0);
  // The components pass through the same shared record, so its bytes are compared afterwards to
  // see that the caller gets its main line back.
  const OrderItemRecord before = *Current();
  EXPECT_GT(w_->AddSetToOrder(&set, 4, 1000, 0, 0, 0, 0), 0);
  EXPECT_EQ(std::memcmp(Current(), &before, sizeof before), 0) << "the current line record is restored";
  // The earlier line, the main line and three components. The highest item number was 5, so the
  // main line is 6 and the components are 7, 8 and 9; the order had no set yet, so this one is
  // number 1.
  ASSERT_EQ(Count(), 5);
  const OrderItemRecord& main = L(1);
  EXPECT_EQ(main.Status & kItemSetMain, kItemSetMain);
  EXPECT_EQ(+main.NrTowaru, 6);
  EXPECT_EQ(+main.NrZestawu, 1);
  EXPECT_DOUBLE_EQ(main.CenaBrutto, 30 * M);
  for (int i = 0; i < 3; ++i) {
    const OrderItemRecord& c = L(2 + i);
    EXPECT_EQ(+c.Identyfikator, i + 1);
    EXPECT_EQ(+c.NrTowaru, 6 + 1 + i);
    EXPECT_EQ(+c.NrZestawu, 1);
    EXPECT_EQ(c.Status & kItemSetComponent, kItemSetComponent);
    EXPECT_EQ(c.Status2 & kItem2NoPriceLevel, kItem2NoPriceLevel);
    // The main line carries the whole 30.00. The components have price 0 and no price level, so
    // nothing is charged twice.
    EXPECT_DOUBLE_EQ(c.CenaBrutto, 0);
    EXPECT_EQ(+c.NrCeny, 0);
  }
}

TEST_F(Sets, AnAddOnComponentBelongsToTheSetsItemOrTheOnePassed) {
  World({{1, 12 * M}, {3, 2 * M, 1, 1}, {10, 30 * M, 18}});
  const ProductSetRecord set = Set(10, {{0, 1, 0, 1000}, {0, 3, 0, 1000}});
  // With 0 passed, the add-on shares item number 5 with the main line; with 7 passed, it takes
  // that number. The ordinary component in slot 0 gets 6 both times.
  for (int passed : {0, 7}) {
    w_->ClearLists(1);
    Put({Plain(50, 4)});
    Add(set, 18, 1000, 0, 0, 0, passed);
    int16_t mainItem = 0, addOnItem = 0, componentItem = 0;
    for (const OrderItemRecord& l : Lines()) {
      // The main line is tested first and the add-on before the component, so a line with both of
      // the latter marks counts as the add-on.
      if (l.Status & kItemSetMain) mainItem = l.NrTowaru;
      else if (l.Status & kItemAddOn) addOnItem = l.NrTowaru;
      else if (l.Status & kItemSetComponent) componentItem = l.NrTowaru;
    }
    EXPECT_EQ(+mainItem, 5);
    EXPECT_EQ(+componentItem, 6) << "slot 0";
    EXPECT_EQ(+addOnItem, passed ? passed : 5);
  }
}

TEST_F(Sets, SlotFlagsLeaveOutKeepOrDeselectAComponent) {
  struct Case {
    // Bit 0x0001 leaves the component out, but together with 0x8000 it is taken after all. With
    // 0x0020 the line is added already cancelled, with quantity 0.
    uint16_t flags;
    bool taken;
    int32_t quantity;
    bool cancelled;
  } cases[] = {{0x0000, true, 1000, false},
               {0x0001, false, 0, false},
               {0x8001, true, 1000, false},
               {0x0020, true, 0, true}};
  World({{1, 12 * M}, {2, 8 * M}, {10, 30 * M, 18}});
  for (const Case& c : cases) {
    w_->ClearLists(1);
    // The flags under test are in the second slot, which is why the line is looked up by
    // Identyfikator 2 below. The first component stays plain, so the set is not empty when the
    // second is left out.
    const ProductSetRecord set = Set(10, {{0, 1, 0, 1000}, {0, 2, c.flags, 1000}});
    Add(set, 18);
    std::vector<OrderItemRecord> comps;
    for (const OrderItemRecord& l : Lines())
      if (l.Identyfikator == 2) comps.push_back(l);
    ASSERT_EQ(comps.size(), c.taken ? 1u : 0u) << std::hex << c.flags;
    if (!c.taken) continue;
    EXPECT_EQ(+comps[0].Ilosc, c.quantity) << std::hex << c.flags;
    EXPECT_EQ((comps[0].Status & kItemCancelled) != 0, c.cancelled) << std::hex << c.flags;
    EXPECT_EQ(+comps[0].OpcjeSkladnika, c.flags);
    EXPECT_DOUBLE_EQ(comps[0].CenaBrutto, 8 * M) << "type 18 components keep their prices";
  }
}

TEST_F(Sets, AuxiliarySetPutsScaledComponentsAsPlainLines) {
  World({{1, 12 * M}, {2, 8 * M}, {10, 30 * M, 17}});
  struct Case {
    // The line gets component quantity times set quantity over 1000: 500 and 2000 give 1000. A
    // component quantity of 0 counts as one piece, so 3000 stays 3000. A negative one is not
    // taken, and 2000000000 times 2 stops at INT32_MAX instead of wrapping round.
    int32_t component;
    int32_t quantity;  // of the set
    int32_t expected;  // 0: not taken
  } cases[] = {{500, 2000, 1000}, {1500, 1000, 1500}, {0, 3000, 3000}, {-500, 2000, 0}, {2000000000, 2000, INT32_MAX}};
  for (const Case& c : cases) {
    w_->ClearLists(1);
    const ProductSetRecord set = Set(10, {{0, 1, 0, c.component}});
    Add(set, 17, c.quantity);
    if (c.expected == 0) {
      EXPECT_EQ(Count(), 0) << c.component;
      continue;
    }
    ASSERT_EQ(Count(), 1) << c.component;
    EXPECT_EQ(+L(0).Ilosc, c.expected) << c.component;
    EXPECT_EQ(L(0).Status & (kItemSetMain | kItemSetComponent), 0) << "independent lines";
    EXPECT_EQ(+L(0).NrZestawu, 0);
  }
  // The general price level of auxiliary sets wins over the one passed.
  w_->ClearLists(1);
  // This setting counts levels from 1, so 3 is stored in the line as the bit 1 << 2. The level 0
  // passed to Add() has no effect.
  w_->opcje.Data().global.auxSetPriceLevel = 3;
  Add(Set(10, {{0, 1, 0, 1000}}), 17, 1000, 0);
  ASSERT_EQ(Count(), 1);
  EXPECT_EQ(+L(0).NrCeny, 1 << 2);
}

TEST_F(Sets, AuxiliarySetWithNothingToTakeOrWithAnAddOnAddsNothing) {
  World({{1, 12 * M}, {2, 8 * M}, {3, 2 * M, 1, 1}, {10, 30 * M, 17}});
  Put({Plain(50, 1)});
  // Products 77 and 78 are not in the catalogue, so no component can be taken. The message appears
  // and the earlier line stays alone.
  Add(Set(10, {{0, 77, 0, 1000}, {0, 78, 0, 1000}}), 17);
  EXPECT_EQ(Box(0), "Zestaw nie posiada żadnych\nskładników.");
  ASSERT_EQ(Count(), 1);
  const std::vector<OrderItemRecord> before = Lines();
  // An add-on after two components: none of the three stays.
  HostTestClearBoxes(0);
  // The add-on stands last, so the refusal has to cover the two valid components before it as
  // well. The line present before is compared byte by byte.
  EXPECT_LT(Add(Set(10, {{0, 1, 0, 1000}, {0, 2, 0, 1000}, {0, 3, 0, 1000}}), 17), 0);
  EXPECT_EQ(Box(0),
            "W zestawie pomocniczym nie może występować\nskladnik typu dodatek operacja zostaje anulowana.\nZmień "
            "definicję składników tego zestawu.");
  ASSERT_EQ(Count(), 1);
  EXPECT_EQ(std::memcmp(&L(0), &before[0], sizeof before[0]), 0);
}

// Memory that runs out after `n` more growths of a line list.
struct GrowthFailsAfter {
  // Keeps the current hook and puts in one that allows n growths: 0 makes the first one fail, 2
  // lets two succeed.
  explicit GrowthFailsAfter(int n) : saved(GrowthReallocHook()) {
    left() = n;
    // A lambda without captures, so the counter cannot be a member and is kept in the static
    // behind left().
    GrowthReallocHook() = [](void* block, size_t bytes) -> void* {
      // A null result leaves the old block untouched, as realloc itself does, so the list's owner
      // still holds valid lines.
      if (left()-- <= 0) return nullptr;
      return std::realloc(block, bytes);
    };
  }
  // Restores the hook on every way out of the scope, also when an ASSERT leaves the test early.
  ~GrowthFailsAfter() { GrowthReallocHook() = saved; }
  static int& left() {
    static int n = 0;
    return n;
  }
  GrowthRealloc saved;
};

TEST_F(Sets, AFailedInsertLeavesNoHalfSet) {
  World({{1, 12 * M}, {2, 8 * M}, {3, 5 * M}, {10, 30 * M, 5}, {11, 30 * M, 4}, {12, 30 * M, 17}});
  Put({Plain(50, 1)});
  const std::vector<OrderItemRecord> before = Lines();
  const std::vector<ComponentSlot> slots = {{0, 1, 0, 1000}, {0, 2, 0, 1000}, {0, 3, 0, 1000}};
  for (int type : {5, 4, 17}) {
    // Three to four lines are to be added, so the growths are made to fail at successively later
    // points, from the very first one on.
    for (int grows : {0, 1, 2}) {
      {
        ProductEntry* p = cat_->FindProduct(static_cast<short>(type == 5 ? 10 : type == 4 ? 11 : 12), 0);
        ASSERT_EQ(w_->PrepareLineFromProduct(p, 1000, 0, 0), 0);
        const ProductSetRecord set = Set(p->productId, slots);
        // Created after the main line is prepared and gone at the end of the block, so the failure
        // hits AddSetToOrder and not the checks that follow.
        GrowthFailsAfter failing(grows);
        EXPECT_LT(w_->AddSetToOrder(&set, type, 1000, 0, 0, 0, 0), 0) << type << " " << grows;
      }
      ASSERT_EQ(Count(), 1) << type << " " << grows;
      EXPECT_EQ(std::memcmp(&L(0), &before[0], sizeof before[0]), 0);
    }
  }
}

TEST_F(Sets, PricedByComponentsSetsNeverChargeAZeroMainLineAlone) {
  World({{1, 12 * M}, {10, 30 * M, 5}, {11, 30 * M, 19}});
  for (int16_t product : {10, 11}) {
    w_->ClearLists(1);
    const int type = product == 10 ? 5 : 19;
    // One component is not in the catalogue and the other is left out by its flag. With nothing to
    // carry the price the result is 0 and no line is added, not even a main line of 0.00.
    EXPECT_EQ(Add(Set(product, {{0, 77, 0, 1000}, {0, 1, 0x0001, 1000}}), type), 0) << type;
    EXPECT_EQ(Count(), 0) << type;
  }
  // With a component type 5 charges the component, the main line 0.
  w_->ClearLists(1);
  // The set product's own 30.00 is not charged: type 5 costs what its component costs, 12.00.
  Add(Set(10, {{0, 1, 0, 1000}}), 5);
  ASSERT_EQ(Count(), 2);
  EXPECT_DOUBLE_EQ(L(0).CenaBrutto, 0);
  EXPECT_EQ(+L(0).NrCeny, 0);
  EXPECT_DOUBLE_EQ(L(1).CenaBrutto, 12 * M);
}

TEST_F(Sets, NumbersNearTheTopAreRefusedRatherThanWrapped) {
  World({{1, 12 * M}, {2, 8 * M}, {10, 30 * M, 4}});
  // The main line takes the highest item number + 1, and a component that + 2 + its slot, counted
  // from 0. With 32666 and slot 99 the last number is 32767, the largest an int16_t holds; with
  // 32667 it would be 32768, so the set is refused. Set numbers end at 32767 too.
  struct Case {
    int16_t item;        // highest item number already in the list
    int16_t set;         // highest set number already in the list
    int lastSlot;        // the last component's slot
    bool added;
  } cases[] = {{32000, 1, 2, true},     {32760, 1, 10, false}, {32765, 1, 0, true},  {32766, 1, 0, false},
               {32767, 1, 0, false},    {10, 32766, 0, true},  {10, 32767, 0, false}, {32666, 1, 99, true},
               {32667, 1, 99, false}};
  for (const Case& c : cases) {
    w_->ClearLists(1);
    Put({Plain(50, c.item, c.set)});
    // The slots between the first and the last stay empty, which shows that numbers follow the
    // slot and not the count of components. For lastSlot 0 the front and the back are the same
    // slot, so product 2 is the single component.
    std::vector<ComponentSlot> slots(static_cast<size_t>(c.lastSlot) + 1, ComponentSlot{});
    slots.front() = {0, 1, 0, 1000};
    slots.back() = {0, 2, 0, 1000};
    HostTestClearBoxes(0);
    const int r = Add(Set(10, slots), 4);
    if (c.added) {
      EXPECT_GT(r, 0) << c.item << " " << c.lastSlot;
      // A number that had wrapped round would be negative here.
      for (const OrderItemRecord& l : Lines()) EXPECT_GT(+l.NrTowaru, 0) << c.item;
      continue;
    }
    EXPECT_LT(r, 0) << c.item << " " << c.set;
    EXPECT_EQ(Count(), 1) << c.item;
    EXPECT_NE(Box(0).find("numerów"), std::string::npos) << c.item;
  }
}

TEST_F(Sets, TypeNineteenComponentsCarryTheSetPriceAtTheirQuantities) {
  // Components worth 12 + 8 + 5 = 25.00 carry a set price of 20.00.
  World({{1, 12 * M}, {2, 8 * M}, {3, 5 * M}, {10, 20 * M, 19}});
  const ProductSetRecord set = Set(10, {{0, 1, 0, 1000}, {0, 2, 0, 1000}, {0, 3, 0, 1000}});
  for (int32_t quantity : {1000, 2000, 3000}) {
    w_->ClearLists(1);
    Add(set, 19, quantity);
    ASSERT_EQ(Count(), 4) << quantity;
    double components = 0;
    for (const OrderItemRecord& l : Lines()) {
      if (l.Status & kItemSetMain) {
        // The main line is worth 0, so the sum of the components is all that the set costs.
        EXPECT_DOUBLE_EQ(l.WartoscBrutto, 0);
        continue;
      }
      EXPECT_EQ(+l.Ilosc, quantity) << "cooked as often as the set was ordered";
      components += l.WartoscBrutto;
    }
    // The set price follows the quantity: 2000 is two sets, so the components add up to 40.00.
    EXPECT_NEAR(components, 20 * M * quantity / 1000, 0.5) << quantity;
  }
}

TEST_F(Sets, PriceSetByComponentsUsesOneLevelAndOneDiscount) {
  World({{1, 12 * M}, {2, 8 * M}, {10, 15 * M, 19}});
  Add(Set(10, {{0, 1, 0, 1000}, {0, 2, 0, 1000}}), 19);
  ASSERT_EQ(Count(), 3);
  // Happy hours: the prices B are cut, the list prices stay; the set is
  // priced from its list prices alone.
  for (int id : {1, 2, 10}) {
    ProductEntry* p = cat_->FindProduct(static_cast<short>(id), 0);
    // Halves the B prices only. Were they used for the set, the sum would be near 6.75 and fail
    // the check below.
    for (int k = 0; k < 10; ++k) p->pricesB[k] = p->pricesB[k] * 0.5;
  }
  // Copied out of the list, because the call rewrites the lines while it still reads the main line
  // passed to it.
  const OrderItemRecord main = L(0);
  w_->PriceSetByComponents(&main, 10000, cat_.get(), 0);
  double sum = 0;
  for (const OrderItemRecord& l : Lines()) {
    EXPECT_EQ(+l.Rabat, 10000) << "one discount on every line";
    sum += l.WartoscBrutto;
  }
  // 15.00 less 10 % is 13.50. The tolerance leaves one grosz of rounding for each of the two
  // components.
  EXPECT_NEAR(sum, 15 * M * 0.9, 0.5 + 2 * 100);
  EXPECT_DOUBLE_EQ(L(0).WartoscBrutto, 0);
}

TEST_F(Sets, FreeComponentsAndTheCatalogueValue) {
  World({{1, 4 * M}, {2, 3 * M}, {3, 2 * M}, {4, 1 * M}, {10, 9 * M, 18, 1, 2}});
  Add(Set(10, {{0, 1, 0, 1000}, {0, 2, 0, 1000}, {0, 3, 0, 1000}, {0, 4, 0, 1000}}), 18);
  ASSERT_EQ(Count(), 5);
  const OrderItemRecord main = L(0);
  ASSERT_EQ(+main.DarmoweSkladniki, 2);
  // The set allows two free components, and the first two in slot order get them: 4.00 and 3.00
  // become 0, while 2.00 and 1.00 stay.
  w_->PriceSetComponentsWithFree(&main, cat_.get(), 0);
  const double expected[] = {0, 0, 2 * M, 1 * M};
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(L(1 + i).CenaBrutto, expected[i]) << i;
  // The third argument is the number of components to skip: without the first two the catalogue
  // prices give 2.00 + 1.00, and with 0 all four give 10.00. These are catalogue prices, so the
  // free components still count in full.
  EXPECT_DOUBLE_EQ(w_->SetComponentsCatalogueValue(main.NrZestawu, 0, 2, cat_.get(), 0), 3 * M);
  EXPECT_DOUBLE_EQ(w_->SetComponentsCatalogueValue(main.NrZestawu, 0, 0, cat_.get(), 0), 10 * M);
  // This is the 1.00 component. Once cancelled it drops out, and 10.00 becomes 9.00.
  L(4).Status |= kItemCancelled;
  EXPECT_DOUBLE_EQ(w_->SetComponentsCatalogueValue(main.NrZestawu, 0, 0, cat_.get(), 0), 9 * M);
  w_->RebuildCurrentList();
  // Unlike the catalogue value, this adds up the prices on the lines: 0 + 0 + 2.00.
  EXPECT_DOUBLE_EQ(w_->CurrentSetValue(main.NrZestawu), 2 * M) << "cancelled and main lines left out";
}

TEST_F(Sets, PizzaSetPriceGrowsWithTheComponentsBeyondTheFreeOnes) {
  World({{1, 4 * M}, {2, 3 * M}, {3, 2 * M}, {10, 20 * M, 18, 1, 1}});
  Add(Set(10, {{0, 1, 0, 1000}, {0, 2, 0, 1000}, {0, 3, 0, 1000}}), 18);
  ASSERT_EQ(Count(), 4);
  OrderItemRecord main = L(0);
  w_->RepriceCurrentSet(&main);
  EXPECT_DOUBLE_EQ(L(0).CenaBrutto, 25 * M) << "20.00 + 3.00 + 2.00, the first component free";
  EXPECT_DOUBLE_EQ(L(0).WartoscBrutto, 25 * M);
  // No line has set number 99, and the price calculation answers -1, which cannot be mistaken for
  // a price.
  main.NrZestawu = 99;
  EXPECT_EQ(SetPriceFromExtras(&main, w_->lists[0], w_->counts[0], 0, *w_), -1);
}

TEST_F(Sets, ComponentsOnlyJoinTheSetAlreadyInTheOrder) {
  World({{1, 12 * M}, {2, 8 * M}, {10, 10 * M, 19}});
  Add(Set(10, {{0, 1, 0, 1000}}), 19);
  ASSERT_EQ(Count(), 2);
  // A copy is needed: adding a component may move the list, and a reference to the main line would
  // then dangle.
  const OrderItemRecord main = L(0);
  // The waiter adds a second component to the set: the main line stays
  // alone and the set's price is spread over both components.
  const int r = Add(Set(10, {{0, 2, 0, 1000}}), 19, 1000, 0, main.NrZestawu, 1, main.NrTowaru);
  EXPECT_GT(r, 0);
  ASSERT_EQ(Count(), 3);
  int mains = 0;
  double components = 0;
  for (const OrderItemRecord& l : Lines()) {
    EXPECT_EQ(+l.NrZestawu, +main.NrZestawu);
    if (l.Status & kItemSetMain)
      ++mains;
    else
      components += l.WartoscBrutto;
  }
  EXPECT_EQ(mains, 1);
  // The 10.00 that one component carried is now shared by two; it does not become 20.00.
  EXPECT_NEAR(components, 10 * M, 0.5);
}

TEST_F(Sets, KitchenAtOnceSavesANewOrderFirst) {
  World({{1, 12 * M}, {10, 30 * M, 4}, {11, 30 * M, 17}});
  // Static, because the replacement hook is a lambda without captures. They are set to 0 below so
  // that a repeated run of the test starts afresh.
  static int sends;
  static int identAtSend;
  sends = 0;
  identAtSend = 0;
  const ImmediateKitchenSendFn previous = ImmediateKitchenSend();
  // Stands in for the real sending: it counts the calls and notes the document number that the
  // order has at that moment. A number other than 0 shows that the order was saved before.
  ImmediateKitchenSend() = [](CZamowienie2& o) {
    ++sends;
    identAtSend = o.Ident_dok;
    return 0;
  };
  // Puts the former hook back on every way out, so a failed ASSERT does not leave this one to
  // later tests.
  struct Restore {
    ImmediateKitchenSendFn previous;
    ~Restore() { ImmediateKitchenSend() = previous; }
  } restore{previous};
  Add(Set(10, {{0, 1, 0, 1000}}), 4);
  EXPECT_EQ(sends, 0) << "the option is off";
  // This bit switches on sending as soon as a set is added. Without it the first Add() sent
  // nothing.
  w_->opcje.Data().local.otherOptions |= 0x0100;
  Add(Set(10, {{0, 1, 0, 1000}}), 4);
  EXPECT_EQ(sends, 1);
  EXPECT_NE(identAtSend, 0) << "saved before it was sent";
  // An auxiliary set, which leaves plain lines and no main line, is sent at once as well.
  Add(Set(11, {{0, 1, 0, 1000}}), 17);
  EXPECT_EQ(sends, 2);
  Add(Set(11, {{0, 99, 0, 1000}}), 17);
  EXPECT_EQ(sends, 2) << "nothing added, nothing sent";
}

}  // namespace
