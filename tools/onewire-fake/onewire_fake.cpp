/*
 * Plays a key reader's driver over one in-memory bus, which the setters fill and one mutex guards.
 * A caller starts a session, searches with TMFirst and TMNext, reads the current key with TMRom
 * and ends the session. The position in the search lives in the caller's state buffer, which must
 * have room for an int. One session number is valid at a time, so a new start makes the former one
 * stale.
 */
#include "onewire_fake.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Bus {
  std::vector<uint8_t> roms;  // 8 bytes a key
  bool adapter = true;
  int busy = 0;
  int setup = 1;
  int delayMs = 0;
  int sessions = 0;
  int lastType = 0;
  int32_t open = 0;
};

std::mutex g_mutex;
Bus g_bus;

// The search state: the index of the current key.
int& Index(void* state) { return *static_cast<int*>(state); }

}  // namespace

void OneWireFakeSetKeys(const uint8_t* roms, int count) {
  std::lock_guard lock(g_mutex);
  // A null pointer or a count of zero or less gives an empty range, which clears the bus.
  g_bus.roms.assign(roms, roms + (roms && count > 0 ? 8 * count : 0));
}
void OneWireFakeSetAdapter(int present) {
  std::lock_guard lock(g_mutex);
  g_bus.adapter = present != 0;
}
void OneWireFakeSetBusy(int n) {
  std::lock_guard lock(g_mutex);
  g_bus.busy = n;
}
void OneWireFakeSetSetupAnswer(int answer) {
  std::lock_guard lock(g_mutex);
  g_bus.setup = answer;
}
void OneWireFakeSetSearchDelay(int ms) {
  std::lock_guard lock(g_mutex);
  g_bus.delayMs = ms;
}
int OneWireFakeSessions(int* lastPortType) {
  std::lock_guard lock(g_mutex);
  if (lastPortType) *lastPortType = g_bus.lastType;
  return g_bus.sessions;
}
void OneWireFakeReset(void) {
  std::lock_guard lock(g_mutex);
  g_bus = Bus{};
}

int32_t TMExtendedStartSession(int16_t portNumber, int16_t portType, void*) {
  std::lock_guard lock(g_mutex);
  // Checked before the busy count, so a missing adapter doesn't use up a busy answer.
  if (!g_bus.adapter || portNumber < 1) return -1;
  if (g_bus.busy > 0) {
    --g_bus.busy;
    return 0;
  }
  ++g_bus.sessions;
  g_bus.lastType = portType;
  g_bus.open = g_bus.sessions;
  return g_bus.open;
}

int16_t TMSetup(int32_t session) {
  std::lock_guard lock(g_mutex);
  // With no session open the stored number is 0, so a session of 0 would match without the second
  // test.
  return session == g_bus.open && session > 0 ? static_cast<int16_t>(g_bus.setup) : -1;
}

int16_t TMFirst(int32_t session, void* state) {
  int delay;
  {
    std::lock_guard lock(g_mutex);
    delay = g_bus.delayMs;
  }
  // Sleeps without the lock so other calls can go on; a session ended meanwhile is caught by the
  // check after it.
  if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  std::lock_guard lock(g_mutex);
  if (session != g_bus.open || !state) return -1;
  Index(state) = 0;
  return g_bus.roms.empty() ? 0 : 1;
}

int16_t TMNext(int32_t session, void* state) {
  std::lock_guard lock(g_mutex);
  if (session != g_bus.open || !state) return -1;
  ++Index(state);
  // Two keys are 16 bytes: index 1 gives 8 and is found, index 2 gives 16 and ends the search.
  return static_cast<size_t>(Index(state)) * 8 < g_bus.roms.size() ? 1 : 0;
}

int16_t TMRom(int32_t session, void* state, int16_t* rom) {
  std::lock_guard lock(g_mutex);
  if (session != g_bus.open || !state || !rom) return -1;
  const size_t at = static_cast<size_t>(Index(state)) * 8;
  if (at + 8 > g_bus.roms.size()) return 0;
  for (int i = 0; i < 8; ++i) rom[i] = g_bus.roms[at + static_cast<size_t>(i)];
  return 1;
}

int16_t TMEndSession(int32_t session) {
  std::lock_guard lock(g_mutex);
  if (session != g_bus.open) return 0;
  g_bus.open = 0;
  return 1;
}

int16_t Get_Version(char* out) {
  if (out) std::strcpy(out, "onewire-fake 1.0");
  return 1;
}

int16_t TMGetTypeVersion(int16_t portType, char* out) {
  std::lock_guard lock(g_mutex);
  if (!g_bus.adapter) return -1;
  if (out) std::strcpy(out, portType == 6 ? "fake USB adapter" : "fake serial adapter");
  return 1;
}
