#pragma once
// Reading every record of a module register file in file order.
#include <cstdint>

#include "hostapi/host_slots.h"
#include "hostapi/safefile.h"
#include "module/core/registers.h"
#include "module/inc/trace.h"

namespace mesora {

// Opens the register's data file and hands each record read to `take`, in
// file order; a record the host reports as not read (0) is passed over and
// the first failed read (below 0) ends the scan. False when the file could
// not be opened.
template <typename Record, typename Take>
bool ScanRegisterRecords(int registerType, const char* fileName, RegisterDescriptor* descriptor, Take take) {
  MESORA_TRACE(-4190);
  SAFEFILE data;
  int32_t count = 0;
  OpenRegisterFile(&data, registerType, fileName, descriptor, &count);
  if (!data.IsOpen()) return false;
  Record r;
  for (int32_t i = 0; i < count; ++i) {
    const int got = od_fseek(data.Get(), i, nullptr, descriptor, &r);
    if (got < 0) break;
    if (got != 0) take(r);
  }
  return true;
}

}  // namespace mesora
