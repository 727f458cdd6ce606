#pragma once
// Opening files with share modes, as the Windows share flags had it, on
// advisory locks: an open that denies reading and writing to others takes
// an exclusive lock, any other a shared one, so an exclusive open excludes
// every other open of the file and a shared open only an exclusive one.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace platform {

// Share flags (the values of the Windows share modes).
constexpr int kShareDenyReadWrite = 0x10;
constexpr int kShareDenyWrite = 0x20;
constexpr int kShareDenyRead = 0x30;
constexpr int kShareDenyNone = 0x40;

// fopen's mode without the text-mode letter (Linux has no text mode).
std::string FopenMode(const char* mode);

// Opens the file (fopen mode, "t" dropped) and takes its share lock without
// waiting. Null on failure with errno set: ENOENT for a missing file or
// folder, EACCES when another open's lock is in the way (or access is
// denied), EINVAL for an empty path or mode.
FILE* OpenShared(const std::string& path, const char* mode, int shareFlag);

// The clock and the pause of OpenSharedWaiting (tests replace them).
struct ShareOpenClock {
  std::function<uint64_t()> nowMs;          // a monotonic 64-bit millisecond clock
  std::function<void(int ms)> sleep;        // waits that long
};
void SetShareOpenClock(ShareOpenClock clock);  // empty functions: the system's

// Opens the file with sharing, retrying every 250 ms until the time-out
// (negative: 10,000 ms) while it is locked: a missing file gives null, or
// with createIfMissing it is created by the mode with its first "r" (else
// "R") turned into "w"; access denied gives null at once unless the share
// flag is deny-none (0x40 in the bits 0x70). `tries`, when given, counts
// the opens tried.
FILE* OpenSharedWaiting(const std::string& path, const char* mode, int shareFlag, bool createIfMissing,
                        int timeoutMs, int* tries = nullptr);

}  // namespace platform
