#pragma once
// Opening of a register's data and index files through the host, and the
// station's computer name.
#include <cstdint>
#include <string>

#include "hostapi/register_descriptor.h"
#include "hostapi/safefile.h"

namespace mesora {

// Opens the data file of a register (its name built with
// HostBuildRegisterFileName; an empty name lets the host build it from the
// type) into the holder and stores the record count (0 when the open
// failed; the held file is then null and the register counts as empty).
SAFEFILE* OpenRegisterFile(SAFEFILE* result, int registerType, const char* fileName, RegisterDescriptor* descriptor,
                           int32_t* recordCount);
// The same through the host's second open call (it also gives the count).
SAFEFILE* OpenRegisterFileEx(SAFEFILE* result, int registerType, const char* fileName,
                             RegisterDescriptor* descriptor, int32_t* recordCount);

// Opens the index file of a register's data file into the holder and
// gives the index table for recordCount records (list position ->
// physical record number + 1); the table belongs to the host and is freed
// by HostCloseRegisterFiles. `path` names the index, or is null.
SAFEFILE* OpenIndexFile(const char* dataPath, SAFEFILE* result, const char* path, int32_t recordCount,
                        int32_t** indexTable, int flags);

// This station's computer name in the module's code page, at most 15
// characters, taken from the host on the first call and kept; empty when
// the host could not give it.
const char* GetCachedComputerName();


}  // namespace mesora
