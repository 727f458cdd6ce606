// The order's lists of lines: joining, set components, inserting, ordering
// and folded rows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "module/orders/order_line_lists.h"
#include "module/order_window/zamowienie2.h"
#include "module/orders/tests/order_lines_fixture.h"

namespace mesora::test {
namespace {

// Runs the list operations of CZamowienie and CZamowienie2 on lines held in memory and reads the
// changed arrays back. Line builds a record, Put replaces one of the lists together with its
// count, and the operation under test then works on that pair, so lists[n] and counts[n] have to
// stay in step. Quantities are thousandths: 1000 is one portion.
TEST_F(Helpers, MergingJoinsEqualPlainLinesAndKeepsNotes) {
  CZamowienie o;
  auto line = [](int16_t item, int16_t product, int32_t q, const char* note) {
    OrderItemRecord l = Line("Zupa", product, q, 120000);
    l.NrTowaru = item;
    PutText(l.Uwagi, note);
    return l;
  };
  // The add-on carries the same NrTowaru, 5, as the line before it. That line has product 7 and no
  // note, just like the first two, so the add-on alone keeps it from joining them.
  OrderItemRecord addOn = line(5, 90, 1000, "");
  addOn.Status = kItemAddOn;
  Put(o, 0,
      {line(1, 7, 1000, ""), line(2, 7, 2000, ""),            // joined into one of 3
       line(3, 7, 1000, "bez soli"), line(4, 7, 1000, "bez soli"),  // same note: joined, note kept
       line(6, 7, 1000, "ostra"),                                  // another note: stays
       line(5, 7, 1000, ""), addOn});                              // has an add-on: never joined
  // Two joins are counted. The later line of a pair takes the sum, 1000 + 2000 = 3000 at index 1,
  // and the emptied earlier one keeps its place, so the indices below do not shift.
  EXPECT_EQ(+o.MergeSimilarLines(), 2);
  const OrderItemRecord* l = o.lists[0];
  EXPECT_EQ(+l[0].Ilosc, 0);
  EXPECT_EQ(+l[0].Identyfikator, 0) << "cleared for the rebuild";
  EXPECT_EQ(+l[1].Ilosc, 3000);
  EXPECT_EQ(+l[2].Ilosc, 0);
  EXPECT_EQ(+l[3].Ilosc, 2000);
  EXPECT_EQ(Text(l[3].Uwagi, 41), "bez soli");
  EXPECT_EQ(+l[4].Ilosc, 1000);
  EXPECT_EQ(Text(l[4].Uwagi, 41), "ostra");
  EXPECT_EQ(+l[5].Ilosc, 1000);
}

// The result is component * set / 1000. In the last row the product is 6,000,000,000 before the
// division, although the result fits 32 bits again.
TEST_F(Helpers, AuxiliarySetQuantitiesInSixtyFourBits) {
  struct Case {
    int32_t component, set, expected;
  } cases[] = {
      {500, 2000, 1000},             // half a portion per set, two sets
      {0, 3000, 3000},               // converted definitions carry no quantity: one each
      {1000, 1000, 1000},
      {2000000, 3000, 6000000},      // the product is beyond 32 bits
  };
  for (const Case& c : cases) EXPECT_EQ(AuxiliaryComponentQuantity(c.component, c.set), c.expected);
}

TEST_F(Helpers, SetComponentsFollowTheSetQuantityUnlessFixedAtOne) {
  CZamowienie o;
  OrderItemRecord main = Line("Zestaw", 1, 3000, 300000);
  main.Status = kItemSetMain;
  main.NrZestawu = 4;
  OrderItemRecord c1 = Line("Frytki", 2, 1000, 0);
  c1.Status = kItemSetComponent;
  c1.NrZestawu = 4;
  OrderItemRecord c2 = c1;
  // This option bit is the only difference from c1, and it holds the quantity at 1000 while c1
  // rises to the set's 3000.
  c2.OpcjeSkladnika = 0x0040;
  OrderItemRecord other = c1;
  other.NrZestawu = 5;
  Put(o, 1, {main, c1, c2, other});
  o.SyncSetComponents(o.lists, o.counts, 4, 1);
  EXPECT_EQ(+o.lists[1][1].Ilosc, 3000);
  EXPECT_EQ(+o.lists[1][1].IloscKuchnia, 3000);
  EXPECT_EQ(+o.lists[1][2].Ilosc, 1000);
  EXPECT_EQ(+o.lists[1][3].Ilosc, 1000);
}

TEST_F(Helpers, InsertingNumbersAfterTheHighestItem) {
  CZamowienie o;
  const OrderItemRecord a = Line("A", 1, 1000, 10000);
  // A position past the end is refused: the list is empty, so only 0 will do. Position 1 is
  // accepted once one line is there, and appends.
  EXPECT_EQ(+o.InsertItemAt(1, &a, nullptr, nullptr), -1);
  EXPECT_EQ(+o.InsertItemAt(0, &a, nullptr, nullptr), 0);
  ASSERT_EQ(o.counts[0], 1);
  EXPECT_EQ(+o.lists[0][0].NrTowaru, 1);
  const OrderItemRecord b = Line("B", 2, 1000, 10000);
  EXPECT_EQ(+o.InsertItemAt(1, &b, nullptr, nullptr), 1);
  // The answer is not the position: inserting at 0 returns 2, one less than the NrTowaru 3 the new
  // first line gets.
  EXPECT_EQ(+o.InsertItemAt(0, &b, nullptr, nullptr), 2);
  ASSERT_EQ(o.counts[0], 3);
  EXPECT_EQ(+o.lists[0][0].NrTowaru, 3);
  EXPECT_EQ(Text(o.lists[0][2].Nazwa, 121), "B");
}

TEST_F(Helpers, LineOrderingAndFoldedRows) {
  CZamowienie2 w;
  Put(w, 0, {Line("A", 1, 1000, 1), Line("B", 2, 1000, 1), Line("C", 3, 1000, 1)});
  w.orderingPosition = 0;
  // The index counts in the list as already rearranged. After C moves to the front the order is C,
  // A, B, so A is now at 1 and B at 2.
  EXPECT_EQ(+w.MoveLineToPosition(2), 0);  // C
  EXPECT_EQ(+w.MoveLineToPosition(1), 0);  // A
  EXPECT_EQ(+w.MoveLineToPosition(2), 1);  // B: the end of the list
  EXPECT_EQ(Text(w.lists[0][0].Nazwa, 121) + Text(w.lists[0][1].Nazwa, 121) + Text(w.lists[0][2].Nazwa, 121), "CAB");

  OrderItemRecord set = Line("Zestaw", 1, 1000, 1);
  set.Status = kItemSetMain;
  set.NrZestawu = 2;
  OrderItemRecord part = Line("Cz", 2, 1000, 0);
  part.Status = kItemSetComponent;
  part.NrZestawu = 2;
  Put(w, 0, {set, part, part, Line("Kawa", 3, 1000, 1)});
  // Folded, the set takes one row and its two parts none, so row 1 is the coffee at index 3.
  // Opening set 2 gives the parts their rows back, and row 1 becomes index 1.
  w.setsFolded = true;
  EXPECT_EQ(+w.RowToLineIndexOwn(0), 0);
  EXPECT_EQ(+w.RowToLineIndexOwn(1), 3);
  EXPECT_EQ(+w.RowToLineIndexOwn(2), -1);
  w.openSet = 2;
  EXPECT_EQ(+w.RowToLineIndexOwn(1), 1);
  EXPECT_EQ(+w.RowToLine(w.lists, w.counts, 3, 0), &w.lists[0][3]);
}

}  // namespace
}  // namespace mesora::test
