// Step points of the host's file code (see step_points.h). The kill point
// may also come from the environment, ORVANTA_TEST_KILL_AT=N or N:tear,
// for a program started by a test.
#include "host/lodrik/core/step_points.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "hostapi/lodrik_exports.h"

namespace lodrik::steps {
namespace {

std::atomic<int> g_passed{0};
std::atomic<int> g_killAt{-1};  // -1: not read from the environment yet
std::atomic<int> g_mode{kKillBefore};
std::mutex g_namesMutex;
std::vector<std::string>* g_names = new std::vector<std::string>;
constexpr size_t kNamesKept = 100000;

int KillAt() {
  int k = g_killAt.load();
  if (k >= 0) return k;
  int fromEnv = 0;
  if (const char* v = std::getenv("ORVANTA_TEST_KILL_AT"); v && *v) {
    fromEnv = std::atoi(v);
    if (std::strstr(v, ":tear")) g_mode = kTearWrite;
  }
  int expected = -1;
  g_killAt.compare_exchange_strong(expected, fromEnv);
  return g_killAt.load();
}

}  // namespace

void Die() {
  raise(SIGKILL);
  _exit(137);
}

bool Point(Kind kind, const char* name) {
  const int n = ++g_passed;
  {
    std::lock_guard lock(g_namesMutex);
    // Kept with the kind's letter in front: W write, R rename, S sync,
    // T truncation, D removal, C a call to a peer.
    static const char kLetters[] = "?WRSTDC";
    if (g_names->size() < kNamesKept)
      g_names->push_back(std::string(1, kLetters[kind >= 1 && kind <= 6 ? kind : 0]) + " " + (name ? name : ""));
  }
  if (n != KillAt()) return false;
  if (kind == kWrite && g_mode.load() == kTearWrite) return true;
  Die();
}

bool Pwrite(int fd, const void* buf, size_t size, off_t at, const char* name) {
  const char* p = static_cast<const char*>(buf);
  if (Point(kWrite, name)) {
    // Half of the bytes reach the file, then the writer is gone.
    size_t half = size / 2;
    while (half > 0) {
      ssize_t w = pwrite(fd, p, half, at);
      if (w <= 0) break;
      p += w;
      half -= static_cast<size_t>(w);
      at += w;
    }
    Die();
  }
  while (size > 0) {
    ssize_t w = pwrite(fd, p, size, at);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    size -= static_cast<size_t>(w);
    at += w;
  }
  return true;
}

void Arm(int killAt, int mode) {
  g_killAt = killAt < 0 ? 0 : killAt;
  g_mode = mode == kTearWrite ? kTearWrite : kKillBefore;
  g_passed = 0;
  std::lock_guard lock(g_namesMutex);
  g_names->clear();
}

int Passed() { return g_passed.load(); }

std::string NameOf(int n) {
  std::lock_guard lock(g_namesMutex);
  if (n < 1 || static_cast<size_t>(n) > g_names->size()) return {};
  return (*g_names)[static_cast<size_t>(n - 1)];
}

}  // namespace lodrik::steps

namespace lodrik {

void HostTestArmStepPoints(int killAt, int mode) { steps::Arm(killAt, mode); }
int HostTestStepPointsPassed(int reserved) { return steps::Passed(); }
int HostStepPoint(int kind, const char* name) {
  if (kind < steps::kWrite || kind > steps::kCall) kind = steps::kCall;
  return steps::Point(static_cast<steps::Kind>(kind), name) ? 1 : 0;
}
void HostStepDie() { steps::Die(); }
const char* HostTestStepPointName(int n) {
  thread_local std::string keep;
  keep = steps::NameOf(n);
  return keep.c_str();
}

}  // namespace lodrik
