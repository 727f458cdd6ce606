// The host's persistent counters, shared by every station: counter N is the
// 64-bit little-endian value at N x 8 of "NUMERY.DAT" in the data folder,
// the last number handed out. Drawing a number locks that value's bytes
// (fcntl, between processes; a mutex within this process), reads it, writes
// it back one higher in place and syncs it before the number is given out,
// so no number is handed out twice, not even after a crash.
//
// A number drawn for an owner (a closing's journal, by a key it stored
// before) is written with its owner to the counter's draws,
// "NUMERY/<N>.WLA" (a ring of entries, number n at n mod kOwned, each with
// a CRC), before the counter moves on: the owner asking again gets the
// same number, even when it was killed before it could keep it, and a
// draw that finds an entry one past the counter (the counter's write was
// cut) moves the counter there first. So a number drawn for an owner is
// neither lost nor handed out twice.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/core/step_points.h"
#include "host/lodrik/registers/registers.h"
#include "hostapi/lodrik_exports.h"

namespace lodrik {
namespace {

constexpr int kMaxCounter = 65535;
constexpr int kOwned = 256;
std::mutex g_mutex;

std::string CounterFile() { return (std::filesystem::path(Settings().dataFolder) / "NUMERY.DAT").string(); }
std::string DrawsFile(int counter) {
  return (std::filesystem::path(Settings().dataFolder) / "NUMERY" / (std::to_string(counter) + ".WLA")).string();
}

#pragma pack(push, 1)
struct OwnedDraw {
  int64_t number;   // 0: a free entry
  char owner[44];
  uint32_t crc;     // of the bytes before it
  uint8_t back;     // kGivenBack: given back (a byte of its own: written whole)
  uint8_t reserved[7];
};
#pragma pack(pop)
static_assert(sizeof(OwnedDraw) == 64);
constexpr uint8_t kGivenBack = 0xA5;

uint32_t CrcOf(const OwnedDraw& d) {
  return reg::Crc32(&d, offsetof(OwnedDraw, crc));
}
bool Whole(const OwnedDraw& d) { return d.number > 0 && d.crc == CrcOf(d); }
bool Held(const OwnedDraw& d) { return Whole(d) && d.back != kGivenBack; }
bool SameOwner(const OwnedDraw& d, const char* owner) {
  return std::strncmp(d.owner, owner, sizeof d.owner) == 0;
}
off_t EntryAt(int64_t number) { return static_cast<off_t>(number % kOwned) * static_cast<off_t>(sizeof(OwnedDraw)); }

// Counter N under its lock: value is its stored value, write(next) stores
// one (synced). body answers the result; -1 when the lock or read fails.
template <class Body>
int64_t WithCounter(int counter, Body body) {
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
      const auto write = [&](int64_t next) {
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(static_cast<uint64_t>(next) >> (8 * i));
        return steps::Pwrite(fd, bytes, 8, at, "licznik: zapis") &&
               (steps::Point(steps::kSync, "licznik: fdatasync"), ::fdatasync(fd) == 0);
      };
      result = body(value, write);
    }
  }
  ::close(fd);  // releases the lock
  return result;
}

// The counter's draws file (made when make), -1 when there is none.
int OpenDraws(int counter, bool make) {
  const std::string path = DrawsFile(counter);
  if (make) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  }
  return ::open(path.c_str(), O_RDWR | O_CLOEXEC | (make ? O_CREAT : 0), 0666);
}

OwnedDraw ReadEntry(int fd, int64_t number) {
  OwnedDraw d{};
  if (fd < 0 || ::pread(fd, &d, sizeof d, EntryAt(number)) != static_cast<ssize_t>(sizeof d)) return OwnedDraw{};
  return d;
}

// The last number handed out: the stored value, one past it when an
// owner's draw was written and the counter's write was cut, one before it
// when the stored one was given back and the counter's write was cut.
int64_t LastDrawn(int fd, int64_t stored) {
  const OwnedDraw next = ReadEntry(fd, stored + 1);
  if (Held(next) && next.number == stored + 1) return stored + 1;
  const OwnedDraw now = ReadEntry(fd, stored);
  if (stored > 0 && Whole(now) && now.number == stored && now.back == kGivenBack) return stored - 1;
  return stored;
}

}  // namespace

int HostNextNumber(int counter) {
  int64_t n = WithCounter(counter, [&](int64_t stored, const auto& write) -> int64_t {
    const int fd = OpenDraws(counter, false);
    const int64_t last = LastDrawn(fd, stored);
    // A counter at the top of the host's numbers is used up: it never wraps
    // to numbers handed out before.
    bool drawn = last >= 0 && last < INT32_MAX;
    // An entry left at the number (one given back) would read the counter
    // one back: it goes first.
    if (drawn && Whole(ReadEntry(fd, last + 1))) {
      const OwnedDraw none{};
      drawn = steps::Pwrite(fd, &none, sizeof none, EntryAt(last + 1), "licznik: wpis");
    }
    if (fd >= 0) ::close(fd);
    return drawn && write(last + 1) ? last + 1 : -1;
  });
  return n < 0 ? -1 : static_cast<int>(n);
}

int HostNextNumberOnce(int counter, const char* owner) {
  if (!owner || !owner[0] || std::strlen(owner) >= sizeof(OwnedDraw::owner)) return -1;
  const int64_t n = WithCounter(counter, [&](int64_t stored, const auto& write) -> int64_t {
    const int fd = OpenDraws(counter, true);
    if (fd < 0) return -1;
    int64_t result = -1;
    const int64_t last = LastDrawn(fd, stored);
    // The owner's number when it drew one before.
    std::vector<OwnedDraw> all(kOwned);
    const ssize_t got = ::pread(fd, all.data(), all.size() * sizeof(OwnedDraw), 0);
    for (size_t i = 0; got > 0 && i < static_cast<size_t>(got) / sizeof(OwnedDraw); ++i)
      if (Held(all[i]) && all[i].number <= last && SameOwner(all[i], owner))
        result = all[i].number;
    if (result > 0) {
      if (last != stored && !write(last)) result = -1;
    } else if (last >= 0 && last < INT32_MAX) {
      OwnedDraw d{};
      d.number = last + 1;
      std::strncpy(d.owner, owner, sizeof d.owner - 1);
      d.crc = CrcOf(d);
      if (steps::Pwrite(fd, &d, sizeof d, EntryAt(d.number), "licznik: właściciel") && write(d.number))
        result = d.number;
    }
    ::close(fd);
    return result;
  });
  return n < 0 ? -1 : static_cast<int>(n);
}

int HostGiveBackNumber(int counter, const char* owner, int number) {
  if (!owner || !owner[0] || number < 0) return -1;
  const int64_t n = WithCounter(counter, [&](int64_t stored, const auto& write) -> int64_t {
    const int fd = OpenDraws(counter, false);
    if (fd < 0) return 1;
    int64_t result = 1;
    const int64_t last = LastDrawn(fd, stored);
    if (number == 0) number = static_cast<int>(last);
    const OwnedDraw d = ReadEntry(fd, number);
    // Only the last number drawn, and only by its owner (the start of its
    // key names it).
    if (last == number && number > 0 && Held(d) && d.number == number &&
        std::strncmp(d.owner, owner, std::strlen(owner)) == 0) {
      // The entry marked given back first: a counter whose write is cut
      // after it reads as given back.
      const uint8_t back = kGivenBack;
      result = steps::Pwrite(fd, &back, 1, EntryAt(number) + offsetof(OwnedDraw, back), "licznik: zwrot") &&
                       write(number - 1)
                   ? 0
                   : -1;
    }
    ::close(fd);
    return result;
  });
  return static_cast<int>(n);
}

int HostTestSetCounter(int counter, int value) {
  return WithCounter(counter, [&](int64_t, const auto& write) -> int64_t {
           if (value < 0) return -1;
           // The draws file goes with the value it was for.
           std::error_code ec;
           std::filesystem::remove(DrawsFile(counter), ec);
           return write(value) ? value : -1;
         }) < 0
             ? -1
             : 0;
}

}  // namespace lodrik
