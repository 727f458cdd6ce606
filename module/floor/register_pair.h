/*
 * Opens the data file first, since the index is opened with the record count it gives, and passes
 * the two handles out once both are there. On failure the count is set to 0 and the caller's file
 * arguments stay untouched.
 */
#pragma once
// Opening a register's data and index files together: both open, or
// neither (a failure is logged under the routine's name).
#include <cstdint>
#include <cstdio>

#include "hostapi/host_slots.h"
#include "module/core/log.h"
#include "module/core/registers.h"
#include "module/inc/buffered_register_file.h"

namespace mesora {

inline bool OpenRegisterPair(const char* routine, int registerType, const char* name, RegisterDescriptor* descriptor,
                             int32_t* recordCount, int32_t** indexTable, BufferedRegisterFile* dataFile,
                             FILE** indexFile) {
  SAFEFILE data, index;
  OpenRegisterFile(&data, registerType, name, descriptor, recordCount);
  if (!data.IsOpen()) {
    ModuleLogLine(routine, "OpenRegisterFile", HostFileNameText(name), false);
    *recordCount = 0;
    return false;
  }
  OpenIndexFile(name, &index, nullptr, *recordCount, indexTable, 0);
  if (!index.IsOpen()) {
    ModuleLogLine(routine, "OpenIndexFile", HostFileNameText(name), false);
    // Detached so that HostCloseRegisterFiles alone closes the data handle, in one call with the
    // index table.
    FILE* f = data.Detach();
    HostCloseRegisterFiles(1, indexTable, &f, nullptr);
    *recordCount = 0;
    return false;
  }
  dataFile->Reset(data.Detach());
  *indexFile = index.Detach();
  return true;
}

}  // namespace mesora
