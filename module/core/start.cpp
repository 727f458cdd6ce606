// Module start and stop, and the module-wide services start-up creates.
#include "module/core/start.h"

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/register_descriptor.h"
#include "module/core/messages.h"
#include "module/core/plugin.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

constexpr int kProductRecordSize = 1024;

struct StartState {
  RegisterDescriptor* register49 = nullptr;
  RegisterBrowseCallback register49Browse = nullptr;
  HostScreenModeFn screenModeEntry = nullptr;
};

StartState& State() {
  static StartState s;
  return s;
}

void EmptyScreenModeEntry(int) {}

}  // namespace

int HookHostRegister49(int on) {
  MESORA_TRACE(-1041);
  StartState& s = State();
  if (!on) {
    if (s.register49) s.register49->browse = s.register49Browse;
    s.register49 = nullptr;
    s.register49Browse = nullptr;
    return 0;
  }
  if (s.register49) return 0;
  RegisterDescriptor* d = HostGetRegisterDescriptor(49);
  if (d && d->recordSize == kProductRecordSize) {
    s.register49 = d;
    s.register49Browse = d->browse;
    d->browse = &ProductRegisterHook;
    return 0;
  }
  AddRecordSizeMismatch(kProductRecordSize, d ? d->recordSize : 0, "k9");
  return -1;
}

int ProductRegisterHook(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
                        RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile,
                        short editKind, short* reload) {
  MESORA_TRACE(-1042);
  // F11 and F12 (the restaurant options of the product under the cursor)
  // arrive with the products dialogs; every code goes on to the host's list.
  RegisterBrowseCallback kept = State().register49Browse;
  return kept ? kept(code, registerType, recordCount, records, recordBeforeEdit, descriptor, indexTable, dataFile,
                     indexFile, editKind, reload)
              : 0;
}

int ShowConfigurationHint(void*) {
  MESORA_TRACE(-1043);
  ShowMessageBox("UWAGA", "Opcje konfiguracji Mesora są dostępne\nz poziomu menu głównego!"_mz, 0x2001);
  return 0;
}

void CallScreenModeEntry(int on) {
  HostScreenModeFn f = State().screenModeEntry;
  (f ? f : &EmptyScreenModeEntry)(on);
}

int ModuleStart() {
  MESORA_TRACE(-1044);
  PluginState& p = Plugin();
  // 1. The host must offer feature 4.
  if (!p.hostQuery || !(p.hostQuery(1, 4) & 4)) return -1;
  // 2.
  p.startAttempted = true;
  // 3. Features, build dates and record sizes.
  if (CheckModuleBuildDate() != 0) return -1;
  // A host that lacks some of the module's functions cannot run it: every
  // call through an unbound slot would fail. The report names them.
  if (CheckMissingHostFunctions(nullptr, 0) != 0) return -1;
  // 4. The host's product register must have the records the module expects.
  if (HookHostRegister49(1) != 0) return -1;
  // 7. The host's screen-mode entry, by export number.
  State().screenModeEntry =
      p.hostCore ? reinterpret_cast<HostScreenModeFn>(platform::GetProcAddress(p.hostCore, 29999u)) : nullptr;
  if (!State().screenModeEntry) State().screenModeEntry = &EmptyScreenModeEntry;
  // 8.
  p.configEntry = &ShowConfigurationHint;
  return 0;
}

int ModuleStop() {
  MESORA_TRACE(-1045);
  HookHostRegister49(0);
  return 0;
}

}  // namespace mesora
