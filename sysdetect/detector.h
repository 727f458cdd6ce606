#pragma once
// The system detector: which Windows runs, from the facts of the system,
// each answer computed once for the life of the process.
#include <cstdint>

namespace halbrek {

int DetectWindows64Bit();
int DetectWindowsVersion();
uint64_t DetectWindowsVersionKernel32();
int GetWindowsName(char* out, int size, uint64_t version, int server, int servicePack);

// The registry's current build, build << 16, or 0.
uint32_t ReadCurrentBuild();
// Forgets every cached answer (the facts changed).
void ResetCaches();

}  // namespace halbrek
