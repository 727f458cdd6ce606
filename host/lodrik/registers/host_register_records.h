#pragma once
// The records of one of the host's own registers, read and replaced whole
// (the replacement is written aside and renamed, so a register holds its
// old or its new records, never a mix).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "host/lodrik/core/lodrik.h"
#include "hostapi/lodrik_exports.h"

namespace lodrik {

inline std::string HostRegisterPath(int registerId) {
  char name[260] = {};
  return HostBuildRegisterFileName(registerId, name, "MMM", ".UNR", 'u') ? std::string(name) : std::string();
}

// The records of a register in file order; false when it cannot be read
// (a register not made yet holds none).
template <class Record>
inline bool ReadHostRegister(int registerId, std::vector<Record>& out) {
  out.clear();
  const std::string path = HostRegisterPath(registerId);
  if (path.empty()) return false;
  if (::access(path.c_str(), F_OK) != 0) return errno == ENOENT;
  // An open finishes a change a killed writer left.
  RegisterDescriptor d;
  d.recordSize = sizeof(Record);
  if (FILE* f = HostOpenRegisterFile(0, path.c_str(), &d, nullptr)) std::fclose(f);
  Record buffer{};
  d.currentRecord = &buffer;
  void* scan = HostOpenRegisterScan(path.c_str(), &d, 0);
  if (!scan) return false;
  while (HostNextRegisterRecord(scan) == 1) out.push_back(buffer);
  HostCloseRegisterScan(scan);
  return true;
}

template <class Record>
inline bool WriteHostRegister(int registerId, const std::vector<Record>& records) {
  const std::string path = HostRegisterPath(registerId);
  RegisterDescriptor d;
  d.recordSize = sizeof(Record);
  return !path.empty() &&
         HostWriteRegisterFile(path.c_str(), &d, records.data(), static_cast<int32_t>(records.size())) == 1;
}

}  // namespace lodrik
