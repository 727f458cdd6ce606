#pragma once
// Files opened through the host's shared open, held in the host's SAFEFILE.
#include <string>

#include "hostapi/safefile.h"

namespace mesora {

// Share flags of the host's open: others may open the file too, or not.
inline constexpr int kShareDenyNone = 64;
inline constexpr int kShareExclusive = 16;

// Opens a file by a narrow path (module code page) with an fopen mode ("rt",
// "wt", "rb", "wb", "rb+", "a", ...). The caller tests IsOpen(); it may take
// the handle out with Detach() and close it itself with HostCloseFile.
// option and limit are passed to the host unchanged.
SAFEFILE OpenSharedFile(const char* path, const char* mode, int shareFlag, int option = 0, int limit = -1);
// The same for a wide (UTF-16) path.
SAFEFILE OpenSharedFileW(const char16_t* path, const char* mode, int shareFlag, int option = 0, int limit = -1);

// A wide path of the host's as the path Linux takes (UTF-8, '/' between
// parts), for looking at a file without opening it.
std::string NativePath(const char16_t* path);

}  // namespace mesora
