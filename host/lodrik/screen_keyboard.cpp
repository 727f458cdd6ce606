// The host's touch-screen flag and on-screen keyboard. Headless there is no
// keyboard to show: every call is recorded in a journal that tests read.
#include <mutex>
#include <string>

#include "host/lodrik/dialog_host.h"
#include "host/lodrik/lodrik.h"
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

void HostScreenKeyboardInit(int mode) { Record("Init", mode); }
void HostScreenKeyboardPlace(int place) { Record("Place", place); }
void HostSelectScreenKeyboard(int kind) { Record("Select", kind); }

const char* HostTestScreenCalls(int clear) {
  thread_local std::string keep;
  std::lock_guard lock(g_mutex);
  keep = g_journal;
  if (clear) g_journal.clear();
  return keep.c_str();
}

}  // namespace lodrik
