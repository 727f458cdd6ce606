// The group-button editor and the group picture chooser over a data folder
// of their own: the order, names and pictures of the groups.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/products/group_button_editor.h"
#include "hostapi/mazovia.h"
#include "module/products/tests/products_fixture.h"
#include "module/templates/templates.h"
#include "module/inc/tests/script_used_up.h"

namespace mesora::test {
namespace {

class GroupButtons : public ProductsTest {
 protected:
  void SetUp() override {
    ProductsTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    demo::ProductWorld w;
    w.AddWarehouse(0, "Kuchnia");
    // Entry 0 of the host's order (group 0) stays outside the editor: the
    // groups it arranges start with the order's entry 1.
    w.AddGroup(1, "Pizze");
    w.AddGroup(2, "Zupy");
    w.AddGroup(3, "Napoje");
    ASSERT_TRUE(w.Write());
  }
  void TearDown() override {
    HostTestSetDialogScript(nullptr);
    ProductsTest::TearDown();
  }
  void Picture(const std::string& name) {
    std::filesystem::create_directories(folder_ / "GRUPY");
    std::ofstream(folder_ / "GRUPY" / name) << "x";
  }
};

TEST_F(GroupButtons, TheChooserListsPicturesByMaskSkippingFolders) {
  Picture("b.jpg");
  Picture("pizza.png");
  Picture("Zupa.PNG");
  Picture("a.tif");
  Picture(std::string(64, 'x') + ".png");  // longer than the host keeps
  std::filesystem::create_directories(folder_ / "GRUPY" / "X.PNG");
  WyborObrazkaGrupy chooser("Pizze");
  char name[64] = "untouched";
  ASSERT_EQ(HostTestSetDialogScript("expect-text 17930 \"\\x01c\\x01WYBÓR OBRAZKA DLA GRUPY \\\"Pizze\\\"\"\nkey Esc\n"), 0);
  EXPECT_EQ(chooser.Run(0, name, sizeof name), -1);
  EXPECT_STREQ(name, "untouched");
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  const std::vector<std::string> expected = {"", "pizza.png", "Zupa.PNG", "b.jpg", "a.tif"};
  EXPECT_EQ(chooser.Names(), expected);

  ASSERT_EQ(HostTestSetDialogScript("click 17667\n"), 0);
  EXPECT_EQ(chooser.Run(0, name, sizeof name), 2);
  EXPECT_STREQ(name, "Zupa.PNG");

  // No folder: only the "no picture" entry.
  std::filesystem::remove_all(folder_ / "GRUPY");
  ASSERT_EQ(HostTestSetDialogScript("key Esc\n"), 0);
  EXPECT_EQ(chooser.Run(0, name, sizeof name), -1);
  EXPECT_EQ(chooser.Names().size(), 1u);
}

TEST_F(GroupButtons, TheEditorMovesNamesAndPicturesGroups) {
  Picture("pizza.png");
  // The order of this data folder's groups, whatever the host kept before.
  HostOpenProductGroups(-1, 0);
  const int32_t* before = HostProductGroupOrder();
  const int32_t g0 = before[0], g1 = before[1], g2 = before[2], g3 = before[3];
  HostOpenProductGroups(0, 0);
  ASSERT_EQ(HostTestSetDialogScript("expect-text 17665 \"1.Pizze\"\nclick 17423\nclick 17424\nclick 17424\nclick 17423\n"
                                    "expect-text 17665 \"2.Zupy\"\nexpect-text 17667 \"1.Pizze\"\nkey Esc\n"),
            0);
  EXPECT_EQ(OpenGroupButtonEditor(), 0);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  HostOpenProductGroups(-1, 0);
  const int32_t* after = HostProductGroupOrder();
  EXPECT_EQ(after[0], g0) << "entry 0 keeps its place";
  EXPECT_EQ(after[1], g2);
  EXPECT_EQ(after[2], g1);
  EXPECT_EQ(after[3], g3);
  EXPECT_EQ(after[450], 450) << "the end marker stays";
  const std::vector<int32_t> moved(after, after + 451);

  // The last item (entry 450, the end marker) chosen and moved down: nothing
  // moves, entry 0 neither.
  ASSERT_EQ(HostTestSetDialogScript("click 17724\nexpect-text 17719 \"450.\"\nclick 17720\nkey Esc\nclick 17424\n"
                                    "expect-text 17717 \"449.\"\nexpect-text 17719 \"450.\"\nkey Esc\n"),
            0);
  EXPECT_EQ(OpenGroupButtonEditor(), 0);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  HostOpenProductGroups(-1, 0);
  for (int i : {0, 1, 2, 3, 449, 450}) EXPECT_EQ(HostProductGroupOrder()[i], moved[size_t(i)]) << "entry " << i;

  // The first row's name and picture, then no picture again.
  ASSERT_EQ(HostTestSetDialogScript("click 17665\nset 17665 \"Pizze duże\"\nend 0x5001\nclick 17666\nclick 17666\n"
                                    "key Esc\n"),
            0);
  OpenGroupButtonEditor();
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  HostOpenProductGroups(-1, 0);
  const int first = HostProductGroupOrder()[1];
  EXPECT_STREQ(reinterpret_cast<const char*>(HostProductGroupTable(first) + 2), "Pizze duże"_mz);
  EXPECT_STREQ(HostGroupPictureFile(first), "pizza.png");
  ASSERT_EQ(HostTestSetDialogScript("click 17666\nclick 17665\nkey Esc\n"), 0);
  OpenGroupButtonEditor();
  EXPECT_STREQ(HostGroupPictureFile(first), "");
  EXPECT_EQ(HostSetGroupPicture(first, (std::string(64, 'x') + ".png").c_str()), -1);
  EXPECT_EQ(HostSetGroupPicture(first, "../a.png"), -1);
}

// Every control of the editor pressed on the three groups (Pizze first):
// what each changes in the host's order, names and pictures (a press that
// changes nothing leaves them as they were), and that only "Wyjście" and
// Esc end the editor.
TEST_F(GroupButtons, EveryControlOfTheEditorDoesItsOwn) {
  Picture("pizza.png");
  struct State {
    std::vector<int> order;
    std::vector<std::string> names, pictures;
    bool operator==(const State&) const = default;
  };
  HostOpenProductGroups(-1, 0);
  const std::vector<int> groups = {HostProductGroupOrder()[1], HostProductGroupOrder()[2], HostProductGroupOrder()[3]};
  HostOpenProductGroups(0, 0);
  auto now = [&groups] {
    HostOpenProductGroups(-1, 0);
    State s;
    // Entries 0 to 3 of the host's order: entry 0 and the three groups.
    for (int i = 0; i < 4; ++i) s.order.push_back(HostProductGroupOrder()[i]);
    for (int g : groups) {
      s.names.push_back(reinterpret_cast<const char*>(HostProductGroupTable(g) + 2));
      s.pictures.push_back(HostGroupPictureFile(g));
    }
    HostOpenProductGroups(0, 0);
    return s;
  };
  const State start = now();
  using Change = std::function<void(State&)>;
  const Change none = [](State&) {};
  // Items a and b of the editor traded places: entries a + 1 and b + 1.
  auto swapped = [](int a, int b) { return [a, b](State& s) { std::swap(s.order[a + 1], s.order[b + 1]); }; };
  struct Case {
    std::string what;
    std::string script;  // the editor still shows its title after it
    Change change;       // from the three groups as they started
    std::string end = "click 17409\n";
  };
  const std::string title = "expect-text 17930 \"\\x01c\\x01Definiowanie grup\"\n";
  const std::vector<Case> cases = {
      {"the title", "click 17930\n", none},
      {"a name cell: the name typed", "click 17665\nset 17665 \"Pizze duże\"\nend 0x5001\n",
       [](State& s) { s.names[0] = "Pizze duże"_mz; }},
      {"a name cell cancelled", "click 17667\nset 17665 \"Inne\"\nend 0x5002\n", none},
      {"a picture cell: the picture chosen",
       "click 17666\nexpect-text 17930 \"\\x01c\\x01WYBÓR OBRAZKA DLA GRUPY \\\"Pizze\\\"\"\nclick 17666\n",
       [](State& s) { s.pictures[0] = "pizza.png"; }},
      {"a picture cell cancelled", "click 17668\nkey Esc\n", none},
      {"W górę on the first item", "click 17423\n", none},
      {"W dół", "key D\n", swapped(0, 1)},
      {"W dół, W górę", "click 17424\nclick 17424\nclick 17423\n", swapped(0, 1)},
      {"the last page, W górę there", "click 17724\nexpect-text 17665 \"423.\"\nclick 17423\n", none},
      {"a page on, a page back", "expect-text 17665 \"1.Pizze\"\nclick 17723\nexpect-text 17665 \"29.\"\nclick 17722\n"
       "expect-text 17665 \"1.Pizze\"\n", none},
      {"the first page", "click 17723\nclick 17723\nclick 17721\nexpect-text 17665 \"1.Pizze\"\nclick 17424\n", swapped(0, 1)},
      {"Ekr.dotyk twice", "expect-text 17410 \"\\x01c\\x01Klawiat.\"\nclick 17410\n"
                          "expect-text 17410 \"\\x01c\\x01Ekr.dotyk\"\nclick 17410\n"
                          "expect-text 17410 \"\\x01c\\x01Klawiat.\"\n", none},
      {"Esc ends it with the order moved", "click 17424\n", swapped(0, 1), "key Esc\n"},
  };
  // The three groups as they started (the host keeps its tables for the
  // whole program).
  auto restore = [&] {
    HostOpenProductGroups(-1, 0);
    HostWriteProductGroupOrder(start.order.data(), 4);
    for (size_t i = 0; i < 3; ++i) {
      HostWriteProductGroup(groups[i], start.names[i].c_str());
      HostSetGroupPicture(groups[i], start.pictures[i].c_str());
    }
    HostOpenProductGroups(0, 0);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restore();
    ASSERT_TRUE(now() == start);
    HostTouchScreenFlag() = 0;
    HostTestSetDialogScript(nullptr);
    ASSERT_EQ(HostTestSetDialogScript((title + c.script + title + c.end).c_str()), 0);
    EXPECT_EQ(OpenGroupButtonEditor(), 0);
    EXPECT_STREQ(FailuresWithScriptLeftOver(), "");
    State expected = start;
    c.change(expected);
    const State after = now();
    EXPECT_EQ(after.order, expected.order);
    EXPECT_EQ(after.names, expected.names);
    EXPECT_EQ(after.pictures, expected.pictures);
  }
  restore();
  HostTouchScreenFlag() = 0;
}

// Every control of the group picture chooser over 59 pictures and "no
// picture" (two pages of 48 and the rest): a picture ends the chooser with
// it, the four paging buttons move the page and the title does nothing;
// Wyjście and Esc end it with nothing chosen.
TEST_F(GroupButtons, EveryControlOfThePictureChooserDoesItsOwn) {
  for (int i = 1; i <= 59; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%02d.png", i);
    Picture(name);
  }
  struct Case {
    std::string what;
    std::string script;  // the chooser still shows its title after it
    std::string end;     // its last step
    int chosen;          // the answer (-1 nothing)
  };
  auto cell = [](int c) { return "click " + std::to_string(17665 + c) + "\n"; };
  const std::vector<Case> cases = {
      {"the title", "click 17930\n", cell(1), 1},
      {"the first cell: no picture", "", cell(0), 0},
      {"the last cell of the page", "", cell(47), 47},
      // 60 items in rows of 8: the last page shows rows 3 to 8, items 16 on.
      {"a page on: no further than the last page", "click 17715\n", cell(2), 18},
      {"the last page", "click 17716\n", cell(43), 59},
      {"the last page's cells past the last picture are hidden",
       "click 17716\nexpect-state 17708 0x800 0\nexpect-state 17709 0x800 1\nexpect-state 17712 0x800 1\n", "key Esc\n", -1},
      {"a page on, a page back", "click 17715\nclick 17714\n", cell(3), 3},
      {"the first page", "click 17716\nclick 17713\n", cell(4), 4},
      {"a page back on the first is off", "expect-state 17714 2 1\nexpect-state 17713 2 1\n", cell(5), 5},
      {"Wyjście", "click 17715\n", "click 17409\n", -1},
      {"Esc", "", "key Esc\n", -1},
  };
  const std::string title = "expect-text 17930 \"\\x01c\\x01WYBÓR OBRAZKA DLA GRUPY \\\"Zupy\\\"\"\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WyborObrazkaGrupy chooser("Zupy");
    char name[64] = "untouched";
    HostTestSetDialogScript(nullptr);
    ASSERT_EQ(HostTestSetDialogScript((title + c.script + title + c.end).c_str()), 0);
    EXPECT_EQ(chooser.Run(0, name, sizeof name), c.chosen);
    EXPECT_STREQ(FailuresWithScriptLeftOver(), "");
    char expected[16] = "untouched";
    if (c.chosen == 0) expected[0] = 0;
    if (c.chosen > 0) std::snprintf(expected, sizeof expected, "p%02d.png", c.chosen);
    EXPECT_STREQ(name, expected);
  }
}

}  // namespace
}  // namespace mesora::test
