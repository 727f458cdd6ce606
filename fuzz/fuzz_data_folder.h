#pragma once
// The data folder of a fuzz target that reads and writes the host's files:
// a temporary folder made once per process.
#include <stdlib.h>

#include <string>

#include "hostapi/host_slots.h"

inline std::string FuzzDataFolder(const char* name) {
  static const std::string folder = [name] {
    std::string pattern = std::string("/tmp/mesora-fuzz-") + name + "-XXXXXX";
    const char* made = ::mkdtemp(pattern.data());
    if (!made) __builtin_trap();
    HostTestSetDataFolder(made);
    return std::string(made);
  }();
  return folder;
}
