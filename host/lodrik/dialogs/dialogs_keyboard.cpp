// The on-screen keyboard calls of the dialogs. They go to the on-screen
// keyboard journal; with a window system the keyboard's window shows too.
#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/dialogs/host_windows.h"
#include "host/lodrik/core/lodrik.h"
#include "hostapi/lodrik_exports.h"

namespace lodrik {

void HostSetScreenKeyboardLayout(int layout, int option) { JournalScreenCall(Format("Layout(%d,%d);", layout, option)); }
void HostPlaceScreenKeyboard(int x, int y) { JournalScreenCall(Format("PlaceAt(%d,%d);", x, y)); }
namespace {
bool g_keyboardShown = false;
}  // namespace

void HostShowScreenKeyboard(int show) {
  JournalScreenCall(Format("Show(%d);", show));
  g_keyboardShown = show != 0;
  ScreenKeyboardWindow(show != 0);
}
// In a window the keyboard's window is visible however it was opened.
int HostScreenKeyboardVisible() { return g_keyboardShown || ScreenKeyboardWindowShown() ? 1 : 0; }
void HostSetScreenKeyboardColor(uint32_t colour) {
  JournalScreenCall(Format("Colour(%06X);", colour));
  ColourScreenKeyboardWindow(colour);
}

}  // namespace lodrik
