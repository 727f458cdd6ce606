/*
 * Opens data and index files through the host and puts each handle into the caller's SAFEFILE,
 * whose address is also the return value. The computer name is fetched and converted once, then
 * served from a static string.
 */
#include "module/core/registers.h"

#include <cstdio>

#include "hostapi/host_slots.h"
#include "hostapi/trubek.h"
#include "module/core/binding.h"
#include "module/inc/trace.h"

namespace mesora {

SAFEFILE* OpenRegisterFile(SAFEFILE* result, int registerType, const char* fileName, RegisterDescriptor* descriptor,
                           int32_t* recordCount) {
  MESORA_TRACE(-4120);
  int32_t count = 0;
  *result = SAFEFILE(HostOpenRegisterFile(registerType, fileName, descriptor, &count));
  // After a failed open the count is 0 whatever the host wrote, so a loop over it reads nothing.
  if (recordCount) *recordCount = result->IsOpen() ? count : 0;
  return result;
}

SAFEFILE* OpenRegisterFileEx(SAFEFILE* result, int registerType, const char* fileName,
                             RegisterDescriptor* descriptor, int32_t* recordCount) {
  MESORA_TRACE(-4121);
  return OpenRegisterFile(result, registerType, fileName, descriptor, recordCount);
}

SAFEFILE* OpenIndexFile(const char* dataPath, SAFEFILE* result, const char* path, int32_t recordCount,
                        int32_t** indexTable, int flags) {
  MESORA_TRACE(-1210);
  *result = SAFEFILE(HostOpenRegisterIndex(dataPath, path, recordCount, indexTable, flags));
  return result;
}

namespace {

std::string TakeComputerName() {
  char16_t wide[64] = {};
  int units = 0;
  // A host without this function yields an empty name, and the caller's static keeps that for the
  // rest of the process.
  try {
    units = HostGetComputerName(wide, 64);
  } catch (const UnboundHostFunction&) {
    return {};
  }
  if (units <= 0) return {};
  if (units > 15) units = 15;
  char text[64] = {};
  // The input length is in bytes, two per UTF-16 unit: a name cut to 15 units passes 30.
  const int n = trubek_Convert(trubek::kUtf16, trubek::kMazovia, wide, units * 2, text, sizeof text);
  return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

}  // namespace

const char* GetCachedComputerName() {
  MESORA_TRACE(-4122);
  // Taken once; the first callers of all threads wait for it.
  static const std::string name = TakeComputerName();
  return name.c_str();
}


}  // namespace mesora
