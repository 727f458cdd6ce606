/*
 * Checks which adjustable object answers for a dialog. A dialog without an adjustable part falls
 * back to the one global module screen, a dialog with such a part answers for itself, and a
 * proxied one hands over to its parent once that is set.
 */
#include <gtest/gtest.h>

#include "hostapi/buttons.h"
#include "hostapi/dialogs.h"
#include "module/screen/screen_object.h"

namespace mesora {
namespace {

struct PlainDialog : WDialogBase {};
struct AdjustableDialog : WDialogBase, OvAdjustable {};
struct ProxiedDialog : WDialogBase, virtual OvAdjustableProxy, OvAdjustable {};

TEST(ScreenObject, TheGlobalScreenStartsEmpty) {
  // Before any use the screen has value -1 and a rectangle of zero width.
  OvAdjustable* s = GetModuleScreen();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s, GetModuleScreen());
  EXPECT_EQ(s->Value(), -1);
  EXPECT_EQ(s->ScreenRect().right - s->ScreenRect().left, 0);
  EXPECT_EQ(static_cast<OvAdjustableWindow*>(s)->Name(), "EkranMesora");
}

TEST(ScreenObject, OwnerOfADialog) {
  PlainDialog plain;
  EXPECT_EQ(GetAdjustableOwner(&plain), GetModuleScreen());
  AdjustableDialog own;
  EXPECT_EQ(GetAdjustableOwner(&own), static_cast<OvAdjustable*>(&own));
  ProxiedDialog proxied;
  EXPECT_EQ(GetAdjustableOwner(&proxied), static_cast<OvAdjustable*>(&proxied));  // no target: its own part
  OvAdjustableWindow target("cel");
  proxied.SetParent(static_cast<OvAdjustable*>(&target));
  EXPECT_EQ(GetAdjustableOwner(&proxied), static_cast<OvAdjustable*>(&target));
}

}  // namespace
}  // namespace mesora
