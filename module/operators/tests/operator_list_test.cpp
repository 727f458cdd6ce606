// The operator list and editor on their screens: adding (a card typed into
// the identifier), copying and deleting by script, the type's fields and
// rights, and the pictures of both windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/operators/tests/operators_fixture.h"
#include "module/operators/operator_list.h"
#include "module/templates/templates.h"

namespace {

using namespace mesora;

class OperatorList : public test::OperatorsFolderTest {
 protected:
  void SetUp() override {
    OperatorsFolderTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    HostTestSetDialogScript(nullptr);
    CKelner k;
    WaiterRecord w{};
    w.number = 1;
    w.type = kOperatorManager;
    std::strcpy(w.name, "Szef");
    std::strcpy(w.identifier, "1111");
    std::memcpy(w.rights, kDefaultRights, sizeof w.rights);
    ASSERT_EQ(k.SaveOperator(&w), 0);
    pictures_ = std::filesystem::path(MESORA_BIN_DIR) / "pictures";
    std::filesystem::create_directories(pictures_);
    HostTestSetPictureFolder(pictures_.string().c_str());
  }
  void TearDown() override {
    HostTestSetPictureFolder(nullptr);
    HostTestSetDialogScript(nullptr);
    OperatorsFolderTest::TearDown();
  }
  static std::vector<std::string> Names() {
    CKelner k;
    std::vector<std::string> names;
    for (int i = 1; i <= k.LoadedCount(); ++i) names.push_back(k.GetOperator(i)->name);
    return names;
  }
  std::filesystem::path pictures_;
};

TEST_F(OperatorList, AddCopyAndDeleteOnTheManagedList) {
  ASSERT_EQ(HostTestSetDialogScript(
                // add a waiter: the editor opens, the waiter's rights come with his type
                "click 17419\nset 16639 \"Ewa\"\nfocus 16652\ntype \"CARD77\"\nchoose 16645 1\n"
                "expect-state 16723 0x800 1\npng 32184-waiter.png\nclick 20481\n"
                // add and leave unchanged: nothing stored
                "click 17419\nclick 20481\n"
                // a driver: his number shown, the PIN and prices hidden
                "click 17419\nset 16639 \"Kierowca Jan\"\nchoose 16645 3\nexpect-state 16723 0x800 0\n"
                "expect-state 16725 0x800 1\npng 32184-driver.png\nclick 20481\n"
                // copy Ewa (row 1), then delete the copy (row 3)
                "click 17421\npng 32185-copy.png\nchoose 16385 1\nset 16639 \"Ewa 2\"\nclick 20481\n"
                "click 17420\npng 32185-delete.png\nanswer 0x5009\nchoose 16385 3\nclick 17409\n"),
            0);
  CKelner k;
  EXPECT_EQ(ShowOperatorList(k, 2), -1);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Szef", "Ewa", "Kierowca Jan"}));
  CKelner after;
  WaiterRecord w{};
  ASSERT_GT(after.FindOperatorByNumber(&w, 2), 0);
  EXPECT_STREQ(w.identifier, "CARD77");
  EXPECT_EQ(+w.type, kOperatorWaiter);
  EXPECT_EQ(+w.rights[0], 0xFFFD);
  EXPECT_EQ(+w.rights[4], 0x2001);
  ASSERT_GT(after.FindOperatorByNumber(&w, 3), 0);
  EXPECT_EQ(+w.rights[0], kDriverRight);
  EXPECT_EQ(+w.rights[4], 0);
  for (const char* name : {"32184-waiter.png", "32184-driver.png", "32185-copy.png", "32185-delete.png"})
    EXPECT_GT(std::filesystem::file_size(pictures_ / name), 1000u) << name;
}

// A long press on a row asks whether to copy that operator: yes copies it
// (the copy edited), no leaves the list as it was.
TEST_F(OperatorList, ALongPressCopiesTheOperatorWhenAsked) {
  ASSERT_EQ(HostTestSetDialogScript("answer 0x500A \"Czy skopiować wskazanego operatora?\"\nhold 16385\n"
                                    "answer 0x5009 \"Czy skopiować wskazanego operatora?\"\nhold 16385\n"
                                    "set 16639 \"Szef 2\"\nclick 20481\nclick 17409\n"),
            0);
  CKelner k;
  EXPECT_EQ(ShowOperatorList(k, 2), -1);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Szef", "Szef 2"}));
}

// "Stoliki" on a new operator stores him first, under the first free
// number, and opens his tables; the editor's end saves him in place.
TEST_F(OperatorList, TablesOfANewOperatorStoreHimFirst) {
  HostTestClearBoxes(0);
  ASSERT_EQ(HostTestSetDialogScript("click 17419\nset 16639 \"Ola\"\nkey F2\nclick 20481\nclick 17409\n"), 0);
  CKelner k;
  EXPECT_EQ(ShowOperatorList(k, 2), -1);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Szef", "Ola"}));
  CKelner after;
  WaiterRecord w{};
  ASSERT_GT(after.FindOperatorByNumber(&w, 2), 0);
  EXPECT_STREQ(w.name, "Ola");
  // The tables' chooser was reached (no hall has tables here), no refusal.
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_NE(std::string(HostTestBoxText(0, 1)).find("Na żadnej sali nie ma jeszcze stolików!"), std::string::npos);
}

// The group key: the host's chooser over the groups the operator may sell;
// a group turned over is stored with him, a cancelled choice changes none.
TEST_F(OperatorList, TheGroupKeyChoosesTheOperatorsGroups) {
  ASSERT_EQ(HostTestSetDialogScript("click 17419\nset 16639 \"Ola\"\nclick 16128\nchoose 17920 3\nclick 20481\n"
                                    "click 16128\nchoose 17920 4\nclick 20482\nclick 20481\nclick 17409\n"),
            0);
  CKelner k;
  EXPECT_EQ(ShowOperatorList(k, 2), -1);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  CKelner after;
  WaiterRecord w{};
  ASSERT_GT(after.FindOperatorByNumber(&w, 2), 0);
  EXPECT_STREQ(w.name, "Ola");
  EXPECT_EQ(std::vector<int>({w.groupAccess[2], w.groupAccess[3], w.groupAccess[4]}), std::vector<int>({0, 1, 0}));
}

// The rows: number, name and type between the renderer's codes; the managed
// list sets the host's full-screen flag and both give the flags back.
TEST_F(OperatorList, RowsCarryTheirCodesAndTheHostsFlagsComeBack) {
  HostModeFlags() = 0;
  ASSERT_EQ(HostTestSetDialogScript("expect-text 16385 \"1\\x01\\rSzef\\x01\\r\\x05Menedżer\\x01\\r\"\n"
                                    "click 17409\n"),
            0);
  CKelner k;
  EXPECT_EQ(ShowOperatorList(k, 2), -1);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_EQ(HostModeFlags(), 0);
  HostModeFlags() = 0x10;
  ASSERT_EQ(HostTestSetDialogScript("click 17409\n"), 0);
  EXPECT_EQ(ShowOperatorList(k, 0), -1);
  EXPECT_EQ(HostModeFlags(), 0x10);
  HostModeFlags() = 0;
}

TEST_F(OperatorList, PointingAndPlainListsGiveTheRow) {
  ASSERT_EQ(HostTestSetDialogScript("png 32191.png\nchoose 16385 0\n"), 0);
  CKelner k;
  EXPECT_EQ(ShowOperatorList(k, 0), 0);
  ASSERT_EQ(HostTestSetDialogScript("click 17409\n"), 0);
  EXPECT_EQ(ShowOperatorList(k, 0), -1);
  ASSERT_EQ(HostTestSetDialogScript("png 31821.png\nkey Esc\n"), 0);
  EXPECT_EQ(ShowPlainList(k), -1);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_GT(std::filesystem::file_size(pictures_ / "32191.png"), 1000u);
}

}  // namespace
