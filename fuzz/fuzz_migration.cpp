// Records stored in older lengths: the module's hook in the host's chain
// takes any stored bytes of any length for any type, fills the target of
// the new length without writing past it, and hands what it does not know
// to the hook before it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/core/migration.h"

namespace {

// The register types the module converts, and one it leaves to others.
const int kTypes[] = {1858, 1868, 1860, 1862, 1863, 1870, 1867, 1876, 1999};
// The lengths of each chain's steps (and a few others).
const int kLengths[] = {312, 742, 744, 746, 200, 376, 1278, 384, 382, 612, 614, 616,
                        453, 455, 606, 1006, 272, 274, 0, 1, 100, 2000};

int g_previous = 0;
int Previous(void*, const void*, int, int, int, int) {
  ++g_previous;
  return 5;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static bool installed = [] {
    HostRecordMigrationHookCell() = &Previous;
    mesora::InstallRecordMigration();
    return true;
  }();
  (void)installed;
  const int type = kTypes[data[0] % (sizeof kTypes / sizeof *kTypes)];
  const int newLength = kLengths[data[1] % (sizeof kLengths / sizeof *kLengths)];
  // The stored record: the rest of the input, or a length the chains know
  // filled from it.
  std::vector<uint8_t> stored(data + 3, data + size);
  if (data[2] & 1) stored.resize(static_cast<size_t>(kLengths[(data[2] >> 1) % (sizeof kLengths / sizeof *kLengths)]));
  // The target exactly as long as the new length: ASan sees a write past it.
  std::vector<uint8_t> target(static_cast<size_t>(newLength));
  const int r = HostRecordMigrationHookCell()(target.empty() ? nullptr : target.data(),
                                              stored.empty() ? nullptr : stored.data(), type, newLength,
                                              static_cast<int>(stored.size()), 0);
  if (r != 1 && r != 5 && r != 0) __builtin_trap();
  return 0;
}
