// The exchange settings and their dialogs: defaults, the advanced dialog on
// the record, the forced-export file, the firewall button in terminal mode,
// cancelling, and the writability check of the directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "transfer_fixture.h"
#include "module/core/settings_store.h"
#include "module/handheld/settings.h"

namespace mesora::test {
namespace {

// Drives the settings entry through scripted dialog sessions and checks what it leaves behind: the
// stored settings, the files in the exchange folder, and the boxes and calls the host recorded. A
// test sets the directory and queues its script before opening the entry, then reads Failures()
// for script steps that did not hold.
class SettingsTest : public HandheldTest {
 protected:
  void TearDown() override {
    // The variable belongs to the whole process, so it would carry terminal mode into later tests;
    // clearing it here also covers a test that ended early on an ASSERT.
    unsetenv("ORVANTA_TERMINAL_SESSION");
    HandheldTest::TearDown();
  }
  // The ASSERT returns from this helper alone: after a rejected script the test is marked failed
  // but still runs on.
  void Script(const std::string& text) { ASSERT_EQ(HostTestSetDialogScript(text.c_str()), 0); }
  std::string Failures() { return HostTestDialogFailures(0); }
  void SetDirectory(const std::string& d) { IniFileCall(2, "Mobilizator", "Param", "%s", d.c_str()); }
};

TEST_F(SettingsTest, FreshSettingsAreTheDefaultsAndTheAdvancedDialogEditsThem) {
  // Loaded before SetDirectory stores a Param, otherwise the default directory would not show.
  CMobile fresh;
  fresh.LoadSettings();
  EXPECT_STREQ(fresh.settings.directory, "C:\\inetpub\\ftproot");
  EXPECT_EQ(int{fresh.settings.timeout}, 10);

  // The entry: the advanced dialog shows and takes both, OK saves them and
  // moves the test file to the new directory.
  SetDirectory(exchangeText_);
  // Gives the move something to take away; without it the later check that the old file is gone
  // would prove nothing.
  WriteFile("pondrel.cfg", "");
  const std::filesystem::path moved = folder_ / "nowy";
  IniFileCall(2, "Mobilizator", "AdresPobierania", "%s", "http://pady.example/pondrel");
  // F3 opens the advanced dialog, the first F12 accepts it and the second accepts the settings
  // dialog beneath. The timeout still shows 10 because nothing has stored one, and goes to 0.
  Script("expect-text 0x419b \"http://pady.example/pondrel\"\n"
         "key F3\n"
         "expect-text 16641 \"" + exchangeText_ + "\"\n"
         "expect-value 16644 10\n"
         "set 16641 \"" + moved.string() + "\"\n"
         "set 16644 \"0\"\n"
         "key F12\n"
         "key F12\n");
  EXPECT_EQ(MenuHandheldSettings(), 0);
  EXPECT_EQ(Failures(), "");
  // A second object, so the values compared come from the store.
  CMobile saved;
  saved.LoadSettings();
  EXPECT_EQ(std::string(saved.settings.directory), moved.string());
  EXPECT_EQ(int{saved.settings.timeout}, 0);
  EXPECT_FALSE(std::filesystem::exists(exchange_ / "pondrel.cfg"));
  EXPECT_TRUE(std::filesystem::exists(moved / "pondrel.cfg"));
}

TEST_F(SettingsTest, CancelTouchesNothing) {
  SetDirectory(exchangeText_);
  WriteFile("pondrel.cfg", "");
  const std::string before = Ini();
  // F12 accepts the advanced dialog but Esc drops the outer one, so accepted advanced edits must
  // stay pending until the outer dialog is accepted too.
  Script("key F3\nset 16641 \"" + (folder_ / "inny").string() + "\"\nset 16644 \"3\"\nkey F12\nkey Esc\n");
  EXPECT_EQ(MenuHandheldSettings(), 0);
  EXPECT_EQ(Failures(), "");
  EXPECT_EQ(Ini(), before);
  EXPECT_TRUE(std::filesystem::exists(exchange_ / "pondrel.cfg"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "inny"));
}

TEST_F(SettingsTest, ForcedExportAskedFirstAndWrittenWholeEachTime) {
  SetDirectory(exchangeText_);
  const std::filesystem::path file = exchange_ / "01_komendy.pal";
  const std::string text = "PRODUKTY\nOPERATORZY\nSTOLIKI\nGRUPY\nZAMOWIENIA\n\x1a";
  // No: nothing written. Yes twice (F2, then Ctrl+F2): the same whole file.
  Script("answer 0x500A\nkey F2\nkey Esc\n");
  MenuHandheldSettings();
  EXPECT_FALSE(std::filesystem::exists(file));
  ASSERT_GE(HostTestBoxCount(0), 1);
  EXPECT_STREQ(HostTestBoxText(0, 1), "Czy wygenerować plik wymuszający eksport dla Pondrel?");
  Script("answer 0x5009\nkey F2\nanswer 0x5009\nkey 0x5F00\nkey Esc\n");
  // Old content shows that the file is replaced: appending would leave "stary" in front of the
  // commands.
  WriteFile("01_komendy.pal", "stary");
  MenuHandheldSettings();
  EXPECT_EQ(Failures(), "");
  EXPECT_EQ(Read(file), text);
  EXPECT_EQ(Files(), std::vector<std::string>{"01_komendy.pal"});
}

TEST_F(SettingsTest, FirewallButtonIsRecordedAndOffInTerminalMode) {
  SetDirectory(exchangeText_);
  Script("expect-state 0x4400 2 0\nkey F10\nkey Esc\n");
  MenuHandheldSettings();
  EXPECT_EQ(Failures(), "");
  // Reading with 1 must also empty the record, since the check after the second run expects no
  // Firewall entry left from this one.
  EXPECT_NE(std::string(HostTestHandheldCalls(1)).find("Firewall(0,0,2)"), std::string::npos);
  setenv("ORVANTA_TERMINAL_SESSION", "1", 1);
  Script("expect-state 0x4400 2 1\nkey Esc\n");
  MenuHandheldSettings();
  EXPECT_EQ(Failures(), "");
  EXPECT_EQ(std::string(HostTestHandheldCalls(1)).find("Firewall"), std::string::npos);
}

TEST_F(SettingsTest, UnwritableDirectoryIsReportedAndMayBeIgnored) {
  // A folder below a plain file can never be made.
  WriteFile("plik", "x");
  const std::string bad = (exchange_ / "plik" / "pod").string();
  EXPECT_EQ(WriteHandheldConfigFile(exchangeText_.c_str()), 1);
  EXPECT_TRUE(std::filesystem::exists(exchange_ / "pondrel.cfg"));
  struct Case {
    int answer;
    int result;
  };
  // Answer 0x5006 gives the same 1 as a successful write, 0x5002 gives 0.
  for (const Case c : {Case{0x5006, 1}, Case{0x5002, 0}}) {
    // Boxes are cleared for each case, so a count of 1 means this call asked exactly once.
    HostTestClearBoxes(0);
    HostTestQueueAnswer(c.answer);
    EXPECT_EQ(WriteHandheldConfigFile(bad.c_str()), c.result);
    ASSERT_EQ(HostTestBoxCount(0), 1);
    EXPECT_EQ(std::string(HostTestBoxText(0, 1)),
              "W katalogu wymiany nie można otworzyć pliku.\nSprawdź uprawnienia do zapisu w katalogu:\n" + bad);
  }
  // The entry saves the new directory all the same and answers 1.
  SetDirectory(exchangeText_);
  HostTestClearBoxes(0);
  HostTestQueueAnswer(0x5002);
  Script("key F3\nset 16641 \"" + bad + "\"\nkey F12\nkey F12\n");
  // The entry's results run the other way from WriteHandheldConfigFile's: 0 after a clean save, 1
  // here, where the file could not be written.
  EXPECT_EQ(MenuHandheldSettings(), 1);
  EXPECT_EQ(Failures(), "");
  CMobile saved;
  saved.LoadSettings();
  EXPECT_EQ(std::string(saved.settings.directory), bad);
}

}  // namespace
}  // namespace mesora::test
