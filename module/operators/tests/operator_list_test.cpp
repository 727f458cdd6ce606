// The operator list and editor on their screens: adding (a card typed into
// the identifier), copying and deleting by script, the type's fields and
// rights, and the pictures of both windows.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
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
                "click 17421\npng 32185-copy.png\nclick 17667\nset 16639 \"Ewa 2\"\nclick 20481\n"
                "click 17420\npng 32185-delete.png\nanswer 0x5009\nclick 17671\nclick 17409\n"),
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
  ASSERT_EQ(HostTestSetDialogScript("answer 0x500A \"Czy skopiować wskazanego operatora?\"\nhold 17665\n"
                                    "answer 0x5009 \"Czy skopiować wskazanego operatora?\"\nhold 17666\n"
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
  ASSERT_EQ(HostTestSetDialogScript("expect-text 17665 \"1\\x01\"\nexpect-text 17666 \"Szef\\x01\\nMenedżer\\x01\"\n"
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

// Six operators: the boss and five waiters (a second page of rows).
class OperatorListSweep : public OperatorList {
 protected:
  static void SixOperators() {
    {
      CKelner k;
      std::vector<int> numbers;
      for (int i = 1; i <= k.LoadedCount(); ++i) numbers.push_back(k.GetOperator(i)->number);
      for (int n : numbers) k.DeleteOperator(n);
    }
    CKelner k;
    for (int n = 1; n <= 6; ++n) {
      WaiterRecord w{};
      w.number = static_cast<int16_t>(n);
      w.type = n == 1 ? kOperatorManager : kOperatorWaiter;
      std::snprintf(w.name, sizeof w.name, "%s", n == 1 ? "Szef" : ("Kelner " + std::to_string(n)).c_str());
      std::memcpy(w.rights, kDefaultRights, sizeof w.rights);
      ASSERT_EQ(k.SaveOperator(&w), 0);
    }
  }
  static std::vector<std::string> Six() { return {"Szef", "Kelner 2", "Kelner 3", "Kelner 4", "Kelner 5", "Kelner 6"}; }
  struct Case {
    const char* what;
    std::string script;
    int result;                      // what the list answers
    std::vector<std::string> names;  // the operators afterwards
  };
  // Each case on six operators; the exit ends what the case leaves open.
  void RunCases(const std::vector<Case>& cases, int listMode) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      SixOperators();
      HostTestClearBoxes(0);
      HostTestSetDialogScript(nullptr);
      ASSERT_EQ(HostTestSetDialogScript((c.script + "click 17409\n").c_str()), 0);
      CKelner k;
      EXPECT_EQ(ShowOperatorList(k, listMode), c.result);
      EXPECT_STREQ(HostTestDialogFailures(0), "");
      EXPECT_EQ(Names(), c.names);
    }
  }
};

// Every control of the managed list pressed: each does its own, only the
// exit (and Esc) ends the list.
TEST_F(OperatorListSweep, EveryControlOfTheManagedListDoesItsOwn) {
  auto with = [](std::vector<std::string> names, int at, const std::string& name) {
    if (at < 0) names.push_back(name);
    else names[static_cast<size_t>(at)] = name;
    return names;
  };
  std::vector<std::string> withoutThird = Six();
  withoutThird.erase(withoutThird.begin() + 2);
  const std::vector<Case> cases = {
      {"the title does nothing", "click 17930\nexpect-text 17665 \"1\\x01\"\npng 32185.png\n", -1, Six()},
      {"a row edits its operator",
       "click 17667\nexpect-text 16639 \"Kelner 2\"\nset 16639 \"Ania\"\nclick 20481\n"
       "expect-text 17668 \"Ania\\x01\\nKelner\\x01\"\n",
       -1, with(Six(), 1, "Ania")},
      {"the page keys: the sixth on the second page, an empty row does nothing",
       "click 17677\nexpect-text 17665 \"6\\x01\"\nexpect-text 17667 \"\"\nclick 17667\nclick 17671\n"
       "png 32185-page-2.png\nclick 17676\nexpect-text 17665 \"1\\x01\"\n",
       -1, Six()},
      {"Dodaj: a new operator under the first free number",
       "click 17419\nset 16639 \"Nowy\"\nclick 20481\nclick 17677\nexpect-text 17667 \"7\\x01\"\n"
       "expect-text 17668 \"Nowy\\x01\\nNieustalony\\x01\"\n",
       -1, with(Six(), -1, "Nowy")},
      {"Kopiuj: its panel, then a row is copied without its identifier",
       "click 17421\nexpect-state 26023 0x800 0\nexpect-state 17931 0x800 0\nexpect-state 26021 0x800 1\n"
       "click 17665\nexpect-text 16639 \"Szef\"\nexpect-text 16652 \"\"\nset 16639 \"Szef 2\"\nclick 20481\n",
       -1, with(Six(), -1, "Szef 2")},
      {"Edycja: back from copying to editing",
       "click 17421\nclick 17416\nexpect-state 26023 0x800 1\nexpect-state 17931 0x800 1\nclick 17667\n"
       "expect-value 16670 2\nclick 20481\n",
       -1, Six()},
      {"Usuwanie: its panel, a row deleted only on yes",
       "click 17420\nexpect-state 26021 0x800 0\nexpect-state 17932 0x800 0\nanswer 0x500A\nclick 17667\n"
       "answer 0x5009\nclick 17669\nexpect-text 17669 \"4\\x01\"\n",
       -1, withoutThird},
      {"a long press copies the row pressed", "answer 0x5009 \"Czy skopiować\"\nhold 17668\nexpect-text 16639 \"Kelner 2\"\n"
       "set 16639 \"Kelner 2 bis\"\nclick 20481\n", -1, with(Six(), -1, "Kelner 2 bis")},
      {"a long press in delete mode deletes", "click 17420\nanswer 0x5009\nhold 17669\n", -1, withoutThird},
      {"Esc leaves", "key Esc\n", -1, Six()},
  };
  RunCases(cases, 2);
  EXPECT_EQ(HostModeFlags() & 0x10, 0);
  for (const char* name : {"32185.png", "32185-page-2.png"})
    EXPECT_GT(std::filesystem::file_size(pictures_ / name), 1000u) << name;
}

// The list that points an operator out: a row closes it with that row,
// "BEZ OPERATORA" (where offered) with -2; the rest keeps it open.
TEST_F(OperatorListSweep, EveryControlOfThePointingListDoesItsOwn) {
  const std::vector<Case> plain = {
      {"the title does nothing", "click 17930\n", -1, Six()},
      {"a row gives its index", "click 17669\n", 2, Six()},
      {"a name cell as well", "click 17670\n", 2, Six()},
      {"a row of the second page", "click 17677\nclick 17665\n", 5, Six()},
      {"an empty row does nothing, a page back", "click 17677\nclick 17667\nclick 17676\nclick 17667\n", 1, Six()},
      {"a long press does nothing", "hold 17667\n", -1, Six()},
      {"no operator is not offered", "expect-state 17715 0x800 1\n", -1, Six()},
      {"Esc leaves", "key Esc\n", -1, Six()},
  };
  RunCases(plain, 0);
  RunCases({{"no operator", "expect-state 17715 0x800 0\npng 32191-no-operator.png\nclick 17715\n", -2, Six()},
            {"a row with no operator offered", "click 17667\n", 1, Six()}},
           1);
  EXPECT_GT(std::filesystem::file_size(pictures_ / "32191-no-operator.png"), 1000u);
}

TEST_F(OperatorList, PointingAndPlainListsGiveTheRow) {
  ASSERT_EQ(HostTestSetDialogScript("png 32191.png\nclick 17665\n"), 0);
  CKelner k;
  EXPECT_EQ(ShowOperatorList(k, 0), 0);
  ASSERT_EQ(HostTestSetDialogScript("click 17409\n"), 0);
  EXPECT_EQ(ShowOperatorList(k, 0), -1);
  ASSERT_EQ(HostTestSetDialogScript("png 31821.png\nkey Esc\n"), 0);
  EXPECT_EQ(ShowPlainList(k), -1);
  // The plain list's OK gives the row chosen; its row text is the number,
  // name and type.
  ASSERT_EQ(HostTestSetDialogScript("expect-text 16385 \"1\\x01\\rSzef\\x01\\r\\x05Menedżer\\x01\\r\"\n"
                                    "choose 16385 0\nkey F12\n"),
            0);
  EXPECT_EQ(ShowPlainList(k), 0);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_GT(std::filesystem::file_size(pictures_ / "32191.png"), 1000u);
}

}  // namespace

namespace {

using namespace mesora;

// Every control of the operator editor pressed on the boss's record: what
// it changes in the record (a press that changes nothing leaves it as it
// was), the fields each type shows, and that only F12 and Esc end it.
TEST_F(OperatorList, EveryControlOfTheEditorDoesItsOwn) {
  using Check = std::function<void(const OperatorEditorRecord&)>;
  struct Case {
    std::string what;
    std::string script;
    bool changed;
    Check check;
    std::string box;  // the text of the one box shown, "" none
  };
  auto type = [](int t, uint16_t w1, uint16_t w5) {
    return [t, w1, w5](const OperatorEditorRecord& r) {
      EXPECT_EQ(r.type, t);
      EXPECT_EQ(r.rights[0].word, w1);
      EXPECT_EQ(r.rights[4].word, w5);
    };
  };
  auto shown = [](std::initializer_list<int> ids, int hidden) {
    std::string s;
    for (int id : ids) s += "expect-state " + std::to_string(id) + " 0x800 " + std::to_string(hidden) + "\n";
    return s;
  };
  const Check none = [](const OperatorEditorRecord&) {};
  std::vector<Case> cases = {
      {"the title", "click 17930\npng 32184-manager.png\n", false, none, ""},
      {"the type choice", "choose 16645 1\n" + shown({16723}, 1) + shown({16725, 15360}, 0), true,
       type(kOperatorWaiter, 0xFFFD, 0x2001), ""},
      {"Kierowca", "click 17671\nexpect-value 16645 3\n" + shown({16723}, 0) +
                       shown({16725, 15360, 15616, 15872, 16673, 16654, 17677, 17681}, 1),
       true, type(kOperatorDriver, 0x0780, 0x0100), ""},
      {"Kucharz", "click 17673\nexpect-value 16645 5\n" + shown({16723, 16725, 15360, 16673, 17677}, 1), true,
       type(kOperatorCook, 0, 0), ""},
      {"Kelner bez obsł.Pondrel", "click 17672\n" + shown({16723, 16725}, 1) + shown({15360, 16673, 17677}, 0),
       true, type(kOperatorLocalWaiter, 0xFFFD, 0x2001), ""},
      {"Nieustalony", "click 17668\n" + shown({16723}, 1) + shown({16725, 15360, 17677}, 0), true,
       type(kOperatorUndetermined, 0, 0), ""},
      {"Kelner", "click 17669\nexpect-value 16645 1\n", true, type(kOperatorWaiter, 0xFFFD, 0x2001), ""},
      {"Menedżer after Kelner", "click 17669\nclick 17670\nexpect-value 16645 2\n", false, none, ""},
      {"the key of price 1", "click 17677\nexpect-value 16654 1\n", true,
       [](const OperatorEditorRecord& r) { EXPECT_EQ(r.allowedPrices, 0x0001); }, ""},
      {"the key of price 5, twice and once", "click 17681\nclick 17681\nclick 17681\nexpect-value 16658 1\n", true,
       [](const OperatorEditorRecord& r) { EXPECT_EQ(r.allowedPrices, 0x0010); }, ""},
      {"the keys of prices 6 to 10 are hidden", shown({17682, 17683, 17684, 17685, 17686}, 1), false, none, ""},
      {"the box of price 10", "click 16663\n", true,
       [](const OperatorEditorRecord& r) { EXPECT_EQ(r.allowedPrices, 0x0200); }, ""},
      {"the fields", "set 16639 \"Szef Sali\"\nset 16652 \"CARD9\"\nset 16725 \"4321\"\nset 16673 \"12\"\n", true,
       [](const OperatorEditorRecord& r) {
         EXPECT_STREQ(r.name, "Szef Sali");
         EXPECT_STREQ(r.identifier, "CARD9");
         EXPECT_EQ(r.handheldPin, 4321);
         EXPECT_EQ(r.maxDiscount, 12000);
       },
       ""},
      {"the driver's number", "click 17671\nset 16723 \"7\"\n", true,
       [](const OperatorEditorRecord& r) { EXPECT_EQ(r.driverNumber, 7); }, ""},
      {"F2 Stoliki", "key F2\n", false, none, "Na żadnej sali nie ma jeszcze stolików!"},
      {"F3 Uprawnienia", "key F3\nexpect-text 0 \"Uprawnienia dla operatora Szef\"\nclick 0x4701\nclick 0x4610\n"
                         "click 20481\n", true,
       [](const OperatorEditorRecord& r) { EXPECT_EQ(r.rights[0].word, 0xFFFE); }, ""},
      {"F3 Uprawnienia cancelled", "key F3\nclick 0x4701\nclick 0x4610\nclick 20482\n", false, none, ""},
      {"F4 Przyciski", "key F4\nexpect-text 0 \"Definowanie przycisków\"\nclick 20482\n", false, none, ""},
      {"F5 Grupy", "key F5\nchoose 17920 3\nclick 20481\n", true,
       [](const OperatorEditorRecord& r) { EXPECT_EQ(r.groupAccess[3], 1); }, ""},
      {"the keyboard's return key: back to the field typed in", "focus 16652\ntype \"K\"\nfocus 16673\n"
       "key 0xFB00\ntype \"9\"\n", true, [](const OperatorEditorRecord& r) { EXPECT_STREQ(r.identifier, "1111K9"); }, ""},
      {"the keyboard's return key: the name before any typing", "focus 16652\nkey 0xFB00\ntype \"Q\"\n", true,
       [](const OperatorEditorRecord& r) {
         EXPECT_STREQ(r.name, "SzefQ");
         EXPECT_STREQ(r.identifier, "1111");
       },
       ""},
      {"Esc keeps nothing", "set 16639 \"Inny\"\nkey Esc\n", false, none, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKelner k;
    WaiterRecord boss{};
    ASSERT_GT(k.FindOperatorByNumber(&boss, 1), 0);
    OperatorEditorRecord record;
    EditorRecordFromWaiter(boss, &record);
    HostTestClearBoxes(0);
    HostTestSetDialogScript(nullptr);
    // F12 ends what the case leaves open, the editor still there.
    const bool ends = c.script.size() >= 8 && c.script.compare(c.script.size() - 8, 8, "key Esc\n") == 0;
    const std::string end = ends ? "" : "expect-text 0 \"Właściwości operatora\"\nkey F12\n";
    ASSERT_EQ(HostTestSetDialogScript((c.script + end).c_str()), 0);
    const bool changed = EditOperatorRecord(&record) != 0;
    EXPECT_STREQ(HostTestDialogFailures(0), "");
    EXPECT_EQ(changed, c.changed);
    if (ends) EXPECT_STREQ(record.name, "Szef");
    c.check(record);
    const std::vector<std::string> boxes = [] {
      std::vector<std::string> b;
      for (int i = 0; i < HostTestBoxCount(0); ++i) b.push_back(HostTestBoxText(i, 1));
      return b;
    }();
    if (c.box.empty()) EXPECT_TRUE(boxes.empty());
    else ASSERT_EQ(boxes.size(), 1u) << c.box;
    if (!c.box.empty()) EXPECT_NE(boxes[0].find(c.box), std::string::npos);
  }
  HostTestSetDialogScript(nullptr);
  EXPECT_GT(std::filesystem::file_size(pictures_ / "32184-manager.png"), 1000u);
}

}  // namespace

namespace {

using namespace mesora;

// On a touch screen the editor shows the on-screen keyboard in its lower
// area and takes it away again when it closes; elsewhere no keyboard.
TEST_F(OperatorList, ATouchScreenTypesOnTheKeyboardUnderTheEditor) {
  for (int touch : {0, 1}) {
    SCOPED_TRACE(touch);
    HostTouchScreenFlag() = touch;
    HostTestScreenCalls(1);
    HostTestSetDialogScript(nullptr);
    ASSERT_EQ(HostTestSetDialogScript(touch ? "png 32184-keyboard.png\nkey F12\n" : "key F12\n"), 0);
    OperatorEditorRecord record{};
    EditOperatorRecord(&record);
    EXPECT_STREQ(HostTestDialogFailures(0), "");
    // The area's left and bottom: cells 0 and 34, under a title of 26 pixels.
    EXPECT_EQ(std::string(HostTestScreenCalls(1)), touch ? "Layout(2,5);PlaceAt(0,706);Show(1);Show(0);" : "");
  }
  HostTouchScreenFlag() = 0;
}

}  // namespace
