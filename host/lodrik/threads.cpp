// Threads the host starts for a plug-in: control[0] is the run flag; the
// procedure runs while it is nonzero and stop clears it and waits.
#include <map>
#include <mutex>
#include <thread>

#include "hostapi/lodrik_exports.h"

namespace lodrik {
namespace {
std::mutex g_mutex;
std::map<volatile int32_t*, std::thread> g_threads;
}  // namespace

int HostStartThread(const char* name, HostThreadProc procedure, int, volatile int32_t* control) {
  if (!procedure || !control) return 0;
  std::lock_guard lock(g_mutex);
  if (g_threads.count(control)) return 0;
  control[0] = 1;
  g_threads.emplace(control, std::thread([procedure, control] { procedure(control); }));
  return 1;
}

int HostStopThread(volatile int32_t* control) {
  std::thread t;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_threads.find(control);
    if (it == g_threads.end()) return -1;
    t = std::move(it->second);
    g_threads.erase(it);
  }
  control[0] = 0;
  if (t.joinable()) t.join();
  return 0;
}

}  // namespace lodrik
