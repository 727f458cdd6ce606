// Raw pointer input fed by the host program's script, for scripted runs of
// a station's second pointer: `raw-device <handle> "<name>"` lists a device,
// `raw <device> <flags> <dx> <dy> <buttons> [<wheel>]` hands it one event.
// A raw step waits (three seconds at most) until the module has taken the
// event and come back for the next one, so the steps after it see what the
// event did; a script sends raw events only while the module reads.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "host/lodrik/dialogs/dialog_host.h"
#include "hostapi/lodrik_exports.h"
#include "platform/raw_input.h"

namespace lodrik {
namespace {

struct Fed {
  std::mutex lock;
  std::condition_variable changed;
  bool used = false;
  std::vector<std::pair<uint64_t, std::string>> devices;
  std::deque<platform::RawEvent> events;
  bool waiting = false;        // a reader waits with nothing to take
};

Fed& Feed() {
  static Fed f;
  return f;
}

bool Number(const std::string& text, long long* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (errno == ERANGE || !end || *end != '\0') return false;
  *out = v;
  return true;
}

}  // namespace

bool RunRawScriptStep(const ScriptStep& s) {
  if (s.verb != "raw" && s.verb != "raw-device") return false;
  Fed& f = Feed();
  long long v[6] = {0, 0, 0, 0, 0, 0};
  if (s.verb == "raw-device") {
    if (s.args.size() < 2 || !Number(s.args[0], &v[0]) || v[0] <= 0 || s.args[1].size() > 300) {
      AddDialogScriptFailure(s.line, "raw-device: a handle above 0 and a name of up to 300 bytes are needed");
      return true;
    }
    std::lock_guard<std::mutex> g(f.lock);
    f.used = true;
    f.devices.emplace_back(static_cast<uint64_t>(v[0]), s.args[1]);
    return true;
  }
  const size_t n = s.args.size() < 6 ? s.args.size() : 6;
  bool ok = n >= 5;
  for (size_t i = 0; ok && i < n; ++i) ok = Number(s.args[i], &v[i]);
  if (!ok || v[0] <= 0 || v[2] < INT32_MIN || v[2] > INT32_MAX || v[3] < INT32_MIN || v[3] > INT32_MAX) {
    AddDialogScriptFailure(s.line, "raw: a device, flags, dx, dy and buttons are needed");
    return true;
  }
  std::unique_lock<std::mutex> g(f.lock);
  f.used = true;
  platform::RawEvent e;
  e.device = static_cast<uint64_t>(v[0]);
  e.flags = static_cast<uint32_t>(v[1]);
  e.dx = static_cast<int32_t>(v[2]);
  e.dy = static_cast<int32_t>(v[3]);
  e.buttons = static_cast<uint32_t>(v[4]);
  e.wheel = static_cast<int16_t>(v[5] < -32768 ? -32768 : v[5] > 32767 ? 32767 : v[5]);
  f.events.push_back(e);
  f.waiting = false;
  f.changed.notify_all();
  if (!f.changed.wait_for(g, std::chrono::seconds(3), [&] { return f.events.empty() && f.waiting; }))
    AddDialogScriptFailure(s.line, "raw: the event was not read");
  return true;
}

int HostScriptRawDevice(int index, uint64_t* handle, char* name, int nameSize) {
  Fed& f = Feed();
  std::lock_guard<std::mutex> g(f.lock);
  if (!f.used) return -1;
  if (index < 0 || index >= static_cast<int>(f.devices.size())) return 0;
  const auto& d = f.devices[static_cast<size_t>(index)];
  if (handle) *handle = d.first;
  if (name && nameSize > 0) std::snprintf(name, static_cast<size_t>(nameSize), "%s", d.second.c_str());
  return 1;
}

int HostScriptRawEvent(int timeoutMs, uint64_t* device, uint32_t* flags, int32_t* dx, int32_t* dy, uint32_t* buttons,
                       int32_t* wheel) {
  Fed& f = Feed();
  std::unique_lock<std::mutex> g(f.lock);
  if (!f.used) return -1;
  if (f.events.empty()) {
    // Back for more with nothing left: what came before has been carried out.
    f.waiting = true;
    f.changed.notify_all();
    f.changed.wait_for(g, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs), [&] { return !f.events.empty(); });
  }
  if (f.events.empty()) return 0;
  f.waiting = false;
  const platform::RawEvent e = f.events.front();
  f.events.pop_front();
  if (device) *device = e.device;
  if (flags) *flags = e.flags;
  if (dx) *dx = e.dx;
  if (dy) *dy = e.dy;
  if (buttons) *buttons = e.buttons;
  if (wheel) *wheel = e.wheel;
  return 1;
}

}  // namespace lodrik
