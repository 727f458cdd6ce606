/*
 * Opens stdio files that carry an advisory lock while they stay open, either in one attempt or by
 * retrying until a deadline. The waiting form calls the plain one in a loop and steers by the
 * errno it leaves, which decides between giving up, creating the file and pausing. Time and sleep
 * come from a replaceable clock kept under one mutex.
 */
#include "platform/shared_open.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

namespace platform {
namespace {

std::mutex gClockLock;
ShareOpenClock gClock;

uint64_t NowMs() {
  // The function is copied under the lock and called after its release, so a replacement may
  // itself call SetShareOpenClock without a deadlock.
  std::function<uint64_t()> now;
  {
    std::lock_guard<std::mutex> lock(gClockLock);
    now = gClock.nowMs;
  }
  if (now) return now();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

void Pause(int ms) {
  std::function<void(int)> sleep;
  {
    std::lock_guard<std::mutex> lock(gClockLock);
    sleep = gClock.sleep;
  }
  if (sleep) return sleep(ms);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

void SetShareOpenClock(ShareOpenClock clock) {
  std::lock_guard<std::mutex> lock(gClockLock);
  gClock = std::move(clock);
}

std::string FopenMode(const char* mode) {
  std::string m;
  for (const char* p = mode ? mode : ""; *p; ++p)
    if (*p != 't') m.push_back(*p);
  return m;
}

FILE* OpenShared(const std::string& path, const char* mode, int shareFlag) {
  const std::string m = FopenMode(mode);
  if (path.empty() || m.empty()) {
    errno = EINVAL;
    return nullptr;
  }
  FILE* f = std::fopen(path.c_str(), m.c_str());
  if (!f) return nullptr;
  const int how = (shareFlag & kShareDenyReadWrite) && !(shareFlag & kShareDenyNone) ? LOCK_EX : LOCK_SH;
  if (::flock(::fileno(f), how | LOCK_NB) != 0) {
    std::fclose(f);
    // Set after fclose, which may change errno itself.
    errno = EACCES;
    return nullptr;
  }
  return f;
}

FILE* OpenSharedWaiting(const std::string& path, const char* mode, int shareFlag, bool createIfMissing,
                        int timeoutMs, int* tries) {
  if (tries) *tries = 0;
  const uint64_t deadline = NowMs() + static_cast<uint64_t>(timeoutMs < 0 ? 10000 : timeoutMs);
  std::string m = mode ? mode : "";
  for (;;) {
    if (tries) ++*tries;
    FILE* f = OpenShared(path, m.c_str(), shareFlag);
    if (f) return f;
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      if (!createIfMissing) return nullptr;
      size_t at = m.find('r');
      if (at == std::string::npos) at = m.find('R');
      if (at == std::string::npos)
        m = "w";
      else
        m[at] = 'w';
      // Cleared so that a missing folder ends the next try with null instead of looping; "rb" is
      // now "wb" and stays so.
      createIfMissing = false;
      continue;
    }
    if (error == EINVAL) return nullptr;
    if (error == EACCES && (shareFlag & 0x70) != kShareDenyNone) return nullptr;
    // Checked after the open, so a time-out of 0 still tries once; 600 ms gives tries at about 0,
    // 250, 500 and 750 ms.
    if (NowMs() >= deadline) return nullptr;
    Pause(250);
  }
}

}  // namespace platform
