#include "host/lodrik/core/clock.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "hostapi/lodrik_exports.h"

namespace lodrik {
namespace {
// INT64_MIN: the system's clock; otherwise the fixed time in milliseconds.
std::atomic<int64_t> g_fixedMs{[] {
  // ORVANTA_CLOCK fixes the clock from the start (seconds since 1970).
  const char* v = std::getenv("ORVANTA_CLOCK");
  return v && *v ? std::atoll(v) * 1000 : INT64_MIN;
}()};
}  // namespace

int64_t Clock::NowMs() {
  int64_t f = g_fixedMs.load();
  if (f != INT64_MIN) return f;
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t Clock::Now() { return NowMs() / 1000; }

void Clock::Fix(int64_t seconds) { g_fixedMs = seconds * 1000; }

void Clock::Advance(int64_t milliseconds) {
  int64_t f = g_fixedMs.load();
  if (f != INT64_MIN) g_fixedMs = f + milliseconds;
}

void Clock::Release() { g_fixedMs = INT64_MIN; }

bool Clock::IsFixed() { return g_fixedMs.load() != INT64_MIN; }

void HostWaitMs(int milliseconds) {
  if (milliseconds <= 0) return;
  // A fixed clock does not run by itself: the wait moves it on.
  if (Clock::IsFixed()) {
    Clock::Advance(milliseconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace lodrik
