// The host's progress display: its range and position, the user's cancel
// (a test knob sets where), and the journal of its status texts.
#include <cstring>
#include <mutex>
#include <string>

#include "host/lodrik/dialogs/host_windows.h"
#include "host/lodrik/core/lodrik.h"
#include "hostapi/lodrik_exports.h"

namespace lodrik {

namespace {

std::mutex g_mutex;

int g_cancelAt = -1;
int g_progressPos = 0;

}  // namespace

// The progress window shows with a window system (the user may cancel it
// there); headless a test's cancel position stands in for the user.
int HostProgressBegin(const char* title, int from, int to) {
  {
    std::lock_guard lock(g_mutex);
    g_progressPos = from;
  }
  ProgressWindowBegin(title ? ConvertText(1, 6, title) : std::string(), from, to);
  return 0;
}

int HostProgressSetPosition(int position) {
  {
    std::lock_guard lock(g_mutex);
    g_progressPos = position;
  }
  ProgressWindowPosition(position);
  return 0;
}

int HostProgressCancelled(int /*reserved*/) {
  if (ProgressWindowCancelled()) return 1;
  std::lock_guard lock(g_mutex);
  return g_cancelAt >= 0 && g_progressPos >= g_cancelAt ? 1 : 0;
}

int HostProgressEnd(int /*reserved*/) {
  ProgressWindowEnd();
  return 0;
}

void HostTestCancelProgressAt(int position) {
  std::lock_guard lock(g_mutex);
  g_cancelAt = position;
}

namespace {
std::mutex g_progressMutex;
std::string g_progress;
void Progress(const std::string& call) {
  std::lock_guard lock(g_progressMutex);
  if (g_progress.size() < 65536) g_progress += call + ";";
}
}  // namespace

void HostProgressUpdate() {}
void HostShowStatusText(const char* text) { Progress("Text(" + ConvertText(1, 6, text ? text : "") + ")"); }

const char* HostTestProgressCalls(int clear) {
  thread_local std::string copy;
  std::lock_guard lock(g_progressMutex);
  copy = g_progress;
  if (clear) g_progress.clear();
  return copy.c_str();
}

}  // namespace lodrik
