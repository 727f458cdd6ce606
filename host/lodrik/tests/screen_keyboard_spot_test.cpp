// Where the on-screen keyboard goes beside the dialog it types into: never
// over the dialog's lower part; the dialog moves up when both fit.
#include <gtest/gtest.h>

#include "host/lodrik/dialogs/host_windows.h"

namespace {

TEST(ScreenKeyboardSpot, KeepsClearOfTheDialogsLowerPart) {
  const RECT monitor{0, 0, 1280, 800};
  const struct {
    const char* what;
    RECT dialog;
    POINT keyboard, dialogAt;
  } cases[] = {
      {"no dialog: the lower edge, centred", {}, {293, 574}, {0, 0}},
      {"a dialog clear of it stays", {100, 50, 700, 450}, {54, 574}, {100, 50}},
      {"a dialog over it moves up", {109, 117, 1171, 683}, {294, 574}, {109, 8}},
      {"a dialog too tall for both: the upper edge", {0, 0, 1280, 800}, {294, 0}, {0, 0}},
      {"centred on the dialog, inside the monitor", {1000, 100, 1280, 300}, {587, 574}, {1000, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const lodrik::ScreenKeyboardPlaces p = lodrik::ScreenKeyboardSpot(monitor, c.dialog, 693, 226);
    EXPECT_EQ(p.keyboard.x, c.keyboard.x);
    EXPECT_EQ(p.keyboard.y, c.keyboard.y);
    if (!IsRectEmpty(c.dialog)) {
      EXPECT_EQ(p.dialog.x, c.dialogAt.x);
      EXPECT_EQ(p.dialog.y, c.dialogAt.y);
    }
  }
  // On a second monitor the places are its own.
  const lodrik::ScreenKeyboardPlaces second = lodrik::ScreenKeyboardSpot({1280, 0, 2304, 768}, {}, 693, 226);
  EXPECT_EQ(second.keyboard.x, 1280 + (1024 - 693) / 2);
  EXPECT_EQ(second.keyboard.y, 768 - 226);
}

}  // namespace
