// Moving items between the two orders of a split: the quantity of each
// cell, the "half" command and the sum check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/orders/move_items.h"
#include "module/orders/tests/order_fixture.h"
#include "module/orders/zamowienie2.h"

namespace mesora::test {
namespace {

class MoveItems : public OrderDialogTest {
 protected:
  static OrderItemRecord Item(const char* name, int16_t item, int32_t q, uint16_t status = 0) {
    OrderItemRecord l = Line(name, item, q, 100000);
    l.NrTowaru = item;
    l.Status = status;
    return l;
  }
};

TEST_F(MoveItems, EachCellAsksForItsQuantity) {
  const struct {
    int32_t quantity;
    int cell;
    int pad;  // the pad's answer, -2 when no pad may open
    int32_t moved;
  } cases[] = {
      {3000, 0, -2, 3000}, {3000, 2, -2, 1000}, {1000, 2, -2, 1000}, {500, 2, -2, 500},
      {3000, 1, 1500, 1500}, {3000, 1, -1, 0},
  };
  for (const auto& c : cases) {
    HostTestClearBoxes(0);
    if (c.pad != -2) HostTestQueueNumberPad(c.pad);
    EXPECT_EQ(AskQuantityToMove("Zupa", c.quantity, c.cell), c.moved) << c.quantity << " " << c.cell;
  }
}

TEST_F(MoveItems, HalfOfEveryLineButAddOnsAndComponents) {
  CZamowienie2 w;
  Put(w, 0, {Item("Zupa", 1, 3000), Item("Sos", 1, 3000, kItemAddOn), Item("Sól", 3, 3)});
  Put(w, 1, {Item("Kawa", 4, 1000)});
  // The lists as the window keeps them: rebuilt, with their values.
  w.currentList = 1;
  w.RebuildCurrentList();
  w.currentList = 0;
  w.RebuildCurrentList();
  const double before = ValueOfBothOrders(w);
  EXPECT_EQ(MoveHalfOfEveryLine(w), 3);
  // The add-on is never picked alone: it goes with its main line.
  EXPECT_EQ(Quantities(w.lists, w.counts, 0), (std::vector<int32_t>{1500, 1500, 2}));
  EXPECT_EQ(Quantities(w.savedLists, w.savedCounts, 0), (std::vector<int32_t>{1, 1500, 1500}));
  EXPECT_EQ(Quantities(w.savedLists, w.savedCounts, 1), (std::vector<int32_t>{500}));
  EXPECT_EQ(w.currentList, 0);
  EXPECT_EQ(CheckSumsAfterMove(w, before), 1);
  EXPECT_EQ(HostTestBoxCount(0), 0);
  // Sums that no longer agree are said.
  EXPECT_EQ(CheckSumsAfterMove(w, before + 10000), 0);
  EXPECT_EQ(HostTestBoxCount(0), 1);
}

}  // namespace
}  // namespace mesora::test
