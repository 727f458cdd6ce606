// The screen preparation of dialogs at their start, inside a dialog the
// host runs from a script.
#include <gtest/gtest.h>

#include <string>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "module/screen/dialog_screen.h"
#include "module/templates/templates.h"

namespace mesora {
namespace {

int PrepareAtStart(short, short event) {
  if (event == dialogs::kStart) PrepareDialogScreen(2);
  return dialogs::kDefault;
}

TEST(PrepareDialogScreen, KeyboardOnlyWithThePanelLockAndALargeOrTouchScreen) {
  ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
  struct Case {
    int lock, large, touch, option;
    bool prepared;
  } cases[] = {
      {0, 1, 1, 1, false}, {1, 0, 0, 0, false}, {1, 0, 1, 0, false}, {1, 0, 0, 1, false},
      {1, 1, 0, 0, true},  {1, 0, 1, 1, true},  {5, 1, 1, 1, true},
  };
  // 31822 has no control 26036: the keyboard goes under the dialog, whose
  // area (60 x 20 cells and the title bar) ends at pixel row 426.
  const std::string shown = "Layout(2,5);PlaceAt(0,426);Show(1);";
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lock << c.large << c.touch << c.option);
    HostElementPanelLock() = c.lock;
    HostLargeScreenFlag() = c.large;
    HostTouchScreenFlag() = c.touch;
    HostScreenKeyboardOption() = c.option;
    HostScreenKeyboardState() = HostScreenKeyboardSwitches{{7, 7, 7, 7, 7}};
    HostTestScreenCalls(1);
    ASSERT_EQ(HostTestSetDialogScript("end 0x5002\n"), 0);
    EXPECT_EQ(HostRunDataDialog(31822, nullptr, &PrepareAtStart), dialogs::kCancel);
    EXPECT_EQ(std::string(HostTestScreenCalls(1)), c.prepared ? shown : "");
    const HostScreenKeyboardSwitches& k = HostScreenKeyboardState();
    if (c.prepared) {
      EXPECT_EQ(k.switches[0] + k.switches[1] + k.switches[2] + k.switches[3], 4);
      EXPECT_EQ(k.switches[4], 0);
    } else {
      EXPECT_EQ(k.switches[4], 7);
    }
  }
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  HostElementPanelLock() = 0;
  HostLargeScreenFlag() = 0;
  HostTouchScreenFlag() = 0;
  HostScreenKeyboardOption() = 0;
  HostTestSetDialogScript(nullptr);
}

}  // namespace
}  // namespace mesora
