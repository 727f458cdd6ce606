// The stand-in's side of the restaurant's full screen: input and screen
// modes, the full-screen count, the touch set-up, the program's end (kept,
// not done, so a script or a test sees it) and the controls' objects. Every
// call is written into a journal the tests read.
#include <mutex>
#include <string>

#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "hostapi/lodrik_exports.h"

namespace lodrik {
namespace {

std::mutex g_mutex;
std::string g_journal;
int g_inputMode = 0;
int g_fullScreen = 0;

void Note(const char* what, int value) {
  std::lock_guard lock(g_mutex);
  g_journal += what;
  g_journal += ':';
  g_journal += std::to_string(value);
  g_journal += ';';
}

}  // namespace

int HostSetInputMode(int mode) {
  Note("input", mode);
  std::lock_guard lock(g_mutex);
  const int before = g_inputMode;
  g_inputMode = mode;
  return before;
}

int HostFullScreenLevel(int delta) {
  Note("full", delta);
  std::lock_guard lock(g_mutex);
  g_fullScreen += delta;
  if (g_fullScreen < 0) g_fullScreen = 0;
  return g_fullScreen;
}

void HostTouchModeSetup(int mode) { Note("touchsetup", mode); }
void HostTouchModeCursor(int mode) { Note("cursor", mode); }

int HostStationInputSettings(int32_t* first, int32_t* second) {
  if (first) *first = 0;
  if (second) *second = 0;
  return 0;
}

int HostCustomBackground() { return 0; }

void HostExitProgram(int code) { Note("exit", code); }

int HostKeyboardReaderInput(int character, int) {
  Note("reader", character);
  HostTestQueueKey(character, 0);
  return 0;
}

HostControlObject* HostControlObjectSlot(int controlId) {
  auto* d = reinterpret_cast<RunningDialog*>(HostCurrentDialog(0));
  ControlState* c = d ? d->Find(controlId) : nullptr;
  return c ? c->object.get() : nullptr;
}

const char* HostTestFloorCalls(int clear) {
  std::lock_guard lock(g_mutex);
  static thread_local std::string copy;
  copy = g_journal;
  if (clear) g_journal.clear();
  return copy.c_str();
}

}  // namespace lodrik
