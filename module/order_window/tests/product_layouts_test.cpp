// The order window's two product layouts on its own template: the keyboard
// view picks the normal layout (products from 17734, the symbol button and
// the keyboard's place in the lower right) or the wide one (products from
// 17725 over the whole grid); taps reach the products and groups the
// buttons show in either.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "module/order_window/tests/product_adding_fixture.h"

namespace mesora::test {
namespace {

// Products that go on the order at one tap, without a question.
bool Plain(int id) { return id == 1 || id == 10 || id == 11 || id == 12 || id == 5; }

// The row of the group's first or last plain product other than those
// already taken (a product tapped twice would join its first line); -1
// without one.
int PlainRow(CTowaryGastro& cat, int group, bool last, std::vector<int>* taken) {
  int row = -1;
  for (int i = 0; i < cat.GroupCount(group); ++i) {
    ProductEntry* p = cat.EntryOfGroup(i, group);
    if (!p || !Plain(p->productId) || std::find(taken->begin(), taken->end(), p->productId) != taken->end()) continue;
    row = i;
    if (!last) break;
  }
  if (row >= 0) taken->push_back(cat.EntryOfGroup(row, group)->productId);
  return row;
}

TEST_F(ProductTap, TheKeyboardViewSwitchesTheProductLayoutAndTapsFindTheirProducts) {
  CGrupyTowaroweDlaGastro& groups = cat_.Groups();
  const int first = groups.GroupAt(0), second = groups.GroupAt(1);
  std::vector<int> taken;
  const int wideRow = PlainRow(cat_, first, true, &taken), normalRow = PlainRow(cat_, first, false, &taken);
  const int secondRow = PlainRow(cat_, second, true, &taken);
  ASSERT_GE(normalRow, 0);
  ASSERT_GE(wideRow, 0);
  ASSERT_GE(secondRow, 0);
  char script[2048];
  std::snprintf(script, sizeof script,
                // Normal: the first nine product buttons hidden, the
                // symbol button and the keyboard's place shown.
                "expect-state 17725 2048 1\nexpect-state 17733 2048 1\nexpect-state 17734 2048 0\n"
                "expect-state 17863 2048 0\nexpect-state 26036 2048 0\n"
                "click %d\n"
                // The keyboard key: the view off, wide, the grid over the
                // lower right; the window's own off key is not there to tap.
                "expect-state 17861 2048 1\n"
                "click 17860\n"
                "expect-state 17725 2048 0\nexpect-state 17733 2048 0\n"
                "expect-state 17863 2048 1\nexpect-state 26036 2048 1\n"
                "click %d\n"
                // An entry shows the symbol button over the grid until it
                // is empty again.
                "type \"7\"\nexpect-state 17863 2048 0\nexpect-text 17863 \"7\"\n"
                "key 0x5300\nexpect-state 17863 2048 1\n"
                // The same key again: the view on, normal; the second group's button
                // and one of its products.
                "click 17860\n"
                "expect-state 17725 2048 1\nexpect-state 17863 2048 0\n"
                "click 17757\nclick %d\n"
                // The window's own off key still switches the view off
                // when pressed as a command.
                "key 0x45C5\nexpect-state 17725 2048 0\nexpect-state 17863 2048 1\n"
                "key Esc\n",
                17734 + normalRow, 17725 + wideRow, 17734 + secondRow);
  const auto lines = RunWindow(script);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(+lines[0].Identyfikator, cat_.EntryOfGroup(normalRow, first)->productId);
  EXPECT_EQ(+lines[1].Identyfikator, cat_.EntryOfGroup(wideRow, first)->productId);
  EXPECT_EQ(+lines[2].Identyfikator, cat_.EntryOfGroup(secondRow, second)->productId);
}

}  // namespace
}  // namespace mesora::test
