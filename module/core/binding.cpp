// Everything the library does while it loads, before any of its global
// objects is built: its own handle and path, the host core, the log's
// end-of-process clean-up, the key-field table for the host, and the
// binding of every host function interleaved with the registration of the
// host classes.
#include "module/core/binding.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "hostapi/host_classes.h"
#include "hostapi/pentoll.h"
#include "module/core/log.h"
#include "module/core/plugin.h"
#include "platform/library.h"

HOST_CLASS_LIST(HOST_CLASS_RECORD_DECL)

namespace hostapi {
void ThrowUnbound(int slot) {
  throw mesora::UnboundHostFunction(kSlotInfo[slot].ordinal, kSlotInfo[slot].name);
}
}  // namespace hostapi

namespace mesora {
namespace {

std::string UnboundText(unsigned ordinal, const char* name) {
  char text[160];
  std::snprintf(text, sizeof text, "host function %u (%s) is not bound", ordinal, name ? name : "?");
  return text;
}

struct ClassEntry {
  const char* name;
  uint32_t version;
  const HostClassRecord* record;
};

#define HOST_CLASS_ENTRY(name, version, ordinal) {#name, version, &lodrik_ord_##ordinal},
const ClassEntry kClasses[] = {HOST_CLASS_LIST(HOST_CLASS_ENTRY)};

void RegisterHostClass(const ClassEntry& c) {
  try {
    HostRegisterClassVersion(Plugin().moduleHandle, c.name, c.record, c.version);
  } catch (const UnboundHostFunction&) {
    // Reported with the missing functions.
  }
}

// The kitchen items' register (1274) and the offset of the order identifier
// in its record (347).
const int16_t kKeyFieldTable[12] = {1274, 0, 347, -1, -1, -1, -1, -1, -1, 2, -1, -1};

int64_t BindTime64Source(int64_t* out);
std::atomic<HostTime64Fn> g_time64{&BindTime64Source};
std::atomic<int> g_time64Bindings{0};

int64_t BindTime64Source(int64_t* out) {
  ++g_time64Bindings;
  HostTime64Fn fn = HostTime64Source(0);
  HostTime64Fn expected = &BindTime64Source;
  g_time64.compare_exchange_strong(expected, fn);
  return g_time64.load()(out);
}

thread_local HostExceptionTranslatorFn t_translator = nullptr;

int SlotIndexOf(unsigned ordinal) {
  for (int i = 0; i < hostapi::kSlotCount; ++i)
    if (hostapi::kSlotInfo[i].ordinal == ordinal) return i;
  return -1;
}

}  // namespace

UnboundHostFunction::UnboundHostFunction(unsigned ordinal, const char* name)
    : std::runtime_error(UnboundText(ordinal, name)), ordinal_(ordinal) {}

void RecordMissingOrdinal(unsigned ordinal) {
  PluginState& p = Plugin();
  if (p.missingCount < 8) p.missingOrdinals[p.missingCount] = static_cast<uint16_t>(ordinal);
  ++p.missingCount;
}

void* ResolveHostFunction(unsigned ordinal, void** slot) {
  void* address = platform::GetProcAddress(static_cast<platform::LibraryHandle>(pentoll_ord_30008), ordinal);
  *slot = address;
  if (!address) {
    if (ordinal <= 0xFFFF) RecordMissingOrdinal(ordinal);
    if (std::getenv("MESORA_DEBUG_BINDING")) std::fprintf(stderr, "Brak funkcji o numerze %u\n", ordinal);
  }
  return address;
}

void* ResolveHostFunctionByName(const char* name, void** slot) {
  void* address = platform::GetProcAddress(static_cast<platform::LibraryHandle>(pentoll_ord_30008), name);
  *slot = address;
  if (!address && std::getenv("MESORA_DEBUG_BINDING")) std::fprintf(stderr, "Brak funkcji o nazwie %s\n", name);
  return address;
}

int RunPreloadEntry(void (*binder)()) {
  binder();
  return 0;
}

void InstallExceptionTranslator() {
  const int slot = SlotIndexOf(30005);
  t_translator = slot < 0 ? nullptr : reinterpret_cast<HostExceptionTranslatorFn>(hostapi::g_hostSlots[slot]);
}

int64_t Time64(int64_t* out) { return g_time64.load()(out); }
int Time64SourceBindings() { return g_time64Bindings; }

void BindModule() {
  static bool done = false;
  if (done) return;
  done = true;
  PluginState& p = Plugin();
  // What the library entry does on process attach.
  static int anchor;
  p.moduleHandle = platform::LibraryOfAddress(&anchor, "mesora");
  SetModulePath(platform::LibraryPath(p.moduleHandle).c_str());
  BindHostCore();
  // The start-up initialiser list, in order.
  std::atexit(&ReleaseLogPaths);
  void* registerKeys = nullptr;
  if (ResolveHostFunction(40231, &registerKeys)) {
    using Fn = int (*)(const int16_t*, int);
    if (reinterpret_cast<Fn>(registerKeys)(kKeyFieldTable, sizeof kKeyFieldTable) < 0) p.loadRefused = true;
  } else {
    p.loadRefused = true;
  }
  // The class registrations are interleaved with the other bindings; the
  // registration function itself is bound first.
  const int classSlot = SlotIndexOf(30017);
  if (classSlot >= 0) ResolveHostFunction(30017, &hostapi::g_hostSlots[classSlot]);
  const size_t classCount = sizeof kClasses / sizeof kClasses[0];
  size_t nextClass = 0;
  for (int i = 0; i < hostapi::kSlotCount; ++i) {
    const unsigned ordinal = hostapi::kSlotInfo[i].ordinal;
    if (i == classSlot) continue;
    if (ordinal == 40231) {
      hostapi::g_hostSlots[i] = registerKeys;
      continue;
    }
    ResolveHostFunction(ordinal, &hostapi::g_hostSlots[i]);
    if (nextClass < classCount) RegisterHostClass(kClasses[nextClass++]);
  }
  while (nextClass < classCount) RegisterHostClass(kClasses[nextClass++]);
  InstallExceptionTranslator();
}

namespace {
// The library's earliest initialiser: before any global object is built.
__attribute__((constructor(101))) void LibraryLoad() { BindModule(); }
}  // namespace

}  // namespace mesora
