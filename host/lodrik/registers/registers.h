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
//   physical record numbers + 1 in list order; replaced whole (written
//   aside and renamed), except that an append writes its entries after the
//   listed ones (one write for those of one change) and then the count
//   and CRC in place (journalled).
// Lock table (data file name + ".LCK"): entries of (record, computer, user,
//   process, station slot, time). Its first byte carries the short lock
//   (an open-file-description fcntl lock) under which the entries and every
//   structural change of the register (append, delete, header, index,
//   record writes) are made; readers take no lock.
//   An entry names the key of the record it was taken on (bytes of the
//   record, e.g. an order's Ident_dok), so a lock is confirmed against the
//   record's content: a record that moved away under a lock is never
//   handed out by its old number.
// Journal (data file name + ".JNL"): how each operation survives a kill.
//   Every change that touches more than one place (append: slot, header
//   with count and sums, index, stale locks; delete: the moved last record,
//   header, truncation, index, moved locks; an in-place write that changes
//   the sums: slot and header; a header write; a whole file replaced:
//   two renames) is first described in the journal as absolute, repeatable
//   actions (bytes at an offset, a length, a new index, a rename), written
//   whole with a CRC under the short lock; then the actions are carried
//   out and the journal is emptied (its magic zeroed in place). Whoever
//   takes the short lock next (and every open) finds a journal left by a writer that was killed: a whole
//   one is carried out again (every action can be repeated), a torn one is
//   dropped (nothing had been changed yet). So after a kill a register
//   reads as before or after an operation, never between. An in-place
//   write whose summed fields keep their bytes is one slot copy and needs
//   no journal (a change of one, however small beside the sums, is
//   journalled with the header). The journal is not synced to disk: it covers a killed
//   process, and after a power loss the checks at open (below) repair
//   what the disk lost.
// Checks at open: a data file whose last slot is short (cut) is repaired
//   to its whole records; the running sums are compared with the sums of
//   the records (over the summed fields known to the process; a file of
//   4 MiB or more is read and verified on four threads, its records summed
//   in file order as one thread sums them) and written again when they
//   differ; both repairs are logged in REJESTRY.LOG of the
//   data folder. A missing or broken index becomes the records in file
//   order.
// Syncs: a file replaced whole is synced before its rename and the folder
//   after it (two fsyncs); index files, journals and records written in
//   place are not synced.
// What a process keeps between reads (never trusted past a change):
//   a scan in file order reads the header once (again at its end, or when
//   the file turned out shorter) and the slots in large preads, kept for
//   that scan only and dropped by any write of the process (the stream is
//   not moved per record: it is parked once at an odd offset inside a
//   slot, which no caller seeks to, and while it stays there the scan goes
//   on where it left off); reads by number read slots ahead while
//   they go on in file order; the sums found right at open, the index
//   of keys behind the keyed reads and writes, and (per thread, the last
//   few) the index file's entries an open found whole and listing exactly
//   the header's records, taken again by an open while the header has the
//   same count, are kept per file. Whatever
//   is kept holds only while the file has the same inode, length and
//   modification time, and that time is older than the coarse clock's
//   time when it was read: every later write stamps the file with that
//   time or a later one. A key found through the index is confirmed
//   against its record; only its absence relies on the stamp. (Stations
//   on other machines need clocks that agree for that.) A record write,
//   append or keyed change the process makes under the short lock (and
//   any such call on a file whose sums it had found right) stamps the
//   file with the fine clock's time, which no later write gives it again:
//   the sums stay found without reading the records again, and another
//   process's write right after it, within the same tick and of the same
//   length, still gives the file another standing.
// Many records per call: a chunked read (HostReadRegisterRecords) checks
//   the file and its header once for the whole call, as one read by number
//   does, and reads its slots in stretches; a chunked write
//   (HostWriteRegisterRecords) writes its records under one short lock,
//   each as za_fseek would (one new slot copy; those that change the sums
//   with the header as one journalled change), neighbouring slots as one
//   stretch whose current copies are written back unchanged, so a tear
//   anywhere leaves every slot its current copy or the new one.
//   The conditional form (HostWriteRegisterRecordsIf) compares each slot's
//   current record, read in that stretch, with the caller's expected one
//   and leaves a slot that differs as it is.
//   The update (HostUpdateRegisterRecords) has the caller make each
//   record to write from the slot's current record read in that stretch,
//   told whether the file still stands as the caller read it (or as the
//   calls of its chain left it: each hands on the standing it left), so
//   a read, the caller's decision and the write are one step under the
//   lock.
//   A purge (HostPurgeRegisterRecords) deletes records the caller read,
//   still as read, and appends one carried record as one journalled
//   change: moved records, header, length, index and locks together.
//   HostDeleteRegisterRecords deletes records the caller read the same
//   way, each hole taking the last record as one delete after another
//   would, so the records stand where those deletes would leave them.
// Records seen in place (HostViewRegisterRecords) are pointers to the
//   current copies, verified, valid until the thread's next register call:
//   into the stretch read ahead (as many per call as it holds), or into
//   what the thread keeps of the file: the records the check at open read
//   (for the scan right after the open: while the file stands as it did at
//   the check, no write of the process came between, and for 100 ms), or
//   a block of every record it has read of a file last changed more than a
//   second before the block was begun (a write in flight when the file was
//   stamped has long landed), or last changed by the thread itself (its
//   stamp was set under the short lock, with no write in flight), used
//   while the file stands exactly so. The thread's own write in place
//   (za_fseek, HostWriteRegisterRecords(If), HostWriteRecordKeyed) to a
//   file whose block stood for it just before, looked at under the short
//   lock, takes the records written as the file now holds them into the
//   block with the header and the standing after the stamp; an append, a
//   delete, a failed write or a missing stamp drops it. A thread keeps at
//   most 64 MB of such blocks (4 files).
// A standing (HostRegisterStanding: device, inode, length, modification
//   time) vouched for when the file was last changed before the coarse
//   clock's time: any later write gives another one, so what a reader
//   kept may be used again while the standing is the same.
// A whole file replaced by one of the same number of records keeps its
//   index file when that already lists the records in file order.
// Kept files: a thread keeps the lock table, journal, index and (for
//   appends by name) data file of the registers it used last open between
//   operations. A kept descriptor is used only while the path still names
//   the same file (device and inode, looked up without asking for the
//   change times), and under a register's short lock a file beside it
//   already looked up under that same lock is used as it is (they are
//   replaced only under the lock, and the process forgets what it
//   replaces or removes itself). The short lock is taken on the kept lock
//   table's description, which no other thread uses; a forked child drops
//   what it inherited and opens its own.
// Stations file (data folder/STATIONS.LCK): one 64-byte slot per running
//   process, each held with an fcntl lock for the process's life, so that
//   the lock of a station that died can be told and reclaimed.
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "hostapi/registers.h"
#include "host/lodrik/core/step_points.h"

namespace lodrik::reg {

inline constexpr int kHeaderCopySize = 256;
inline constexpr int kHeaderSize = 2 * kHeaderCopySize;
inline constexpr int kTrailerSize = 8;
inline constexpr int kIndexHeadSize = 16;  // magic, count, CRC-32 of the entries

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

// The CRC-32 of the stored files (zlib's: the reflected polynomial
// 0xEDB88320, inverted before and after; start chains a CRC already
// made), computed with the processor's carry-less multiply where it has one.
// Seen outside the host core by its tests.
__attribute__((visibility("default"))) uint32_t Crc32(const void* data, size_t size, uint32_t start = 0);

// Counts the writes of this process into register data files: what a
// read kept of a data file (a scan's chunk) holds only while the count is
// the same.
void NoteDataChange();
uint64_t DataChanges();

inline off_t SlotSize(int32_t recordSize) { return 2 * (off_t(recordSize) + kTrailerSize); }
inline off_t SlotOffset(int32_t recordSize, int32_t n) { return kHeaderSize + off_t(n) * SlotSize(recordSize); }

// Reads stretches of a file into memory placed at the same offset within
// a page as the bytes have in the file: the kernel's copy then runs page
// to page (a copy whose destination runs a few bytes ahead of its source
// within a page is several times slower, and a heap block lands anywhere).
class PageAlignedReader {
 public:
  // Reads [from, from + size) with the bytes before it in its first page;
  // answers the bytes at `from` (valid until the next Read), null when
  // fewer than `least` of them could be read. Available() tells how many
  // were read from `from` on.
  const char* Read(int fd, off_t from, size_t size, size_t least);
  size_t Available() const { return available_; }
  void Swap(std::vector<char>& spare) { bytes_.swap(spare); }
  size_t Capacity() const { return bytes_.capacity(); }

 private:
  std::vector<char> bytes_;
  size_t available_ = 0;
};

// The absolute path of an open file ("" when it cannot be told).
std::string PathOfFile(FILE* file);
std::string PathOfFd(int fd);
std::string CanonicalPath(const std::string& path);
// An absolute name without empty, "." or ".." parts.
bool PlainAbsolutePath(const std::string& path);
std::string IndexPathOf(const std::string& dataPath);
std::string LockTablePathOf(const std::string& dataPath);

bool ReadHeader(int fd, Header& h);
bool WriteHeader(int fd, Header& h);  // the next generation, into the other copy

// Writes a whole file aside and renames it over the path; with
// keepExisting an existing file is left as it is (and that is success).
bool WriteFileAside(const std::string& path, const std::vector<char>& bytes, bool keepExisting = false,
                    bool sync = true);
// Writes bytes into a new file beside path and answers its name ("" on
// failure), synced when asked; the caller renames it.
std::string WriteAside(const std::string& path, const std::vector<char>& bytes, bool sync);
// The same with the file's bytes written by `write` (given the new file's
// descriptor; false when a write failed).
std::string WriteAsideWith(const std::string& path, bool sync, const std::function<bool(int fd)>& write);
// The step name of a write into a file aside, and the most bytes a whole
// file replaced is made of at a time.
inline constexpr const char* kAsideWrite = "plik obok: zapis";
inline constexpr off_t kAsideStretchBytes = off_t(1) << 20;
// The index image of entries, and its write (aside and renamed, not synced:
// a lost index is rebuilt at open).
bool WriteIndexEntries(const std::string& dataPath, const std::vector<int32_t>& entries);
std::vector<char> IndexImage(const std::vector<int32_t>& entries);

// A file kept open by the thread (registers_handles.cpp): fd belongs to
// the keeper (never closed by the caller, unless `owned`); size is the
// file's length when it was looked up.
struct KeptFile {
  int fd = -1;
  off_t size = 0;
  uint64_t id = 0;
  bool owned = false;
};
// The file the path names now, opened with flags (O_RDONLY or O_RDWR, and
// O_CREAT to create it) or the descriptor kept from an earlier call when
// the path still names that same file (device and inode); fd -1 (errno
// set) when it cannot be opened. A pinned file is not closed to make room
// until ReleaseKept.
inline constexpr unsigned kKeepPinned = 1;    // in use until ReleaseKept
inline constexpr unsigned kKeepNeedSize = 2;  // size looked up now
KeptFile KeepOpen(const std::string& path, int flags, unsigned options = 0);
void ReleaseKept(const KeptFile& file);
// Drops the kept file of a path this process replaced or removed.
void ForgetKept(const std::string& path);
// The short lock the thread holds now, for KeepOpen: files beside
// dataPath looked up under it are taken as they are while it is held.
struct LockedScope {
  uint64_t serial = 0;
  std::string path;
};
LockedScope EnterLocked(const std::string& dataPath);
void LeaveLocked(LockedScope& before);
// The kept file's own absolute name ("" when it cannot be told).
const std::string& KeptCanonicalPath(const KeptFile& file);
// Closes every kept file of the thread not in use.
void ForgetKeptFiles();

// The short lock of one register, held for the life of the object.
class ShortLock {
 public:
  explicit ShortLock(const std::string& dataPath);
  ~ShortLock();
  ShortLock(const ShortLock&) = delete;
  ShortLock& operator=(const ShortLock&) = delete;
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Whether taking it finished a change a killed writer had left.
  bool recovered() const { return recovered_; }

 private:
  KeptFile file_;
  LockedScope before_;
  int fd_ = -1;
  bool recovered_ = false;
};

std::string JournalPathOf(const std::string& dataPath);
// Whether the register's journal holds a change not yet carried out.
bool JournalPending(const std::string& dataPath);

// One change of a register as repeatable actions (see the journal above).
class Change {
 public:
  void WriteData(off_t at, const void* bytes, size_t size);
  void WriteLocks(off_t at, const void* bytes, size_t size);
  void Truncate(off_t length);
  void Index(const std::vector<int32_t>& entries);
  // One entry after the `listed` ones of the index file, in place, with
  // the CRC of the whole list after it.
  void IndexAppend(int32_t listed, int32_t entry, uint32_t crcAfter);
  void Rename(const std::string& aside, const std::string& target);
  bool Empty() const { return actions_.empty(); }
  // Writes the journal, carries the change out and empties the journal
  // (the short lock held); false when it could not be done (a journal
  // written stays and is finished by the next holder of the short lock).
  bool Commit(const std::string& dataPath, int dataFd, int lockFd) const;
  // Carries out actions read back from a journal.
  static bool Apply(const std::string& dataPath, int dataFd, int lockFd, const char* actions, size_t size);

 private:
  void Add(int kind, off_t at, const void* bytes, size_t size);
  std::vector<char> actions_;
};

// The physical record whose key bytes are `key` (record `hint` looked at
// first, then the index of keys kept with the register at `dataPath`): -1
// when none has them, -2 when a record cannot be read.
int32_t FindKeyedRecord(const std::string& dataPath, int fd, const Header& h, int32_t hint, int32_t keyOffset,
                        const void* key, int32_t keySize);

// Finishes what a killed writer left in the journal (the short lock held);
// *applied tells whether there was such a change.
bool Recover(const std::string& dataPath, int lockFd, bool* applied = nullptr);

// Record-lock bookkeeping (the short lock held): locks on records from ..
// to - 1 are dropped; on a delete the locks of the last record follow it
// into the hole.
void PlanDropRecordLocks(const ShortLock& lock, int32_t from, int32_t to, Change& change);
// This station's lock on a record just appended (the short lock held since
// before the append), keyed by keySize bytes at keyOffset of its bytes.
bool TakeNewRecordLock(const ShortLock& lock, int32_t record, const void* bytes, int32_t keyOffset, int32_t keySize);
void PlanDeleteRecordLocks(const ShortLock& lock, int32_t hole, int32_t last, Change& change);
// Locks of records that moved or went in one change: now[r] is where
// record r ends up (-1: deleted); locks on numbers outside it stay.
void PlanMovedRecordLocks(const ShortLock& lock, const std::vector<int32_t>& now, Change& change);

// A line in REJESTRY.LOG of the data folder (repairs made at open).
void LogRepair(const std::string& path, const std::string& what);

// Problems of a register as stored (the HostTestCheckRegister knob).
std::vector<std::string> CheckRegister(const std::string& dataPath, int registerKey);
// Problems of the register's lock table: entries outside the register or
// whose key is not the key of their record.
void CheckLocks(const std::string& dataPath, int dataFd, int32_t recordCount, int32_t recordSize,
                std::vector<std::string>& problems);

// Failures a test asked for (HostTestInjectFailures): true when the next
// operation of the kind is to fail (1 reads, 2 memory-table writes,
// 3 appends, 4 opens, 5 closes), counting it off.
bool InjectedFailure(int kind);

// The current copy of a record slot read whole (SlotSize bytes): its
// record bytes, or null when neither copy is whole.
const char* SlotRecord(const char* slot, int32_t recordSize);

// The index entries as stored (empty when missing or broken).
std::vector<int32_t> ReadIndexEntries(const std::string& dataPath, bool* valid = nullptr);

}  // namespace lodrik::reg
