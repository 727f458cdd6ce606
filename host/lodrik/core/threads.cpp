// Threads the host starts for a plug-in: control[0] is the run flag; the
// procedure runs while it is nonzero and stop clears it and waits.
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "hostapi/lodrik_exports.h"

namespace lodrik {
namespace {

struct Running {
  std::thread thread;
  std::shared_ptr<bool> done;
};

std::mutex g_mutex;
std::condition_variable g_ended;
std::map<volatile int32_t*, Running> g_threads;

// Takes the thread of the control block out of the table.
bool Take(volatile int32_t* control, Running* out) {
  std::lock_guard lock(g_mutex);
  auto it = g_threads.find(control);
  if (it == g_threads.end()) return false;
  *out = std::move(it->second);
  g_threads.erase(it);
  return true;
}

}  // namespace

int HostStartThread(const char* name, HostThreadProc procedure, int, volatile int32_t* control) {
  if (!procedure || !control) return 0;
  std::lock_guard lock(g_mutex);
  if (g_threads.count(control)) return 0;
  control[0] = 1;
  auto done = std::make_shared<bool>(false);
  Running r;
  r.done = done;
  r.thread = std::thread([procedure, control, done] {
    procedure(control);
    std::lock_guard l(g_mutex);
    *done = true;
    g_ended.notify_all();
  });
  g_threads.emplace(control, std::move(r));
  return 1;
}

int HostStopThread(volatile int32_t* control) {
  Running r;
  if (!Take(control, &r)) return -1;
  control[0] = 0;
  if (r.thread.joinable()) r.thread.join();
  return 0;
}

int HostStopThreadWithin(volatile int32_t* control, int waitMs) {
  Running r;
  if (!Take(control, &r)) return -1;
  control[0] = 0;
  bool ended;
  {
    std::unique_lock lock(g_mutex);
    ended = g_ended.wait_for(lock, std::chrono::milliseconds(waitMs > 0 ? waitMs : 0), [&] { return *r.done; });
  }
  if (!ended) {
    r.thread.detach();  // it ends by itself when its call returns
    return 1;
  }
  r.thread.join();
  return 0;
}

}  // namespace lodrik
