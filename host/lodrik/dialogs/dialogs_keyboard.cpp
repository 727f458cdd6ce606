// The on-screen keyboard calls of the dialogs. They go to the on-screen
// keyboard journal and are said on standard output; with a window system
// the keyboard's window shows too.
#include <cstdio>
#include <mutex>
#include <string>

#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/dialogs/host_windows.h"
#include "host/lodrik/core/lodrik.h"
#include "hostapi/lodrik_exports.h"

namespace lodrik {

namespace {
std::mutex g_mutex;
bool g_keyboardShown = false;
bool g_placed = false;  // a point given since the keyboard last opened otherwise
int g_layout = 0, g_layoutOption = 0, g_placeX = 0, g_placeY = 0;

// Headless the host says when its keyboard shows (with the layout and the
// screen point it was put under) and when it goes.
void Echo(const std::string& line) {
  if (!Settings().echoBoxes) return;
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}
}  // namespace

void HostSetScreenKeyboardLayout(int layout, int option) {
  JournalScreenCall(Format("Layout(%d,%d);", layout, option));
  std::lock_guard lock(g_mutex);
  g_layout = layout;
  g_layoutOption = option;
}
void HostPlaceScreenKeyboard(int x, int y) {
  JournalScreenCall(Format("PlaceAt(%d,%d);", x, y));
  {
    std::lock_guard lock(g_mutex);
    g_placeX = x;
    g_placeY = y;
    g_placed = true;
  }
  PlaceScreenKeyboardWindow();
}

bool ScreenKeyboardPoint(POINT* at) {
  std::lock_guard lock(g_mutex);
  if (g_placed && at) *at = POINT{g_placeX, g_placeY};
  return g_placed;
}
void ForgetScreenKeyboardPoint() {
  std::lock_guard lock(g_mutex);
  g_placed = false;
}

void HostShowScreenKeyboard(int show) {
  JournalScreenCall(Format("Show(%d);", show));
  std::string said;
  {
    std::lock_guard lock(g_mutex);
    if (show) said = Format("[klawiatura ekranowa %d: układ %d,%d, pod %d,%d]", show, g_layout, g_layoutOption, g_placeX, g_placeY);
    else if (g_keyboardShown) said = "[klawiatura ekranowa ukryta]";
    g_keyboardShown = show != 0;
  }
  if (!said.empty()) Echo(said);
  ScreenKeyboardWindow(show != 0);
}
// In a window the keyboard's window is visible however it was opened.
int HostScreenKeyboardVisible() { return g_keyboardShown || ScreenKeyboardWindowShown() ? 1 : 0; }
void HostSetScreenKeyboardColor(uint32_t colour) {
  JournalScreenCall(Format("Colour(%06X);", colour));
  ColourScreenKeyboardWindow(colour);
}

}  // namespace lodrik
