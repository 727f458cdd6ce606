// The host program's scripted raw input as the pointer's event source: a
// scripted run lists its devices and feeds their events step by step.
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/floor/raw_mouse.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

class ScriptedRawSource : public platform::RawEventSource {
 public:
  // Asks for devices by rising index until the answer is 0. A negative answer fails the whole
  // listing and leaves the caller's list as it was.
  int Devices(std::vector<platform::RawDevice>* out) override {
    std::vector<platform::RawDevice> list;
    for (int i = 0;; ++i) {
      platform::RawDevice d;
      char name[301] = {};
      const int got = HostScriptRawDevice(i, &d.handle, name, static_cast<int>(sizeof name));
      if (got < 0) return -1;
      if (got == 0) break;
      d.name = name;
      list.push_back(d);
    }
    if (out) *out = list;
    return static_cast<int>(list.size());
  }
  int Next(platform::RawEvent* out, int timeoutMs) override {
    platform::RawEvent e;
    int32_t wheel = 0;
    const int got = HostScriptRawEvent(timeoutMs, &e.device, &e.flags, &e.dx, &e.dy, &e.buttons, &wheel);
    if (got != 1) return got;
    // Pinned to 16 bits before the cast, so 40000 becomes 32767 and does not turn negative.
    e.wheel = static_cast<int16_t>(wheel < -32768 ? -32768 : wheel > 32767 ? 32767 : wheel);
    if (out) *out = e;
    return 1;
  }
};

}  // namespace

bool UseScriptedRawInput() {
  MESORA_TRACE(-611705);
  // Static because the raw-input layer is given its address and goes on using it after this call.
  static ScriptedRawSource source;
  static bool installed = false;
  if (installed) return true;
  // A probe for device 0: a negative answer refuses, while 0 still installs the source.
  if (HostScriptRawDevice(0, nullptr, nullptr, 0) < 0) return false;
  platform::SetRawEventSource(&source);
  installed = true;
  return true;
}

}  // namespace mesora
