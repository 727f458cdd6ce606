// Names of register files: the kind letter, the number and the extension,
// in the data folder's naming mask.
#include <cstdio>
#include <cstring>

#include "hostapi/lodrik_exports.h"

namespace lodrik {

int HostBuildRegisterFileName(int number, char* buffer, const char* mask, const char* extension, int kind) {
  if (!buffer) return -1;
  // The mask "MMM" stands for the file's number.
  char name[64];
  std::snprintf(name, sizeof name, "%c%06d%s", kind > 0 && kind < 128 ? kind : 'U', number, extension ? extension : "");
  std::strcpy(buffer, name);
  return static_cast<int>(std::strlen(buffer));
}

}  // namespace lodrik
