// The host's own link of the record-migration chain, in the cell from the
// start: plug-ins put their hooks in front of it and pass on what they do
// not answer.
#include <algorithm>
#include <cstring>

#include "hostapi/lodrik_exports.h"

namespace {

// A record stored in another length gets the common part of the stored
// bytes, the rest cleared. The reader hands the chain a cleared target and
// every hook in front clears it before it converts a record it knows; a
// hook may still pass a converted record on (the module does so with its
// kitchen records), so a target that holds anything but zeros here is such
// a conversion, and it stands. Either way the record is ready: 1.
int HostRecordMigrationDefault(void* target, const void* stored, int, int newLength, int storedLength, int) {
  if (!target || newLength <= 0) return 0;
  auto* t = static_cast<unsigned char*>(target);
  if (std::any_of(t, t + newLength, [](unsigned char b) { return b != 0; })) return 1;
  if (stored && storedLength > 0) std::memcpy(t, stored, static_cast<size_t>(std::min(newLength, storedLength)));
  return 1;
}

__attribute__((constructor)) void InstallHostRecordMigration() {
  lodrik::HostRecordMigrationHookCell() = &HostRecordMigrationDefault;
}

}  // namespace
