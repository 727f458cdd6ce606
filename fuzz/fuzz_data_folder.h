#pragma once
// The data folder of a fuzz target that reads and writes the host's files:
// a temporary folder made once per process.
#include <stdlib.h>

#include <string>

#include "hostapi/host_slots.h"

// A new temporary folder under TMPDIR (the fuzz runner points it into the
// run's own folder), else /tmp.
inline std::string FuzzTempFolder(const char* name) {
  const char* top = ::getenv("TMPDIR");
  std::string pattern = std::string(top && *top ? top : "/tmp") + "/mesora-fuzz-" + name + "-XXXXXX";
  if (!::mkdtemp(pattern.data())) __builtin_trap();
  return pattern;
}

inline std::string FuzzDataFolder(const char* name) {
  static const std::string folder = [name] {
    const std::string made = FuzzTempFolder(name);
    HostTestSetDataFolder(made.c_str());
    return made;
  }();
  return folder;
}
