// The host's persistent counters, shared by every station: counter N is the
// 64-bit little-endian value at N x 8 of "NUMERY.DAT" in the data folder,
// the last number handed out. Drawing a number locks that value's bytes
// (fcntl, between processes; a mutex within this process), reads it, writes
// it back one higher in place and syncs it before the number is given out,
// so no number is handed out twice, not even after a crash.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/core/step_points.h"
#include "hostapi/lodrik_exports.h"

namespace lodrik {
namespace {

constexpr int kMaxCounter = 65535;
std::mutex g_mutex;

std::string CounterFile() { return (std::filesystem::path(Settings().dataFolder) / "NUMERY.DAT").string(); }

// Runs change(value) on counter N under its lock; -1 when that fails.
template <class Change>
int64_t WithCounter(int counter, Change change) {
  if (counter < 0 || counter > kMaxCounter) return -1;
  std::lock_guard guard(g_mutex);
  int fd = ::open(CounterFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  const off_t at = static_cast<off_t>(counter) * 8;
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = 8;
  int r;
  while ((r = ::fcntl(fd, F_SETLKW, &fl)) != 0 && errno == EINTR) {
  }
  int64_t result = -1;
  if (r == 0) {
    unsigned char bytes[8] = {};
    ssize_t got = ::pread(fd, bytes, 8, at);
    if (got >= 0) {
      int64_t value = 0;
      if (got == 8)
        for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
      int64_t next = change(value);
      if (next >= 0) {
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(static_cast<uint64_t>(next) >> (8 * i));
        if (steps::Pwrite(fd, bytes, 8, at, "licznik: zapis") &&
            (steps::Point(steps::kSync, "licznik: fdatasync"), ::fdatasync(fd) == 0))
          result = next;
      }
    }
  }
  ::close(fd);  // releases the lock
  return result;
}

}  // namespace

int HostNextNumber(int counter) {
  int64_t n = WithCounter(counter, [](int64_t last) -> int64_t {
    // A counter at the top of the host's numbers is used up: it never wraps
    // to numbers handed out before.
    if (last < 0 || last >= INT32_MAX) return -1;
    return last + 1;
  });
  return n < 0 ? -1 : static_cast<int>(n);
}

int HostTestSetCounter(int counter, int value) {
  return WithCounter(counter, [value](int64_t) -> int64_t { return value < 0 ? -1 : value; }) < 0 ? -1 : 0;
}

}  // namespace lodrik
