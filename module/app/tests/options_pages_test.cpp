// The general settings' pages run by the host from a script: each page's
// data layout against its record, a change confirmed and read back by a
// fresh settings object, Cancel and an unchanged OK leaving the stores
// alone, the login page's mode list and reader buttons, the global page's
// exclusions and the general descriptions.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>
#include <sstream>
#include <string>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/app/options_pages.h"
#include "module/login/login_reader.h"
#include "module/core/opcje.h"
#include "module/core/settings_store.h"
#include "module/app/tests/scripted_screen_fixture.h"

namespace mesora {
namespace {

class OptionsPages : public test::ScriptedScreenTest {
 protected:
  void SetUp() override {
    ScriptedScreenTest::SetUp();
    HostTestQueueChooserAnswer(nullptr);
    HostTestStartOptionsLog(1);
    COpcjeOgolne::ForgetLoaded();
  }
  void TearDown() override {
    HostTestQueueChooserAnswer(nullptr);
    COpcjeOgolne::ForgetLoaded();
    ScriptedScreenTest::TearDown();
  }
  void Run(int page, const std::string& script) {
    ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    EXPECT_EQ(RunGeneralOptions(page), 0);
    EXPECT_STREQ(HostTestDialogFailures(1), "");
    COpcjeOgolne::ForgetLoaded();
  }
  // Every file of the data folder with its content.
  // (the module's log and the host's lock files apart).
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder_)) {
      if (!e.is_regular_file() || e.path().parent_path().filename() == "LOG" || e.path().extension() == ".LCK")
        continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      out[e.path().string()] = s.str();
    }
    return out;
  }
  static int RowOf(int mode) {
    int order[kLoginModeCount];
    COpcjeOgolne::SortLoginModes(order);
    for (int i = 0; i < kLoginModeCount; ++i)
      if (order[i] == mode) return i;
    return -1;
  }
};

TEST_F(OptionsPages, EachTemplateBindsItsRecordFieldForField) {
  const struct {
    int templateId;
    int size;
  } cases[] = {
      {kLocalOptionsTemplate, int(sizeof(LocalOptionsPage))},
      {kLoginOptionsTemplate, int(sizeof(LoginOptionsPage))},
      {kGlobalOptionsTemplate, int(sizeof(GlobalOptionsPage))},
      {31886, int(sizeof(GeneralDescriptionsRecord))},
      {kProximityReaderTemplate, int(sizeof(OptionsData::proximity))},
      {kKeyboardMagneticTemplate, int(sizeof(OptionsData::keyboardMagnetic))},
      {kMagneticReaderTemplate, 4},
      {kDallasReaderTemplate, 2},
      {kMeraReaderTemplate, int(sizeof(OptionsData::meraMode) + sizeof(OptionsData::meraCode))},
  };
  for (const auto& c : cases) EXPECT_EQ(HostTestTemplateDataSize(c.templateId), c.size) << c.templateId;
  static_assert(offsetof(OptionsData, meraCode) == offsetof(OptionsData, meraMode) + 2);
}

TEST_F(OptionsPages, AChangeOnEachPageIsStoredAndReadBack) {
  // Local: order option bit 0; login: mode 12; global: a 10 % tip.
  Run(kLocalPage, "click 16692\nclick 20481\n");
  Run(kLoginPage, "choose 16385 " + std::to_string(RowOf(12)) + "\nclick 20481\n");
  Run(kGlobalPage, "click 16718\nset 16723 \"10\"\nclick 20481\n");
  COpcjeOgolne fresh;
  EXPECT_EQ(fresh.Data().local.orderOptions & 1, 1);
  EXPECT_EQ(fresh.GetLoginMode(), 12);
  EXPECT_DOUBLE_EQ(fresh.Data().global.tipPercent, 10.0);
  EXPECT_TRUE(fresh.Data().global.restaurantOptions & (1u << 9));
  // The login page shows the stored mode's row again.
  Run(kLoginPage, "expect-value 16385 " + std::to_string(RowOf(12)) + "\nclick 20481\n");
  COpcjeOgolne again;
  EXPECT_EQ(again.GetLoginMode(), 12);
}

// The range keys open the host's flag chooser on their lists: a row
// chosen turns its entry over, OK keeps it, Cancel keeps nothing.
TEST_F(OptionsPages, TheRangeKeysEditTheWarehousesGroupsAndSuperGroups) {
  OptionsData before;
  {
    COpcjeOgolne stored;
    before = stored.Data();
  }
  COpcjeOgolne::ForgetLoaded();
  auto turned = [](int v) { return v ? 0 : 1; };
  Run(kLocalPage,
      "click 16642\nexpect-text 0 \"Zakres magazynów\"\nchoose 17920 4\nclick 20481\n"
      "click 16643\nexpect-text 0 \"Zakres grup\"\nchoose 17920 7\nchoose 17920 8\nclick 20481\n"
      "click 16643\nchoose 17920 9\nclick 20482\nclick 20481\n");
  Run(kGlobalPage, "click 16655\nexpect-text 0 \"Zakres grup\"\nchoose 17920 12\nclick 20481\nclick 20481\n");
  COpcjeOgolne fresh;
  const OptionsData& d = fresh.Data();
  EXPECT_EQ(+d.warehouses[4], turned(before.warehouses[4]));
  EXPECT_EQ(+d.warehouses[5], +before.warehouses[5]);
  EXPECT_EQ(std::vector<int>({d.groups[7], d.groups[8], d.groups[9]}),
            std::vector<int>({turned(before.groups[7]), turned(before.groups[8]), before.groups[9] ? 1 : 0}));
  EXPECT_EQ(+d.superGroups[3][12], turned(before.superGroups[3][12])) << "Nadgrupa 3";
  EXPECT_EQ(+d.superGroups[2][12], +before.superGroups[2][12]);
}

TEST_F(OptionsPages, CancelAndAnUnchangedOkLeaveEveryStoreAlone) {
  Run(kLocalPage, "click 16692\nclick 20481\n");
  const auto before = Files();
  for (int page : {kLocalPage, kLoginPage, kGlobalPage}) {
    SCOPED_TRACE(page);
    // Changes, then Cancel; also the reader parameters a test wrote go back.
    Run(page, page == kLocalPage   ? "click 16693\nset 16863 \"7\"\nclick 20482\n"
              : page == kLoginPage ? "choose 16385 " + std::to_string(RowOf(3)) + "\nclick 15616\nclick 20482\n"
                                   : "click 16677\nset 16663 \"77\"\nclick 20482\n");
    EXPECT_EQ(Files(), before);
    Run(page, "click 20481\n");
    EXPECT_EQ(Files(), before);
  }
}

TEST_F(OptionsPages, ASaveWhoseSharedRecordFailsWritesNothing) {
  // A folder where record 183 would go: its write cannot be renamed into place.
  std::filesystem::create_directories(folder_ / "CONFIG" / "REC00183.CFG");
  const auto before = Files();
  HostTestClearBoxes(0);
  Run(kLocalPage, "click 16692\nset 16863 \"7\"\nclick 20481\n");
  EXPECT_EQ(Files(), before);
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_NE(std::string(HostTestBoxText(0, 1)).find("Nie udało się zapisać ustawień"), std::string::npos);
}

TEST_F(OptionsPages, TheReaderButtonsFollowTheLoginMode) {
  const struct {
    int mode;
    bool magnetic, proximity, oneWire, portEnabled;
  } cases[] = {
      {9, false, true, false, true},
      {12, true, false, false, false},
      {13, false, false, true, true},
      {0, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    std::string script = "choose 16385 " + std::to_string(RowOf(c.mode)) + "\n";
    script += "expect-state 15872 0x800 " + std::to_string(c.magnetic ? 0 : 1) + "\n";
    script += "expect-state 16128 0x800 " + std::to_string(c.proximity ? 0 : 1) + "\n";
    script += "expect-state 16384 0x800 " + std::to_string(c.oneWire ? 0 : 1) + "\n";
    script += "expect-state 16645 0x2 " + std::to_string(c.portEnabled ? 0 : 1) + "\n";
    script += "click 20482\n";
    Run(kLoginPage, script);
  }
}

TEST_F(OptionsPages, AStoredModeOutsideTheListShowsAsTheFirstMode) {
  IniFileCall(2, "Gastro", "OpcjeOgolne", "%d", 20);
  COpcjeOgolne::ForgetLoaded();
  Run(kLoginPage, "expect-value 16385 " + std::to_string(RowOf(0)) + "\nclick 20482\n");
}

TEST_F(OptionsPages, ClearingTheCashDeclarationClearsPerWaiterAndDisablesIt) {
  {
    COpcjeOgolne o;
    o.Data().global.numberingFlags = kCashDeclarationRequired | kCashPerOperator;
    o.Save();
  }
  COpcjeOgolne::ForgetLoaded();
  Run(kGlobalPage,
      "expect-state 16680 0x2 0\nclick 16679\nexpect-state 16680 0x2 1\nexpect-value 16680 0\nclick 20481\n");
  COpcjeOgolne fresh;
  EXPECT_EQ(fresh.Data().global.numberingFlags & (kCashDeclarationRequired | kCashPerOperator), 0);
}

// The time-quantity page: the help line explains the test while a test
// field has the focus and the tariffs while a tariff field has it.
TEST_F(OptionsPages, TheTariffAndTestFieldsShowTheirHelp) {
  Run(kGlobalPage,
      "focus 16663\nexpect-help \"\"\n"
      "focus 16831\nexpect-help \"Jak progam liczy ilość?:\"\n"
      "focus 16835\nexpect-help \"Jak progam liczy ilość?:\"\n"
      "focus 16801\nexpect-help \"Jeżeli chcesz dokonywać naliczania czasu za wejście\"\n"
      "click 16816\nexpect-help \"Jeżeli chcesz dokonywać naliczania czasu za wejście\"\n"
      "focus 16792\nexpect-help \"\"\n"
      "click 20482\n");
}

TEST_F(OptionsPages, AddOnsNotChangingThePriceExcludeCompensatingUpwards) {
  Run(kGlobalPage, "click 16719\nclick 16709\nclick 20481\n");
  COpcjeOgolne fresh;
  EXPECT_EQ(fresh.Data().global.restaurantOptions & ((1u << 10) | 1u), 1u);
}

TEST_F(OptionsPages, EqualDescriptionsAreRefusedOnClosing) {
  COpcjeOgolne o;
  // "Chleb" and "chleb" are equal for the host: the box, and the dialog stays.
  ASSERT_EQ(HostTestSetDialogScript("set 16651 \"Chleb\"\nset 16655 \"chleb\"\nanswer 0x5001\nclick 20481\n"
                                    "expect-text 0 \"Opisy ogólne\"\nset 16655 \"Bułka\"\nclick 16642\n"),
            0);
  EXPECT_EQ(o.EditGeneralDescriptions(0), 0);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_STREQ(o.Data().descriptions.entries[1].text, "Bułka"_mz);
  // Kept in memory only: record 190 was not written.
  GeneralDescriptionsRecord stored{};
  COpcjeOgolne::ReadDescriptions(false, &stored);
  EXPECT_STREQ(stored.entries[1].text, "");
  // Cancel takes nothing over and answers -1.
  ASSERT_EQ(HostTestSetDialogScript("set 16651 \"Inny\"\nclick 20482\n"), 0);
  EXPECT_EQ(o.EditGeneralDescriptions(0), -1);
  EXPECT_STREQ(o.Data().descriptions.entries[0].text, "Chleb");
}

TEST_F(OptionsPages, SavedDescriptionsGoToTheRecordOrTheStationsKeys) {
  for (const bool perStation : {false, true}) {
    SCOPED_TRACE(perStation);
    COpcjeOgolne o;
    if (perStation) o.Data().global.restaurantOptions |= kDescriptionsPerStation;
    std::snprintf(o.Data().descriptions.entries[2].text, 121, "%s", perStation ? "Stanowisko" : "Wszyscy");
    HostTestQueueChooserAnswer("20481");
    EXPECT_EQ(o.EditGeneralDescriptions(1), -1);
    GeneralDescriptionsRecord record{}, keys{};
    COpcjeOgolne::ReadDescriptions(false, &record);
    COpcjeOgolne::ReadDescriptions(true, &keys);
    EXPECT_STREQ(record.entries[2].text, "Wszyscy");
    EXPECT_STREQ(keys.entries[2].text, perStation ? "Stanowisko" : "Wszyscy");
  }
  // The host's editor cancelled: nothing is written.
  COpcjeOgolne o;
  std::snprintf(o.Data().descriptions.entries[2].text, 121, "%s", "Inaczej");
  HostTestQueueChooserAnswer("20482");
  o.EditGeneralDescriptions(1);
  GeneralDescriptionsRecord record{};
  COpcjeOgolne::ReadDescriptions(false, &record);
  EXPECT_STREQ(record.entries[2].text, "Wszyscy");
}

}  // namespace
}  // namespace mesora

namespace mesora {
namespace {

// Every control of the local page that does more than hold a value
// pressed: the tabs show their pages, the range keys open their choices,
// each file key puts the file chosen into its field, the style and colour
// keys their font texts, the folder key its folder; the page stays open
// through all of them (Cancel then leaves the stores alone).
TEST_F(OptionsPages, EveryKeyOfTheLocalPageDoesItsOwn) {
  struct Case {
    std::string what;
    std::string steps;
    std::vector<const char*> chooserAnswers;  // the colour chooser's answers
    std::vector<const char*> files;           // the file and folder choosers' answers
  };
  auto file = [](int key, int field, const char* path) {
    return Case{"", "click " + std::to_string(key) + "\nexpect-text " + std::to_string(field) + " \"" + path + "\"\n",
                {}, {path}};
  };
  auto named = [](std::string what, Case c) {
    c.what = std::move(what);
    return c;
  };
  std::vector<Case> cases = {
      {"the range of warehouses", "click 16642\nexpect-text 0 \"Zakres magazynów\"\nclick 20482\n"},
      {"the range of groups", "click 16643\nexpect-text 0 \"Zakres grup\"\nclick 20482\n"},
      {"F4 and F5 as keys", "key F4\nexpect-text 0 \"Zakres magazynów\"\nclick 20482\nkey F5\nexpect-text 0 \"Zakres grup\"\nclick 20482\n"},
      {"no stock updates: production off", "click 16703\nexpect-state 16733 0x2 1\nclick 16703\nexpect-state 16733 0x2 0\n"},
      {"production", "click 16733\nexpect-value 16733 1\n"},
      {"the alarm tests", "click 16724\nclick 16725\n"},
      named("the alarm's sound file", file(16729, 16861, "/dane/alarm.wav")),
      named("the user program", file(16739, 16738, "/prog/uzytkownik.exe")),
      named("the order's entry program", file(16754, 16753, "/prog/wejscie.exe")),
      named("the order's exit program", file(16758, 16757, "/prog/wyjscie.exe")),
      named("before the kitchen print", file(16760, 16759, "/prog/przed-kuchnia.exe")),
      named("before the pre-bill", file(16762, 16761, "/prog/przed-wstepnym.exe")),
      named("after the kitchen print", file(16764, 16763, "/prog/po-kuchni.exe")),
      named("after a quantity change", file(16766, 16765, "/prog/ilosc.exe")),
      named("before the final bill", file(16768, 16767, "/prog/koncowy.exe")),
      {"a file chooser cancelled", "click 16739\nexpect-text 16738 \"\"\n", {}, {""}},
      {"the name's style", "font \"Arial,12b,100%,#102030\"\nclick 16803\nexpect-text 16813 \"Arial,12b,100%,#102030\"\n"},
      {"the symbol's style", "font \"Arial,12b,100%,#102030\"\nclick 16804\nexpect-text 16814 \"Arial,12b,100%,#102030\"\n"},
      {"the price's style", "font \"Arial,12b,100%,#102030\"\nclick 16805\nexpect-text 16815 \"Arial,12b,100%,#102030\"\n"},
      {"the background colour", "click 16806\nexpect-text 16813 \",10b,85%,#112233\"\n", {"0x112233"}},
      {"the picture folder", "click 16807\nexpect-text 16808 \"/dane/obrazki\"\n", {}, {"/dane/obrazki"}},
  };
  for (int tab : {16690, 16691, 16744, 16745, 16746, 16747, 16748})
    cases.push_back({"the tab " + std::to_string(tab), "click " + std::to_string(tab) + "\nexpect-value " +
                                                          std::to_string(tab) + " 0\n"});
  const auto before = Files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostTestQueueChooserAnswer(nullptr);
    for (const char* a : c.chooserAnswers) HostTestQueueChooserAnswer(a);
    HostTestQueueChosenFile(nullptr);
    for (const char* f : c.files) HostTestQueueChosenFile(f);
    HostTestClearBoxes(0);
    HostTestSetDialogScript(nullptr);
    HostTestDialogJournal(1);
    Run(kLocalPage, c.steps + "expect-text 0 \"Opcje lokalne\"\nclick 20482\n");
    EXPECT_EQ(HostTestBoxCount(0), 0);
  }
  HostTestQueueChosenFile(nullptr);
  EXPECT_EQ(Files(), before);
}

}  // namespace
}  // namespace mesora

namespace mesora {
namespace {

// Every key of the global page pressed: the tabs, the ten super-groups'
// choices, the descriptions' editors, the delivery product's chooser, the
// tariff's day report, the seven colours; each asks the host what it
// should (the chooser seen, the host's editor or chooser asked), and the
// page stays open through all of them. A colour chosen is stored on OK.
TEST_F(OptionsPages, EveryKeyOfTheGlobalPageDoesItsOwn) {
  struct Case {
    std::string what;
    std::string steps;
    std::vector<const char*> answers;  // the host choosers' answers
    std::string asked;                 // what the host was asked
    std::string box;                   // the one box shown, "" none
    int colour = -1;                   // the colour button pressed, its colour stored on OK (-1: Cancel)
  };
  std::vector<Case> cases = {
      {"Opisy ogólne faktur", "click 16724\n", {}, "descriptions 0\n"},
      {"Opisy RW", "click 16725\n", {}, "descriptions 1\n"},
      {"the delivery product: none chosen, the question", "answer 0x500A\nclick 16775\n", {"0"},
       "choose-record 147\n", "Czy usunąć przypisanie towaru do kosztu transportu?"},
      {"the day report", "answer 0x500A\nclick 16837\n", {}, "",
       "Czy pokazać przebieg zmian w czasie 24 godzin?"},
  };
  for (int k = 0; k < 10; ++k)
    cases.push_back({"Nadgrupa " + std::to_string(k),
                     "click " + std::to_string(16652 + k) + "\nexpect-text 0 \"Zakres grup\"\nclick 20482\n"});
  for (int k = 0; k < 7; ++k)
    cases.push_back({"the colour " + std::to_string(k), "click " + std::to_string(16941 + k) + "\n", {"0x112233"},
                     "", "", k});
  for (int tab = 16900; tab <= 16908; ++tab)
    cases.push_back({"the tab " + std::to_string(tab),
                     "click " + std::to_string(tab) + "\nexpect-value " + std::to_string(tab) + " 0\n"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostTestQueueChooserAnswer(nullptr);
    for (const char* a : c.answers) HostTestQueueChooserAnswer(a);
    HostTestClearBoxes(0);
    HostTestSetDialogScript(nullptr);
    HostTestStartOptionsLog(1);
    const bool keep = c.colour >= 0;
    Run(kGlobalPage, c.steps + "expect-text 0 \"Opcje globalne\"\n" + (keep ? "click 20481\n" : "click 20482\n"));
    const std::string asked = HostTestStartOptionsLog(1);
    if (c.colour >= 0) {
      EXPECT_EQ(asked.rfind("colour ", 0), 0u) << asked;
      COpcjeOgolne fresh;
      // Button k is the colour of the products' letter k + 1 (A is 1).
      EXPECT_EQ(fresh.Data().colours[c.colour + 1], 0x332211) << "0xRRGGBB as a COLORREF";
    } else {
      EXPECT_EQ(asked, c.asked);
    }
    ASSERT_EQ(HostTestBoxCount(0), c.box.empty() ? 0 : 1);
    if (!c.box.empty()) EXPECT_EQ(std::string(HostTestBoxText(0, 1)), c.box);
    COpcjeOgolne::ForgetLoaded();
  }
}

}  // namespace
}  // namespace mesora

namespace mesora {
namespace {

// Every key of the login page pressed in a mode that shows it: the reader
// dialogs of each reader kind, the two readers' programming questions,
// the port settings, the test (a code read from the reader's file); the
// page stays open through all of them.
TEST_F(OptionsPages, EveryKeyOfTheLoginPageDoesItsOwn) {
  const std::string codeFile = (folder_ / "kod.txt").string();
  std::ofstream(codeFile) << "4321";
  struct Case {
    std::string what;
    int mode;
    std::string steps;
    int opened = 0;    // the template it opens
    std::string box;   // the one box shown, "" none
  };
  const std::vector<Case> cases = {
      {"F4 the magnetic reader", 2, "key F4\nexpect-text 0 \"Opcje czytnika magnetycznego\"\nclick 20482\n", 31894},
      {"F4 the keyboard magnetic reader", 12,
       "key F4\nexpect-text 0 \"Opcje czytnika magnetycznego klawiaturowego\"\nclick 20482\n", 31847},
      {"F5 the proximity reader", 9, "key F5\nexpect-text 0 \"Opcje czytnika zbliżeniowego\"\nclick 20482\n", 31891},
      {"F6 the 1-Wire reader", 4, "key F6\nexpect-text 0 \"Opcje czytnika Dallas\"\nclick 20482\n", 31917},
      {"F6 the USB 1-Wire reader", 13,
       "key F6\nexpect-text 0 \"Opcje czytnika Mera Projekt MP00202 USB\"\nclick 20482\n", 31937},
      {"F7 Jarltech answered no", 7, "answer 0x500A\nkey F7\n", 0,
       "Opcja konfiguruje czytnik Jarltech 1300. Czy wykonać konfigurację czytnika?"},
      {"F8 LongShine answered no", 11, "answer 0x500A\nkey F8\n", 0,
       "Opcja konfiguruje czytnik LongShine. Czy wykonać konfigurację czytnika?"},
      {"Konfiguracja: the port", 2, "click 17408\nexpect-text 0 \"Ustawienia portu szeregowego\"\nend 0x5002\n", 8},
      {"F3 Test: the code of the reader's file", 3, "set 16662 \"" + codeFile + "\"\nkey F3\n", 0, "Wczytano:4321"},
      {"the tabs", 0, "click 16742\nexpect-value 16742 0\nclick 16741\nexpect-value 16741 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostTestClearBoxes(0);
    HostTestSetDialogScript(nullptr);
    HostTestDialogJournal(1);
    Run(kLoginPage, "choose 16385 " + std::to_string(RowOf(c.mode)) + "\n" + c.steps +
                        "expect-text 0 \"Sposób autoryzacji kelnerów\"\nclick 20482\n");
    const std::string journal = HostTestDialogJournal(1);
    if (c.opened) EXPECT_NE(journal.find(";" + std::to_string(c.opened) + " -2 0"), std::string::npos) << journal;
    ASSERT_EQ(HostTestBoxCount(0), c.box.empty() ? 0 : 1);
    if (!c.box.empty()) EXPECT_EQ(std::string(HostTestBoxText(0, 1)), c.box);
  }
}

}  // namespace
}  // namespace mesora
