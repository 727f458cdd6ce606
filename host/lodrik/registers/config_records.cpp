// Configuration records of the host: numbered blocks shared by every
// station, one file per record in the data folder's "CONFIG" folder
// ("REC00183.CFG"). A write replaces the file whole (written aside and
// renamed), so a reader sees the old or the new block, never half of one.
// A record can be held around a read-change-write: the hold is a mutex
// within this process and an fcntl lock on the record's lock file
// ("REC00183.LCK") between processes; every write takes the same hold.
#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/files/options_store_faults.h"
#include "host/lodrik/files/store.h"
#include "hostapi/lodrik_exports.h"

namespace lodrik {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxRecordSize = 1 << 20;

// The records' folder, made when a record is written or locked; reading a
// record of a station that has none makes nothing.
std::string RecordFolder(bool make) {
  fs::path p = fs::path(Settings().dataFolder) / "CONFIG";
  std::error_code ec;
  if (make) fs::create_directories(p, ec);
  return p.string();
}

std::string RecordPath(int record, const char* extension, bool make = true) {
  char name[32];
  std::snprintf(name, sizeof name, "REC%05d.%s", record, extension);
  return (fs::path(RecordFolder(make)) / name).string();
}

struct Hold {
  std::mutex m;
  std::condition_variable cv;
  std::thread::id owner;
  int depth = 0;
  std::unique_ptr<FileLock> fileLock;
};

std::mutex g_holdsMutex;
std::map<int, std::unique_ptr<Hold>> g_holds;

Hold& HoldOf(int record) {
  std::lock_guard lock(g_holdsMutex);
  auto& h = g_holds[record];
  if (!h) h = std::make_unique<Hold>();
  return *h;
}

bool Acquire(int record) {
  Hold& h = HoldOf(record);
  std::unique_lock lock(h.m);
  const auto me = std::this_thread::get_id();
  if (h.depth > 0 && h.owner == me) {
    ++h.depth;
    return true;
  }
  h.cv.wait(lock, [&] { return h.depth == 0; });
  h.owner = me;
  h.depth = 1;
  lock.unlock();
  // Only the holding thread gets here: the station-wide lock.
  auto fl = std::make_unique<FileLock>(RecordPath(record, "LCK"));
  lock.lock();
  if (!fl->Held()) {
    h.depth = 0;
    h.owner = {};
    h.cv.notify_one();
    return false;
  }
  h.fileLock = std::move(fl);
  return true;
}

bool Release(int record) {
  Hold& h = HoldOf(record);
  std::unique_lock lock(h.m);
  if (h.depth == 0 || h.owner != std::this_thread::get_id()) return false;
  if (--h.depth == 0) {
    h.fileLock.reset();
    h.owner = {};
    h.cv.notify_one();
  }
  return true;
}

bool ValidRecord(int record, const void* buffer, int size) {
  return record >= 0 && record <= 99999 && buffer && size > 0 && size <= kMaxRecordSize;
}

}  // namespace

int HostReadWriteConfigRecord(int mode, int record, void* buffer, int size) {
  if (!ValidRecord(record, buffer, size)) return -1;
  const std::string path = RecordPath(record, "CFG", mode != -1);
  if (mode == -1) {
    bool missing = false;
    auto stored = ReadWholeFile(path, &missing);
    std::memset(buffer, 0, static_cast<size_t>(size));
    if (!stored) return missing ? 0 : -1;
    std::memcpy(buffer, stored->data(), std::min(stored->size(), static_cast<size_t>(size)));
    return size;
  }
  if (mode == 1) {
    if (TakeOptionsStoreFailure(kStoreConfigRecords)) return -1;
    if (!Acquire(record)) return -1;
    // Bytes stored beyond the size written (a longer record of a newer
    // writer) are kept.
    std::string block(static_cast<const char*>(buffer), static_cast<size_t>(size));
    if (auto stored = ReadWholeFile(path); stored && stored->size() > block.size())
      block.append(stored->substr(block.size()));
    const bool ok = ReplaceFile(path, block);
    Release(record);
    return ok ? size : -1;
  }
  return -1;
}

int HostLockConfigRecord(int record) {
  if (record < 0 || record > 99999) return -1;
  return Acquire(record) ? 0 : -1;
}

int HostUnlockConfigRecord(int record) { return Release(record) ? 0 : -1; }

}  // namespace lodrik
