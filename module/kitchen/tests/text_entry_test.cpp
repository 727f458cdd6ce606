// The small text entry: the text kept to its length, checked before OK.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "module/printing/tests/printer_folder_fixture.h"
#include "module/kitchen/text_entry.h"
#include "module/templates/templates.h"

namespace mesora {
namespace {

struct NotEmpty : OvNapisWprowadz {
  using OvNapisWprowadz::OvNapisWprowadz;
  int Validate(const char* text, char* message) override {
    if (*text) return 0;
    std::strcpy(message, "Wpisz tekst");
    return 1;
  }
};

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

}  // namespace
}  // namespace mesora
