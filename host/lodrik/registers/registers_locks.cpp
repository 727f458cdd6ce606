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
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/registers/registers.h"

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
  char user[16];
  int16_t keyOffset;  // the key the lock was taken on: keySize bytes of
  int16_t keySize;    // the record at keyOffset (keySize 0: no key)
  char key[8];
  uint32_t crc;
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
  return Crc32(&e, offsetof(LockEntry, crc));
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

off_t EntryOffset(size_t i) { return kTableHeaderSize + off_t(i) * off_t(sizeof(LockEntry)); }

bool WriteEntry(int fd, size_t i, LockEntry e) {
  e.crc = EntryCrc(e);
  return steps::Pwrite(fd, &e, sizeof e, EntryOffset(i), "blokady: wpis");
}

// An entry written as part of a register change.
void PlanEntry(Change& change, size_t i, LockEntry e) {
  e.crc = EntryCrc(e);
  change.WriteLocks(EntryOffset(i), &e, sizeof e);
}

// The key a record lock names.
struct Key {
  int16_t offset = 0;
  int16_t size = 0;
  char bytes[8] = {};
};

bool KeyMatches(const LockEntry& e, const Key& k) {
  return e.keySize == 0 || k.size == 0 ||
         (e.keyOffset == k.offset && e.keySize == k.size && std::memcmp(e.key, k.bytes, size_t(k.size)) == 0);
}

bool FreeEntry(int fd, size_t i) {
  LockEntry e{};
  return WriteEntry(fd, i, e);
}

LockEntry OwnEntry(int32_t record, const Self& self, const Key& key = Key{}) {
  LockEntry e{};
  e.keyOffset = key.offset;
  e.keySize = key.size;
  std::memcpy(e.key, key.bytes, sizeof e.key);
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
bool Take(const ShortLock& lock, int32_t record, const Self& self, Holder* holder, const Key& key = Key{}) {
  Entries t = ReadEntries(lock.fd());
  size_t freeSlot = t.items.size();
  for (size_t i = 0; i < t.items.size(); ++i) {
    LockEntry& e = t.items[i];
    if (!e.used) {
      if (freeSlot == t.items.size()) freeSlot = i;
      continue;
    }
    if (e.record != record) continue;
    if (!KeyMatches(e, key)) {
      // Taken on another record that was at this number then: not a lock
      // on the record here now.
      FreeEntry(lock.fd(), i);
      if (freeSlot == t.items.size() || i < freeSlot) freeSlot = i;
      continue;
    }
    const bool alive = HolderAlive(e, self);
    if (OwnEntryOf(e, self) || (!alive && SameComputer(e.computer, self.computer))) {
      // Ours already; one left by a process of ours that ended becomes this
      // process's, so that it stays alive with us.
      if (!alive || (key.size && e.keySize == 0)) WriteEntry(lock.fd(), i, OwnEntry(record, self, key));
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
  return WriteEntry(lock.fd(), freeSlot, OwnEntry(record, self, key));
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

bool TakeNewRecordLock(const ShortLock& lock, int32_t record, const void* bytes, int32_t keyOffset, int32_t keySize) {
  if (!bytes || keySize < 1 || keySize > 8 || keyOffset < 0 || keyOffset > INT16_MAX) return false;
  Key k;
  k.offset = static_cast<int16_t>(keyOffset);
  k.size = static_cast<int16_t>(keySize);
  std::memcpy(k.bytes, static_cast<const char*>(bytes) + keyOffset, size_t(keySize));
  return Take(lock, record, EnsureStation(), nullptr, k);
}

void PlanDropRecordLocks(const ShortLock& lock, int32_t from, int32_t to, Change& change) {
  Entries t = ReadEntries(lock.fd());
  for (size_t i = 0; i < t.items.size(); ++i)
    if (t.items[i].used && t.items[i].record >= from && t.items[i].record < to) PlanEntry(change, i, LockEntry{});
}

void PlanDeleteRecordLocks(const ShortLock& lock, int32_t hole, int32_t last, Change& change) {
  Entries t = ReadEntries(lock.fd());
  for (size_t i = 0; i < t.items.size(); ++i) {
    const LockEntry& e = t.items[i];
    if (!e.used) continue;
    if (e.record == hole) {
      PlanEntry(change, i, LockEntry{});
    } else if (e.record == last && hole != last) {
      LockEntry moved = e;
      moved.record = hole;
      PlanEntry(change, i, moved);
    }
  }
}

void PlanMovedRecordLocks(const ShortLock& lock, const std::vector<int32_t>& now, Change& change) {
  Entries t = ReadEntries(lock.fd());
  for (size_t i = 0; i < t.items.size(); ++i) {
    const LockEntry& e = t.items[i];
    if (!e.used || e.record < 0 || size_t(e.record) >= now.size() || now[size_t(e.record)] == e.record) continue;
    LockEntry moved = e;
    moved.record = now[size_t(e.record)];
    PlanEntry(change, i, now[size_t(e.record)] < 0 ? LockEntry{} : moved);
  }
}

void CheckLocks(const std::string& dataPath, int dataFd, int32_t recordCount, int32_t recordSize,
                std::vector<std::string>& problems) {
  int fd = open(LockTablePathOf(dataPath).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  Entries t = ReadEntries(fd);
  close(fd);
  std::vector<char> slot(static_cast<size_t>(SlotSize(recordSize)));
  for (const LockEntry& e : t.items) {
    if (!e.used || e.record < 0) continue;
    const std::string who(e.computer, strnlen(e.computer, sizeof e.computer));
    if (e.record >= recordCount) {
      problems.push_back(Format("blokada %s na rekordzie %d poza rejestrem (%d rekordów)", who.c_str(), e.record,
                                recordCount));
      continue;
    }
    if (e.keySize <= 0) continue;
    const char* r = nullptr;
    if (pread(dataFd, slot.data(), slot.size(), SlotOffset(recordSize, e.record)) == static_cast<ssize_t>(slot.size()))
      r = SlotRecord(slot.data(), recordSize);
    if (!r || e.keyOffset + e.keySize > recordSize || std::memcmp(r + e.keyOffset, e.key, size_t(e.keySize)) != 0)
      problems.push_back(Format("blokada %s na rekordzie %d, który nie jest już tym rekordem", who.c_str(), e.record));
  }
}

}  // namespace reg

using namespace reg;

void HostSetLockScope(int perProgram) { g_programScope = perProgram ? 1 : 0; }

namespace {
// The record lock, confirmed under the short lock: -2 when the record is
// outside the register or no longer holds the key.
int TryLock(FILE* dataFile, int32_t record, const Key& key, char* holderComputer, char* holderUser) {
  if (holderComputer) holderComputer[0] = 0;
  if (holderUser) holderUser[0] = 0;
  const std::string path = RegisterPath(dataFile);
  if (path.empty() || (record < 0 && !key.size)) return -1;
  const Self self = EnsureStation();
  ShortLock lock(path);
  if (!lock.ok()) return -1;
  Header h;
  if (!ReadHeader(fileno(dataFile), h)) return -1;
  if (record < 0) {
    // No number given: the record that holds the key now.
    record = FindKeyedRecord(path, fileno(dataFile), h, -1, key.offset, key.bytes, key.size);
    if (record < 0) return record == -1 ? -2 : -1;
  }
  if (record >= h.recordCount) return -2;
  if (key.size) {
    std::vector<char> slot(static_cast<size_t>(SlotSize(h.recordSize)));
    if (pread(fileno(dataFile), slot.data(), slot.size(), SlotOffset(h.recordSize, record)) !=
        static_cast<ssize_t>(slot.size()))
      return -1;
    const char* r = SlotRecord(slot.data(), h.recordSize);
    if (!r) return -1;
    if (key.offset + key.size > h.recordSize || std::memcmp(r + key.offset, key.bytes, size_t(key.size)) != 0)
      return -2;
  }
  Holder holder;
  if (Take(lock, record, self, &holder, key)) return 0;
  HolderTexts(holder, holderComputer, holderUser);
  return 1;
}
}  // namespace

int HostTryLockRecord(FILE* dataFile, int32_t record, char* holderComputer, char* holderUser) {
  const int r = TryLock(dataFile, record, Key{}, holderComputer, holderUser);
  return r == -2 ? -1 : r;  // a record outside the register is refused
}

int HostTryLockRecordKeyed(FILE* dataFile, int32_t record, int32_t keyOffset, const void* key, int32_t keySize,
                           char* holderComputer, char* holderUser) {
  if (!key || keySize < 1 || keySize > 8 || keyOffset < 0 || keyOffset > INT16_MAX) return -1;
  Key k;
  k.offset = static_cast<int16_t>(keyOffset);
  k.size = static_cast<int16_t>(keySize);
  std::memcpy(k.bytes, key, size_t(keySize));
  return TryLock(dataFile, record, k, holderComputer, holderUser);
}

int HostRecordLock(FILE* dataFile, int flag, int32_t record) {
  const std::string path = RegisterPath(dataFile);
  if (path.empty()) return 0;
  const Self self = EnsureStation();
  ShortLock lock(path);
  if (!lock.ok()) return 0;
  if (flag) {
    Header h;
    if (record < 0 || !ReadHeader(fileno(dataFile), h) || record >= h.recordCount) return 0;
    return Take(lock, record, self, nullptr) ? 1 : 0;
  }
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


