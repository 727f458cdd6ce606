// The operator editor with a reader in keyboard emulation: a card, key or
// scanner read while the editor is open types into its focused field (the
// reader started for the editor's time when none runs); typed text as the
// keyboard gives it; the editor's tables and button layout.
#include <gtest/gtest.h>

#include <functional>
#include <cstring>
#include <string>
#include <thread>

#include "hostapi/host_slots.h"
#include "module/login/editor_reader.h"
#include "module/login/login_reader.h"
#include "module/floor/operator_tables.h"
#include "module/core/opcje.h"
#include "module/core/settings_store.h"
#include "module/operators/tests/operators_fixture.h"
#include "module/login/tests/reader_peer.h"
#include "module/operators/operator_list.h"
#include "module/buttons/button_bars.h"
#include "module/templates/templates.h"

namespace {

using namespace mesora;

class EditorTyping : public test::OperatorsFolderTest {
 protected:
  void SetUp() override {
    OperatorsFolderTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    HostTestSetDialogScript(nullptr);
    HostTestTypedText(1);
    LogerClearConfig();
    // What the start-up installs: the login's reader and the floor's tables.
    SetOperatorEditorReaderRunner(&RunWithEditorReader);
    tablesBefore_ = SetOperatorTableAssignments(&TheFloorOperatorTables());
  }
  void TearDown() override {
    SetOperatorTableAssignments(tablesBefore_);
    SetOperatorEditorReaderRunner(nullptr);
    LogerOff();
    LogerClearConfig();
    for (int com = 1; com <= 4; ++com) HostTestSetComDevice(com, nullptr);
    HostTestSetDialogScript(nullptr);
    OperatorsFolderTest::TearDown();
  }
  static void SetLoginMode(int mode, uint16_t magneticOptions = 0) {
    COpcjeOgolne o;
    o.Data().login.loginMode = static_cast<uint16_t>(mode);
    o.Data().magneticOptions = magneticOptions;
    ASSERT_EQ(o.Save(), 0);
  }
  // Runs the editor over a fresh record; `typing` runs on another thread
  // once the editor has started.
  static OperatorEditorRecord Edit(const std::string& script, const std::function<void()>& typing) {
    EXPECT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    HostTestDialogJournal(1);
    std::thread t([&] {
      if (test::WaitUntil([] { return std::string(HostTestDialogJournal(0)).find("32184 ") != std::string::npos; }, 20000))
        typing();
    });
    OperatorEditorRecord r{};
    EditOperatorRecord(&r);
    t.join();
    return r;
  }

 private:
  OperatorTableAssignments* tablesBefore_ = nullptr;
};

TEST_F(EditorTyping, AReaderTypesTheCodeIntoTheFocusedField) {
  const std::string frame = std::string("\x02") + "7601" + "0123456789AB" + "\x03";
  struct Case {
    int type;
    const char* param;  // "Loger" "Param"
    int com;
    std::string sent;
    const char* typed;
  } cases[] = {
      {2, "1,0,0,0,0,0", 1, "%B1?;2222?\r", "2222"},             // magnetic card, track 2
      {10, "3,5,0,0,0,0", 3, "4711\r\n", "4711"},                // scanner
      {5, "3,5,0,0,0,0", 2, frame, "AB8967452301"},              // framed key reader
  };
  for (const Case& c : cases) {
    test::PtyReaderPeer peer;
    HostTestSetComDevice(c.com, peer.Path().c_str());
    IniFileCall(2, "Loger", "Param", "%s", c.param);
    SetLoginMode(c.type, 0x2);  // the magnetic reader takes track 2
    const std::string script = std::string("focus 16652\nwait-text 16652 \"") + c.typed + "\" 20000\nclick 20481\n";
    LogerSetInput("1111");  // who is logged in
    const OperatorEditorRecord r = Edit(script, [&] { peer.Send(c.sent); });
    EXPECT_STREQ(HostTestDialogFailures(0), "") << c.type;
    EXPECT_STREQ(r.identifier, c.typed) << c.type;
    // The reader the editor started for itself is stopped again, with
    // keyboard emulation off.
    EXPECT_EQ(+Loger().active, 0) << c.type;
    EXPECT_EQ(+Loger().keyboardEmulation, 0) << c.type;
    // The card given to the edited operator logs nobody in.
    char code[kIdentifierSize];
    EXPECT_TRUE(LogerGetInput(code));
    EXPECT_STREQ(code, "1111") << c.type;
    HostTestSetComDevice(c.com, nullptr);
  }
}

TEST_F(EditorTyping, TypedTextIsKeyedAsTheKeyboardGivesIt) {
  // A backspace takes a character back; a carriage return is the Enter key,
  // not a character of the field.
  const OperatorEditorRecord r =
      Edit("wait-text 16639 \"Ewa\" 20000\nclick 20481\n", [] { HostTypeText("Ewx\ba\r"); });
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_STREQ(r.name, "Ewa");
  EXPECT_NE(std::string(HostTestDialogJournal(0)).find("32184 1 13 ->"), std::string::npos);
  EXPECT_STREQ(HostTestTypedText(1), "Ewx\ba\r");
  // With no dialog running the keys reach no one and are not kept.
  HostTypeText("lost");
  EXPECT_EQ(HostTestPendingTypedKeys(0), 0);
  // A step that waits in vain says what the field shows.
  EXPECT_EQ(HostTestSetDialogScript("wait-text 16639 \"Jan\" 50\nclick 20481\n"), 0);
  OperatorEditorRecord none{};
  EditOperatorRecord(&none);
  EXPECT_NE(std::string(HostTestDialogFailures(0)).find("wait-text 16639: \"\" shown, \"Jan\" expected"),
            std::string::npos)
      << HostTestDialogFailures(0);
}

TEST_F(EditorTyping, ButtonsAreEditedOverTheOperatorsOwnLayout) {
  // The station's layout before, given back afterwards.
  std::memcpy(CurrentButtonBarLayout(), DefaultButtonBarLayout(), sizeof(ButtonBarLayout));
  CurrentButtonBarLayout()[3] = 7;
  ButtonBarLayout station;
  std::memcpy(station, CurrentButtonBarLayout(), sizeof station);
  struct Case {
    const char* script;
    int placed;  // byte 45 (set 6, first position) afterwards
  } cases[] = {
      // set 6, its first position, the list's second command; OK
      {"click 15872\nclick 17750\nclick 17735\nclick 17667\nclick 20481\nclick 20481\n", 2},
      // the same, cancelled: the operator's layout stays
      {"click 15872\nclick 17750\nclick 17735\nclick 17667\nclick 20482\nclick 20481\n", 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(HostTestSetDialogScript(c.script), 0);
    OperatorEditorRecord r{};
    r.number = 4;
    const int changed = EditOperatorRecord(&r);
    EXPECT_STREQ(HostTestDialogFailures(0), "") << c.script;
    EXPECT_EQ(changed != 0, c.placed != 0) << c.script;
    EXPECT_EQ(+r.buttonLayout[45], c.placed) << c.script;
    EXPECT_EQ(std::memcmp(CurrentButtonBarLayout(), station, sizeof station), 0) << c.script;
  }
}

// The tables belong to a stored operator: a new one is stored first (his
// number drawn then), a stored one goes to them at once (here: no hall has
// any tables).
TEST_F(EditorTyping, TablesGoToAStoredOperator) {
  for (const int16_t number : {int16_t{0}, int16_t{4}}) {
    HostTestClearBoxes(0);
    ASSERT_EQ(HostTestSetDialogScript("set 16639 \"Nowy\"\nclick 15360\nclick 20481\n"), 0);
    OperatorEditorRecord r{};
    r.number = number;
    EditOperatorRecord(&r);
    ASSERT_GE(HostTestBoxCount(0), 1) << number;
    EXPECT_NE(std::string(HostTestBoxText(0, 1)).find("Na żadnej sali nie ma jeszcze stolików!"), std::string::npos)
        << HostTestBoxText(0, 1);
    if (number == 0) {
      EXPECT_GT(r.number, 0);
      CKelner k;
      WaiterRecord w{};
      EXPECT_GT(k.FindOperatorByNumber(&w, r.number), 0);
      EXPECT_STREQ(w.name, "Nowy");
    } else {
      EXPECT_EQ(r.number, 4);
    }
  }
}

}  // namespace
