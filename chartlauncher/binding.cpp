// Binding of the chart launcher: its own file name and the host core's two
// entries on load; the host functions on first use through the loader
// library's connector handle, a missing one recorded as the module does.
#include "binding.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "hostapi/pentoll.h"
#include "platform/library.h"
#include "wykres_slots.h"

namespace wykres {
namespace {

std::string UnboundText(unsigned ordinal) {
  char text[96];
  std::snprintf(text, sizeof text, "host function %u is not bound", ordinal);
  return text;
}

std::mutex g_bindMutex;

}  // namespace

UnboundHostFunction::UnboundHostFunction(unsigned ordinal) : std::runtime_error(UnboundText(ordinal)), ordinal_(ordinal) {}

LauncherState& Launcher() {
  static LauncherState state;
  return state;
}

void* BindSlot(int slot) {
  const unsigned ordinal = kLazySlotInfo[slot].ordinal;
  std::lock_guard lock(g_bindMutex);
  if (void* bound = g_lazySlots[slot].load(std::memory_order_acquire)) return bound;
  auto* connector = static_cast<platform::LibraryHandle>(pentoll_ord_30008);
  void* address = connector ? platform::GetProcAddress(connector, ordinal) : nullptr;
  if (!address) {
    LauncherState& s = Launcher();
    bool known = false;
    for (int i = 0; i < s.missingCount && i < 8; ++i) known = known || s.missing[i] == ordinal;
    if (!known && s.missingCount < 8) s.missing[s.missingCount++] = ordinal;
    if (std::getenv("MESORA_DEBUG_BINDING")) std::fprintf(stderr, "Brak funkcji o numerze %u\n", ordinal);
    throw UnboundHostFunction(ordinal);
  }
  g_lazySlots[slot].store(address, std::memory_order_release);
  return address;
}

namespace {
// On load: the library's own file and the host core's entries.
__attribute__((constructor(101))) void LibraryLoad() {
  LauncherState& s = Launcher();
  static int anchor;
  if (platform::LibraryHandle self = platform::LibraryOfAddress(&anchor, "wykres")) {
    const std::string path = platform::LibraryPath(self);
    std::snprintf(s.ownPath, sizeof s.ownPath, "%s", path.c_str());
    platform::CloseLibrary(self);
  }
  if (platform::LibraryHandle core = platform::LoadedLibrary("liblodrik.so", "lodrik")) {
    s.hostEntry = reinterpret_cast<HostQueryFn>(platform::GetProcAddress(core, 30006u));
    s.hostCoreSecond = platform::GetProcAddress(core, 30007u);
    // The host core stays loaded as long as the host that loaded this library.
    platform::CloseLibrary(core);
  }
}
}  // namespace

}  // namespace wykres
