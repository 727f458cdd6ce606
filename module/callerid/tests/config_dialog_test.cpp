// The configuration dialog run by the host's scripted dialogs: the pages
// painted, the controls a device type allows, the parameters of the
// exchanges, restarts only after a change, the modem check, and the
// day's calls reloaded by the timer.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "module/callerid/config_dialog.h"
#include "module/callerid/serial_modem.h"
#include "module/callerid/tests/callerid_fixture.h"
#include "module/callerid/tests/modem_peer.h"
#include "platform/canvas.h"

namespace mesora::test {
namespace {

// Plays scripts of clicks, keys and expectations against the caller-ID configuration dialog and
// checks what the run leaves behind: pictures, settings, message boxes and the return value. A
// scripted test writes the ini values first, queues the answers the host's own dialogs will give,
// hands over the script, then creates the dialog and calls RunConfiguration. Expectations inside a
// script are collected by the host and read through Failures after the run. The last test needs no
// script and calls the dialog's event handlers itself.
std::string ScriptText(const char* name) {
  std::ifstream in(std::string(MESORA_SOURCE_DIR) + "/demo/scripts/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ConfigDialog : public CallerIdTest {
 protected:
  // Starts from a modem (type 1) on COM2. A test that needs another device writes the same keys
  // again before it creates the dialog.
  void SetUp() override {
    CallerIdTest::SetUp();
    Ini("Param", "1,t01s.txt,baza.mdb");
    Ini("Port", "2,0,0,0,0");
  }
  std::string Failures() { return HostTestDialogFailures(1); }
};

TEST_F(ConfigDialog, TheScreensArePainted) {
  const std::filesystem::path pictures = std::filesystem::path(MESORA_BIN_DIR) / "pictures";
  std::filesystem::create_directories(pictures);
  HostTestSetPictureFolder(pictures.string().c_str());
  WriteLog("2026.12.19\t10:01:00\t221234567\t\tJan Kowalski\t\n2026.12.19\t10:12:00\t600100200\t\t\t\n");
  ASSERT_EQ(HostTestSetDialogScript(ScriptText("callerid-configuration.txt").c_str()), 0);
  CKonfiguracjaCallerID dialog;
  EXPECT_EQ(dialog.RunConfiguration(), 0);
  HostTestSetPictureFolder(nullptr);
  EXPECT_EQ(Failures(), "");
  // The page shown has the white tab: the first, second, third one.
  const struct {
    const char* name;
    int shownTab;
  } probes[] = {{"callerid-31896-ustawienia.png", 0}, {"callerid-31896-bazy.png", 1}, {"callerid-31896-telefony.png", 2}};
  // One probe point inside each tab, at x = 49, 256 and 499.
  const int tabX[3] = {1 * 9 + 40, 24 * 9 + 40, 51 * 9 + 40};
  for (const auto& p : probes) {
    SCOPED_TRACE(p.name);
    const platform::Image image = platform::Image::LoadPng((pictures / p.name).string());
    ASSERT_GT(image.Width(), 0);
    // All three tabs are probed in each picture, so a second white tab fails as surely as a
    // missing one.
    for (int t = 0; t < 3; ++t) {
      const bool white = image.Pixel(tabX[t], 26 + 3) == RGB(255, 255, 255);
      EXPECT_EQ(white, t == p.shownTab) << t;
    }
  }
  // The recent-calls page lists the newest call first, highlighted.
  const platform::Image calls = platform::Image::LoadPng((pictures / "callerid-31896-telefony.png").string());
  EXPECT_EQ(calls.Pixel(30, 26 + 3 * 20 + 10), RGB(44, 82, 130));
  for (const char* name : {"callerid-31944.png", "callerid-31940.png"})
    EXPECT_GT(platform::Image::LoadPng((pictures / name).string()).Width(), 0) << name;
}

TEST_F(ConfigDialog, TheDeviceTypeDecidesWhichControlsWork) {
  Ini("Port", "0,0,0,0,0");
  // Control 16643 picks the device type. The steps build on each other: choosing 3 in 16652 turns
  // 16661 and 16671 off, type 5 brings 16652 and 16671 back but not 16661, and type 3 turns 16661
  // on again.
  ASSERT_EQ(HostTestSetDialogScript("expect-state 16661 2 1\n"
                                    "expect-state 16671 2 1\n"
                                    "expect-state 16672 2 1\n"
                                    "expect-state 16652 2 0\n"
                                    "choose 16652 3\n"
                                    "expect-state 16661 2 0\n"
                                    "expect-state 16671 2 0\n"
                                    "choose 16643 5\n"
                                    "expect-state 16661 2 0\n"
                                    "expect-state 16652 2 1\n"
                                    "expect-state 16671 2 1\n"
                                    "choose 16643 3\n"
                                    "expect-state 16661 2 1\n"
                                    "expect-state 16651 2 1\n"
                                    "key Esc\n"),
            0);
  CKonfiguracjaCallerID dialog;
  EXPECT_EQ(dialog.RunConfiguration(), 0);
  EXPECT_EQ(Failures(), "");
}

TEST_F(ConfigDialog, ExchangeParametersTakeTheirDefaultPortOnlyWhenNoneIsStored) {
  struct Case {
    int type;
    const char* tcp;
    int port;
  };
  // A stored port of 0 counts as none, so type 4 gets 5524 and type 5 gets 5001, while a stored
  // 6000 stays.
  const Case cases[] = {{4, "0,,9", 5524}, {5, "0,,9", 5001}, {5, "6000,,9", 6000}};
  for (const Case& c : cases) {
    Ini("Param", (std::to_string(c.type) + ",t01s.txt,baza.mdb").c_str());
    Ini("TCP", c.tcp);
    HostTestQueueAddressDialog("127.0.0.9");
    HostTestCallerIdDialogs(1);
    // For type 4 a second window follows the address: F12 accepts the password there, and Esc then
    // closes the main dialog. The run returns 0, yet dialog.settings still holds what was entered.
    ASSERT_EQ(HostTestSetDialogScript(c.type == 4 ? "click 16661\nset 16642 \"77\"\nkey F12\nkey Esc\n"
                                                  : "click 16661\nkey Esc\n"),
              0);
    CKonfiguracjaCallerID dialog;
    EXPECT_EQ(dialog.RunConfiguration(), 0);
    EXPECT_EQ(Failures(), "");
    // The unary plus hands gtest a copy of the value instead of a reference to the field itself.
    EXPECT_EQ(+dialog.settings.exchangePort, c.port) << c.type;
    EXPECT_EQ(+dialog.settings.reservedTcp, 0);
    EXPECT_STREQ(dialog.settings.exchangeAddress, "127.0.0.9");
    EXPECT_EQ(+dialog.settings.slicanPassword, c.type == 4 ? 77 : 0);
    // The host's dialog is offered the type's default port even when another is stored: in the
    // third case it is given 5001 while exchangePort stays 6000.
    EXPECT_EQ(std::string(HostTestCallerIdDialogs(1)),
              "address 4 " + std::to_string(c.type == 4 ? 5524 : 5001) + " ;");
  }
}

TEST_F(ConfigDialog, SerialParametersGoThroughTheHostsDialog) {
  // Mask 15 has its four low bits set and so covers words 0 to 3. The speed takes 5 and the parity
  // 3, but the fifth word, 2, must not reach flowControl.
  const int16_t words[5] = {5, 2, 2, 3, 2};
  HostTestQueueSerialDialog(words);
  ASSERT_EQ(HostTestSetDialogScript("click 16661\nkey Esc\n"), 0);
  CKonfiguracjaCallerID dialog;
  dialog.RunConfiguration();
  EXPECT_EQ(+dialog.settings.speedIndex, 5);
  EXPECT_EQ(+dialog.settings.parity, 3);
  EXPECT_EQ(+dialog.settings.flowControl, 0) << "mask 15 leaves the flow word alone";
  EXPECT_STREQ(HostTestCallerIdDialogs(1), "serial 15 0,0,0,0,0;");
}

TEST_F(ConfigDialog, OnlyAChangeRestartsTheDevice) {
  struct Case {
    const char* script;
    int applied;
  };
  // A restart needs both a changed setting and F12. Accepting without a change, opening and
  // leaving other controls, or choosing a new type and pressing Esc all return 0.
  const Case cases[] = {
      {"key F12\n", 0},
      {"click 16690\nclick 16680\nkey F12\n", 0},
      {"choose 16643 0\nkey Esc\n", 0},
      {"choose 16643 0\nkey F12\n", 1},
  };
  for (const Case& c : cases) {
    // Written again for each case, so that choosing type 0 is a real change from 3.
    Ini("Param", "3,t01s.txt,baza.mdb");
    ASSERT_EQ(HostTestSetDialogScript(c.script), 0);
    CKonfiguracjaCallerID dialog;
    EXPECT_EQ(dialog.RunConfiguration(), c.applied) << c.script;
    EXPECT_EQ(Failures(), "");
    CallerIdSettings stored;
    LoadCallerIdOptions(&stored);
    EXPECT_EQ(+stored.deviceType, c.applied ? 0 : 3) << c.script;
  }
}

TEST_F(ConfigDialog, CheckingASilentModem) {
  ModemPeer modem;
  modem.DefaultAnswer("");
  HostTestSetComDevice(2, modem.Path().c_str());
  const ModemTiming saved = SerialModemTiming();
  SerialModemTiming().idleMs = 2;
  // Switching on succeeds although the modem answers nothing; the silence shows up in the check
  // that F4 starts.
  ASSERT_EQ(CallerIdOn(), 1);
  // The first Esc leaves the check window, the second the configuration dialog.
  ASSERT_EQ(HostTestSetDialogScript("click 16672\n"
                                    "expect-state 15872 2 0\n"
                                    "key F4\n"
                                    "expect-text 16662 \"modem nie odpowiedział\"\n"
                                    "expect-text 16663 \"\"\n"
                                    "key Esc\n"
                                    "key Esc\n"),
            0);
  CKonfiguracjaCallerID dialog;
  dialog.RunConfiguration();
  EXPECT_EQ(Failures(), "");
  // The device is switched off while its peer still exists; the shared timing and the COM2 mapping
  // go back afterwards, so later tests find them unchanged.
  CallerIdOff(kCallerIdModem);
  SerialModemTiming() = saved;
  HostTestSetComDevice(2, nullptr);
}

TEST_F(ConfigDialog, TheTestPromptShowsTheNumberTypedIntoIt) {
  HostTestQueueInputText("221234567");
  ASSERT_EQ(HostTestSetDialogScript("click 16671\nkey Esc\n"), 0);
  CKonfiguracjaCallerID dialog;
  dialog.RunConfiguration();
  EXPECT_EQ(Failures(), "");
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "Użyj przycisku 'Zastosuj', gdy zmieniasz/włączasz sposób identyfikacji");
  EXPECT_EQ(boxes[1], "Numer telefonu: 221234567");
  EXPECT_EQ(CallerIdStateRecord().typeNumbers.load(), 0);
}

TEST_F(ConfigDialog, TheTimerReloadsTheDaysCallsWhenTheLogChanges) {
  CKonfiguracjaCallerID dialog;
  // Loading first gives the timer a state to compare with; without it the tick below could not
  // show that the new call caused the reload.
  dialog.LoadCallLog();
  EXPECT_EQ(dialog.HandleEvent23(-1), 0);
  CallRecord call = Call("221234567", "10:30:00");
  HandleIncomingCall(&call);
  EXPECT_EQ(dialog.HandleEvent(0, dialogs::kTick), dialogs::kShowData);
  EXPECT_EQ(dialog.HandleEvent22(-1), 1);
  // The log has not changed since the last tick, so this one must not ask for the data to be shown
  // again.
  EXPECT_EQ(dialog.HandleEvent(0, dialogs::kTick), dialogs::kDefault);
}

}  // namespace
}  // namespace mesora::test
