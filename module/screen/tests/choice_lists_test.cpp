// The button-list choosers of the module core: the operator chooser run by
// a script from a control of a running dialog, chosen, taken with OK and
// cancelled.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "module/core/register_catalogue.h"
#include "module/operators/operator_chooser.h"
#include "module/screen/choice_lists.h"
#include "module/operators/kelner.h"
#include "module/core/registers.h"
#include "module/operators/tests/operators_fixture.h"
#include "module/templates/templates.h"

namespace {

using namespace mesora;

// A dialog whose drop-down 16643 opens the operator chooser on a tap.
class Outer : public WDialogBase {
 public:
  explicit Outer(OvSelectCombo& chooser) : chooser_(chooser) {}
  int HandleEvent(short controlId, short eventCode) override {
    if (controlId == 16643 && eventCode == dialogs::kCommand) {
      answers.push_back(chooser_.Choose(16643));
      return dialogs::kHandled;
    }
    return dialogs::kDefault;
  }
  std::vector<int> answers;

 private:
  OvSelectCombo& chooser_;
};

class ChoiceLists : public test::OperatorsFolderTest {
 protected:
  void SetUp() override {
    OperatorsFolderTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    HostTestSetDialogScript(nullptr);
  }
  void TearDown() override {
    HostTestSetDialogScript(nullptr);
    HostElementPanelLock() = 0;
    DataFolderTest::TearDown();
  }
};

TEST_F(ChoiceLists, OperatorChooserSetsItsControlOrZeroWhenCancelled) {
  CKelner k;
  for (int16_t n : {2, 3}) {
    WaiterRecord w{};
    w.number = n;
    w.type = kOperatorWaiter;
    std::snprintf(w.name, sizeof w.name, "%s", n == 2 ? "Anna" : "Bartek");
    ASSERT_EQ(k.SaveOperator(&w), 0);
  }
  ASSERT_GE(k.LoadedCount(), 2);
  std::vector<std::string> rows;
  for (int i = 1; i <= k.LoadedCount(); ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "%4d %s", k.GetOperator(i)->number, k.GetOperator(i)->name);
    rows.push_back(text);
  }
  HostElementPanelLock() = 1;
  OvSelectOperator chooser(nullptr, &k);
  Outer outer(chooser);
  // Tap: row 1 chosen; tap: OK takes the preset (the control's entry, 1);
  // tap: cancelled, the control goes to 0.
  std::string script = "click 16643\n";
  for (size_t i = 0; i < rows.size(); ++i)
    script += "expect-text " + std::to_string(16642 + i) + " \"" + rows[i] + "\"\n";
  script += "expect-state " + std::to_string(16642 + rows.size()) + " 0x800 1\n";
  script += "click 16643\nclick 16643\nclick 20481\nclick 16643\nclick 20482\nexpect-value 16643 0\n";
  ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
  std::vector<uint8_t> record(4096, 0);
  HostThunk* handler = HostMakeThunk(&outer, dialogs::kEventSlot);
  HostRunDialog(&outer, 31893, record.data(), &handler, 1);
  HostReleaseThunk(handler);
  EXPECT_EQ(outer.answers, (std::vector<int>{1, 1, 0}));
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  ReleaseButtonListDialog(&chooser);
  ReleaseButtonListDialog(&chooser);  // a second release does nothing
}

}  // namespace
