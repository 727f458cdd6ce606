// Files of the registers kept open by a thread between operations (see
// "Kept files" in registers.h): a lock table, journal, index or data file
// is opened once and used again while its path still names that file.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "host/lodrik/registers/registers.h"

namespace lodrik::reg {
namespace {

constexpr size_t kMostKept = 16;

struct Entry {
  std::string path;
  int fd = -1;
  int access = O_RDONLY;
  uint32_t devMajor = 0, devMinor = 0;
  uint64_t ino = 0;
  int pins = 0;
  uint64_t id = 0, used = 0;
  uint64_t checkedIn = 0;  // the short lock under which it was last looked up
  off_t size = 0;
  std::string canonical;  // the file's own name, asked for once
};

// A forked child must not use the parent's open file descriptions: a lock
// taken through one would be the parent's lock too.
std::atomic<unsigned> g_forks{0};
void CountFork() { g_forks.fetch_add(1, std::memory_order_relaxed); }

struct Kept {
  unsigned forks = 0;
  uint64_t clock = 0;
  // The short lock the thread holds now (0 none) and its data file.
  uint64_t lockSerial = 0;
  std::string lockedPath;
  std::vector<Entry> entries;
  ~Kept() {
    if (forks == g_forks.load())
      for (Entry& e : entries) close(e.fd);
  }
};

Kept& ThreadKept() {
  static const bool watched = pthread_atfork(nullptr, nullptr, &CountFork) == 0;
  (void)watched;
  thread_local Kept kept;
  const unsigned forks = g_forks.load(std::memory_order_relaxed);
  if (kept.forks != forks) {
    // The child's copies of the descriptors go; the parent's stay its own.
    for (Entry& e : kept.entries) close(e.fd);
    kept.entries.clear();
    kept.forks = forks;
  }
  return kept;
}

bool Satisfies(int have, int want) { return have == O_RDWR || have == want; }

// Device and inode of a path (or, with an empty path, of fd), asking for
// nothing else: a query of the change times would make the next write of
// the file stamp it with the fine clock, which costs the file system more.
bool Identity(int fd, const char* path, uint32_t& major, uint32_t& minor, uint64_t& ino, off_t* size) {
  struct statx sx {};
  const int flags = *path ? 0 : AT_EMPTY_PATH;
  if (statx(*path ? AT_FDCWD : fd, path, flags, STATX_INO | (size ? STATX_SIZE : 0), &sx) != 0) return false;
  major = sx.stx_dev_major;
  minor = sx.stx_dev_minor;
  ino = sx.stx_ino;
  if (size) *size = static_cast<off_t>(sx.stx_size);
  return true;
}

void CloseEntry(Kept& k, size_t i) {
  close(k.entries[i].fd);
  k.entries.erase(k.entries.begin() + static_cast<std::ptrdiff_t>(i));
}

Entry* Find(Kept& k, const std::string& path) {
  for (Entry& e : k.entries)
    if (e.path == path) return &e;
  return nullptr;
}

Entry* FindId(Kept& k, uint64_t id) {
  for (Entry& e : k.entries)
    if (e.id == id) return &e;
  return nullptr;
}

}  // namespace

KeptFile KeepOpen(const std::string& path, int flags, unsigned options) {
  KeptFile out;
  Kept& k = ThreadKept();
  const int access = flags & O_ACCMODE;
  const bool pin = options & kKeepPinned;
  Entry* e = Find(k, path);
  // A file of the register whose short lock the thread holds, looked up
  // under that same lock, is still that file: its files are replaced only
  // under the lock, and this process forgets what it replaces itself.
  if (e && k.lockSerial != 0 && e->checkedIn == k.lockSerial && !(options & kKeepNeedSize) &&
      Satisfies(e->access, access) && path.compare(0, k.lockedPath.size(), k.lockedPath) == 0) {
    e->used = ++k.clock;
    e->pins += pin;
    out.fd = e->fd;
    out.size = e->size;
    out.id = e->id;
    return out;
  }
  uint32_t major = 0, minor = 0;
  uint64_t ino = 0;
  off_t size = 0;
  const bool exists = Identity(-1, path.c_str(), major, minor, ino, &size);
  if (e && exists && e->ino == ino && e->devMajor == major && e->devMinor == minor && Satisfies(e->access, access)) {
    e->used = ++k.clock;
    e->pins += pin;
    e->checkedIn = k.lockSerial;
    e->size = size;
    out.fd = e->fd;
    out.size = size;
    out.id = e->id;
    return out;
  }
  if (!exists && !(flags & O_CREAT)) {
    if (e && e->pins == 0) CloseEntry(k, static_cast<size_t>(e - k.entries.data()));
    return out;
  }
  const int fd = open(path.c_str(), access | (flags & O_CREAT) | O_CLOEXEC, 0666);
  if (fd < 0) return out;
  if (!Identity(fd, "", major, minor, ino, &size)) {
    close(fd);
    return out;
  }
  if (e && e->pins > 0) {
    // In use by an operation of this thread: the new file is not kept.
    out.fd = fd;
    out.size = size;
    out.owned = true;
    return out;
  }
  if (e) CloseEntry(k, static_cast<size_t>(e - k.entries.data()));
  while (k.entries.size() >= kMostKept) {
    size_t oldest = k.entries.size();
    for (size_t i = 0; i < k.entries.size(); ++i)
      if (k.entries[i].pins == 0 && (oldest == k.entries.size() || k.entries[i].used < k.entries[oldest].used))
        oldest = i;
    if (oldest == k.entries.size()) break;
    CloseEntry(k, oldest);
  }
  Entry fresh;
  fresh.path = path;
  fresh.fd = fd;
  fresh.access = access;
  fresh.devMajor = major;
  fresh.devMinor = minor;
  fresh.ino = ino;
  fresh.pins = pin ? 1 : 0;
  fresh.used = fresh.id = ++k.clock;
  fresh.checkedIn = k.lockSerial;
  fresh.size = size;
  out.id = fresh.id;
  k.entries.push_back(std::move(fresh));
  out.fd = fd;
  out.size = size;
  return out;
}

void ReleaseKept(const KeptFile& file) {
  if (file.owned) {
    close(file.fd);
    return;
  }
  if (Entry* e = FindId(ThreadKept(), file.id); e && e->pins > 0) --e->pins;
}

const std::string& KeptCanonicalPath(const KeptFile& file) {
  static const std::string none;
  Entry* e = FindId(ThreadKept(), file.id);
  if (!e) return none;
  if (e->canonical.empty()) e->canonical = PathOfFd(e->fd);
  return e->canonical;
}

void ForgetKept(const std::string& path) {
  Kept& k = ThreadKept();
  if (Entry* e = Find(k, path)) {
    if (e->pins == 0)
      CloseEntry(k, static_cast<size_t>(e - k.entries.data()));
    else
      e->checkedIn = 0;
  }
}

LockedScope EnterLocked(const std::string& dataPath) {
  Kept& k = ThreadKept();
  LockedScope before{k.lockSerial, std::move(k.lockedPath)};
  k.lockSerial = ++k.clock;
  k.lockedPath = dataPath;
  return before;
}

void LeaveLocked(LockedScope& before) {
  Kept& k = ThreadKept();
  k.lockSerial = before.serial;
  k.lockedPath = std::move(before.path);
}

void ForgetKeptFiles() {
  Kept& k = ThreadKept();
  for (size_t i = k.entries.size(); i-- > 0;)
    if (k.entries[i].pins == 0) CloseEntry(k, i);
}

}  // namespace lodrik::reg
