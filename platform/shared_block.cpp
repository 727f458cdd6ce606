#include "platform/shared_block.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

// Before the data: a mark and the pid of the process that created the
// block. The pid is written last, so a reader that finds the holder's pid
// there knows the data are complete.
struct Header {
  uint32_t magic;
  int32_t holderPid;
};
constexpr uint32_t kMagic = 0x4B4C4253;  // "SBLK"
constexpr size_t kHeaderSize = sizeof(Header);

// Blocks this process holds, by path (fcntl locks are per process: a second
// open of a held block here would look free, and closing it would drop the
// lock of the first).
std::mutex g_mutex;
std::map<std::string, pid_t> g_held;

bool HeldHere(const std::string& path) {
  std::lock_guard lock(g_mutex);
  auto it = g_held.find(path);
  return it != g_held.end() && it->second == getpid();
}

uint64_t Fnv1a(const std::string& s) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string FileNameOf(const std::string& name) {
  std::string f;
  for (char c : name) f += (c == '/' || c == 0) ? '_' : c;
  if (f.empty() || f[0] == '.') f.insert(0, "_");
  if (f.size() > 180) {
    char tail[24];
    std::snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(Fnv1a(name)));
    f = f.substr(0, 160) + tail;
  }
  return f;
}

bool ReadHeader(int fd, Header* h) { return pread(fd, h, sizeof *h, 0) == static_cast<ssize_t>(sizeof *h); }

}  // namespace

std::string SharedBlockFolder() {
  if (const char* f = std::getenv("ORVANTA_BLOCKS"); f && *f) return f;
  if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r) return std::string(r) + "/orvanta-blocks";
  return "/tmp/orvanta-blocks-" + std::to_string(getuid());
}

std::unique_ptr<SharedBlock> SharedBlock::Open(const std::string& name, const void* initial, size_t size,
                                               State* state) {
  *state = State::Failed;
  const std::string folder = SharedBlockFolder();
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return nullptr;
  const std::string path = folder + "/" + FileNameOf(name);
  if (HeldHere(path)) {
    errno = EBUSY;
    return nullptr;
  }
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  std::unique_ptr<SharedBlock> b(new SharedBlock);
  b->fd_ = fd;
  b->path_ = path;
  b->size_ = size;
  b->mapSize_ = kHeaderSize + size;

  for (int attempt = 0; attempt < 100; ++attempt) {
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    if (fcntl(fd, F_SETLK, &l) == 0) {
      // Created (or taken over from a holder that is gone): the data first,
      // the holder's pid last.
      Header h{kMagic, 0};
      if (ftruncate(fd, 0) != 0 || ftruncate(fd, static_cast<off_t>(b->mapSize_)) != 0 ||
          pwrite(fd, &h, sizeof h, 0) != static_cast<ssize_t>(sizeof h) ||
          (size && pwrite(fd, initial, size, kHeaderSize) != static_cast<ssize_t>(size)))
        return nullptr;
      h.holderPid = getpid();
      if (pwrite(fd, &h, sizeof h, 0) != static_cast<ssize_t>(sizeof h)) return nullptr;
      b->map_ = mmap(nullptr, b->mapSize_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (b->map_ == MAP_FAILED) {
        b->map_ = nullptr;
        return nullptr;
      }
      b->data_ = static_cast<char*>(b->map_) + kHeaderSize;
      b->held_ = true;
      b->holderPid_ = getpid();
      {
        std::lock_guard lock(g_mutex);
        g_held[path] = getpid();
      }
      *state = State::Created;
      return b;
    }
    if (errno != EAGAIN && errno != EACCES) return nullptr;
    l = {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    if (fcntl(fd, F_GETLK, &l) != 0) return nullptr;
    if (l.l_type == F_UNLCK) {
      // The holder let go between the two calls: try again.
      std::this_thread::yield();
      continue;
    }
    Header h{};
    struct stat st {};
    if (fstat(fd, &st) != 0 || static_cast<size_t>(st.st_size) < b->mapSize_ || !ReadHeader(fd, &h) ||
        h.magic != kMagic || h.holderPid != l.l_pid) {
      // Held, but the holder has not finished writing it (or is taking over
      // the block of a process that is gone).
      *state = State::Starting;
      return nullptr;
    }
    b->map_ = mmap(nullptr, b->mapSize_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (b->map_ == MAP_FAILED) {
      b->map_ = nullptr;
      return nullptr;
    }
    b->data_ = static_cast<char*>(b->map_) + kHeaderSize;
    b->holderPid_ = l.l_pid;
    *state = State::Existed;
    return b;
  }
  *state = State::Starting;
  return nullptr;
}

SharedBlock::~SharedBlock() {
  if (map_) munmap(map_, mapSize_);
  if (held_) {
    std::lock_guard lock(g_mutex);
    g_held.erase(path_);
  }
  // Closing drops the holder's lock; the file stays for the next creator
  // (removing it could let two processes hold two files under one name).
  if (fd_ >= 0) close(fd_);
}

}  // namespace platform
