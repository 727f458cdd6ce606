// Record and file locks of the stations. A lock belongs to a computer name:
// it is an entry of the register's lock table and stays there after the
// register is closed, until the station releases it. Each entry also names
// the process that took it and that process's slot in the stations file;
// a slot is held with an fcntl lock as long as its process runs, so an
// entry whose slot is no longer held by that process is a dead station's
// lock and is reclaimed by the next station that asks.
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"
#include "host/lodrik/lodrik.h"
#include "host/lodrik/registers.h"

namespace lodrik {
namespace reg {
namespace {

constexpr int32_t kFileLock = -2;  // the record number of a whole-file lock
constexpr off_t kTableHeaderSize = 64;
constexpr off_t kStationSlotSize = 64;
constexpr int kMaxStationSlots = 4096;

#pragma pack(push, 1)
struct LockEntry {
  int32_t used;
  int32_t record;
  int32_t pid;
  int32_t stationSlot;
  int64_t nonce;
  int64_t time;
  char computer[32];
  char user[24];
  uint32_t crc;
  uint32_t reserved;
};
struct StationSlot {
  char computer[32];
  int32_t pid;
  int32_t reserved;
  int64_t nonce;
  int64_t started;
  char pad[8];
};
#pragma pack(pop)
static_assert(sizeof(LockEntry) == 96);
static_assert(sizeof(StationSlot) == kStationSlotSize);

uint32_t EntryCrc(const LockEntry& e) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(&e), offsetof(LockEntry, crc)));
}

// This process as a running station.
struct Self {
  int fd = -1;
  pid_t pid = 0;
  int slot = -1;
  int64_t nonce = 0;
  std::string folder;
  std::string computer;
};
std::mutex g_selfMutex;
Self g_self;

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string UserName() {
  for (const char* v : {"ORVANTA_USER", "USER", "LOGNAME"})
    if (const char* s = std::getenv(v); s && *s) return s;
  return {};
}

void CopyText(char* out, size_t size, const std::string& s) {
  std::memset(out, 0, size);
  std::memcpy(out, s.data(), std::min(s.size(), size - 1));
}

// Registers the process in the stations file of the data folder (again
// after a fork, or when the data folder or the computer name changed).
Self EnsureStation() {
  std::lock_guard lock(g_selfMutex);
  const std::string folder = Settings().dataFolder;
  const std::string computer = Settings().computerName;
  if (g_self.fd >= 0 && g_self.pid == getpid() && g_self.folder == folder && g_self.computer == computer)
    return g_self;
  if (g_self.fd >= 0) close(g_self.fd);  // a forked child holds no lock of the parent's
  g_self = Self{};
  const std::string path = (std::filesystem::path(folder) / "STATIONS.LCK").string();
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return g_self;
  std::random_device rd;
  const int64_t nonce = (int64_t(rd()) << 32 | rd()) ^ (int64_t(getpid()) << 16) ^ Now();
  for (int i = 0; i < kMaxStationSlots; ++i) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(i) * kStationSlotSize;
    fl.l_len = kStationSlotSize;
    if (fcntl(fd, F_SETLK, &fl) != 0) continue;
    StationSlot s{};
    CopyText(s.computer, sizeof s.computer, computer);
    s.pid = getpid();
    s.nonce = nonce;
    s.started = Now();
    if (pwrite(fd, &s, sizeof s, fl.l_start) != static_cast<ssize_t>(sizeof s)) break;
    g_self = Self{fd, getpid(), i, nonce, folder, computer};
    return g_self;
  }
  close(fd);
  return g_self;
}

bool SameComputer(const char* a, const std::string& b) { return strncasecmp(a, b.c_str(), 32) == 0 && b.size() < 32; }

// Whose locks are ours: this computer's (the default), or, with the
// program scope, only those this process took (several programs of one
// computer, one per screen, then exclude each other).
std::atomic<int> g_programScope{0};
bool OwnEntryOf(const LockEntry& e, const Self& self) {
  if (!SameComputer(e.computer, self.computer)) return false;
  return !g_programScope.load() || (e.pid == self.pid && e.nonce == self.nonce);
}

// Whether the process that took the entry still runs.
bool HolderAlive(const LockEntry& e, const Self& self) {
  if (e.pid == self.pid && e.nonce == self.nonce) return true;
  if (self.fd < 0 || e.stationSlot < 0) return false;
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(e.stationSlot) * kStationSlotSize;
  fl.l_len = kStationSlotSize;
  if (fcntl(self.fd, F_GETLK, &fl) != 0) return true;  // cannot tell: keep the lock
  if (fl.l_type == F_UNLCK) return false;             // nobody else holds the slot
  StationSlot s{};
  if (pread(self.fd, &s, sizeof s, off_t(e.stationSlot) * kStationSlotSize) != static_cast<ssize_t>(sizeof s))
    return true;
  return s.nonce == e.nonce && s.pid == e.pid;
}

struct Entries {
  std::vector<LockEntry> items;  // item i is at kTableHeaderSize + i * 96
};

Entries ReadEntries(int fd) {
  Entries out;
  off_t size = lseek(fd, 0, SEEK_END);
  const off_t n = size <= kTableHeaderSize ? 0 : (size - kTableHeaderSize) / off_t(sizeof(LockEntry));
  out.items.resize(static_cast<size_t>(n));
  if (n > 0 && pread(fd, out.items.data(), size_t(n) * sizeof(LockEntry), kTableHeaderSize) !=
                   static_cast<ssize_t>(size_t(n) * sizeof(LockEntry)))
    out.items.clear();
  for (auto& e : out.items)
    if (e.used && e.crc != EntryCrc(e)) e.used = 0;  // a broken entry counts as free
  return out;
}

bool WriteEntry(int fd, size_t i, LockEntry e) {
  e.crc = EntryCrc(e);
  return pwrite(fd, &e, sizeof e, kTableHeaderSize + off_t(i) * off_t(sizeof e)) == static_cast<ssize_t>(sizeof e);
}

bool FreeEntry(int fd, size_t i) {
  LockEntry e{};
  return WriteEntry(fd, i, e);
}

LockEntry OwnEntry(int32_t record, const Self& self) {
  LockEntry e{};
  e.used = 1;
  e.record = record;
  e.pid = self.pid;
  e.stationSlot = self.slot;
  e.nonce = self.nonce;
  e.time = Now();
  CopyText(e.computer, sizeof e.computer, self.computer);
  CopyText(e.user, sizeof e.user, UserName());
  return e;
}

struct Holder {
  std::string computer;
  std::string user;
};

// Takes the lock on `record` for this computer: true when it holds it now;
// false when another running station holds it (named in holder).
bool Take(const ShortLock& lock, int32_t record, const Self& self, Holder* holder) {
  Entries t = ReadEntries(lock.fd());
  size_t freeSlot = t.items.size();
  for (size_t i = 0; i < t.items.size(); ++i) {
    LockEntry& e = t.items[i];
    if (!e.used) {
      if (freeSlot == t.items.size()) freeSlot = i;
      continue;
    }
    if (e.record != record) continue;
    const bool alive = HolderAlive(e, self);
    if (OwnEntryOf(e, self) || (!alive && SameComputer(e.computer, self.computer))) {
      // Ours already; one left by a process of ours that ended becomes this
      // process's, so that it stays alive with us.
      if (!alive) WriteEntry(lock.fd(), i, OwnEntry(record, self));
      return true;
    }
    if (alive) {
      if (holder) *holder = Holder{std::string(e.computer, strnlen(e.computer, sizeof e.computer)),
                                   std::string(e.user, strnlen(e.user, sizeof e.user))};
      return false;
    }
    FreeEntry(lock.fd(), i);  // the holder is gone: reclaimed
    if (freeSlot == t.items.size() || i < freeSlot) freeSlot = i;
  }
  return WriteEntry(lock.fd(), freeSlot, OwnEntry(record, self));
}

// Releases this computer's locks: one record, every record (-1), or the
// file lock (kFileLock).
void Release(const ShortLock& lock, int32_t record, const Self& self) {
  Entries t = ReadEntries(lock.fd());
  for (size_t i = 0; i < t.items.size(); ++i) {
    const LockEntry& e = t.items[i];
    if (!e.used || !OwnEntryOf(e, self)) continue;
    if (e.record == record || (record == -1 && e.record >= 0)) FreeEntry(lock.fd(), i);
  }
}

std::string RegisterPath(FILE* file) { return PathOfFile(file); }

void HolderTexts(const Holder& h, char* computer, char* user) {
  if (computer) {
    std::string c = ConvertText(6, 1, h.computer);
    CopyText(computer, hostapi::kHolderComputerSize, c);
  }
  if (user) {
    std::string u = ConvertText(6, 1, h.user);
    CopyText(user, hostapi::kHolderUserSize, u);
  }
}

int LockWaitMs() {
  const char* v = std::getenv(kLockWaitKnob);
  return v && *v ? std::atoi(v) : 3000;
}

}  // namespace

void DropRecordLocks(const ShortLock& lock, int32_t record) {
  Entries t = ReadEntries(lock.fd());
  for (size_t i = 0; i < t.items.size(); ++i)
    if (t.items[i].used && t.items[i].record == record) FreeEntry(lock.fd(), i);
}

void MoveRecordLocks(const ShortLock& lock, int32_t from, int32_t to) {
  Entries t = ReadEntries(lock.fd());
  for (size_t i = 0; i < t.items.size(); ++i)
    if (t.items[i].used && t.items[i].record == from) {
      LockEntry e = t.items[i];
      e.record = to;
      WriteEntry(lock.fd(), i, e);
    }
}

}  // namespace reg

using namespace reg;

void HostSetLockScope(int perProgram) { g_programScope = perProgram ? 1 : 0; }

int HostTryLockRecord(FILE* dataFile, int32_t record, char* holderComputer, char* holderUser) {
  if (holderComputer) holderComputer[0] = 0;
  if (holderUser) holderUser[0] = 0;
  const std::string path = RegisterPath(dataFile);
  if (path.empty() || record < 0) return -1;
  const Self self = EnsureStation();
  ShortLock lock(path);
  if (!lock.ok()) return -1;
  Holder holder;
  if (Take(lock, record, self, &holder)) return 0;
  HolderTexts(holder, holderComputer, holderUser);
  return 1;
}

int HostRecordLock(FILE* dataFile, int flag, int32_t record) {
  const std::string path = RegisterPath(dataFile);
  if (path.empty()) return 0;
  const Self self = EnsureStation();
  ShortLock lock(path);
  if (!lock.ok()) return 0;
  if (flag) return record >= 0 && Take(lock, record, self, nullptr) ? 1 : 0;
  if (record < -1) return 0;
  Release(lock, record, self);
  return 1;
}

int32_t HostLockedRecordNumber(FILE* dataFile) {
  const std::string path = RegisterPath(dataFile);
  if (path.empty()) return -1;
  const Self self = EnsureStation();
  ShortLock lock(path);
  if (!lock.ok()) return -1;
  Entries t = ReadEntries(lock.fd());
  int32_t found = -1;
  int64_t newest = INT64_MIN;
  for (const LockEntry& e : t.items)
    if (e.used && e.record >= 0 && OwnEntryOf(e, self) && e.time >= newest) {
      newest = e.time;
      found = e.record;
    }
  return found;
}

int HostLockFile(FILE* dataFile) {
  const std::string path = RegisterPath(dataFile);
  if (path.empty()) return 0;
  const Self self = EnsureStation();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(LockWaitMs());
  for (;;) {
    {
      ShortLock lock(path);
      if (!lock.ok()) return 0;
      if (Take(lock, kFileLock, self, nullptr)) return 1;
    }
    if (std::chrono::steady_clock::now() >= until) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int HostUnlockFile(FILE* dataFile) {
  const std::string path = RegisterPath(dataFile);
  if (path.empty()) return 0;
  const Self self = EnsureStation();
  ShortLock lock(path);
  if (!lock.ok()) return 0;
  Release(lock, kFileLock, self);
  return 1;
}

int HostGetComputerName(char16_t* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const std::string& name = Settings().computerName;
  if (name.empty()) return 0;
  std::vector<char16_t> w(name.size() + 1);
  int n = trubek_Convert(6, 5, name.data(), static_cast<int>(name.size()), w.data(),
                         static_cast<int>(w.size() * sizeof(char16_t)));
  if (n < 0) return 0;
  const int units = n / 2;
  if (units + 1 > size) return 0;
  std::memcpy(buffer, w.data(), size_t(units) * sizeof(char16_t));
  buffer[units] = 0;
  return units;
}

void HostTestSetComputerName(const char* name) { Settings().computerName = name ? name : ""; }

}  // namespace lodrik

namespace lodrik {
}  // namespace lodrik
