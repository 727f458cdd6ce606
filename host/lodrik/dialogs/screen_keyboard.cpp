// The host's touch-screen flag and on-screen keyboard. Every call is
// recorded in a journal that tests read; with a window system the keyboard
// also shows as a window (Init shows it, Select with a negative kind hides it).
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
std::string g_journal;

void Record(const char* call, int value) {
  std::lock_guard lock(g_mutex);
  g_journal += Format("%s(%d);", call, value);
}
}  // namespace

void JournalScreenCall(const std::string& entry) {
  std::lock_guard lock(g_mutex);
  g_journal += entry;
}

void HostScreenKeyboardInit(int mode) {
  Record("Init", mode);
  ForgetScreenKeyboardPoint();
  ScreenKeyboardWindow(true);
}
void HostScreenKeyboardPlace(int place) {
  Record("Place", place);
  PlaceScreenKeyboardWindow();  // clear of the dialog it types into
}
void HostSelectScreenKeyboard(int kind) {
  Record("Select", kind);
  if (kind >= 0 && Settings().echoBoxes) {
    std::printf("[klawiatura ekranowa nr %d]\n", kind);
    std::fflush(stdout);
  }
  if (kind < 0) ScreenKeyboardWindow(false);
}

const char* HostTestScreenCalls(int clear) {
  thread_local std::string keep;
  std::lock_guard lock(g_mutex);
  keep = g_journal;
  if (clear) g_journal.clear();
  return keep.c_str();
}

}  // namespace lodrik
