// The basic options screen run by the host from a script (rights word 9 on
// its buttons, the host's dialogs behind the last four) and the module menu
// entries that open lists, host dialogs and the self-service screens.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/app/basic_options.h"
#include "module/app/menu_handlers.h"
#include "module/app/start.h"
#include "module/operators/kelner.h"
#include "module/kiosk/tests/installed_kiosk.h"
#include "module/app/tests/scripted_screen_fixture.h"
#include "platform/canvas.h"

namespace mesora {
namespace {

std::string PictureFolder() { return std::string(MESORA_BIN_DIR) + "/.."; }

class BasicOptionsScreen : public test::ScriptedScreenTest {
 protected:
  void SetUp() override {
    ScriptedScreenTest::SetUp();
    HostTestStartOptionsLog(1);
    HostTestQueueChooserAnswer(nullptr);
    HostTestWebOrderLog(1);
  }
  void TearDown() override {
    HostTestQueueChooserAnswer(nullptr);
    HostRunMode() = 0;
    ScriptedScreenTest::TearDown();
  }
  // Templates the journal shows started (the first word of each entry).
  static bool Started(const std::string& journal, int templateId) {
    const std::string id = std::to_string(templateId) + " -2 ";
    return journal.find(id) != std::string::npos;
  }
};

WaiterRecord WithConfigurationRights(uint16_t word9) {
  WaiterRecord w{};
  w.number = 1;
  std::snprintf(w.name, sizeof w.name, "Szef");
  w.rights[8] = word9;
  return w;
}

TEST_F(BasicOptionsScreen, RightsWordNineDisablesTheEightConfigurationButtons) {
  const int guarded[] = {15360, 15616, 15872, 16128, 17408, 16384, 16896, 17152};
  const int free[] = {16640, 34048, 17410, 17409};
  HostTestSetPictureFolder(PictureFolder().c_str());
  for (const uint16_t word9 : {uint16_t{0xFF}, uint16_t{0x00}, uint16_t{0x05}}) {
    SCOPED_TRACE(word9);
    // The title names the operator whose rights it shows.
    std::string script = "expect-text 0 \"Dane podstawowe - Szef\"\n";
    for (int bit = 0; bit < 8; ++bit)
      script += "expect-state " + std::to_string(guarded[bit]) + " 0x2 " + std::to_string((word9 >> bit) & 1) + "\n";
    for (int id : free) script += "expect-state " + std::to_string(id) + " 0x2 0\n";
    if (word9 == 0xFF) script += "png basic-options-locked.png\n";
    script += "click 17409\n";
    ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    const WaiterRecord op = WithConfigurationRights(word9);
    EXPECT_EQ(RunBasicOptions(&op), COpcjePodstawowe::kExit);
    EXPECT_STREQ(HostTestDialogFailures(1), "");
  }
  // The locked buttons are painted grey: F2 "Stoliki" has no dark ink.
  const platform::Image p = platform::Image::LoadPng(PictureFolder() + "/basic-options-locked.png");
  ASSERT_FALSE(p.Empty());
  const int top = p.Height() - 30 * 20;
  bool dark = false, grey = false;
  for (int y = top + 6 * 20; y < top + 9 * 20; ++y)
    for (int x = 2 * 9; x < 49 * 9; ++x) {
      dark = dark || p.Pixel(x, y) == RGB(20, 20, 20);
      grey = grey || p.Pixel(x, y) == RGB(150, 150, 150);
    }
  EXPECT_FALSE(dark);
  EXPECT_TRUE(grey);
}

TEST_F(BasicOptionsScreen, ALockedButtonsKeyOpensNothing) {
  // F5 (local options) with bit 3 set: the options page never starts.
  ASSERT_EQ(HostTestSetDialogScript("key F5\nclick 17409\n"), 0);
  HostTestDialogJournal(1);
  const WaiterRecord op = WithConfigurationRights(0x08);
  RunBasicOptions(&op);
  EXPECT_FALSE(Started(HostTestDialogJournal(1), 31837));
  HostTestDialogFailures(1);  // the disabled button refused the key
  // Without the bit it does.
  ASSERT_EQ(HostTestSetDialogScript("key F5\nend 0x5002\nclick 17409\n"), 0);
  const WaiterRecord free = WithConfigurationRights(0);
  RunBasicOptions(&free);
  EXPECT_TRUE(Started(HostTestDialogJournal(1), 31837));
  EXPECT_STREQ(HostTestDialogFailures(1), "");
}

TEST_F(BasicOptionsScreen, CustomersKeyboardAndColourSchemeGoToTheHost) {
  HostTestScriptContractorChoice(-1);
  HostTestQueueChooserAnswer("3");
  ASSERT_EQ(HostTestSetDialogScript("key F7\nkey F11\nclick 17410\nclick 17409\n"), 0);
  const WaiterRecord op = WithConfigurationRights(0xFF);
  RunBasicOptions(&op);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_EQ(std::string(HostTestStartOptionsLog(1)), "contractors 0 0\nkeyboard-settings 0\nscheme -1\n");
}

TEST_F(BasicOptionsScreen, MenuEntriesOpenWhatTheyName) {
  const test::InstalledKiosk kiosk;
  const struct {
    const char* caption;
    const char* list;     // the list window run ("" none)
    const char* hostLog;  // the host dialog asked ("" none)
    int shown;            // the template started (0 none)
  } cases[] = {
      {"I~m~prezy", "-945 ", "", 0},
      {"Im~p~rezy - Archiwum", "-948 ", "", 0},
      {"~Z~amowienia internetowe", "", "web-order-settings\n", 0},
      {"~P~owiązania towarów Internet-Mesora"_mz, "", "web-product-mapping\n", 0},
      {"~A~utoryzacja", "", "", 31920},
      {"Opcje ~g~lobalne", "", "", 31928},
      {"Opc~j~e lokalne", "", "", 31837},
      {"Samoo~b~sługa"_mz, "", "", 31970},
      {"~S~amoobsługa"_mz, "", "", 31968},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    const HostMenuItem* entry = test::MenuEntry(ModuleTopMenu(), c.caption);
    ASSERT_NE(entry, nullptr);
    const std::string listsBefore = HostTestModuleRegistry(4);
    HostTestDialogJournal(1);
    ASSERT_EQ(HostTestSetDialogScript(nullptr), 0);
    entry->handler(entry->parameter);
    const std::string lists = std::string(HostTestModuleRegistry(4)).substr(listsBefore.size());
    EXPECT_EQ(lists, c.list);
    EXPECT_EQ(std::string(HostTestStartOptionsLog(1)), c.hostLog);
    const std::string journal = HostTestDialogJournal(1);
    if (c.shown) {
      EXPECT_TRUE(Started(journal, c.shown)) << journal;
    }
  }
}

TEST_F(BasicOptionsScreen, SelfServiceEndsTheHostProgramInARunMode) {
  for (const int runMode : {0, 3}) {
    SCOPED_TRACE(runMode);
    HostRunMode() = runMode;
    HostTestWebOrderLog(1);
    // No operator logs in (the log-in is cancelled): no order screen opens.
    HostTestDialogJournal(1);
    EXPECT_EQ(MenuSamoobsluga(0), 0);
    const std::string journal = HostTestDialogJournal(1);
    EXPECT_FALSE(Started(journal, 31824)) << journal;
    EXPECT_EQ(std::string(HostTestWebOrderLog(1)).find("quit:0;") != std::string::npos, runMode != 0);
  }
}

}  // namespace
}  // namespace mesora
