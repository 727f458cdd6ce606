#pragma once
// Screen preparation shared by the module's dialogs at their start event.
namespace mesora {

// Control of the dialogs under which the on-screen keyboard is placed.
inline constexpr int kKeyboardPlaceControl = 26036;

// Called by a dialog at its start (event -2). On a host with the element
// panel lock set, in large-screen mode or with the touch screen and the
// on-screen keyboard option both on: places the dialog again where it is,
// switches the on-screen keyboard on with the given layout and shows it
// under control 26036 (under the dialog when it has no such control).
// Elsewhere it does nothing.
void PrepareDialogScreen(int keyboardLayout);

}  // namespace mesora
