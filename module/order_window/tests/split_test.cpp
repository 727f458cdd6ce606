// Moving quantities between orders, the split of an order and the
// cancelled list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/billing/closing_journal.h"
#include "module/operators/kelner.h"
#include "module/inc/tests/failing_growth.h"
#include "module/orders/order_line_lists.h"
#include "module/order_window/split.h"
#include "module/order_window/zamowienie2.h"
#include "module/orders/tests/order_fixture.h"
#include "module/templates/templates.h"

namespace mesora::test {
namespace {

class Split : public OrderDialogTest {
 protected:
  static OrderItemRecord Item(const char* name, int16_t product, int16_t item, int32_t q, uint16_t status = 0,
                              int16_t flags = 0) {
    OrderItemRecord l = Line(name, product, q, 100000);
    l.NrTowaru = item;
    l.Status = status;
    l.FlagiTow = flags;
    return l;
  }
  static int32_t Total(const std::vector<OrderItemRecord>& lines) {
    int32_t t = 0;
    for (const auto& l : lines) t += l.Ilosc;
    return t;
  }
};

TEST_F(Split, MovingAPortionTakesItsAddOnsAndKitchenPart) {
  struct Case {
    const char* what;
    int32_t main, moved;
    int16_t mainFlags;
    std::vector<int32_t> source, target;
  } cases[] = {
      {"1 of 3 portions", 3000, 1000, 0, {2000, 2000, 2000}, {1000, 1000, 1000}},
      {"0.3 of a weighed 0.5 kg", 500, 300, 0x0004, {200, 1000, 1000}, {300}},
      {"all of a weighed 0.5 kg", 500, 500, 0x0004, {0, 0, 0}, {500, 1000, 1000}},
  };
  for (const Case& c : cases) {
    CZamowienie o;
    OrderItemRecord* target[kOrderLists] = {};
    int targetCounts[kOrderLists] = {};
    OrderItemRecord dish = Item("Stek", 7, 1, c.main, 0, c.mainFlags);
    const int32_t addOnQuantity = c.mainFlags ? 1000 : c.main;
    Put(o.lists, o.counts, 0,
        {dish, Item("Sos", 90, 1, addOnQuantity, kItemAddOn), Item("Ser", 91, 1, addOnQuantity, kItemAddOn),
         Item("Kawa", 3, 2, 1000)});
    o.MoveItemQuantity(c.moved, 1, 0, o.lists, o.counts, target, targetCounts);
    std::vector<int32_t> source = Quantities(o.lists, o.counts, 0);
    source.pop_back();
    EXPECT_EQ(source, c.source) << c.what;
    EXPECT_EQ(Quantities(target, targetCounts, 0), c.target) << c.what;
    EXPECT_EQ(+o.lists[0][3].Ilosc, 1000) << c.what;
    for (auto* l : target) std::free(l);
  }
}

TEST_F(Split, KitchenQuantityMovesAndTheSameTargetLineGrows) {
  CZamowienie o;
  OrderItemRecord* target[kOrderLists] = {};
  int targetCounts[kOrderLists] = {};
  OrderItemRecord dish = Item("Zupa", 7, 4, 3000);
  dish.IloscKuchnia = 3000;
  Put(o.lists, o.counts, 0, {dish});
  o.MoveItemQuantity(1000, 4, 0, o.lists, o.counts, target, targetCounts);
  o.MoveItemQuantity(1000, 4, 0, o.lists, o.counts, target, targetCounts);
  ASSERT_EQ(targetCounts[0], 1);
  EXPECT_EQ(+target[0][0].Ilosc, 2000);
  EXPECT_EQ(+target[0][0].IloscKuchnia, 2000) << "the kitchen does not print it again";
  EXPECT_EQ(+o.lists[0][0].Ilosc, 1000);
  EXPECT_EQ(+o.lists[0][0].IloscKuchnia, 1000);
  for (auto* l : target) std::free(l);
}

TEST_F(Split, ListsThatCannotGrowKeepEveryLine) {
  struct Case {
    const char* what;
    int (*run)(CZamowienie& o, OrderItemRecord** target, int* targetCounts);
  } cases[] = {
      {"insert", [](CZamowienie& o, OrderItemRecord**, int*) { return o.InsertItem(-1, &o.lists[0][1]); }},
      {"insert at",
       [](CZamowienie& o, OrderItemRecord**, int*) { return o.InsertItemAt(0, &o.lists[0][1], nullptr, nullptr); }},
      {"move", [](CZamowienie& o, OrderItemRecord** t, int* tc) {
         return o.MoveItemQuantity(1000, 1, 0, o.lists, o.counts, t, tc);
       }},
      {"cancel", [](CZamowienie& o, OrderItemRecord**, int*) {
         o.PrzeniesPozycjeZamowieniaDoAnulowanych(&o.lists[0][0], 3000, 1000);
         return o.counts[3] == 0 ? -1 : o.counts[3];
       }},
  };
  for (const Case& c : cases) {
    CZamowienie o;
    OrderItemRecord* target[kOrderLists] = {};
    int targetCounts[kOrderLists] = {};
    Put(o.lists, o.counts, 0,
        {Item("Stek", 7, 1, 3000), Item("Sos", 90, 1, 3000, kItemAddOn), Item("Kawa", 3, 2, 1000)});
    {
      FailingGrowth noMemory;
      EXPECT_EQ(c.run(o, target, targetCounts), -1) << c.what;
    }
    EXPECT_EQ(Quantities(o.lists, o.counts, 0), (std::vector<int32_t>{3000, 3000, 1000})) << c.what;
    EXPECT_STREQ(o.lists[0][2].Nazwa, "Kawa") << c.what;
    EXPECT_EQ(o.counts[3], 0) << c.what;
    EXPECT_EQ(targetCounts[0], 0) << c.what;
    for (auto* l : target) std::free(l);
  }
}

TEST_F(Split, AReducedLineLeavesACancelledCopy) {
  ASSERT_EQ(HostTestFixClockAt("2026-12-18", "12:30:00"), 0);
  CZamowienie o;
  o.stoliki.operatorNumber = 6;
  OrderItemRecord dish = Item("Zupa", 7, 4, 1000);
  dish.IloscKuchnia = 3000;
  Put(o.lists, o.counts, 0, {dish});
  o.PrzeniesPozycjeZamowieniaDoAnulowanych(&o.lists[0][0], 3000, 1000);
  ASSERT_EQ(o.counts[3], 1);
  const OrderItemRecord& c = o.lists[3][0];
  EXPECT_EQ(+c.IloscStorno, 2000);
  EXPECT_EQ(+c.NrOperatoraStorno, 6);
  EXPECT_EQ(+c.WartoscStorno, 200000.0);
  EXPECT_EQ(+c.Ilosc, 0);
  EXPECT_NE(c.Status & kItemCancelled, 0);
  char today[16] = {};
  HostTodayDate(today);
  EXPECT_EQ(std::string(c.DataStorno), today);
  EXPECT_EQ(std::string(c.GodzStorno).substr(0, 5), "12:30");
  HostTestReleaseClock(0);
}

class SplitOrder : public Split {
 protected:
  // Below every identifier the program hands out in these tests (the
  // folder fixture starts each test's counter at a further 100000), so
  // the order the split adds never takes this one's file.
  static constexpr int kIdent = 90001;
  // Operator 3 at list index 1, with or without the right to split the
  // orders of others.
  static void StoreOperator(bool mayHandleOthers) {
    WaiterRecord w;
    std::memset(&w, 0, sizeof w);
    w.number = 3;
    w.type = 1;
    std::strcpy(w.name, "Anna");
    w.rights[2] = mayHandleOthers ? 0x20 : 0;
    CKelner k;
    ASSERT_EQ(k.SaveOperator(&w), 0);
  }
  void StoreOrder(int32_t event = 0, int16_t waiter = 0) {
    OrderHeaderRecord h{};
    h.IdentDok = kIdent;
    h.NrSali = 1;
    h.NrStolika = 5;
    h.NrZamowienia = 12;
    h.StatusZam = 0x20;
    h.IdWydarzenia = event;
    h.NrOperatora = waiter;
    AppendHeader(h);
    OrderItemRecord zupa = Item("Zupa", 7, 1, 3000);
    zupa.NrSali = 1;
    zupa.NrStolika = 5;
    StoreLines(kIdent, {zupa, Item("Kawa", 3, 2, 1000)});
  }
};

TEST_F(SplitOrder, OnePortionGoesToANewOrder) {
  StoreOrder();
  ASSERT_EQ(HostTestSetDialogScript("click 17667\nclick 17409\n"), 0);
  EXPECT_EQ(PodzialZamowienia(5, 1, 0, nullptr), 0);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  const auto headers = StoredHeaders();
  ASSERT_EQ(headers.size(), 2u);
  const OrderHeaderRecord& added = headers[1];
  EXPECT_EQ(+added.NrZamowienia, 12);
  EXPECT_EQ(added.StatusZam & 0x20, 0x20u) << "the pre-bill mark goes with the new order";
  const auto moved = StoredLines(added.IdentDok);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(+moved[0].Ilosc, 1000);
  const auto left = StoredLines(kIdent);
  EXPECT_EQ(Total(left), 3000);
}

TEST_F(SplitOrder, CancellingOrAFailedSaveKeepsTheStoredOrder) {
  StoreOrder();
  ASSERT_EQ(HostTestSetDialogScript("click 17667\nkey Esc\n"), 0);
  EXPECT_EQ(PodzialZamowienia(5, 1, 0, nullptr), 1);
  EXPECT_EQ(StoredHeaders().size(), 1u);
  EXPECT_EQ(Total(StoredLines(kIdent)), 4000);

  // The new order cannot be written: the source is not touched, so no
  // moved line is lost.
  HostTestClearBoxes(0);
  HostTestInjectFailures(2, 1);
  ASSERT_EQ(HostTestSetDialogScript("click 17667\nclick 17667\nclick 17409\n"), 0);
  EXPECT_EQ(PodzialZamowienia(5, 1, 0, nullptr), 1);
  const auto left = StoredLines(kIdent);
  EXPECT_EQ(Total(left), 4000);
  EXPECT_EQ(left.size(), 2u);
  EXPECT_EQ(StoredHeaders().size(), 1u) << "no empty order is left behind";
}

TEST_F(SplitOrder, AnOrderWhoseClosingWasCutShortIsNotSplit) {
  StoreOrder();
  // The card was charged, then the closing was cut off.
  ClosingJournal journal = ClosingCutAfterTheCharge(kIdent);
  ASSERT_EQ(HostTestSetDialogScript("click 17667\nclick 17409\n"), 0);
  EXPECT_EQ(PodzialZamowienia(5, 1, 0, nullptr), 1);
  ASSERT_GE(HostTestBoxCount(0), 1);
  EXPECT_EQ(BoxText(HostTestBoxCount(0) - 1).rfind("Zamknięcie tego rachunku nie zostało dokończone", 0), 0u);
  EXPECT_EQ(StoredHeaders().size(), 1u);
  EXPECT_EQ(Total(StoredLines(kIdent)), 4000);
  HostTestSetDialogScript(nullptr);
  ASSERT_TRUE(journal.Finish());
}

TEST_F(SplitOrder, AnEventOrderIsNotSplit) {
  StoreOrder(77);
  EXPECT_EQ(PodzialZamowienia(5, 1, 0, nullptr), 1);
  ASSERT_GE(HostTestBoxCount(0), 1);
  EXPECT_EQ(BoxText(HostTestBoxCount(0) - 1), "Nie można dzielić zamówienia typu 'impreza'.");
  EXPECT_EQ(Total(StoredLines(kIdent)), 4000);
}

TEST_F(SplitOrder, AnotherWaitersOrderNeedsTheRight) {
  StoreOrder(0, 4);
  StoreOperator(false);
  EXPECT_EQ(PodzialZamowienia(5, 1, 1, nullptr), 1);
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_EQ(BoxText(0), "To zamówienie zostało utworzone\nprzez innego operatora!");

  HostTestClearBoxes(0);
  StoreOperator(true);
  ASSERT_EQ(HostTestSetDialogScript("click 17667\nclick 17409\n"), 0);
  EXPECT_EQ(PodzialZamowienia(5, 1, 1, nullptr), 0);
  const auto headers = StoredHeaders();
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(+headers[1].NrOperatora, 3) << "the new order is the splitting waiter's";
  EXPECT_EQ(+headers[0].NrOperatora, 4);
}

}  // namespace
}  // namespace mesora::test
