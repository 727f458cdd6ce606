// The host's loader library: it exports, as data under ordinal 30008, the
// connector handle through which plug-ins resolve host functions by ordinal.
#include "host/lodrik/core/lodrik.h"
#include "platform/library.h"

#include "hostapi/pentoll.h"

__attribute__((visibility("default"))) void* pentoll_ord_30008 = nullptr;

namespace {
__attribute__((constructor(101))) void MakeConnectorHandle() {
  platform::LibraryHandle core = platform::LoadedLibrary("liblodrik.so", "lodrik");
  platform::WithholdOrdinals(core, lodrik::Settings().lack);
  pentoll_ord_30008 = core;
}
}  // namespace
