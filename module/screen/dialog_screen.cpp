// The screen options a full-screen dialog sets at its start.
#include "module/screen/dialog_screen.h"

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "module/inc/trace.h"
#include "platform/types.h"

namespace mesora {

void PrepareDialogScreen(int keyboardLayout) {
  MESORA_TRACE(-60701);
  if (HostElementPanelLock() == 0) return;
  const bool touchKeyboard = HostTouchScreenFlag() != 0 && HostScreenKeyboardOption() != 0;
  // The touch keyboard needs both its flags, but large-screen mode is enough without them.
  if (HostLargeScreenFlag() == 0 && !touchKeyboard) return;
  HostPlacement place{};
  if (HostGetControlPlacement(0, &place) == 0) HostSetControlPlacement(0, &place);
  RECT area{};
  // A nonzero answer means the place control is missing; the area of control 0, the dialog itself,
  // is used instead.
  if (HostGetControlArea(kKeyboardPlaceControl, &area, nullptr) != 0) HostGetControlArea(0, &area, nullptr);
  HostScreenKeyboardSwitches& keyboard = HostScreenKeyboardState();
  const int32_t switches[5] = {1, 1, 1, 1, 0};
  for (int i = 0; i < 5; ++i) keyboard.switches[i] = switches[i];
  // Switches and layout are set first and the keyboard is shown last, at the lower left corner of
  // the chosen area.
  HostSetScreenKeyboardLayout(keyboardLayout, 5);
  HostPlaceScreenKeyboard(area.left, area.bottom);
  HostShowScreenKeyboard(1);
}

}  // namespace mesora
