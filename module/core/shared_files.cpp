#include "module/core/shared_files.h"

#include "hostapi/host_slots.h"
#include "module/inc/trace.h"

namespace mesora {

SAFEFILE OpenSharedFile(const char* path, const char* mode, int shareFlag, int option, int limit) {
  MESORA_TRACE(-1208);
  return SAFEFILE(HostOpenFileNarrow(path, mode, shareFlag, option, limit));
}

SAFEFILE OpenSharedFileW(const char16_t* path, const char* mode, int shareFlag, int option, int limit) {
  MESORA_TRACE(-1209);
  return SAFEFILE(HostOpenFileWide(path, mode, shareFlag, option, limit));
}

}  // namespace mesora
