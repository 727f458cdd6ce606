/*
 * Wraps the host's narrow and wide opens in a SAFEFILE returned by value, and turns a host path
 * into a Linux one.
 */
#include "module/core/shared_files.h"

#include <algorithm>

#include "hostapi/host_slots.h"
#include "module/inc/trace.h"
#include "platform/canvas.h"

namespace mesora {

SAFEFILE OpenSharedFile(const char* path, const char* mode, int shareFlag, int option, int limit) {
  MESORA_TRACE(-1208);
  return SAFEFILE(HostOpenFileNarrow(path, mode, shareFlag, option, limit));
}

SAFEFILE OpenSharedFileW(const char16_t* path, const char* mode, int shareFlag, int option, int limit) {
  MESORA_TRACE(-1209);
  return SAFEFILE(HostOpenFileWide(path, mode, shareFlag, option, limit));
}

std::string NativePath(const char16_t* path) {
  // Null gives an empty string. In UTF-8 a backslash byte is never part of a longer character, so
  // bytes can be swapped.
  std::string native = platform::Utf16ToUtf8(path ? path : u"");
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

}  // namespace mesora
