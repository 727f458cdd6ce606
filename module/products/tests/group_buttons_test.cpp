// The group-button editor and the group picture chooser over a data folder
// of their own: the order, names and pictures of the groups.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "hostapi/host_slots.h"
#include "module/products/group_button_editor.h"
#include "hostapi/mazovia.h"
#include "module/products/tests/products_fixture.h"
#include "module/templates/templates.h"

namespace mesora::test {
namespace {

class GroupButtons : public ProductsTest {
 protected:
  void SetUp() override {
    ProductsTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    demo::ProductWorld w;
    w.AddWarehouse(0, "Kuchnia");
    w.AddGroup(0, "Pizze");
    w.AddGroup(1, "Zupy");
    w.AddGroup(2, "Napoje");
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
  const int32_t* before = HostProductGroupOrder();
  const int32_t g0 = before[0], g1 = before[1], g2 = before[2];
  ASSERT_EQ(HostTestSetDialogScript("click 17423\nclick 17424\nclick 17424\nclick 17423\nkey Esc\n"), 0);
  EXPECT_EQ(OpenGroupButtonEditor(), 0);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  HostOpenProductGroups(-1, 0);
  const int32_t* after = HostProductGroupOrder();
  EXPECT_EQ(after[0], g1);
  EXPECT_EQ(after[1], g0);
  EXPECT_EQ(after[2], g2);
  EXPECT_EQ(after[450], 450) << "the end marker stays";

  // The first row's name and picture, then no picture again.
  ASSERT_EQ(HostTestSetDialogScript("click 17665\nset 17665 \"Pizze duże\"\nend 0x5001\nclick 17666\nclick 17666\n"
                                    "key Esc\n"),
            0);
  OpenGroupButtonEditor();
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  HostOpenProductGroups(-1, 0);
  const int first = HostProductGroupOrder()[0];
  EXPECT_STREQ(reinterpret_cast<const char*>(HostProductGroupTable(first) + 2), "Pizze duże"_mz);
  EXPECT_STREQ(HostGroupPictureFile(first), "pizza.png");
  ASSERT_EQ(HostTestSetDialogScript("click 17666\nclick 17665\nkey Esc\n"), 0);
  OpenGroupButtonEditor();
  EXPECT_STREQ(HostGroupPictureFile(first), "");
  EXPECT_EQ(HostSetGroupPicture(first, (std::string(64, 'x') + ".png").c_str()), -1);
  EXPECT_EQ(HostSetGroupPicture(first, "../a.png"), -1);
}

}  // namespace
}  // namespace mesora::test
