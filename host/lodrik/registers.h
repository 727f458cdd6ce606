#pragma once
// The host's register files, inside the host core (never seen by plug-ins).
//
// Data file: a header of two 256-byte copies, then one slot per record.
//   Header copy: magic, version, record size, record count, generation,
//   the running sums and a CRC-32; the valid copy with the newer generation
//   counts, and a header write always goes to the other copy, so a writer
//   that dies half-way leaves the previous header.
//   Record slot: two copies of (record bytes, generation, CRC-32 of both).
//   A read takes the valid copy with the newer generation; a write goes
//   over the older (or broken) copy with the next generation. A writer
//   killed in the middle of a record leaves a copy whose CRC fails, and the
//   previous record stays readable in the other copy.
// Index file (data file name + ".IDX"): magic, count, CRC-32, then the
//   physical record numbers + 1 in list order; always replaced whole
//   (written aside and renamed).
// Lock table (data file name + ".LCK"): entries of (record, computer, user,
//   process, station slot, time). Its first byte carries the short lock
//   (an open-file-description fcntl lock) under which the entries and every
//   structural change of the register (append, delete, header, index,
//   record writes) are made; readers take no lock.
// Stations file (data folder/STATIONS.LCK): one 64-byte slot per running
//   process, each held with an fcntl lock for the process's life, so that
//   the lock of a station that died can be told and reclaimed.
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "hostapi/registers.h"

namespace lodrik::reg {

inline constexpr int kHeaderCopySize = 256;
inline constexpr int kHeaderSize = 2 * kHeaderCopySize;
inline constexpr int kTrailerSize = 8;

// A test knob: when this environment variable is set (not "0"), the next
// record write of the process writes half of its bytes and the process
// then kills itself with SIGKILL, as a writer killed mid-write would.
inline constexpr const char* kTornWriteKnob = "ORVANTA_TEST_TORN_WRITE";
// How long HostLockFile waits for another station's file lock (ms).
inline constexpr const char* kLockWaitKnob = "ORVANTA_LOCK_WAIT_MS";

struct Header {
  int32_t recordSize = 0;
  int32_t recordCount = 0;
  uint32_t generation = 0;
  double sums[hostapi::kRegisterSumCount] = {};
  int copy = -1;  // the copy it was read from
};

inline off_t SlotSize(int32_t recordSize) { return 2 * (off_t(recordSize) + kTrailerSize); }
inline off_t SlotOffset(int32_t recordSize, int32_t n) { return kHeaderSize + off_t(n) * SlotSize(recordSize); }

// The absolute path of an open file ("" when it cannot be told).
std::string PathOfFile(FILE* file);
std::string CanonicalPath(const std::string& path);
std::string IndexPathOf(const std::string& dataPath);
std::string LockTablePathOf(const std::string& dataPath);

bool ReadHeader(int fd, Header& h);
bool WriteHeader(int fd, Header& h);  // the next generation, into the other copy

// Writes a whole file aside and renames it over the path; with
// keepExisting an existing file is left as it is (and that is success).
bool WriteFileAside(const std::string& path, const std::vector<char>& bytes, bool keepExisting = false);

// The short lock of one register, held for the life of the object.
class ShortLock {
 public:
  explicit ShortLock(const std::string& dataPath);
  ~ShortLock();
  ShortLock(const ShortLock&) = delete;
  ShortLock& operator=(const ShortLock&) = delete;
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Record-lock bookkeeping a delete needs (the short lock held).
void DropRecordLocks(const ShortLock& lock, int32_t record);
void MoveRecordLocks(const ShortLock& lock, int32_t from, int32_t to);

// Failures a test asked for (HostTestInjectFailures): true when the next
// operation of the kind is to fail (1 reads, 2 memory-table writes,
// 3 appends, 4 opens), counting it off.
bool InjectedFailure(int kind);

// The current copy of a record slot read whole (SlotSize bytes): its
// record bytes, or null when neither copy is whole.
const char* SlotRecord(const char* slot, int32_t recordSize);

// The index entries as stored (empty when missing or broken).
std::vector<int32_t> ReadIndexEntries(const std::string& dataPath, bool* valid = nullptr);

}  // namespace lodrik::reg
