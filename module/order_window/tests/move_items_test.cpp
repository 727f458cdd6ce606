// Moving items between the two orders of a split: the quantity of each
// cell, the "half" command and the sum check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/order_commands/move_items.h"
#include "module/order_lists/ordered_items_list.h"
#include "module/orders/tests/order_fixture.h"
#include "module/order_window/zamowienie2.h"

namespace mesora::test {
namespace {

class MoveItems : public OrderDialogTest {
 protected:
  // NrTowaru is taken from the item number, so lines built with the same number belong together:
  // an add-on is tied to its dish by passing the dish's number.
  static OrderItemRecord Item(const char* name, int16_t item, int32_t q, uint16_t status = 0) {
    OrderItemRecord l = Line(name, item, q, 100000);
    l.NrTowaru = item;
    l.Status = status;
    return l;
  }
};

// Quantities are in thousandths, so 1000 is one unit. Cell 0 gives the whole line, cell 2 one unit
// but never more than the line holds (500 gives 500), and cell 1 whatever the pad returns, with -1
// moving nothing.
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

// Half is rounded down for the moved part: 3000 splits into 1500 and 1500, while 3 leaves 2 and
// moves 1.
TEST_F(MoveItems, HalfOfEveryLineButAddOnsAndComponents) {
  CZamowienie2 w;
  Put(w, 0, {Item("Zupa", 1, 3000), Item("Sos", 1, 3000, kItemAddOn), Item("Sól", 3, 3)});
  Put(w, 1, {Item("Kawa", 4, 1000)});
  // The lists as the window keeps them: rebuilt, with their values.
  w.currentList = 1;
  w.RebuildCurrentList();
  // List 0 is rebuilt last so that it stays current; the check after the halving expects to find
  // it still selected.
  w.currentList = 0;
  w.RebuildCurrentList();
  const double before = ValueOfBothOrders(w);
  // Three lines are picked, Zupa, Sól and Kawa from the other list; Sos is halved along with Zupa
  // but not counted.
  EXPECT_EQ(MoveHalfOfEveryLine(w), 3);
  // The add-on is never picked alone: it goes with its main line.
  EXPECT_EQ(Quantities(w.lists, w.counts, 0), (std::vector<int32_t>{1500, 1500, 2}));
  // The moved lines arrive last to first, so Sól's 1 stands before the dish, which still precedes
  // its add-on.
  EXPECT_EQ(Quantities(w.savedLists, w.savedCounts, 0), (std::vector<int32_t>{1, 1500, 1500}));
  EXPECT_EQ(Quantities(w.savedLists, w.savedCounts, 1), (std::vector<int32_t>{500}));
  EXPECT_EQ(w.currentList, 0);
  EXPECT_EQ(CheckSumsAfterMove(w, before), 1);
  EXPECT_EQ(HostTestBoxCount(0), 0);
  // Sums that no longer agree are said.
  EXPECT_EQ(CheckSumsAfterMove(w, before + 10000), 0);
  EXPECT_EQ(HostTestBoxCount(0), 1);
}

// Cells are numbered three to a row: 17665 to 17667 are the first line of the left list, and 17670
// is the last cell of its second line. The second list mirrors this, with 17715 nearest the first
// list and 17717 farthest. Units moved one by one join a single line: two clicks make 2000, and
// one click back leaves 1000.
TEST_F(MoveItems, TheSplitDialogMovesByCellEnterAndHalf) {
  using Q = std::vector<int32_t>;
  const struct {
    const char* what;
    const char* script;
    int pad;  // the number pad's answer, 0 for none
    Q left, moved;
  } cases[] = {
      {"first cell: the whole line", "click 17665\n", 0, {500, 3}, {3000}},
      {"middle cell: the number typed", "click 17666\n", 1500, {1500, 500, 3}, {1500}},
      {"cell next to the other list: one unit", "click 17667\n", 0, {2000, 500, 3}, {1000}},
      {"one unit of a line below one: the whole line", "click 17670\n", 0, {3000, 3}, {500}},
      {"Enter on the first list: one unit", "focus 17665\nkey Enter\n", 0, {2000, 500, 3}, {1000}},
      {"back from the second list, next to the first: one unit", "click 17667\nclick 17667\nclick 17715\n", 0,
       {2000, 500, 3}, {1000}},
      {"back from the second list, the far cell: the whole line", "click 17667\nclick 17667\nclick 17717\n", 0,
       {3000, 500, 3}, {}},
      {"Enter on the second list: the whole line", "click 17667\nclick 17667\nfocus 17716\nkey Enter\n", 0,
       {3000, 500, 3}, {}},
      {"half of every line", "key F3\n", 0, {1500, 250, 2}, {1, 250, 1500}},
  };
  for (const auto& c : cases) {
    // A new window for each case keeps moved quantities from carrying over.
    CZamowienie2 w;
    Put(w, 0, {Item("Zupa", 1, 3000), Item("Sól", 2, 500), Item("Pieprz", 3, 3)});
    HostTestClearBoxes(0);
    if (c.pad) HostTestQueueNumberPad(c.pad);
    HostTestSetDialogScript(nullptr);
    // The added click on 17409 closes the dialog with kSplitExit; without it the script would end
    // with the dialog still open.
    ASSERT_EQ(HostTestSetDialogScript((std::string(c.script) + "click 17409\n").c_str()), 0);
    EXPECT_EQ(RunSplitDialog(w), kSplitExit) << c.what;
    EXPECT_STREQ(HostTestDialogFailures(0), "") << c.what;
    EXPECT_EQ(Quantities(w.lists, w.counts, 0), c.left) << c.what;
    EXPECT_EQ(Quantities(w.savedLists, w.savedCounts, 0), c.moved) << c.what;
    EXPECT_EQ(HostTestBoxCount(0), 0) << c.what << ": " << (HostTestBoxCount(0) ? HostTestBoxText(0, 1) : "");
  }
  // An add-on or a set component is never picked alone; its main line
  // takes it along.
  CZamowienie2 w;
  OrderItemRecord component = Item("Frytki", 5, 1000, kItemSetComponent);
  component.NrZestawu = 1;
  Put(w, 0, {Item("Zupa", 1, 1000), Item("Sos", 1, 1000, kItemAddOn), component});
  HostTestSetDialogScript(nullptr);
  // The clicks hit the one-unit cells of the second and third lines, Sos and Frytki, and must move
  // nothing.
  ASSERT_EQ(HostTestSetDialogScript("png split.png\nclick 17670\nclick 17673\nclick 17409\n"), 0);
  // The folder is set only around this run, for the picture named in the script, and reset
  // afterwards.
  HostTestSetPictureFolder((std::string(MESORA_BIN_DIR) + "/..").c_str());
  RunSplitDialog(w);
  HostTestSetPictureFolder(nullptr);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_EQ(w.savedCounts[0], 0);
  EXPECT_EQ(Quantities(w.lists, w.counts, 0), (Q{1000, 1000, 1000}));
}

}  // namespace
}  // namespace mesora::test
