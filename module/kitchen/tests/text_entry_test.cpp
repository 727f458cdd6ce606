// The small text entry: the text kept to its length, checked before OK.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "module/printing/tests/printer_folder_fixture.h"
#include "module/screen/text_entry.h"
#include "module/inc/run_dialog.h"
#include "module/templates/templates.h"

namespace mesora {
namespace {

// Refuses an empty text. The message has to be filled in before a non-zero return, as it is what
// the user is shown.
struct NotEmpty : OvNapisWprowadz {
  using OvNapisWprowadz::OvNapisWprowadz;
  int Validate(const char* text, char* message) override {
    if (*text) return 0;
    std::strcpy(message, "Wpisz tekst");
    return 1;
  }
};

// The first run goes through a refusal: the emptied field fails the check, the screen stays, and
// the second OK brings an 18-character text that ends as 10 characters plus the terminator, the
// full size of the array. The same object then runs again and is cancelled.
TEST_F(KitchenFolder, TextEntryKeepsItsLengthAndItsCheck) {
  ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
  HostTestDialogFailures(1);
  char text[11] = "stary";
  ASSERT_EQ(HostTestSetDialogScript("expect-text 17665 \"stary\"\nset 17665 \"\"\nclick 20481\n"
                                    "set 17665 \"bardzo długi tekst\"\nclick 20481\n"),
            0);
  NotEmpty entry(text, 10, 1);
  EXPECT_EQ(entry.Run(), 20481);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_EQ(std::strlen(text), 10u) << "cut to its maximum length";
  ASSERT_EQ(HostTestSetDialogScript("set 17665 \"x\"\nclick 20482\n"), 0);
  // Run writes into text itself, so the comparison needs a copy made beforehand.
  const std::string before = text;
  EXPECT_EQ(entry.Run(), 20482);
  EXPECT_EQ(before, text) << "unchanged after Cancel";
  HostTestSetDialogScript(nullptr);
}

// A check that fails drops the OK behind the host edge: the screen goes on,
// the text stays as it was and the failure is in the host's exception log.
struct FailingCheck : OvNapisWprowadz {
  using OvNapisWprowadz::OvNapisWprowadz;
  int Validate(const char*, char*) override { throw std::runtime_error("sprawdzenie tekstu"); }
};

// The expect-text after the failed OK shows that the screen is still open with the typed text in
// it; Cancel then leaves the caller's array at "stary".
TEST_F(KitchenFolder, TextEntryWhoseCheckFailsStaysOpenAndKeepsTheText) {
  ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
  HostTestDialogFailures(1);
  char text[11] = "stary";
  ASSERT_EQ(HostTestSetDialogScript("set 17665 \"nowy\"\nclick 20481\nexpect-text 17665 \"nowy\"\nclick 20482\n"), 0);
  FailingCheck entry(text, 10, 1);
  EXPECT_EQ(entry.Run(), 20482);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_STREQ(text, "stary");
  EXPECT_NE(Text("LOG/ORVANTA.EXC").find("sprawdzenie tekstu"), std::string::npos);
  HostTestSetDialogScript(nullptr);
}

// What the entry's screen looked like when OK was pressed on it.
struct Measured : OvNapisWprowadz {
  using OvNapisWprowadz::OvNapisWprowadz;
  // Validate runs while the screen is still open, which is why the placements and keyboard
  // switches are taken here: once Run has returned, the controls are gone. Returning 0 lets the OK
  // go through.
  int Validate(const char*, char*) override {
    HostGetControlPlacement(0, &self);
    HostGetControlPlacement(0x4501, &field);
    HostGetControlPlacement(dialogs::kOk, &ok);
    switches = HostScreenKeyboardState();
    return 0;
  }
  HostPlacement self{}, field{}, ok{};
  HostScreenKeyboardSwitches switches{};
};

// A screen with a button that opens the entry, as a caller does.
struct Caller : WDialogBase {
  Caller(Measured* entry, int button) : entry_(entry), button_(button) {}
  // OK opens the entry instead of ending this screen: kHandled keeps the caller open, so the
  // script needs a later Cancel to close it. The button's place is taken before Run, while the
  // caller's own controls are the ones being asked about.
  int HandleEvent(short id, short event) override {
    if (event == dialogs::kCommand && id == dialogs::kOk) {
      HostGetControlPlacement(button_, &button);
      entry_->Run();
      return dialogs::kHandled;
    }
    return dialogs::kDefault;
  }
  Measured* entry_;
  int button_;
  HostPlacement button{};
};

// The expected sizes follow from the length: the field is maxLength + 2 wide and one more for a
// single row (80 gives 83, 10 in three rows gives 12). The screen is the field plus 2 but 32 at
// the least in these cases, and its height is the rows plus 4.
TEST_F(KitchenFolder, TextEntryOpensAtItsCallerWithTheFieldOfItsLengthAndItsKeyboard) {
  ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
  struct Case {
    int maxLength, rows, options;
    int fieldWidth, fieldHeight, width, height;
    const char* keyboardCalls;
    bool switchesOn;
  };
  const Case cases[] = {
      {80, 1, 0, 83, 1, 85, 5, "", false},  // wider than the template's 58 columns, moved left to fit
      {10, 3, OvNapisWprowadz::kKeyboardKind2, 12, 3, 32, 7, "Select(2);", false},
      {20, 1, OvNapisWprowadz::kKeyboardAtField, 23, 1, 32, 5, "Init(0);", false},
      {20, 1, OvNapisWprowadz::kKeyboardSwitch1 | OvNapisWprowadz::kKeyboardSwitch2, 23, 1, 32, 5, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxLength * 100 + c.options);
    HostTestDialogFailures(1);
    HostTestScreenCalls(1);
    HostScreenKeyboardState() = HostScreenKeyboardSwitches{{0, 0, 0, 0, 0}};
    char text[101] = "opis";
    Measured entry(dialogs::kCancel, text, c.maxLength, c.rows, c.options);
    Caller caller(&entry, dialogs::kCancel);
    char owned[401] = {};
    // The same ids reach two screens in turn: the first 20481 is the caller's button, the second
    // is the entry's OK, and 20482 closes the caller.
    ASSERT_EQ(HostTestSetDialogScript("click 20481\nset 17665 \"nowy opis\"\nclick 20481\nclick 20482\n"), 0);
    RunDialogWithSlots(&caller, 32206, owned);
    EXPECT_STREQ(HostTestDialogFailures(1), "");
    EXPECT_STREQ(text, "nowy opis");
    EXPECT_EQ(entry.field.width, c.fieldWidth);
    EXPECT_EQ(entry.field.height, c.fieldHeight);
    EXPECT_EQ(entry.self.width, c.width);
    EXPECT_EQ(entry.self.height, c.height);
    EXPECT_EQ(entry.ok.y, c.fieldHeight + 2) << "the buttons under the field";
    // The entry starts at the caller's button but has to end within 100 columns: at 85 wide it can
    // start no further right than 15.
    EXPECT_EQ(entry.self.x, std::min<int>(caller.button.x, 100 - c.width));
    EXPECT_EQ(entry.self.y, caller.button.y);
    const std::string calls = HostTestScreenCalls(1);
    EXPECT_NE(calls.find(c.keyboardCalls), std::string::npos) << calls;
    if (c.options & OvNapisWprowadz::kKeyboardAtField) EXPECT_NE(calls.find("PlaceAt("), std::string::npos) << calls;
    EXPECT_EQ(entry.switches.switches[0] == 1 && entry.switches.switches[1] == 1, c.switchesOn);
    EXPECT_EQ(HostScreenKeyboardState().switches[0], 0) << "the caller's keyboard switches are back";
  }
  HostTestSetDialogScript(nullptr);
}

}  // namespace
}  // namespace mesora
