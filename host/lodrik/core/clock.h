#pragma once
// The one clock behind every host date and time function. Tests fix it and
// move it on; otherwise it is the system's clock.
#include <cstdint>

namespace lodrik __attribute__((visibility("default"))) {

class Clock {
 public:
  // Seconds since 1970-01-01 00:00 UTC.
  static int64_t Now();
  // Milliseconds since 1970, for the host's finer times.
  static int64_t NowMs();
  // Fixes the clock at the given time (seconds since 1970).
  static void Fix(int64_t seconds);
  // Moves a fixed clock on (or back).
  static void Advance(int64_t milliseconds);
  // Lets the clock follow the system's again.
  static void Release();
  // Whether a test fixed the clock.
  static bool IsFixed();
};

}  // namespace lodrik
