// The stand-in's keyboard input as a reader's code sees it: keys queued by
// a test, each after its pause on the host's clock, and the keys given back.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "host/lodrik/core/clock.h"
#include "host/lodrik/dialogs/dialog_host.h"
#include "hostapi/lodrik_exports.h"

namespace lodrik {
namespace {

// Two separate stores sit behind these host calls, each under its own mutex. HostNextKey and
// TakeQueuedKey both take from the front of g_keys, so a queued key goes to whichever asks first.
// HostPostKey writes its key to a text journal and passes it on through GiveKeyBack, not through
// g_keys. The web order calls return the count, flags and sound name last set by a test and append
// alerts to their own journal.
std::mutex g_mutex;
std::deque<std::pair<int, int>> g_keys;  // key, pause before it (ms)
std::string g_posted;
constexpr int kWaitMs = 20;

void Pass(int ms) {
  if (Clock::IsFixed()) Clock::Advance(ms);
  else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

int64_t HostTickCount() { return Clock::NowMs(); }

int HostNextKey() {
  // An empty queue gives -1 after a 20 ms pause, so a caller polling in a loop does not spin.
  std::pair<int, int> next{-1, kWaitMs};
  {
    std::lock_guard lock(g_mutex);
    if (!g_keys.empty()) {
      next = g_keys.front();
      g_keys.pop_front();
    }
  }
  // The pause runs after the lock is released, so another thread can queue or post keys meanwhile.
  Pass(next.second);
  return next.first;
}

int HostPostKey(int key) {
  {
    std::lock_guard lock(g_mutex);
    char text[16];
    // Key 13 is journalled as "000D;".
    std::snprintf(text, sizeof text, "%04X;", key & 0xFFFF);
    g_posted += text;
  }
  GiveKeyBack(key & 0xFFFF);  // the running dialog takes it next
  return 0;
}

bool TakeQueuedKey(int* key) {
  std::pair<int, int> next;
  {
    std::lock_guard lock(g_mutex);
    // Unlike HostNextKey, an empty queue returns at once, without a pause.
    if (g_keys.empty()) return false;
    next = g_keys.front();
    g_keys.pop_front();
  }
  Pass(next.second);
  if (key) *key = next.first;
  return true;
}

void HostTestQueueKey(int key, int pauseMs) {
  std::lock_guard lock(g_mutex);
  if (key == -2) {
    g_keys.clear();
    return;
  }
  g_keys.emplace_back(key, pauseMs < 0 ? 0 : pauseMs);
}

const char* HostTestPostedKeys(int clear) {
  std::lock_guard lock(g_mutex);
  // The returned pointer holds until the same thread calls again.
  static thread_local std::string copy;
  copy = g_posted;
  if (clear) g_posted.clear();
  return copy.c_str();
}

}  // namespace lodrik

// ---- orders from the internet shop ----

namespace lodrik {
namespace {

std::mutex g_webMutex;
int g_webCount = 0;
int g_webFlags = 0;
std::string g_webSound;
std::string g_webAlerts;

}  // namespace

int HostPendingWebOrderCount() {
  std::lock_guard lock(g_webMutex);
  return g_webCount;
}

int HostWebOrderSettings(int, char* soundFile, int size) {
  std::lock_guard lock(g_webMutex);
  if (soundFile && size > 0) std::snprintf(soundFile, static_cast<size_t>(size), "%s", g_webSound.c_str());
  return g_webFlags;
}

int HostWebOrderAlert(int flash, const char* soundFile) {
  std::lock_guard lock(g_webMutex);
  g_webAlerts += "alert:" + std::to_string(flash) + ":" + (soundFile ? soundFile : "") + ";";
  return 0;
}

void HostTestSetWebOrders(int count, int flags, const char* soundFile) {
  std::lock_guard lock(g_webMutex);
  g_webCount = count;
  g_webFlags = flags;
  g_webSound = soundFile ? soundFile : "";
}

const char* HostTestWebOrderAlerts(int clear) {
  std::lock_guard lock(g_webMutex);
  static thread_local std::string copy;
  copy = g_webAlerts;
  if (clear) g_webAlerts.clear();
  return copy.c_str();
}

}  // namespace lodrik
