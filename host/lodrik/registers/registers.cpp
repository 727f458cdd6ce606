// The host's registers: file names, opening, records by number, the index
// and the running sums. The file layout is described in registers.h.
#include "host/lodrik/registers/registers.h"

#include <fcntl.h>
#include <immintrin.h>
#include <isa-l/crc.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "hostapi/lodrik_exports.h"
#include "host/lodrik/core/lodrik.h"

namespace lodrik {
namespace reg {

namespace {

// Clears the upper halves of the vector registers (on a processor with AVX).
__attribute__((target("avx"))) void ClearUpperVectors() { _mm256_zeroupper(); }

bool HasAvx() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
  }();
  return has;
}

}  // namespace

uint32_t Crc32(const void* data, size_t size, uint32_t start) {
  // ISA-L's reflected CRC-32 is zlib's, folded 64 bytes at a time with
  // the wide carry-less multiply where the processor has it.
  const uint32_t crc = crc32_gzip_refl(start, static_cast<const unsigned char*>(data), size);
  // Its widest form returns with the upper halves of the vector registers
  // still in use: until something clears them, every SSE instruction after
  // it (the doubles of the whole thread, the host's and the module's) waits
  // on them, about three times as slow.
  if (HasAvx()) ClearUpperVectors();
  return crc;
}

namespace {
std::atomic<uint64_t> g_dataChanges{0};
}  // namespace

void NoteDataChange() { g_dataChanges.fetch_add(1, std::memory_order_relaxed); }
uint64_t DataChanges() { return g_dataChanges.load(std::memory_order_relaxed); }

namespace {

constexpr char kDataMagic[8] = {'O', 'R', 'V', 'R', 'E', 'G', '1', 0};
constexpr char kIndexMagic[8] = {'O', 'R', 'V', 'I', 'D', 'X', '1', 0};
constexpr int kIndexHeaderSize = kIndexHeadSize;
constexpr int kMaxPath = 260;

#pragma pack(push, 1)
struct HeaderCopy {
  char magic[8];
  int32_t version;
  int32_t recordSize;
  int32_t recordCount;
  uint32_t generation;
  double sums[hostapi::kRegisterSumCount];
  char reserved[kHeaderCopySize - 24 - 8 * hostapi::kRegisterSumCount - 4];
  uint32_t crc;
};
#pragma pack(pop)
static_assert(sizeof(HeaderCopy) == kHeaderCopySize);


bool Newer(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) > 0; }

bool PreadAll(int fd, void* buf, size_t size, off_t at) {
  char* p = static_cast<char*>(buf);
  while (size > 0) {
    ssize_t n = pread(fd, p, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
    at += n;
  }
  return true;
}

bool PwriteAll(int fd, const void* buf, size_t size, off_t at, const char* step) {
  NoteDataChange();
  return steps::Pwrite(fd, buf, size, at, step);
}

bool ValidCopy(const HeaderCopy& c) {
  return std::memcmp(c.magic, kDataMagic, 8) == 0 && c.recordSize > 0 && c.recordCount >= 0 &&
         c.crc == Crc32(&c, offsetof(HeaderCopy, crc));
}

HeaderCopy MakeCopy(const Header& h) {
  HeaderCopy c{};
  std::memcpy(c.magic, kDataMagic, 8);
  c.version = 1;
  c.recordSize = h.recordSize;
  c.recordCount = h.recordCount;
  c.generation = h.generation;
  std::memcpy(c.sums, h.sums, sizeof c.sums);
  c.crc = Crc32(&c, offsetof(HeaderCopy, crc));
  return c;
}

// Both header copies with the header's next generation: a header written
// as one repeatable action of a change.
std::vector<char> HeaderImage(const Header& h) {
  Header next = h;
  next.generation = h.generation + 1 == 0 ? 1 : h.generation + 1;
  HeaderCopy c = MakeCopy(next);
  std::vector<char> bytes(kHeaderSize);
  std::memcpy(bytes.data(), &c, sizeof c);
  std::memcpy(bytes.data() + kHeaderCopySize, &c, sizeof c);
  return bytes;
}

std::vector<char> EmptyFileImage(int32_t recordSize) {
  Header h;
  h.recordSize = recordSize;
  h.generation = 1;
  HeaderCopy c = MakeCopy(h);
  std::vector<char> bytes(kHeaderSize);
  std::memcpy(bytes.data(), &c, sizeof c);
  std::memcpy(bytes.data() + kHeaderCopySize, &c, sizeof c);
  return bytes;
}

// Ends a copy whose record bytes stand at `out`: the generation, the CRC
// of both.
void SealCopy(char* out, int32_t size, uint32_t generation) {
  std::memcpy(out + size, &generation, 4);
  uint32_t crc = Crc32(out, static_cast<size_t>(size) + 4);
  std::memcpy(out + size + 4, &crc, 4);
}

// One copy of a record: the bytes, the generation, the CRC of both.
void FillCopy(char* out, const void* record, int32_t size, uint32_t generation) {
  std::memcpy(out, record, static_cast<size_t>(size));
  SealCopy(out, size, generation);
}

bool CopyValid(const char* copy, int32_t size, uint32_t* generation) {
  uint32_t gen, crc;
  std::memcpy(&gen, copy + size, 4);
  std::memcpy(&crc, copy + size + 4, 4);
  if (gen == 0 || crc != Crc32(copy, static_cast<size_t>(size) + 4)) return false;
  *generation = gen;
  return true;
}

// The current copy of a slot read into `slot` (SlotSize bytes): 0 or 1,
// -1 when neither copy is whole. The copy with the newer generation is
// checked first and the other only when it fails (a cleared copy has
// generation 0), which picks what checking both would: the valid copy
// with the newer generation, copy 0 on a tie.
int CurrentCopy(const char* slot, int32_t size, uint32_t* generation) {
  const off_t copySize = size + kTrailerSize;
  uint32_t g0, g1;
  std::memcpy(&g0, slot + size, 4);
  std::memcpy(&g1, slot + copySize + size, 4);
  const int first = g1 != 0 && (g0 == 0 || Newer(g1, g0)) ? 1 : 0;
  for (int c : {first, 1 - first})
    if (CopyValid(slot + c * copySize, size, generation)) return c;
  return -1;
}

bool TornWriteRequested() {
  const char* v = std::getenv(kTornWriteKnob);
  return v && *v && std::strcmp(v, "0") != 0;
}

// A new slot: copy 0 holds the record with generation 1, copy 1 is clear.
std::vector<char> FreshSlot(int32_t recordSize, const void* record) {
  std::vector<char> slot(static_cast<size_t>(SlotSize(recordSize)), 0);
  FillCopy(slot.data(), record, recordSize, 1);
  return slot;
}

// The record's next copy for slot n, over the older (or broken) copy: its
// bytes and where they go; the record the slot held before (null when
// neither copy was whole) into `old`.
struct NextCopy {
  std::vector<char> bytes;
  off_t at = 0;
  bool hadRecord = false;
};
bool PlanSlotWrite(int fd, int32_t recordSize, int32_t n, const void* record, NextCopy& next, void* old) {
  const off_t copySize = recordSize + kTrailerSize;
  std::vector<char> slot(static_cast<size_t>(SlotSize(recordSize)), 0);
  const off_t at = SlotOffset(recordSize, n);
  if (!PreadAll(fd, slot.data(), slot.size(), at)) return false;
  uint32_t gen = 0;
  const int current = CurrentCopy(slot.data(), recordSize, &gen);
  next.hadRecord = current >= 0;
  if (old && current >= 0) std::memcpy(old, slot.data() + current * copySize, static_cast<size_t>(recordSize));
  const int target = current == 0 ? 1 : 0;
  next.bytes.assign(static_cast<size_t>(copySize), 0);
  FillCopy(next.bytes.data(), record, recordSize, gen + 1 == 0 ? 1 : gen + 1);
  next.at = at + target * copySize;
  return true;
}

// Writes one record copy in place (a slot copy is whole or fails its CRC,
// so this one write is atomic against a kill).
bool WriteCopy(int fd, const NextCopy& next) {
  if (TornWriteRequested()) {
    (void)pwrite(fd, next.bytes.data(), next.bytes.size() / 2, next.at);
    steps::Die();
  }
  return PwriteAll(fd, next.bytes.data(), next.bytes.size(), next.at, "rejestr: rekord w miejscu");
}

}  // namespace

const char* PageAlignedReader::Read(int fd, off_t from, size_t size, size_t least) {
  constexpr off_t kPage = 4096;
  const off_t start = from - from % kPage;
  const size_t lead = static_cast<size_t>(from - start), want = lead + size;
  if (bytes_.size() < want + kPage) bytes_.resize(want + kPage);
  char* base = bytes_.data() + (kPage - reinterpret_cast<uintptr_t>(bytes_.data()) % kPage) % kPage;
  size_t got = 0;
  while (got < want) {
    const ssize_t r = pread(fd, base + got, want - got, start + off_t(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  available_ = got > lead ? got - lead : 0;
  return available_ >= least ? base + lead : nullptr;
}

namespace {

// A slot-sized buffer of the thread, kept between reads.
char* SlotBuffer(size_t size) {
  thread_local std::vector<char> buffer;
  if (buffer.size() < size) buffer.resize(size);
  return buffer.data();
}

// The current copy of slot n (recordSize bytes, in the thread's slot
// buffer until its next read), or null.
const char* ReadSlotRecord(int fd, int32_t recordSize, int32_t n) {
  const size_t size = static_cast<size_t>(SlotSize(recordSize));
  char* slot = SlotBuffer(size);
  if (!PreadAll(fd, slot, size, SlotOffset(recordSize, n))) return nullptr;
  uint32_t gen = 0;
  const int c = CurrentCopy(slot, recordSize, &gen);
  return c < 0 ? nullptr : slot + c * (recordSize + kTrailerSize);
}

// Reads the current copy of slot n into out (recordSize bytes).
bool ReadSlot(int fd, int32_t recordSize, int32_t n, void* out) {
  const char* r = ReadSlotRecord(fd, recordSize, n);
  if (r) std::memcpy(out, r, static_cast<size_t>(recordSize));
  return r != nullptr;
}

// What reads through one stream keep between calls.
// - Where the last read of "the next record" in file order left the
//   stream, and the header it read at the start of that run of reads: the
//   next read from that very position goes on with the same header (a scan
//   reads the header once, and again at its end or when the file turned
//   out shorter).
// - For reads by number: the header and a stretch of slots read ahead
//   (growing while the reads go on in file order), kept while the file's
//   length is the same and its modification time is older than the
//   coarse clock when they were read: every write after that (any
//   process) stamps the file with that time or a later one.
// - The stream position a read by number leaves for a following read of
//   the next record, set only when that read comes (no seek per record).
struct ScanState {
  int fd = -1;
  off_t next = -1;
  int32_t recordSize = 0;
  int32_t recordCount = 0;
  // A scan reads whole stretches of slots with pread into `chunk` (from
  // chunkAt, chunkBytes long at chunkData), kept while the run goes on and
  // no write of this process came between (DataChanges() then was
  // chunkChanges).
  PageAlignedReader chunk;
  const char* chunkData = nullptr;
  off_t chunkAt = 0;
  size_t chunkBytes = 0;
  uint64_t chunkChanges = 0;
  // The stream is not moved per record: a run parks it once at `mark` (an
  // odd offset inside a slot, which no caller seeks to), and while it is
  // still there the stream stands, as far as the caller can tell, at
  // `logical`.
  off_t mark = -1, logical = -1;

  bool haveHeader = false;
  Header header;
  timespec readAt{};
  dev_t dev = 0;
  ino_t ino = 0;
  off_t fileSize = 0;
  PageAlignedReader ahead;
  const char* aheadData = nullptr;
  int32_t aheadFirst = 0, aheadCount = 0, aheadWant = 0, lastPhysical = -2;

  off_t pendingNext = -1, pendingFrom = -1;
};

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// A file as it stood: what a reader that kept what it read compares.
struct FileStanding {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  static FileStanding Of(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim}; }
  bool SameFile(const struct stat& st) const { return dev == st.st_dev && ino == st.st_ino; }
  bool Same(const struct stat& st) const { return SameFile(st) && size == st.st_size && SameTime(mtime, st.st_mtim); }
};

// The few things of files a thread keeps, each stamped with the count of
// uses when it was last used (the least used lately goes first).
template <typename Kept>
struct KeptFew {
  std::vector<Kept> kept;
  uint64_t uses = 0;
};

// The four values a caller keeps of a standing (HostRegisterStanding):
// device, inode, length, modification time in nanoseconds.
void PutStanding(const struct stat& st, int64_t* standing) {
  standing[0] = int64_t(st.st_dev);
  standing[1] = int64_t(st.st_ino);
  standing[2] = int64_t(st.st_size);
  standing[3] = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The records as the check at open last found them, for the scan that
// follows the open at once (a chooser opens the register, checks it, and
// scans it): the current copy of every record, verified, with the file's
// standing then. Used only while the file stands exactly so, no write of
// this process came between, and for kSnapshotLifeNs after the check; the
// file had been changed before the coarse clock's time of the check, so a
// write begun after it gives the file another time. (A write begun before
// and still under way during the check may be missed for that long: the
// scan then reads the register as it stood at the check.)
constexpr int64_t kSnapshotLifeNs = 100000000;
constexpr size_t kSnapshotMostBytes = size_t(64) << 20;
struct OpenSnapshot {
  bool taken = false;
  FileStanding standing;
  timespec at{};
  uint64_t changes = 0;
  Header header;
  std::vector<char> records;  // only grows: the next check reuses its pages
};
thread_local OpenSnapshot t_snapshot;

// The clock the file system stamps modifications with.
timespec CoarseNow() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME_COARSE, &t);
  return t;
}

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The header for a read by number through `s` (read again when the file
// may have changed since the last one), false when it cannot be read.
bool HeaderForRead(ScanState& s, int fd, Header& h) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  if (!(s.haveHeader && s.fd == fd && st.st_dev == s.dev && st.st_ino == s.ino && st.st_size == s.fileSize &&
        Before(st.st_mtim, s.readAt))) {
    s.haveHeader = false;
    s.aheadCount = 0;
    s.aheadWant = 0;
    s.readAt = CoarseNow();
    if (fstat(fd, &st) != 0 || !ReadHeader(fd, s.header)) return false;
    s.fd = fd;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.fileSize = st.st_size;
    s.haveHeader = true;
  }
  h = s.header;
  return true;
}

constexpr size_t kScanChunkBytes = 256 << 10;

void TakeSpareChunk(PageAlignedReader& chunk);
void TakeSpareAhead(PageAlignedReader& ahead);

// The bytes of slot n for a scan: from the chunk read last,
// else a new chunk read from the slot on; null when the file ends before
// the slot does.
const char* ChunkSlot(ScanState& s, int fd, int32_t recordSize, int32_t recordCount, int32_t n) {
  const off_t slot = SlotSize(recordSize), at = SlotOffset(recordSize, n);
  if (s.chunkBytes > 0 && s.chunkChanges == DataChanges() && at >= s.chunkAt &&
      at + slot <= s.chunkAt + off_t(s.chunkBytes))
    return s.chunkData + (at - s.chunkAt);
  s.chunkBytes = 0;
  const int32_t slots = std::max<int32_t>(1, std::min<int32_t>(static_cast<int32_t>(kScanChunkBytes / slot), recordCount - n));
  if (s.chunk.Capacity() == 0) TakeSpareChunk(s.chunk);
  s.chunkChanges = DataChanges();
  const char* bytes = s.chunk.Read(fd, at, static_cast<size_t>(slots * slot), static_cast<size_t>(slot));
  if (!bytes) return nullptr;
  const size_t got = std::min(s.chunk.Available(), static_cast<size_t>(slots * slot));
  s.chunkData = bytes;
  s.chunkAt = at;
  s.chunkBytes = got - got % static_cast<size_t>(slot);
  return bytes;
}

constexpr int32_t kFirstReadAhead = 8;
constexpr off_t kMostReadAhead = 1 << 20;

// The current copy of slot n for a read by number through `s` (h its
// header): from the stretch read ahead, else read (ahead, when the reads
// go on in file order).
// A caller that knows how many records it reads next in file order says
// so in `upcoming`: the stretch then covers them at once (up to the most
// read ahead).
const char* RecordForRead(ScanState& s, int fd, const Header& h, int32_t n, int32_t upcoming = 0) {
  const off_t slot = SlotSize(h.recordSize);
  const bool inOrder = n == s.lastPhysical + 1 || upcoming > 1;
  s.lastPhysical = n;
  if (n < s.aheadFirst || n >= s.aheadFirst + s.aheadCount) {
    s.aheadCount = 0;
    if (!inOrder) {
      s.aheadWant = 0;
      return ReadSlotRecord(fd, h.recordSize, n);
    }
    const int32_t most = std::max<int32_t>(1, static_cast<int32_t>(kMostReadAhead / slot));
    s.aheadWant = std::min(most, std::max({kFirstReadAhead, 2 * s.aheadWant, upcoming}));
    const int32_t count = std::min(s.aheadWant, h.recordCount - n);
    const size_t bytes = static_cast<size_t>(count * slot);
    if (s.ahead.Capacity() == 0) TakeSpareAhead(s.ahead);
    s.aheadData = count <= 0 ? nullptr : s.ahead.Read(fd, SlotOffset(h.recordSize, n), bytes, bytes);
    if (!s.aheadData) return ReadSlotRecord(fd, h.recordSize, n);
    s.aheadFirst = n;
    s.aheadCount = count;
  }
  const char* r = SlotRecord(s.aheadData + (n - s.aheadFirst) * slot, h.recordSize);
  // A copy was being written as it was read ahead: read it afresh.
  return r ? r : ReadSlotRecord(fd, h.recordSize, n);
}

}  // namespace

std::vector<char> IndexImage(const std::vector<int32_t>& entries) {
  std::vector<char> bytes(kIndexHeaderSize + entries.size() * 4);
  const int32_t count = static_cast<int32_t>(entries.size());
  const uint32_t crc = Crc32(entries.data(), entries.size() * 4);
  std::memcpy(bytes.data(), kIndexMagic, 8);
  std::memcpy(bytes.data() + 8, &count, 4);
  std::memcpy(bytes.data() + 12, &crc, 4);
  if (!entries.empty()) std::memcpy(bytes.data() + kIndexHeaderSize, entries.data(), entries.size() * 4);
  return bytes;
}

bool WriteIndexEntries(const std::string& dataPath, const std::vector<int32_t>& entries) {
  return WriteFileAside(IndexPathOf(dataPath), IndexImage(entries), false, false);
}

namespace {

// Makes the entries a list of exactly the physical records 0 .. count - 1:
// entries outside the range and repeated ones go, missing records are
// added at the end in file order. Answers whether anything changed.
bool RepairIndex(std::vector<int32_t>& entries, int32_t count) {
  std::vector<char> seen(static_cast<size_t>(count), 0);
  std::vector<int32_t> kept;
  kept.reserve(static_cast<size_t>(count));
  for (int32_t e : entries)
    if (e >= 1 && e <= count && !seen[static_cast<size_t>(e - 1)]) {
      seen[static_cast<size_t>(e - 1)] = 1;
      kept.push_back(e);
    }
  for (int32_t i = 0; i < count; ++i)
    if (!seen[static_cast<size_t>(i)]) kept.push_back(i + 1);
  const bool changed = kept != entries;
  entries.swap(kept);
  return changed;
}

int32_t* MallocTable(const std::vector<int32_t>& entries, size_t minimum) {
  const size_t n = std::max(entries.size(), minimum) + 1;
  auto* t = static_cast<int32_t*>(std::calloc(n, sizeof(int32_t)));
  if (t && !entries.empty()) std::memcpy(t, entries.data(), entries.size() * sizeof(int32_t));
  return t;
}

// Gives the caller's table the register's index as it now stands.
void HandOutTable(int32_t** table, int32_t* count, const std::vector<int32_t>& entries) {
  if (table) {
    if (int32_t* t = MallocTable(entries, 0)) {
      std::free(*table);
      *table = t;
    }
  }
  if (count) *count = static_cast<int32_t>(entries.size());
}

std::atomic<unsigned> g_asideCounter{0};

// The list position of the last read through an index, per open file,
// for reads of "the next record" through an index.
std::mutex g_stateMutex;
std::map<FILE*, int32_t> g_lastPosition;
std::map<FILE*, ScanState> g_scans;
std::atomic<unsigned> g_scansForgotten{0};

// The chunk of the last scan forgotten, for the next scan (a block of
// that size, allocated and freed per scan, would come back as fresh pages).
std::vector<char> g_spareChunk;
// The same for the stretch read ahead of reads by number (a chooser opens
// the register afresh for every choice).
std::vector<char> g_spareAhead;

void TakeSpareChunk(PageAlignedReader& chunk) {
  std::lock_guard lock(g_stateMutex);
  chunk.Swap(g_spareChunk);
}

void TakeSpareAhead(PageAlignedReader& ahead) {
  std::lock_guard lock(g_stateMutex);
  ahead.Swap(g_spareAhead);
}

// A stream the host opens or closes starts without a scan of its own (a
// freed FILE may come back at the same address).
void ForgetStream(FILE* f) {
  std::lock_guard lock(g_stateMutex);
  g_lastPosition.erase(f);
  if (auto it = g_scans.find(f); it != g_scans.end()) {
    if (it->second.chunk.Capacity() > g_spareChunk.capacity()) it->second.chunk.Swap(g_spareChunk);
    if (it->second.ahead.Capacity() > g_spareAhead.capacity()) it->second.ahead.Swap(g_spareAhead);
    g_scans.erase(it);
  }
  ++g_scansForgotten;
}

// The read state of a stream (the thread's last one kept at hand).
ScanState& StateOf(FILE* f) {
  thread_local FILE* lastFile = nullptr;
  thread_local ScanState* last = nullptr;
  thread_local unsigned lastForgotten = 0;
  const unsigned forgotten = g_scansForgotten.load();
  if (lastFile != f || lastForgotten != forgotten || !last) {
    std::lock_guard lock(g_stateMutex);
    last = &g_scans[f];
    lastFile = f;
    lastForgotten = forgotten;
  }
  return *last;
}
// The register type each data file was opened under (by canonical path),
// given to the record-migration hook when a stored record's length is not
// the descriptor's.
std::map<std::string, int> g_typeOfPath;
std::map<const RegisterDescriptor*, std::array<double, hostapi::kRegisterSumCount>> g_sums;
std::map<int, std::vector<int32_t>> g_sumFields;
// Record buffers bound to descriptors live as long as the process.
std::vector<void*>* g_recordBuffers = new std::vector<void*>;

std::map<std::string, int> g_sumKeyOfPath;
unsigned g_sumFieldsVersion = 0;

// A data file whose sums this process found to be those of its records, as
// it then stood: while the file and its header stay as they were, the
// check at open need not read the records again. A change this process
// makes under the short lock to a file it had found so keeps it found.
// Only a file last modified before the coarse clock's time when it was
// found so counts: every later write stamps it with that time or a later
// one, so no writer (of any program) goes unseen.
struct VerifiedFile {
  timespec at{};
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{}, ctime{};
  uint32_t generation = 0;
  int32_t recordCount = 0;
  double sums[hostapi::kRegisterSumCount] = {};
  int key = 0;
  unsigned fieldsVersion = 0;
};
std::map<std::string, VerifiedFile> g_verified;

// The file as it stands now (false when it cannot be told).
bool StandingOf(int fd, int key, VerifiedFile& v) {
  struct stat st {};
  Header h;
  if (fstat(fd, &st) != 0 || !ReadHeader(fd, h)) return false;
  v.dev = st.st_dev;
  v.ino = st.st_ino;
  v.size = st.st_size;
  v.mtime = st.st_mtim;
  v.ctime = st.st_ctim;
  v.generation = h.generation;
  v.recordCount = h.recordCount;
  std::memcpy(v.sums, h.sums, sizeof v.sums);
  v.key = key;
  v.at = {};
  std::lock_guard lock(g_stateMutex);
  v.fieldsVersion = g_sumFieldsVersion;
  return true;
}

bool StillVerified(const std::string& path, int fd, int key) {
  if (path.empty()) return false;
  {
    std::lock_guard lock(g_stateMutex);
    if (g_verified.find(path) == g_verified.end()) return false;
  }
  VerifiedFile now;
  if (!StandingOf(fd, key, now)) return false;
  std::lock_guard lock(g_stateMutex);
  auto it = g_verified.find(path);
  if (it == g_verified.end()) return false;
  const VerifiedFile& v = it->second;
  return Before(v.mtime, v.at) && v.dev == now.dev && v.ino == now.ino && v.size == now.size && SameTime(v.mtime, now.mtime) &&
         SameTime(v.ctime, now.ctime) && v.generation == now.generation && v.recordCount == now.recordCount &&
         std::memcmp(v.sums, now.sums, sizeof v.sums) == 0 && v.key == now.key && v.fieldsVersion == now.fieldsVersion;
}

// Remembers the file as it stands, found so from the time `at` on (when
// its header still has the generation `expected`, unless that is 0).
void MarkVerified(const std::string& path, int fd, int key, const timespec& at, uint32_t expected = 0) {
  VerifiedFile now;
  const bool known = !path.empty() && StandingOf(fd, key, now) && (expected == 0 || now.generation == expected);
  now.at = at;
  std::lock_guard lock(g_stateMutex);
  if (known)
    g_verified[path] = now;
  else
    g_verified.erase(path);
}

// The records this thread wrote in place during one change of its own
// (the short lock held), for the block it keeps of the file (RecordImage
// below), or doubt: records that moved or a length that changed (append,
// delete), a write that failed.
struct OwnWrite {
  bool active = false;
  bool doubt = false;
  std::vector<int32_t> physical;
};
thread_local OwnWrite t_ownWrite;

void NoteOwnRecord(int32_t physical) {
  if (t_ownWrite.active) t_ownWrite.physical.push_back(physical);
}
void NoteOwnRecords(const std::vector<int32_t>& physical) {
  OwnWrite& own = t_ownWrite;
  if (own.active) own.physical.insert(own.physical.end(), physical.begin(), physical.end());
}
void NoteOwnDoubt() {
  if (t_ownWrite.active) t_ownWrite.doubt = true;
}

// The standings this thread's own changes left, stamped with the fine
// clock under the short lock (every writer holds it, so no write was in
// flight then), one per file, the latest few.
constexpr size_t kOwnStampsKept = 16;
thread_local std::vector<FileStanding> t_ownStamps;

void NoteOwnStamp(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return;
  std::vector<FileStanding>& stamps = t_ownStamps;
  stamps.erase(std::remove_if(stamps.begin(), stamps.end(), [&](const FileStanding& s) { return s.SameFile(st); }),
               stamps.end());
  if (stamps.size() >= kOwnStampsKept) stamps.erase(stamps.begin());
  stamps.push_back(FileStanding::Of(st));
}

// Whether the file stands as a change of this thread's own left it.
bool StampedHere(const struct stat& st) {
  for (const FileStanding& s : t_ownStamps)
    if (s.Same(st)) return true;
  return false;
}

// Whether the thread keeps a block of the file that stands for it as it
// is now (the short lock held, so no other writer is under way).
bool ImageStands(const struct stat& st);
// After a change of the thread's own (the short lock still held; `sound`
// when it succeeded, without doubt, and the file was stamped): the block
// takes the records written, as the file now holds them, the header and
// the file's standing now; anything else drops it.
void PatchImage(int fd, bool sound);

template <class R>
bool Succeeded(R result) {
  return result > R(0);
}

// The change of this process that KeepingVerified is running on this
// thread (0 outside one), each numbered anew.
std::atomic<uint64_t> g_ownChanges{0};
thread_local uint64_t t_ownChange = 0;

// Brings the places of keys the process keeps of the file, when change
// `change` followed them, to the file as its stamp left it (with the key
// index, below).
void KeysStamped(const std::string& path, int fd, uint64_t change, bool stamped, const timespec& after);

// Runs a change of this process (the short lock held) and, when it wrote,
// stamps the file with the fine clock's time, which a later write (stamped
// with the coarse clock, or later) does not give it again: a file found
// verified before counts as found after it at once, the thread's block of
// the file takes the records written, and a write of another process
// right after this one, within the same tick and of the same length, still
// gives the file another standing. Where the stamp cannot be set, the
// sums count as found only from the next tick of the coarse clock on and
// the block is dropped.
template <class Body>
auto KeepingVerified(const std::string& path, int fd, int key, Body body) {
  const bool verified = StillVerified(path, fd, key);
  struct stat before {}, now {};
  const bool known = fstat(fd, &before) == 0;
  const bool kept = known && ImageStands(before);
  OwnWrite& own = t_ownWrite;
  own.active = true;
  own.doubt = false;
  own.physical.clear();
  const uint64_t outer = t_ownChange, change = t_ownChange = ++g_ownChanges;
  auto result = body();
  t_ownChange = outer;
  own.active = false;
  const bool wrote = !own.physical.empty() || own.doubt || !known || fstat(fd, &now) != 0 ||
                     !FileStanding::Of(before).Same(now);
  if (verified || wrote) {
    timespec fine{};
    clock_gettime(CLOCK_REALTIME, &fine);
    const timespec times[2] = {{0, UTIME_OMIT}, fine};
    timespec after = fine;
    if (++after.tv_nsec == 1000000000) after = {fine.tv_sec + 1, 0};
    const bool stamped = futimens(fd, times) == 0;
    if (stamped) NoteOwnStamp(fd);
    KeysStamped(path, fd, change, stamped, after);
    if (kept) PatchImage(fd, stamped && Succeeded(result) && !own.doubt);
    if (verified) MarkVerified(path, fd, key, stamped ? after : CoarseNow());
  }
  return result;
}

int SumKey(const RegisterDescriptor* d) { return d ? (d->registerId & ~0x80000) : 0; }

using Sums = std::array<double, hostapi::kRegisterSumCount>;

// The value a summed field (its offset and kind) of a record adds.
double SummedValue(int32_t field, const char* r, int32_t recordSize) {
  const int32_t offset = field & 0xFFFFFF, kind = field >> 24;
  double v = 0;
  if (kind == hostapi::kSumInt16 && offset + 2 <= recordSize) {
    int16_t x;
    std::memcpy(&x, r + offset, 2);
    v = x;
  } else if (kind == hostapi::kSumInt32 && offset + 4 <= recordSize) {
    int32_t x;
    std::memcpy(&x, r + offset, 4);
    v = x;
  } else if (kind == hostapi::kSumDouble && offset + 8 <= recordSize) {
    std::memcpy(&v, r + offset, 8);
  } else if (kind == hostapi::kSumInt64 && offset + 8 <= recordSize) {
    int64_t x;
    std::memcpy(&x, r + offset, 8);
    v = static_cast<double>(x);
  }
  return v;
}

// Adds one record to the sums (the state mutex held).
void AddToSums(Sums& s, int registerKey, const char* r, int32_t recordSize, int sign) {
  s[0] += sign;
  auto it = g_sumFields.find(registerKey);
  if (it == g_sumFields.end()) return;
  for (size_t i = 0; i < it->second.size(); ++i) s[i + 1] += sign * SummedValue(it->second[i], r, recordSize);
}

// The summed-field key of a register file: the descriptor's, remembered
// for the file's path, else the one remembered (0 when none is known).
int SumKeyFor(const std::string& path, const RegisterDescriptor* d) {
  std::lock_guard lock(g_stateMutex);
  if (d && d->registerId) {
    const int key = SumKey(d);
    g_sumKeyOfPath[path] = key;
    return key;
  }
  auto it = g_sumKeyOfPath.find(path);
  return it == g_sumKeyOfPath.end() ? 0 : it->second;
}

// Changes stored sums by one record in or out.
void ChangeSums(double* sums, int key, const void* record, int32_t recordSize, int sign) {
  Sums s;
  std::copy(sums, sums + hostapi::kRegisterSumCount, s.begin());
  {
    std::lock_guard lock(g_stateMutex);
    AddToSums(s, key, static_cast<const char*>(record), recordSize, sign);
  }
  std::copy(s.begin(), s.end(), sums);
}

// The bytes of the summed fields of a register's records (offset and
// width of each that fits the record length).
std::vector<std::pair<int32_t, int32_t>> SummedBytes(int key, int32_t recordSize) {
  std::vector<std::pair<int32_t, int32_t>> spans;
  std::lock_guard lock(g_stateMutex);
  auto it = g_sumFields.find(key);
  if (it == g_sumFields.end()) return spans;
  for (const int32_t field : it->second) {
    const int32_t offset = field & 0xFFFFFF, kind = field >> 24;
    const int32_t width = kind == hostapi::kSumInt16 ? 2 : kind == hostapi::kSumInt32 ? 4 : 8;
    if (offset + width <= recordSize) spans.emplace_back(offset, width);
  }
  return spans;
}

size_t SummedFieldCount(int key) {
  std::lock_guard lock(g_stateMutex);
  auto it = g_sumFields.find(key);
  return it == g_sumFields.end() ? 0 : it->second.size();
}

// A check whose copies fill this many bytes of the file or more reads
// and verifies them on several threads (the reads and their checksums
// side by side); a smaller one on the calling thread alone, as starting
// the threads would cost about what they save.
constexpr off_t kThreadedCheckBytes = off_t(4) << 20;
constexpr unsigned kCheckThreads = 4;

// The readers of the helper threads, kept between checks (a fresh block
// per check would come as fresh pages, each faulted in and cleared); one
// check at a time uses them.
struct CheckReaders {
  std::mutex busy;
  PageAlignedReader readers[kCheckThreads - 1];
};
CheckReaders& KeptCheckReaders() {
  static CheckReaders* kept = new CheckReaders;  // outlives every check
  return *kept;
}

enum class ThreadedCheck { kDone, kFailed, kNotMade };

// The check's pass made on several threads: the helpers read chunks of
// `chunk` records in turn, each record's current copy verified and put at
// its place in `copies`, the values of its summed fields beside it; the
// calling thread adds each chunk's values to `s` in file order as soon as
// the chunk is in (making chunks itself while it waits), so the sums are
// exactly those of the pass of one thread. kFailed where that pass fails
// (a chunk that cannot be read, a record with no sound copy); kNotMade,
// nothing read, while another check has the helpers' readers or no helper
// could be started.
ThreadedCheck CheckInThreads(int fd, const Header& h, int32_t count, int32_t chunk, int key, Sums& s,
                             char* copies) {
  CheckReaders& kept = KeptCheckReaders();
  std::unique_lock<std::mutex> hold(kept.busy, std::try_to_lock);
  if (!hold.owns_lock()) return ThreadedCheck::kNotMade;
  const off_t slot = SlotSize(h.recordSize);
  const int32_t chunks = (count + chunk - 1) / chunk;
  const unsigned threads = std::min<unsigned>(
      {kCheckThreads, std::max(std::thread::hardware_concurrency(), 1u), static_cast<unsigned>(chunks)});
  if (threads < 2) return ThreadedCheck::kNotMade;
  std::vector<int32_t> fields;
  {
    std::lock_guard lock(g_stateMutex);
    auto it = g_sumFields.find(key);
    if (it != g_sumFields.end()) fields = it->second;
  }
  const size_t per = fields.size();
  std::vector<double> values(size_t(count) * per);
  enum : uint8_t { kWaiting, kIn, kBroken };
  std::unique_ptr<std::atomic<uint8_t>[]> state(new std::atomic<uint8_t>[size_t(chunks)]);
  for (int32_t c = 0; c < chunks; ++c) state[size_t(c)].store(kWaiting, std::memory_order_relaxed);
  std::atomic<int32_t> next{0};
  std::atomic<bool> stop{false};
  auto make = [&](PageAlignedReader& reader, int32_t c) {
    const int32_t first = c * chunk, n = std::min(chunk, count - first);
    const size_t size = static_cast<size_t>(n * slot);
    const char* bytes = reader.Read(fd, SlotOffset(h.recordSize, first), size, size);
    for (int32_t i = 0; bytes && i < n; ++i) {
      const char* r = SlotRecord(bytes + i * slot, h.recordSize);
      if (!r) {
        bytes = nullptr;
        break;
      }
      std::memcpy(copies + size_t(first + i) * size_t(h.recordSize), r, size_t(h.recordSize));
      double* v = values.data() + size_t(first + i) * per;
      for (size_t k = 0; k < per; ++k) v[k] = SummedValue(fields[k], r, h.recordSize);
    }
    state[size_t(c)].store(bytes ? kIn : kBroken, std::memory_order_release);
  };
  auto help = [&](PageAlignedReader& reader) {
    for (int32_t c; !stop.load(std::memory_order_relaxed) && (c = next.fetch_add(1)) < chunks;) make(reader, c);
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t + 1 < threads; ++t) {
    try {
      pool.emplace_back([&help, &kept, t] { help(kept.readers[t]); });
    } catch (const std::system_error&) {
      break;  // the threads started and the calling thread share the chunks
    }
  }
  if (pool.empty()) return ThreadedCheck::kNotMade;
  thread_local PageAlignedReader own;
  bool failed = false;
  for (int32_t c = 0; c < chunks; ++c) {
    uint8_t now;
    while ((now = state[size_t(c)].load(std::memory_order_acquire)) == kWaiting) {
      const int32_t mine = next.fetch_add(1);
      if (mine < chunks)
        make(own, mine);
      else
        std::this_thread::yield();
    }
    if (now == kBroken) {
      failed = true;
      break;
    }
    // As AddToSums adds each record of the chunk.
    const int32_t first = c * chunk, n = std::min(chunk, count - first);
    const double* v = values.data() + size_t(first) * per;
    for (int32_t i = 0; i < n; ++i, v += per) {
      s[0] += 1;
      for (size_t k = 0; k < per; ++k) s[k + 1] += 1 * v[k];
    }
  }
  stop = true;
  for (std::thread& t : pool) t.join();
  return failed ? ThreadedCheck::kFailed : ThreadedCheck::kDone;
}

// The sums of records 0 .. count - 1, read in large chunks: false when a
// record cannot be read. Sums the process knows no field of keep their
// stored value; with no summed field known only the count is taken (the
// records are read only to verify them). With `copies` (the check at
// open), a file of kThreadedCheckBytes or more is read on several threads.
bool DeriveSums(int fd, const Header& h, int32_t count, int key, double* out, bool verify = false,
                std::vector<char>* copies = nullptr) {
  Sums s{};
  std::copy(h.sums, h.sums + hostapi::kRegisterSumCount, s.begin());
  const size_t known = SummedFieldCount(key);
  if (known == 0 && !verify && !copies) {
    std::copy(s.begin(), s.end(), out);
    out[0] = count;
    return true;
  }
  for (size_t i = 0; i <= known; ++i) s[i] = 0;
  if (copies && copies->size() < size_t(std::max(count, 0)) * size_t(h.recordSize))
    copies->resize(size_t(std::max(count, 0)) * size_t(h.recordSize));
  const off_t slot = SlotSize(h.recordSize);
  const int32_t chunk = std::max<int32_t>(1, static_cast<int32_t>((1 << 20) / slot));
  if (copies && count > 0 && SlotOffset(h.recordSize, count) - kHeaderSize >= kThreadedCheckBytes) {
    const Sums before = s;
    const ThreadedCheck made = CheckInThreads(fd, h, count, chunk, key, s, copies->data());
    if (made == ThreadedCheck::kFailed) return false;
    if (made == ThreadedCheck::kDone) {
      std::copy(s.begin(), s.end(), out);
      return true;
    }
    s = before;
  }
  // Kept by the thread: a fresh block per check would come as fresh pages.
  thread_local PageAlignedReader reader;
  for (int32_t first = 0; first < count; first += chunk) {
    const int32_t n = std::min(chunk, count - first);
    const size_t size = static_cast<size_t>(n * slot);
    const char* bytes = reader.Read(fd, SlotOffset(h.recordSize, first), size, size);
    if (!bytes) return false;
    std::lock_guard lock(g_stateMutex);
    for (int32_t i = 0; i < n; ++i) {
      const char* r = SlotRecord(bytes + i * slot, h.recordSize);
      if (!r) return false;
      AddToSums(s, key, r, h.recordSize, 1);
      if (copies) std::memcpy(copies->data() + size_t(first + i) * size_t(h.recordSize), r, size_t(h.recordSize));
    }
  }
  std::copy(s.begin(), s.end(), out);
  return true;
}

bool SameSums(const double* a, const double* b) {
  for (int i = 0; i < hostapi::kRegisterSumCount; ++i)
    if (std::fabs(a[i] - b[i]) > 1e-6 * std::max(1.0, std::fabs(a[i]))) return false;
  return true;
}

void* RecordOf(RegisterDescriptor* d, const void* record) {
  if (record) return const_cast<void*>(record);
  return d ? d->currentRecord : nullptr;
}

// A data file cut short (its last slot or more missing): the register is
// made of the records that are whole, its sums and index with them.
void RepairCutLocked(const ShortLock& lock, const std::string& path, int fd) {
  Header h;
  struct stat st {};
  if (!ReadHeader(fd, h) || fstat(fd, &st) != 0) return;
  if (st.st_size >= SlotOffset(h.recordSize, h.recordCount)) return;  // repaired meanwhile
  const int32_t whole =
      st.st_size <= kHeaderSize ? 0 : static_cast<int32_t>((st.st_size - kHeaderSize) / SlotSize(h.recordSize));
  const int32_t before = h.recordCount;
  const int key = SumKeyFor(CanonicalPath(path), nullptr);
  Header next = h;
  next.recordCount = whole;
  if (!DeriveSums(fd, h, whole, key, next.sums)) next.sums[0] = whole;
  Change change;
  const std::vector<char> header = HeaderImage(next);
  change.WriteData(0, header.data(), header.size());
  change.Truncate(SlotOffset(h.recordSize, whole));
  std::vector<int32_t> entries = ReadIndexEntries(path);
  RepairIndex(entries, whole);
  change.Index(entries);
  PlanDropRecordLocks(lock, whole, before, change);
  const bool ok = change.Commit(path, fd, lock.fd());
  LogRepair(path, Format("%s rejestr ucięty: %d rekordów z %d całych", ok ? "naprawiono" : "nie naprawiono", whole,
                         before));
}

void RepairCut(const std::string& path, int fd) {
  ShortLock lock(path);
  if (lock.ok()) RepairCutLocked(lock, path, fd);
}

// Opens a data file, creating an empty one when it is missing and the
// record size is known.
FILE* OpenDataFile(const std::string& path, int32_t recordSize) {
  if (JournalPending(path)) {
    ShortLock finish(path);  // a change left by a killed writer is finished
  }
  FILE* f = std::fopen(path.c_str(), "rb+");
  if (!f && errno == ENOENT && recordSize > 0) {
    if (!WriteFileAside(path, EmptyFileImage(recordSize), true)) return nullptr;
    f = std::fopen(path.c_str(), "rb+");
  }
  if (!f && (errno == EACCES || errno == EROFS)) f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  // The stream then knows its position, and telling it asks the system
  // nothing (a fresh stream asks with every ftello).
  fseeko(f, 0, SEEK_SET);
  Header h;
  if (!ReadHeader(fileno(f), h)) {
    std::fclose(f);
    return nullptr;
  }
  struct stat st {};
  if (fstat(fileno(f), &st) == 0 && st.st_size < SlotOffset(h.recordSize, h.recordCount)) RepairCut(path, fileno(f));
  ForgetStream(f);
  return f;
}

// The physical record behind a record number given to a read or write:
// -1 when there is none.
int32_t Physical(FILE* file, int32_t record, const int32_t* indexTable, const Header& h) {
  if (record == hostapi::kNextRecord) return -1;
  if (record < 0 || record >= h.recordCount) return -1;
  if (!indexTable) return record;
  const int32_t p = indexTable[record] - 1;
  return p >= 0 && p < h.recordCount ? p : -1;
}

}  // namespace

std::string PathOfFile(FILE* file) { return file ? PathOfFd(fileno(file)) : std::string(); }

std::string PathOfFd(int fd) {
  char link[64], target[PATH_MAX + 1];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, PATH_MAX);
  if (n <= 0) return {};
  std::string s(target, static_cast<size_t>(n));
  const std::string deleted = " (deleted)";
  if (s.size() > deleted.size() && s.compare(s.size() - deleted.size(), deleted.size(), deleted) == 0)
    s.resize(s.size() - deleted.size());
  return s;
}

std::string CanonicalPath(const std::string& path) {
  std::error_code ec;
  auto p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  return ec ? path : p.string();
}

bool PlainAbsolutePath(const std::string& path) {
  return !path.empty() && path[0] == '/' && path.find("//") == std::string::npos &&
         path.find("/./") == std::string::npos && path.find("/../") == std::string::npos &&
         !path.ends_with("/.") && !path.ends_with("/..");
}

std::string IndexPathOf(const std::string& dataPath) { return dataPath + ".IDX"; }
std::string LockTablePathOf(const std::string& dataPath) { return dataPath + ".LCK"; }

bool ReadHeader(int fd, Header& h) {
  HeaderCopy c[2];
  if (!PreadAll(fd, c, sizeof c, 0)) return false;
  // The same bytes as the last header this thread read give the same
  // header: its copies' CRCs are not checked again.
  thread_local HeaderCopy lastBytes[2];
  thread_local Header last;
  thread_local bool haveLast = false;
  if (haveLast && std::memcmp(c, lastBytes, sizeof c) == 0) {
    h = last;
    return true;
  }
  const bool v0 = ValidCopy(c[0]), v1 = ValidCopy(c[1]);
  int pick = v0 && (!v1 || !Newer(c[1].generation, c[0].generation)) ? 0 : v1 ? 1 : -1;
  if (pick < 0) return false;
  h.recordSize = c[pick].recordSize;
  h.recordCount = c[pick].recordCount;
  h.generation = c[pick].generation;
  std::memcpy(h.sums, c[pick].sums, sizeof h.sums);
  h.copy = pick;
  std::memcpy(lastBytes, c, sizeof c);
  last = h;
  haveLast = true;
  return true;
}

bool WriteHeader(int fd, Header& h) {
  h.generation = h.generation + 1 == 0 ? 1 : h.generation + 1;
  const int target = h.copy == 0 ? 1 : 0;
  HeaderCopy c = MakeCopy(h);
  if (!PwriteAll(fd, &c, sizeof c, off_t(target) * kHeaderCopySize, "rejestr: nagłówek")) return false;
  h.copy = target;
  return true;
}

std::string WriteAside(const std::string& path, const std::vector<char>& bytes, bool sync) {
  return WriteAsideWith(path, sync, [&](int fd) { return PwriteAll(fd, bytes.data(), bytes.size(), 0, kAsideWrite); });
}

std::string WriteAsideWith(const std::string& path, bool sync, const std::function<bool(int fd)>& write) {
  const std::string aside = path + ".new." + std::to_string(getpid()) + "." + std::to_string(++g_asideCounter);
  int fd = open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return {};
  bool ok = write(fd);
  if (ok && sync) {
    steps::Point(steps::kSync, "plik obok: fsync");
    ok = fsync(fd) == 0;
  }
  ok = close(fd) == 0 && ok;
  if (!ok) {
    unlink(aside.c_str());
    return {};
  }
  return aside;
}

void SyncFolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  int dfd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    steps::Point(steps::kSync, "folder: fsync");
    fsync(dfd);
    close(dfd);
  }
}

bool WriteFileAside(const std::string& path, const std::vector<char>& bytes, bool keepExisting, bool sync) {
  const std::string aside = WriteAside(path, bytes, sync);
  if (aside.empty()) return false;
  bool ok;
  if (keepExisting) {
    steps::Point(steps::kRename, "plik obok: dowiązanie");
    ok = link(aside.c_str(), path.c_str()) == 0 || errno == EEXIST;
    unlink(aside.c_str());
  } else {
    steps::Point(steps::kRename, "plik obok: rename");
    ok = rename(aside.c_str(), path.c_str()) == 0;
  }
  if (!ok) unlink(aside.c_str());
  if (ok) ForgetKept(path);
  if (ok && sync) SyncFolderOf(path);
  return ok;
}

ShortLock::ShortLock(const std::string& dataPath) {
  // The lock table stays open with the thread; the lock is taken on its
  // open file description, which only this thread uses.
  file_ = KeepOpen(LockTablePathOf(dataPath), O_RDWR | O_CREAT, kKeepPinned);
  if (file_.fd < 0) return;
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  while (fcntl(file_.fd, F_OFD_SETLKW, &fl) != 0) {
    if (errno == EINTR) continue;
    ReleaseKept(file_);
    return;
  }
  fd_ = file_.fd;
  before_ = EnterLocked(dataPath);
  // A change a killed writer left half-done is finished first.
  Recover(dataPath, fd_, &recovered_);
}

ShortLock::~ShortLock() {
  if (fd_ < 0) return;
  LeaveLocked(before_);
  struct flock fl {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  if (fcntl(fd_, F_OFD_SETLK, &fl) != 0 && !file_.owned) {
    // A lock that did not go with the call goes with its description.
    ReleaseKept(file_);
    ForgetKeptFiles();
    return;
  }
  ReleaseKept(file_);
}

const char* SlotRecord(const char* slot, int32_t recordSize) {
  uint32_t gen = 0;
  const int c = CurrentCopy(slot, recordSize, &gen);
  return c < 0 ? nullptr : slot + c * (recordSize + kTrailerSize);
}

namespace {

// The index file's entries, when whole.
bool ReadIndexOnce(int fd, std::vector<int32_t>& entries) {
  char head[kIndexHeaderSize];
  int32_t count = 0;
  uint32_t crc = 0;
  entries.clear();
  if (!PreadAll(fd, head, sizeof head, 0) || std::memcmp(head, kIndexMagic, 8) != 0) return false;
  std::memcpy(&count, head + 8, 4);
  std::memcpy(&crc, head + 12, 4);
  if (count < 0) return false;
  entries.resize(static_cast<size_t>(count));
  if ((count == 0 || PreadAll(fd, entries.data(), entries.size() * 4, kIndexHeaderSize)) &&
      Crc32(entries.data(), entries.size() * 4) == crc)
    return true;
  entries.clear();
  return false;
}

}  // namespace

std::vector<int32_t> ReadIndexEntries(const std::string& dataPath, bool* valid) {
  if (valid) *valid = false;
  std::vector<int32_t> entries;
  int fd = open(IndexPathOf(dataPath).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return entries;
  // An append takes its entry in with the count and CRC in place: a reader
  // without the short lock that met that write half-done reads once more.
  const bool whole = ReadIndexOnce(fd, entries) || ReadIndexOnce(fd, entries);
  if (valid) *valid = whole;
  close(fd);
  return entries;
}

}  // namespace reg

using namespace reg;

char* HostBuildRegisterFileName(int number, char* buffer, const char* mask, const char* extension, int kind) {
  if (!buffer) return nullptr;
  buffer[0] = 0;
  if (!mask || !*mask || !extension) return nullptr;
  // Mask and extension name a file of the data folder, never another folder.
  for (const char* s : {mask, extension})
    if (std::strchr(s, '/') || std::strchr(s, '\\') || std::strstr(s, "..")) return nullptr;
  std::string name = mask;
  if (kind > 32 && kind < 127) name += static_cast<char>(kind);
  name += std::to_string(number);
  name += extension;
  const std::string path = (std::filesystem::path(Settings().dataFolder) / name).string();
  if (path.size() >= static_cast<size_t>(kMaxPath)) return nullptr;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return buffer;
}

int HostOpenRegister(int registerType, RegisterDescriptor** descriptor, char* fileName, int number) {
  if (RegisterTypeHookFn hook = HostRegisterTypeHookCell()) {
    if (hook(registerType, descriptor, fileName, number) == registerType) return 1;
  }
  if (registerType <= 0) return 0;
  // The host's own registers: "MMM" + 'u' + number + ".UNR".
  if (descriptor) *descriptor = HostGetRegisterDescriptor(registerType);
  if (fileName && !HostBuildRegisterFileName(number ? number : registerType, fileName, "MMM", ".UNR", 'u'))
    return 0;
  return 1;
}

void* HostInitRegisterBuffer(RegisterDescriptor* descriptor, int mode) {
  if (!descriptor) return nullptr;
  if (!descriptor->currentRecord && descriptor->recordSize > 0) {
    std::lock_guard lock(g_stateMutex);
    if (!descriptor->currentRecord) {
      descriptor->currentRecord = std::calloc(1, descriptor->recordSize);
      g_recordBuffers->push_back(descriptor->currentRecord);
    }
  }
  return descriptor->currentRecord;
}

namespace {
// Sums that disagree with the records (a change made by an older program,
// or lost with the disk) are written again, and the repair logged.
void CheckSumsAtOpen(FILE* f, const RegisterDescriptor* known, Header& h) {
  const std::string path = PathOfFile(f);
  const int key = SumKeyFor(path, known);
  if (path.empty() || SummedFieldCount(key) == 0) return;  // nothing to compare without reading
  if (StillVerified(path, fileno(f), key)) return;
  const timespec at = CoarseNow();
  double derived[hostapi::kRegisterSumCount];
  // The records read for the check are kept for the stream's first scan
  // (OpenSnapshot), when the file stood the same before and after.
  struct stat before {};
  const bool keep = fstat(fileno(f), &before) == 0 && Before(before.st_mtim, at) &&
                    size_t(std::max(h.recordCount, 0)) * size_t(h.recordSize) <= kSnapshotMostBytes;
  OpenSnapshot& snapshot = t_snapshot;
  snapshot.taken = false;
  const uint64_t changes = DataChanges();
  if (!DeriveSums(fileno(f), h, h.recordCount, key, derived, false, keep ? &snapshot.records : nullptr)) return;
  if (SameSums(derived, h.sums)) {
    // Every change of the sums writes the header with a new generation: a
    // header that still has the generation read holds the sums found.
    Header now;
    struct stat after {};
    if (ReadHeader(fileno(f), now) && now.generation == h.generation) {
      const bool stood = fstat(fileno(f), &after) == 0 && FileStanding::Of(before).Same(after);
      // A file that stood throughout as a change of this thread's own left
      // it (stamped with the fine clock, which no later write gives it
      // again) counts as found from just after that stamp, not only from
      // the coarse clock's next tick.
      timespec from = at;
      if (stood && StampedHere(before) && !Before(before.st_mtim, at)) {
        from = before.st_mtim;
        if (++from.tv_nsec == 1000000000) from = {from.tv_sec + 1, 0};
      }
      MarkVerified(path, fileno(f), key, from, h.generation);
      snapshot.standing = FileStanding::Of(before);
      if (keep && stood) {
        snapshot.taken = true;
        snapshot.at = at;
        snapshot.changes = changes;
        snapshot.header = h;
      }
    }
    return;
  }
  ShortLock lock(path);
  if (!lock.ok() || !ReadHeader(fileno(f), h)) return;
  if (!DeriveSums(fileno(f), h, h.recordCount, key, derived)) return;
  if (!SameSums(derived, h.sums)) {
    const double was = h.sums[1];
    std::copy(derived, derived + hostapi::kRegisterSumCount, h.sums);
    if (!WriteHeader(fileno(f), h)) return;
    LogRepair(path, Format("naprawiono sumy rejestru (suma 1: %.4f zamiast %.4f)", derived[1], was));
  }
  MarkVerified(path, fileno(f), key, at);
}
}  // namespace

FILE* HostOpenRegisterFile(int registerType, const char* fileName, RegisterDescriptor* descriptor,
                           int32_t* recordCount) {
  if (recordCount) *recordCount = 0;
  if (InjectedFailure(4)) return nullptr;
  char built[kMaxPath] = {};
  RegisterDescriptor* known = descriptor;
  std::string path = fileName && *fileName ? fileName : "";
  if (path.empty()) {
    if (!HostOpenRegister(registerType, known ? nullptr : &known, built, 0) || !*built) return nullptr;
    path = built;
  } else if (!known) {
    HostOpenRegister(registerType, &known, nullptr, 0);
  }
  FILE* f = OpenDataFile(path, known ? known->recordSize : 0);
  if (!f) return nullptr;
  Header h;
  ReadHeader(fileno(f), h);
  CheckSumsAtOpen(f, known, h);
  if (recordCount) *recordCount = h.recordCount;
  if (registerType > 0) {
    const std::string own = PathOfFile(f);
    std::lock_guard lock(g_stateMutex);
    g_typeOfPath[own.empty() ? CanonicalPath(path) : own] = registerType;
  }
  return f;
}

namespace {

// Whether the entries list exactly the physical records 0 .. count - 1
// (what RepairIndex would leave as it is).
bool ListsExactly(const std::vector<int32_t>& entries, int32_t count) {
  if (entries.size() != size_t(std::max(count, 0))) return false;
  std::vector<uint8_t> seen(entries.size(), 0);
  for (int32_t e : entries) {
    if (e < 1 || e > count || seen[size_t(e - 1)]) return false;
    seen[size_t(e - 1)] = 1;
  }
  return true;
}

// The index files the thread opened last, each as read (whole, listing
// exactly `count` records) with the index file's standing then: an open
// of a register whose index file still stands so, with the same count of
// records, takes the entries without reading the file again. Kept only for
// a file last changed before the coarse clock's time when it was read, so
// every later write (of any process) gives it another standing; a file
// replaced whole is another inode.
constexpr size_t kIndexesKept = 4;
constexpr size_t kIndexKeptMostEntries = size_t(4) << 20;  // 16 MB per file
struct KeptIndex {
  std::string path;
  FileStanding standing;
  int32_t count = 0;
  std::vector<int32_t> entries;
  uint64_t used = 0;
};
thread_local KeptFew<KeptIndex> t_indexes;

// The index of the register at `path` when it is whole and lists exactly
// `count` records (valid until the thread's next open of an index), else
// null: from what the thread kept while the file stands as it did, else
// read now.
const std::vector<int32_t>* ExactIndex(const std::string& path, int32_t count) {
  const int fd = open(IndexPathOf(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat before {};
  if (fstat(fd, &before) != 0) {
    close(fd);
    return nullptr;
  }
  KeptFew<KeptIndex>& t = t_indexes;
  for (KeptIndex& k : t.kept)
    if (k.count == count && k.path == path && k.standing.Same(before)) {
      close(fd);
      k.used = ++t.uses;
      return &k.entries;
    }
  const timespec at = CoarseNow();
  // An append takes its entry in with the count and CRC in place: a reader
  // without the short lock that met that write half-done reads once more.
  std::vector<int32_t> entries;
  const bool whole = ReadIndexOnce(fd, entries) || ReadIndexOnce(fd, entries);
  struct stat after {};
  const bool unchanged = fstat(fd, &after) == 0 && FileStanding::Of(before).Same(after);
  close(fd);
  if (!whole || !ListsExactly(entries, count)) return nullptr;
  KeptIndex* slot = nullptr;
  for (KeptIndex& k : t.kept)
    if (k.path == path) slot = &k;
  if (!slot && t.kept.size() < kIndexesKept) slot = &t.kept.emplace_back();
  if (!slot)
    slot = &*std::min_element(t.kept.begin(), t.kept.end(),
                              [](const KeptIndex& a, const KeptIndex& b) { return a.used < b.used; });
  slot->path = path;
  slot->count = count;
  slot->entries.swap(entries);
  slot->used = ++t.uses;
  // Only one that cannot change unseen is used again: settled before the
  // read, or standing as a change of this thread's own stamped it.
  slot->standing = unchanged && (Before(before.st_mtim, at) || StampedHere(before)) &&
                           slot->entries.size() <= kIndexKeptMostEntries
                       ? FileStanding::Of(before)
                       : FileStanding{};
  return &slot->entries;
}

// The listing the thread keeps of the index of the register at `path`
// while it lists `count` records and the index file still stands as it was
// read, else null (the short lock held, before entries are appended to it
// in place).
KeptIndex* KeptListing(const std::string& path, int32_t count) {
  const KeptFile index = KeepOpen(IndexPathOf(path), O_RDWR);
  if (index.fd < 0) return nullptr;
  struct stat st {};
  const bool known = fstat(index.fd, &st) == 0;
  if (index.owned) close(index.fd);
  if (!known) return nullptr;
  for (KeptIndex& k : t_indexes.kept)
    if (k.count == count && k.path == path && k.standing.Same(st)) return &k;
  return nullptr;
}

// After `count` entries were appended in place to that index (the short
// lock still held): the index file is stamped with the fine clock, as the
// data file is, so the thread can tell that it still stands as this change
// left it, and the listing kept from before takes the entries.
void KeepAppendedListing(const std::string& path, KeptIndex* kept, int32_t listed, int32_t count) {
  const KeptFile index = KeepOpen(IndexPathOf(path), O_RDWR);
  struct stat st {};
  bool stamped = false;
  if (index.fd >= 0) {
    timespec fine{};
    clock_gettime(CLOCK_REALTIME, &fine);
    const timespec times[2] = {{0, UTIME_OMIT}, fine};
    stamped = futimens(index.fd, times) == 0 && fstat(index.fd, &st) == 0;
    if (stamped) NoteOwnStamp(index.fd);
    if (index.owned) close(index.fd);
  }
  if (!kept) return;
  if (!stamped || kept->entries.size() + size_t(count) > kIndexKeptMostEntries) {
    kept->standing = FileStanding{};
    return;
  }
  for (int32_t i = 0; i < count; ++i) kept->entries.push_back(listed + i + 1);
  kept->count = listed + count;
  kept->standing = FileStanding::Of(st);
}

}  // namespace

FILE* HostOpenRegisterIndex(const char* dataPath, const char* indexPath, int32_t recordCount,
                            int32_t** indexTable, int flags) {
  if (!dataPath || !*dataPath) return nullptr;
  // The index always lives beside its data file; a caller may pass its
  // name, or the data file's name again.
  if (indexPath && *indexPath && std::strcmp(indexPath, dataPath) != 0 &&
      CanonicalPath(indexPath) != CanonicalPath(IndexPathOf(dataPath)))
    return nullptr;
  // Files are reached through the name as given; only a name that is not
  // a plain absolute one is resolved first.
  const std::string path = PlainAbsolutePath(dataPath) ? std::string(dataPath) : CanonicalPath(dataPath);
  std::vector<int32_t> repaired;
  const std::vector<int32_t>* entries = nullptr;
  {
    int dfd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (dfd < 0) return nullptr;
    Header h;
    const bool haveHeader = ReadHeader(dfd, h);
    close(dfd);
    if (!haveHeader) return nullptr;
    // A whole index (its CRC right) that lists exactly the header's records
    // is taken without the short lock: a reader creates no lock table, and
    // one that reads while a writer changes the index in place sees a CRC
    // that fails. Anything else, or a change a killed writer left, is
    // settled under the lock.
    if (!JournalPending(path)) entries = ExactIndex(path, h.recordCount);
    if (!entries) {
      ShortLock lock(path);
      if (!lock.ok()) return nullptr;
      // The index is mended to the count as it stands under the lock: the
      // lock may just have finished a killed writer's change, or another
      // station may have appended or deleted since the header was read.
      dfd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (dfd < 0) return nullptr;
      const bool reread = ReadHeader(dfd, h);
      close(dfd);
      if (!reread) return nullptr;
      bool valid = false;
      repaired = ReadIndexEntries(path, &valid);
      if ((RepairIndex(repaired, h.recordCount) || !valid) && !WriteIndexEntries(path, repaired)) return nullptr;
      entries = &repaired;
    }
  }
  FILE* f = std::fopen(IndexPathOf(path).c_str(), "rb");
  if (!f) return nullptr;
  if (indexTable) {
    // The caller's view has recordCount records.
    const size_t wanted = size_t(std::max(recordCount, 0));
    const size_t listed = std::min(entries->size(), wanted);
    auto* t = static_cast<int32_t*>(std::malloc((wanted + 1) * sizeof(int32_t)));
    if (t) {
      if (listed) std::memcpy(t, entries->data(), listed * sizeof(int32_t));
      std::memset(t + listed, 0, (wanted + 1 - listed) * sizeof(int32_t));
    }
    if (!t) {
      std::fclose(f);
      return nullptr;
    }
    std::free(*indexTable);
    *indexTable = t;
  }
  return f;
}

int HostCloseRegisterFiles(int freeIndex, int32_t** indexTable, FILE** dataFile, FILE** indexFile) {
  int failures = 0;
  for (FILE** f : {dataFile, indexFile}) {
    if (f && *f) {
      ForgetStream(*f);
      if (std::fclose(*f) != 0 || InjectedFailure(5)) ++failures;
      *f = nullptr;
    }
  }
  if (freeIndex && indexTable && *indexTable) {
    std::free(*indexTable);
    *indexTable = nullptr;
  }
  return failures;
}

namespace {

// The next record in file order after the stream's position: 1 with its
// bytes as stored in *stored (*storedSize long), 0 after the last record,
// -1 when the register cannot be read.
int NextInFileOrder(FILE* file, int fd, const char** stored, int32_t* storedSize) {
  // The next record in file order after the stream's position.
  ScanState* scan = &StateOf(file);
  const off_t actual = ftello(file);
  const bool parked = scan->fd == fd && scan->mark >= 0 && actual == scan->mark;
  off_t pos = parked ? scan->logical : actual;
  if (scan->pendingNext >= 0) {
    // Goes on after the last read by number unless the stream was moved.
    if (actual == scan->pendingFrom) pos = scan->pendingNext;
    scan->pendingNext = -1;
  }
  bool fresh = scan->fd != fd || scan->next != pos || pos <= kHeaderSize;
  scan->fd = fd;
  for (;;) {
    if (fresh) {
      Header read;
      if (!ReadHeader(fd, read)) return -1;
      scan->recordSize = read.recordSize;
      scan->recordCount = read.recordCount;
      scan->chunkBytes = 0;  // a new run reads the file afresh
    }
    const int32_t recordSize = scan->recordSize, recordCount = scan->recordCount;
    *storedSize = recordSize;
    scan->next = -1;
    const off_t slot = SlotSize(recordSize);
    const int32_t n = pos <= kHeaderSize ? 0 : static_cast<int32_t>((pos - kHeaderSize + slot - 1) / slot);
    if (n >= recordCount) {
      if (fresh) {
        if (parked) scan->logical = pos;
        return 0;
      }
      fresh = true;  // records added since the scan began are read too
      continue;
    }
    const off_t at = SlotOffset(recordSize, n);
    const char* bytes = ChunkSlot(*scan, fd, recordSize, recordCount, n);
    if (!bytes) {
      if (fresh) return -1;
      fresh = true;  // the file is shorter than when the scan began
      continue;
    }
    *stored = SlotRecord(bytes, recordSize);
    if (!*stored) {
      // A copy was being written as the chunk was read: read it afresh.
      *stored = ReadSlotRecord(fd, recordSize, n);
      if (!*stored) return -1;
    }
    scan->next = at + slot;
    if (!parked) {
      const off_t mark = at + 1;
      if (fseeko(file, mark, SEEK_SET) != 0) return -1;
      scan->mark = mark;
    }
    scan->logical = at + slot;
    return 1;
  }
}

}  // namespace

namespace {

// A record as stored (storedSize bytes) into the reader's buffer of the
// descriptor's size. One stored with another length goes through the
// record-migration chain with the register's type and a cleared target
// (the chain's last link, record_migration.cpp, tells a conversion made in
// front of it by that); without a hook (or when it does not answer 1) the
// reader gets the common part, the rest cleared.
void DeliverRecord(FILE* file, RegisterDescriptor* descriptor, void* out, const char* stored, int32_t storedSize) {
  const int32_t want = descriptor && descriptor->recordSize ? descriptor->recordSize : storedSize;
  if (want != storedSize) {
    int type = 0;
    if (HostRecordMigrationHookCell()) {
      const std::string path = PathOfFile(file);
      std::lock_guard lock(g_stateMutex);
      auto it = g_typeOfPath.find(path);
      if (it != g_typeOfPath.end()) type = it->second;
    }
    if (type > 0) {
      if (HostRecordMigrationFn migrate = HostRecordMigrationHookCell()) {
        std::memset(out, 0, static_cast<size_t>(want));
        if (migrate(out, stored, type, want, storedSize, 0) == 1) return;
      }
    }
    std::memset(out, 0, static_cast<size_t>(want));
  }
  std::memcpy(out, stored, static_cast<size_t>(std::min(want, storedSize)));
}

}  // namespace

int od_fseek(FILE* file, int32_t record, const int32_t* indexTable, RegisterDescriptor* descriptor, void* buffer) {
  if (!file || InjectedFailure(1)) return -1;
  void* out = buffer ? buffer : descriptor ? HostInitRegisterBuffer(descriptor, 106) : nullptr;
  if (!out) return -1;
  const int fd = fileno(file);
  const char* stored = nullptr;  // the record's bytes as stored (storedSize)
  int32_t storedSize = 0;
  if (record == hostapi::kNextRecord && !indexTable) {
    const int r = NextInFileOrder(file, fd, &stored, &storedSize);
    if (r <= 0) return r;
  } else {
    ScanState& state = StateOf(file);
    Header h;
    if (!HeaderForRead(state, fd, h)) return -1;
    storedSize = h.recordSize;
    int32_t position = record;
    if (record == hostapi::kNextRecord) {
      std::lock_guard lock(g_stateMutex);
      auto it = g_lastPosition.find(file);
      position = it == g_lastPosition.end() ? 0 : it->second + 1;
    }
    const int32_t physical = Physical(file, position, indexTable, h);
    if (physical < 0) return 0;
    stored = RecordForRead(state, fd, h, physical);
    if (!stored) return -1;
    if (indexTable) {
      std::lock_guard lock(g_stateMutex);
      g_lastPosition[file] = position;
    }
    // Later reads of the next record go on after this one.
    state.pendingNext = SlotOffset(h.recordSize, physical + 1);
    state.pendingFrom = ftello(file);
  }
  DeliverRecord(file, descriptor, out, stored, storedSize);
  return 1;
}

namespace {

// How many of the `left` records asked for from list position `position`
// (physical record `physical`) on follow one another in the file.
int32_t RunInFileOrder(FILE* file, const int32_t* indexTable, const Header& h, int32_t position, int32_t physical,
                       int32_t left) {
  int32_t upcoming = 1;
  while (upcoming < left && upcoming < (1 << 20)) {
    if (Physical(file, position + upcoming, indexTable, h) != physical + upcoming) break;
    ++upcoming;
  }
  return upcoming;
}

}  // namespace

int32_t HostReadRegisterRecords(FILE* file, const int32_t* indexTable, int32_t first, int32_t count,
                                RegisterDescriptor* descriptor, void* out) {
  if (!file || !out || first < 0 || count < 0 || InjectedFailure(1)) return -1;
  const int fd = fileno(file);
  ScanState& state = StateOf(file);
  Header h;
  if (!HeaderForRead(state, fd, h)) return -1;
  const int32_t want = descriptor && descriptor->recordSize ? descriptor->recordSize : h.recordSize;
  char* at = static_cast<char*>(out);
  int32_t read = 0;
  int32_t physical = -1;
  for (; read < count; ++read, at += want) {
    const int32_t previous = physical;
    physical = Physical(file, first + read, indexTable, h);
    if (physical < 0) break;
    const int32_t upcoming =
        physical != previous + 1 || read == 0 ? RunInFileOrder(file, indexTable, h, first + read, physical, count - read)
                                              : 0;
    const char* stored = RecordForRead(state, fd, h, physical, upcoming);
    if (!stored) return -1;
    DeliverRecord(file, descriptor, at, stored, h.recordSize);
  }
  if (read > 0) {
    if (indexTable) {
      std::lock_guard lock(g_stateMutex);
      g_lastPosition[file] = first + read - 1;
    }
    state.pendingNext = SlotOffset(h.recordSize, physical + 1);
    state.pendingFrom = ftello(file);
  }
  return read;
}

namespace {

// What a thread keeps of the registers it viewed (HostViewRegisterRecords):
// the current copy of every record it has read, verified, one block per
// data file, begun with the file's standing (device, inode, length,
// modification time) and used again only while the file stands exactly
// so. A block is begun only for a file last changed well before the coarse
// clock's time (kImageSettle): a write of any process afterwards gives the
// file a later time, and a write in flight when the file was last stamped
// (the time is set as a write begins) has long landed. A file changed
// more recently is read as it is, each time, unless it stands as a change
// of the thread's own left it: that change stamped it with the fine clock
// under the short lock, when no write was in flight. A change in place of
// the thread's own to a file whose block stood for it just before (looked
// at under the short lock) patches the records written into the block and
// gives it the standing the stamp left; an append, a delete, a failed
// write or a stamp that could not be set drops the block, and so does any
// other writer's change (another standing).
constexpr int64_t kImageSettleNs = 1000000000;
constexpr size_t kImageMostBytes = size_t(64) << 20;  // all blocks of a thread
constexpr size_t kImagesKept = 4;

struct RecordImage {
  FileStanding standing;
  Header header;
  std::vector<char> records;
  std::vector<uint8_t> have;
  uint64_t used = 0;
};

thread_local KeptFew<RecordImage> t_images;

bool Settled(const timespec& mtime, const timespec& now) {
  const int64_t m = int64_t(mtime.tv_sec) * 1000000000 + mtime.tv_nsec;
  const int64_t n = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
  return m + kImageSettleNs < n;
}

// The thread's block of the file fstat found (null when none).
RecordImage* KeptImageOf(const struct stat& st) {
  for (RecordImage& image : t_images.kept)
    if (image.standing.SameFile(st)) return &image;
  return nullptr;
}

// The block of the file as it stands now, null when the file is not to be
// kept so (changed lately, or too large); h the header read for this call
// (that of the block when the block is used again).
RecordImage* ImageFor(int fd, Header& h) {
  const timespec now = CoarseNow();
  struct stat st {};
  if (fstat(fd, &st) != 0) return nullptr;
  KeptFew<RecordImage>& images = t_images;
  RecordImage* same = KeptImageOf(st);
  if (same && same->standing.Same(st) && same->header.recordSize == h.recordSize) {
    same->used = ++images.uses;
    h = same->header;
    return same;
  }
  const auto drop = [&](RecordImage* image) {
    if (image) images.kept.erase(images.kept.begin() + (image - images.kept.data()));
    return nullptr;
  };
  if (!Settled(st.st_mtim, now) && !StampedHere(st)) return drop(same);
  // The header of exactly this standing: read between two looks at it.
  Header read;
  struct stat after {};
  if (!ReadHeader(fd, read) || fstat(fd, &after) != 0 || !FileStanding::Of(st).Same(after) ||
      read.recordSize != h.recordSize)
    return drop(same);
  const size_t bytes = size_t(std::max(read.recordCount, 0)) * size_t(read.recordSize);
  if (bytes > kImageMostBytes || SlotOffset(read.recordSize, read.recordCount) > st.st_size) return drop(same);
  // Room within the thread's bound: the blocks used longest ago go.
  for (;;) {
    size_t held = bytes;
    RecordImage* oldest = nullptr;
    for (RecordImage& image : images.kept) {
      if (&image == same) continue;
      held += image.records.capacity();
      if (!oldest || image.used < oldest->used) oldest = &image;
    }
    if (!oldest || (held <= kImageMostBytes && images.kept.size() < kImagesKept + (same ? 1 : 0))) break;
    const bool sameAfter = same && same > oldest;
    drop(oldest);
    if (sameAfter) --same;
  }
  RecordImage& image = same ? *same : images.kept.emplace_back();
  image.standing = FileStanding::Of(st);
  image.header = read;
  image.records.resize(bytes);
  image.have.assign(size_t(std::max(read.recordCount, 0)), 0);
  image.used = ++images.uses;
  h = read;
  return &image;
}

}  // namespace

namespace reg {
namespace {

bool ImageStands(const struct stat& st) {
  const RecordImage* image = KeptImageOf(st);
  return image && image->standing.Same(st);
}

void PatchImage(int fd, bool sound) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return;
  RecordImage* image = KeptImageOf(st);
  if (!image) return;
  // An in-place write keeps the length, the record count and size; the
  // records written are taken as the file holds them now (their current
  // copies, verified), which is what a read of them would give.
  Header now;
  bool ok = sound && ReadHeader(fd, now) && now.recordSize == image->header.recordSize &&
            now.recordCount == image->header.recordCount && st.st_size == image->standing.size;
  for (size_t i = 0; ok && i < t_ownWrite.physical.size(); ++i) {
    const int32_t n = t_ownWrite.physical[i];
    const char* r = n >= 0 && n < now.recordCount ? ReadSlotRecord(fd, now.recordSize, n) : nullptr;
    if (!r) {
      ok = false;
      break;
    }
    std::memcpy(image->records.data() + size_t(n) * size_t(now.recordSize), r, size_t(now.recordSize));
    image->have[size_t(n)] = 1;
  }
  if (!ok) {
    t_images.kept.erase(t_images.kept.begin() + (image - t_images.kept.data()));
    return;
  }
  image->header = now;
  image->standing = FileStanding::Of(st);
}

}  // namespace
}  // namespace reg

namespace {

// The records of the check at open, while they still are the file's (h
// then the header they go with), else null.
const char* SnapshotFor(int fd, int32_t want, Header& h) {
  const OpenSnapshot& s = t_snapshot;
  if (!s.taken || s.header.recordSize != want || s.changes != DataChanges()) return nullptr;
  const timespec now = CoarseNow();
  const int64_t age = (int64_t(now.tv_sec) - s.at.tv_sec) * 1000000000 + (now.tv_nsec - s.at.tv_nsec);
  struct stat st {};
  if (age > kSnapshotLifeNs || fstat(fd, &st) != 0 || !s.standing.Same(st)) return nullptr;
  h = s.header;
  return s.records.data();
}

// Whether `stored` lies in the stretch the stream read ahead last.
bool InStretch(const ScanState& s, const Header& h, const char* stored) {
  const off_t slot = SlotSize(h.recordSize);
  return s.aheadData && s.aheadCount > 0 && stored >= s.aheadData && stored < s.aheadData + s.aheadCount * slot;
}

}  // namespace

int32_t HostViewRegisterRecords(FILE* file, const int32_t* indexTable, int32_t first, int32_t count,
                                RegisterDescriptor* descriptor, const void** records) {
  if (!file || !records || first < 0 || count < 0 || InjectedFailure(1)) return -1;
  const int fd = fileno(file);
  ScanState& state = StateOf(file);
  Header h;
  if (!HeaderForRead(state, fd, h)) return -1;
  const int32_t want = descriptor && descriptor->recordSize ? descriptor->recordSize : h.recordSize;
  if (want != h.recordSize) {
    // Records of another length are converted, into a block of the call.
    thread_local std::vector<char> converted;
    converted.resize(size_t(count) * size_t(want));
    const int32_t read = HostReadRegisterRecords(file, indexTable, first, count, descriptor, converted.data());
    for (int32_t i = 0; i < read; ++i) records[i] = converted.data() + size_t(i) * size_t(want);
    return read;
  }
  RecordImage* image = ImageFor(fd, h);
  const char* snapshot = image ? nullptr : SnapshotFor(fd, want, h);
  int32_t read = 0, physical = -1;
  for (; read < count; ++read) {
    const int32_t previous = physical;
    physical = Physical(file, first + read, indexTable, h);
    if (physical < 0) break;
    if (snapshot) {
      records[read] = snapshot + size_t(physical) * size_t(h.recordSize);
      continue;
    }
    char* kept = image ? image->records.data() + size_t(physical) * size_t(h.recordSize) : nullptr;
    if (kept && image->have[size_t(physical)]) {
      records[read] = kept;
      continue;
    }
    // Without a block the pointers go into the stretch read ahead: as many
    // as it holds (a record read afresh outside it ends the call).
    if (!kept && read > 0 && (physical < state.aheadFirst || physical >= state.aheadFirst + state.aheadCount)) break;
    const int32_t upcoming = physical != previous + 1 || read == 0
                                 ? RunInFileOrder(file, indexTable, h, first + read, physical, count - read)
                                 : 0;
    const char* stored = RecordForRead(state, fd, h, physical, upcoming);
    if (!stored) return -1;
    if (kept) {
      std::memcpy(kept, stored, size_t(h.recordSize));
      image->have[size_t(physical)] = 1;
      records[read] = kept;
    } else {
      records[read] = stored;
      if (!InStretch(state, h, stored)) return read + 1;
    }
  }
  return read;
}

namespace {
// The reader of HostViewRegisterStretch: one per thread, holding the
// header while the file stands as it was read and the slots of its last
// call.
struct StretchReader {
  ScanState header;
  PageAlignedReader slots;
};
thread_local StretchReader t_stretch;
}  // namespace

int32_t HostViewRegisterStretch(FILE* file, int32_t first, int32_t count, RegisterDescriptor* descriptor,
                                const void** records) {
  if (!file || !records || first < 0 || count < 0 || InjectedFailure(1)) return -1;
  const int fd = fileno(file);
  StretchReader& reader = t_stretch;
  Header h;
  if (!HeaderForRead(reader.header, fd, h)) return -1;
  const int32_t want = descriptor && descriptor->recordSize ? descriptor->recordSize : h.recordSize;
  if (want != h.recordSize) return -2;
  if (count == 0 || first >= h.recordCount) return 0;
  const off_t slot = SlotSize(h.recordSize);
  const int32_t most = std::max<int32_t>(1, static_cast<int32_t>(kMostReadAhead / slot));
  const int32_t n = std::min({count, h.recordCount - first, most});
  const char* bytes =
      reader.slots.Read(fd, SlotOffset(h.recordSize, first), static_cast<size_t>(n * slot), static_cast<size_t>(slot));
  if (!bytes) return -1;
  const int32_t whole = static_cast<int32_t>(std::min<size_t>(reader.slots.Available() / size_t(slot), size_t(n)));
  for (int32_t i = 0; i < whole; ++i) {
    const char* r = SlotRecord(bytes + i * slot, h.recordSize);
    if (r) {
      records[i] = r;
      continue;
    }
    // A copy was being written as it was read: read the slot afresh (into
    // the thread's slot buffer, so the call ends with it).
    r = ReadSlotRecord(fd, h.recordSize, first + i);
    if (!r) return i > 0 ? i : -1;
    records[i] = r;
    return i + 1;
  }
  return whole;
}

namespace {

// Whether the places of keys the process keeps of a file stood for the
// whole file before a change (below, with the key index).
struct KeysBefore {
  bool standing = false;
  uint64_t scan = 0;  // the scan that found them
};
KeysBefore KeysBeforeChange(const std::string& path, int fd, const Header& h);
void KeysAfterWrite(const std::string& path, int fd, const KeysBefore& before, const char* old, const char* in,
                    int32_t n, int32_t recordSize);

// Writes record `physical` in place (the short lock held); when the sums
// change with it, record and header in one step.

bool WriteLocked(const ShortLock& lock, const std::string& path, int fd, const Header& h, int32_t physical,
                 const void* in, int key) {
  std::vector<char> old(static_cast<size_t>(h.recordSize));
  NextCopy next;
  if (!PlanSlotWrite(fd, h.recordSize, physical, in, next, old.data())) return false;
  const KeysBefore keys = KeysBeforeChange(path, fd, h);
  Header after = h;
  if (next.hadRecord) ChangeSums(after.sums, key, old.data(), h.recordSize, -1);
  ChangeSums(after.sums, key, in, h.recordSize, 1);
  after.sums[0] = h.sums[0];
  // The sums stay as they are only where no summed field changes a byte:
  // a change of any size is in the header (one far below the sums'
  // magnitude too, which compares as the same sums).
  bool summedKept = next.hadRecord;
  if (summedKept)
    for (const auto& [offset, width] : SummedBytes(key, h.recordSize))
      summedKept =
          summedKept && std::memcmp(old.data() + offset, static_cast<const char*>(in) + offset, size_t(width)) == 0;
  bool ok;
  if (summedKept || TornWriteRequested()) {
    ok = WriteCopy(fd, next);
  } else {
    Change change;
    change.WriteData(next.at, next.bytes.data(), next.bytes.size());
    const std::vector<char> header = HeaderImage(after);
    change.WriteData(0, header.data(), header.size());
    ok = change.Commit(path, fd, lock.fd());
  }
  if (ok) {
    NoteOwnRecord(physical);
    KeysAfterWrite(path, fd, keys, next.hadRecord ? old.data() : nullptr, static_cast<const char*>(in), physical,
                   h.recordSize);
  } else {
    NoteOwnDoubt();
  }
  return ok;
}

bool AppendRecord(const ShortLock& lock, const std::string& path, int fd, const void* record, int32_t recordSize,
                  int key, std::vector<int32_t>* index, const Header* read = nullptr);
bool DeleteLocked(const ShortLock& lock, const std::string& path, int fd, const Header& h, int32_t p, int key,
                  std::vector<int32_t>& entries);

}  // namespace

namespace {

// Where each key is, per register file (by path), as found by the last
// scan of it. A key found through it is confirmed against the record;
// a key it does not have is taken as absent only while the file stands as
// it did (device, inode, length, modification time older than the coarse
// clock's time of the scan, header generation and count), else the
// register is scanned again.
struct KeyIndex {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{}, at{};
  uint32_t generation = 0;
  int32_t recordCount = 0, recordSize = 0, keyOffset = 0, keySize = 0;
  uint64_t scan = 0;     // the scan that made it (each scan is numbered anew)
  uint64_t pending = 0;  // the own change that changed it, its stamp to come
  std::unordered_map<std::string, int32_t> where;
};
std::mutex g_keyMutex;
std::map<std::string, KeyIndex> g_keyIndexes;

// The record n if its key bytes are `key` (copied to out), else null.
const char* KeyedAt(int fd, const Header& h, int32_t n, int32_t keyOffset, const void* key, int32_t keySize) {
  if (n < 0 || n >= h.recordCount) return nullptr;
  const char* r = ReadSlotRecord(fd, h.recordSize, n);
  return r && std::memcmp(r + keyOffset, key, size_t(keySize)) == 0 ? r : nullptr;
}

// The physical record whose key bytes are `key` (record `hint` looked at
// first), its bytes into out (recordSize, may be null): -1 when none has
// them, -2 when a record cannot be read.
int32_t FindThroughIndex(const std::string& path, int fd, const Header& h, int32_t hint, int32_t keyOffset,
                         const void* key, int32_t keySize, void* out) {
  if (keyOffset < 0 || keySize <= 0 || keyOffset + keySize > h.recordSize) return -2;
  const auto answer = [&](int32_t n, const char* r) {
    if (out) std::memcpy(out, r, size_t(h.recordSize));
    return n;
  };
  if (const char* r = KeyedAt(fd, h, hint, keyOffset, key, keySize)) return answer(hint, r);
  const std::string wanted(static_cast<const char*>(key), size_t(keySize));
  struct stat st {};
  if (fstat(fd, &st) != 0) return -2;
  {
    int32_t candidate = -1;
    bool absent = false;
    {
      std::lock_guard lock(g_keyMutex);
      auto it = g_keyIndexes.find(path);
      if (it != g_keyIndexes.end()) {
        const KeyIndex& x = it->second;
        if (x.dev == st.st_dev && x.ino == st.st_ino && x.recordSize == h.recordSize && x.keyOffset == keyOffset &&
            x.keySize == keySize) {
          auto at = x.where.find(wanted);
          if (at != x.where.end())
            candidate = at->second;
          else
            absent = x.size == st.st_size && SameTime(x.mtime, st.st_mtim) && Before(x.mtime, x.at) &&
                     x.generation == h.generation && x.recordCount == h.recordCount;
        }
      }
    }
    if (candidate != hint)
      if (const char* r = KeyedAt(fd, h, candidate, keyOffset, key, keySize)) return answer(candidate, r);
    if (absent) return -1;
  }
  // Scanned again: the index of every key, the first record of a key
  // taken (as a scan in file order finds it).
  KeyIndex x;
  static std::atomic<uint64_t> scans{0};
  x.scan = ++scans;
  x.at = CoarseNow();
  if (fstat(fd, &st) != 0) return -2;
  x.dev = st.st_dev;
  x.ino = st.st_ino;
  x.size = st.st_size;
  x.mtime = st.st_mtim;
  // A file standing as a change of this thread's own stamped it is seen
  // whole from just after the stamp on (any later write gives it another).
  if (!Before(x.mtime, x.at) && StampedHere(st)) {
    x.at = x.mtime;
    if (++x.at.tv_nsec == 1000000000) x.at = {x.at.tv_sec + 1, 0};
  }
  x.generation = h.generation;
  x.recordCount = h.recordCount;
  x.recordSize = h.recordSize;
  x.keyOffset = keyOffset;
  x.keySize = keySize;
  x.where.reserve(size_t(h.recordCount));
  int32_t found = -1;
  const off_t slot = SlotSize(h.recordSize);
  const int32_t chunk = std::max<int32_t>(1, static_cast<int32_t>((1 << 20) / slot));
  // Kept by the thread: a fresh block per scan would come as fresh pages.
  thread_local PageAlignedReader reader;
  for (int32_t first = 0; first < h.recordCount; first += chunk) {
    const int32_t n = std::min(chunk, h.recordCount - first);
    const size_t size = static_cast<size_t>(n * slot);
    const char* bytes = reader.Read(fd, SlotOffset(h.recordSize, first), size, size);
    if (!bytes) return -2;
    for (int32_t i = 0; i < n; ++i) {
      const char* r = SlotRecord(bytes + i * slot, h.recordSize);
      if (!r) return -2;
      x.where.emplace(std::string(r + keyOffset, size_t(keySize)), first + i);
      if (found < 0 && std::memcmp(r + keyOffset, key, size_t(keySize)) == 0) {
        found = first + i;
        if (out) std::memcpy(out, r, size_t(h.recordSize));
      }
    }
  }
  std::lock_guard lock(g_keyMutex);
  g_keyIndexes[path] = std::move(x);
  return found;
}

// The places of keys the process knows of a file follow its own changes
// (the short lock held) while they are those of the whole file as it
// stood before the change, as a lookup would trust them: each change
// brings them to the file as it leaves it, and the stamp that follows
// (KeepingVerified) makes them trusted again from then on. A key whose
// first record can no longer be told without a scan (a deleted record's
// or an overwritten one's, when it was there) is kept at -1: looked for,
// it is scanned for again. Any other change leaves them as they were,
// found again by a scan.
KeyIndex* KeysStanding(const std::string& path, int fd, const Header& h) {
  auto it = g_keyIndexes.find(path);
  if (it == g_keyIndexes.end()) return nullptr;
  KeyIndex& x = it->second;
  struct stat st {};
  if (x.pending || fstat(fd, &st) != 0) return nullptr;
  const bool stands = x.dev == st.st_dev && x.ino == st.st_ino && x.size == st.st_size &&
                      SameTime(x.mtime, st.st_mtim) && Before(x.mtime, x.at) && x.generation == h.generation &&
                      x.recordCount == h.recordCount && x.recordSize == h.recordSize;
  return stands ? &x : nullptr;
}

// The file as the change left it, trusted only once it is stamped.
void KeysChanged(KeyIndex& x, int fd) {
  struct stat st {};
  Header now;
  if (fstat(fd, &st) != 0 || !ReadHeader(fd, now)) {
    x.at = {};
    return;
  }
  x.size = st.st_size;
  x.mtime = st.st_mtim;
  x.generation = now.generation;
  x.recordCount = now.recordCount;
  x.at = {};
  x.pending = t_ownChange;  // a change without a stamp to come stays untrusted
}

std::string KeyOf(const KeyIndex& x, const char* record) {
  return std::string(record + x.keyOffset, size_t(x.keySize));
}

// A record with the key is at n now: it is the key's first when none
// was known before it.
void KeyAt(KeyIndex& x, const char* record, int32_t n) {
  auto [at, added] = x.where.emplace(KeyOf(x, record), n);
  if (!added && at->second > n) at->second = n;
}

// The record at n no longer has its key: where it was the key's first,
// the first one is unknown now.
void KeyGone(KeyIndex& x, const char* record, int32_t n) {
  auto at = x.where.find(KeyOf(x, record));
  if (at != x.where.end() && at->second == n) at->second = -1;
}

KeysBefore KeysBeforeChange(const std::string& path, int fd, const Header& h) {
  std::lock_guard lock(g_keyMutex);
  const KeyIndex* x = KeysStanding(path, fd, h);
  return x ? KeysBefore{true, x->scan} : KeysBefore{};
}

KeyIndex* KeysToFollow(const std::string& path, const KeysBefore& before, int32_t recordSize) {
  if (!before.standing) return nullptr;
  auto it = g_keyIndexes.find(path);
  return it != g_keyIndexes.end() && it->second.scan == before.scan && it->second.recordSize == recordSize
             ? &it->second
             : nullptr;
}

void KeysAfterAppend(const std::string& path, int fd, const KeysBefore& before, const char* records, int32_t first,
                     int32_t count, int32_t recordSize) {
  std::lock_guard lock(g_keyMutex);
  KeyIndex* x = KeysToFollow(path, before, recordSize);
  if (!x) return;
  for (int32_t i = 0; i < count; ++i) KeyAt(*x, records + size_t(i) * size_t(recordSize), first + i);
  KeysChanged(*x, fd);
}

void KeysAfterDelete(const std::string& path, int fd, const KeysBefore& before, const char* gone, int32_t p,
                     const char* moved, int32_t last, int32_t recordSize) {
  std::lock_guard lock(g_keyMutex);
  KeyIndex* x = KeysToFollow(path, before, recordSize);
  if (!x) return;
  KeyGone(*x, gone, p);
  if (moved) {
    KeyGone(*x, moved, last);
    KeyAt(*x, moved, p);
  }
  KeysChanged(*x, fd);
}

void KeysAfterWrite(const std::string& path, int fd, const KeysBefore& before, const char* old, const char* in,
                    int32_t n, int32_t recordSize) {
  std::lock_guard lock(g_keyMutex);
  KeyIndex* x = KeysToFollow(path, before, recordSize);
  if (!x) return;
  if (!old || std::memcmp(old + x->keyOffset, in + x->keyOffset, size_t(x->keySize)) != 0) {
    if (old) KeyGone(*x, old, n);
    KeyAt(*x, in, n);
  }
  KeysChanged(*x, fd);
}

void StampKeys(const std::string& path, int fd, uint64_t change, bool stamped, const timespec& after) {
  std::lock_guard lock(g_keyMutex);
  auto it = g_keyIndexes.find(path);
  if (it == g_keyIndexes.end() || it->second.pending == 0 || it->second.pending != change) return;
  KeyIndex& x = it->second;
  x.pending = 0;
  struct stat st {};
  if (!stamped || fstat(fd, &st) != 0 || x.dev != st.st_dev || x.ino != st.st_ino || x.size != st.st_size) return;
  x.mtime = st.st_mtim;
  x.at = after;
}

}  // namespace

namespace reg {
namespace {
void KeysStamped(const std::string& path, int fd, uint64_t change, bool stamped, const timespec& after) {
  StampKeys(path, fd, change, stamped, after);
}
}  // namespace
}  // namespace reg

namespace {

// Finds the record of the key under the register's short lock and runs
// body(lock, path, fd, header, record (-1 none has the key), sum key);
// -1 when the register or a record cannot be read.
template <class Body>
int WithKeyedRecord(FILE* dataFile, RegisterDescriptor* descriptor, int32_t record, int32_t keyOffset,
                    const void* key, int32_t keySize, Body body) {
  if (!dataFile || !key) return -1;
  const std::string path = PathOfFile(dataFile);
  if (path.empty()) return -1;
  const int fd = fileno(dataFile);
  const int sumKey = SumKeyFor(path, descriptor);
  ShortLock lock(path);
  Header h;
  if (!lock.ok() || !ReadHeader(fd, h)) return -1;
  if (descriptor && descriptor->recordSize && descriptor->recordSize != h.recordSize) return -1;
  const int32_t at = FindThroughIndex(path, fd, h, record, keyOffset, key, keySize, nullptr);
  if (at < -1) return -1;
  std::fflush(dataFile);
  const int result = KeepingVerified(path, fd, sumKey, [&] { return body(lock, path, fd, h, at, sumKey); });
  std::fflush(dataFile);  // what the stream had read ahead is stale now
  return result;
}
}  // namespace

int HostWriteRecordKeyed(FILE* dataFile, int32_t record, int32_t keyOffset, const void* key, int32_t keySize,
                         RegisterDescriptor* descriptor, const void* buffer, int appendWhenMissing) {
  const void* in = RecordOf(descriptor, buffer);
  if (!in) return -1;
  return WithKeyedRecord(dataFile, descriptor, record, keyOffset, key, keySize,
                         [&](const ShortLock& lock, const std::string& path, int fd, const Header& h, int32_t at,
                             int sumKey) {
                           if (at >= 0) return WriteLocked(lock, path, fd, h, at, in, sumKey) ? 1 : -1;
                           if (!appendWhenMissing) return 0;
                           return AppendRecord(lock, path, fd, in, h.recordSize, sumKey, nullptr) ? 2 : -1;
                         });
}

int32_t HostReadRecordKeyed(FILE* dataFile, int32_t keyOffset, const void* key, int32_t keySize,
                            RegisterDescriptor* descriptor, void* buffer) {
  void* out = buffer ? buffer : descriptor ? HostInitRegisterBuffer(descriptor, 106) : nullptr;
  if (!dataFile || !key || !out || InjectedFailure(1)) return -2;
  const std::string path = PathOfFile(dataFile);
  const int fd = fileno(dataFile);
  Header h;
  if (path.empty() || !ReadHeader(fd, h)) return -2;
  if (descriptor && descriptor->recordSize && descriptor->recordSize != h.recordSize) return -2;
  return FindThroughIndex(path, fd, h, -1, keyOffset, key, keySize, out);
}

int HostDeleteRecordKeyed(FILE* dataFile, int32_t record, int32_t keyOffset, const void* key, int32_t keySize,
                          RegisterDescriptor* descriptor) {
  return WithKeyedRecord(dataFile, descriptor, record, keyOffset, key, keySize,
                         [&](const ShortLock& lock, const std::string& path, int fd, const Header& h, int32_t at,
                             int sumKey) {
                           if (at < 0) return 0;
                           std::vector<int32_t> entries = ReadIndexEntries(path);
                           RepairIndex(entries, h.recordCount);
                           return DeleteLocked(lock, path, fd, h, at, sumKey, entries) ? 1 : -1;
                         });
}

namespace {

// What every write in place starts with: the file's path, its short lock
// and header; a descriptor of another record length gets `otherLength`
// (its records would lose or invent bytes). Then body(lock, path, fd,
// header, summed-field key) under the lock, the stream flushed around it
// (what it had read ahead is stale after the write).
template <class Body>
int32_t WriteUnderShortLock(FILE* file, RegisterDescriptor* descriptor, int32_t otherLength, Body body) {
  const std::string path = PathOfFile(file);
  if (path.empty()) return -1;
  const int fd = fileno(file);
  const int key = SumKeyFor(path, descriptor);
  ShortLock lock(path);
  if (!lock.ok()) return -1;
  Header h;
  if (!ReadHeader(fd, h)) return -1;
  if (descriptor && descriptor->recordSize && descriptor->recordSize != h.recordSize) return otherLength;
  std::fflush(file);
  const int32_t answer = body(lock, path, fd, h, key);
  std::fflush(file);
  return answer;
}

}  // namespace

int za_fseek(FILE* file, int32_t record, const int32_t* indexTable, RegisterDescriptor* descriptor,
             const void* buffer) {
  if (!file || record == hostapi::kNextRecord || InjectedFailure(6)) return -1;
  const void* in = buffer ? buffer : descriptor ? descriptor->currentRecord : nullptr;
  if (!in) return -1;
  return WriteUnderShortLock(
      file, descriptor, -1, [&](const ShortLock& lock, const std::string& path, int fd, const Header& h, int key) {
        const int32_t physical = Physical(file, record, indexTable, h);
        if (physical < 0) return 0;
        return KeepingVerified(path, fd, key, [&] { return WriteLocked(lock, path, fd, h, physical, in, key); }) ? 1
                                                                                                                  : -1;
      });
}

namespace {

// Room for `size` bytes placed at the same offset within a page as the
// file offset `at` (as PageAlignedReader places what it reads), so that
// the kernel's copies into and out of it run page to page.
char* PlacedLike(std::vector<char>& room, off_t at, size_t size) {
  constexpr size_t kPage = 4096;
  if (room.size() < size + kPage) room.resize(size + kPage);
  const size_t base = reinterpret_cast<uintptr_t>(room.data()) % kPage;
  return room.data() + (size_t(at) % kPage + kPage - base) % kPage;
}

// A record of a run made in its slot (see WriteManyLocked).
struct MadeCopy {
  int current = -1;
  uint32_t generation = 0;
  bool made = false;
  bool sums = false;
};

// Neighbouring slots read and written as one stretch: `count` records from
// the `first` of the call's, in the share of the records of thread `share`.
struct SlotRun {
  size_t first = 0, count = 0;
  int share = 0;
};

// What a thread did with a run: nothing, made and written it, or made it
// and left it (in `stretch`, inside `room`) for the records that may change
// the sums, which go one after another in the order of the call.
struct RunMade {
  enum State { kUntouched, kWritten, kMade } state = kUntouched;
  std::vector<char> room;
  char* stretch = nullptr;
  std::vector<MadeCopy> copies;
};

// The runs of neighbouring slots, at most `most` each; with several threads,
// each takes an equal share of the records, in their order, and a run ends
// where a share does.
std::vector<SlotRun> SlotRuns(const std::vector<int32_t>& physical, size_t most, int threads) {
  std::vector<SlotRun> runs;
  const size_t n = physical.size();
  size_t shareEnd = 0;
  int share = -1;
  for (size_t i = 0; i < n;) {
    while (i >= shareEnd) shareEnd = n * size_t(++share + 1) / size_t(threads);
    size_t run = 1;
    while (i + run < shareEnd && run < most && physical[i + run] == physical[i] + int32_t(run)) ++run;
    runs.push_back({i, run, share});
    i += run;
  }
  return runs;
}

// Threads making the runs of their shares of the records (the calling one
// takes the first share): each reads its runs, makes their records and
// writes each run back whole unless a record of it may change the sums;
// such a run is left made in `made` (up to kMostKeptBytes a thread, past
// which the thread leaves the rest of its share untouched). False when a
// read or write failed.
template <class Make, class Seal>
bool MakeRunsInThreads(int fd, int32_t size, const std::vector<int32_t>& physical, const std::vector<SlotRun>& runs,
                       int threads, const Make& make, const Seal& seal, uint8_t* written, std::vector<RunMade>& made) {
  constexpr size_t kMostKeptBytes = size_t(16) << 20;
  const off_t slot = SlotSize(size);
  made.assign(runs.size(), RunMade{});
  std::atomic<bool> failed{false};
  const auto work = [&](int share) {
    std::vector<char> room;
    size_t keptBytes = 0;
    for (size_t r = 0; r < runs.size() && !failed.load(std::memory_order_relaxed); ++r) {
      if (runs[r].share != share) continue;
      if (keptBytes > kMostKeptBytes) return;
      RunMade& m = made[r];
      const size_t i = runs[r].first, run = runs[r].count;
      const off_t at = SlotOffset(size, physical[i]);
      char* const stretch = PlacedLike(room, at, size_t(slot) * run);
      if (!PreadAll(fd, stretch, size_t(slot) * run, at)) {
        failed = true;
        return;
      }
      m.copies.resize(run);
      bool sums = false;
      for (size_t k = 0; k < run; ++k) {
        char* bytes = stretch + k * size_t(slot);
        const MadeCopy c = m.copies[k] = make(i + k, bytes);
        if (!c.made) continue;
        if (written) written[i + k] = 1;
        if (c.sums)
          sums = true;
        else
          seal(c, bytes, at + off_t(k) * slot);
      }
      if (sums) {
        m.room.swap(room);
        m.stretch = stretch;
        m.state = RunMade::kMade;
        keptBytes += m.room.size();
        continue;
      }
      if (!PwriteAll(fd, stretch, size_t(slot) * run, at, "rejestr: rekordy w miejscu")) {
        failed = true;
        return;
      }
      m.state = RunMade::kWritten;
    }
  };
  std::vector<std::thread> pool;
  std::vector<int> here{0};  // the shares the calling thread makes
  for (int share = 1; share < threads; ++share) {
    try {
      pool.emplace_back(work, share);
    } catch (const std::system_error&) {
      here.push_back(share);
    }
  }
  for (int share : here) work(share);
  for (std::thread& t : pool) t.join();
  return !failed;
}

// Writes records in place at physical numbers (the short lock held), as
// za_fseek would one by one: a record that leaves the sums as they are is
// one new slot copy; those that change them go with the header through
// one journalled change. Runs of neighbouring slots are read and written
// as one stretch: the current copies are written back with the bytes they
// have, so a write torn anywhere leaves each slot its current copy or
// the new one. produce(i, current, out) puts the i-th record into `out`
// (recordSize bytes) and answers whether it is written; `current` is the
// slot's current record, null when neither copy is whole (written[i]
// tells which were written). With `threads` over 1, that many threads
// read, make and write the runs of disjoint shares of the records at once
// (produce is then called from each of them); the records that change the
// sums still go in the order of the call, so the file's bytes are those
// one thread leaves.
template <class Produce>
bool WriteManyLocked(const ShortLock& lock, const std::string& path, int fd, const Header& h,
                     const std::vector<int32_t>& physical, int key, Produce produce, uint8_t* written,
                     int threads = 1) {
  const int32_t size = h.recordSize;
  const off_t slot = SlotSize(size), copySize = size + kTrailerSize;
  if (written) std::memset(written, 0, physical.size());
  if (TornWriteRequested()) {
    std::vector<char> bytes(static_cast<size_t>(slot)), record(static_cast<size_t>(size));
    for (size_t i = 0; i < physical.size(); ++i) {
      if (!PreadAll(fd, bytes.data(), bytes.size(), SlotOffset(size, physical[i]))) return false;
      uint32_t gen = 0;
      const int current = CurrentCopy(bytes.data(), size, &gen);
      if (!produce(i, current >= 0 ? bytes.data() + current * copySize : nullptr, record.data())) continue;
      if (!WriteLocked(lock, path, fd, h, physical[i], record.data(), key)) return false;
      if (written) written[i] = 1;
    }
    return true;
  }
  const size_t mostSlots = std::max<size_t>(1, size_t(kMostReadAhead / slot));
  const std::vector<std::pair<int32_t, int32_t>> summed = SummedBytes(key, size);
  Header after = h;
  Change change;
  // The i-th record made in its slot read at `bytes`: the current copy
  // found, the new one put over the older (or a broken) copy by produce;
  // `sums` when it may change the register's sums (a slot without a whole
  // copy, or summed fields whose bytes differ).
  const auto make = [&](size_t i, char* bytes) {
    MadeCopy m;
    m.current = CurrentCopy(bytes, size, &m.generation);
    const int target = m.current == 0 ? 1 : 0;
    const char* now = m.current >= 0 ? bytes + m.current * copySize : nullptr;
    const char* record = bytes + target * copySize;
    m.made = produce(i, now, bytes + target * copySize);
    m.sums = m.made && m.current < 0;
    for (size_t f = 0; m.made && f < summed.size() && !m.sums; ++f)
      m.sums = std::memcmp(now + summed[f].first, record + summed[f].first, size_t(summed[f].second)) != 0;
    return m;
  };
  // Seals a record made (slot at `at` in the file): one whose summed fields
  // keep their bytes leaves the sums as they are and is written with its
  // stretch; one that changes them goes into the journalled change, and
  // the answer is true. (Without `m.sums`, nothing but the slot is touched.)
  const auto seal = [&](const MadeCopy& m, char* bytes, off_t at) {
    const int target = m.current == 0 ? 1 : 0;
    char* record = bytes + target * copySize;
    bool sumsChange = m.sums;
    if (sumsChange) {
      if (m.current >= 0) ChangeSums(after.sums, key, bytes + m.current * copySize, size, -1);
      ChangeSums(after.sums, key, record, size, 1);
      after.sums[0] = h.sums[0];
    }
    SealCopy(record, size, m.generation + 1 == 0 ? 1 : m.generation + 1);
    if (sumsChange) change.WriteData(at + target * copySize, record, size_t(copySize));
    return sumsChange;
  };
  // A stretch read with its records made: written whole, or (some records
  // journalled) each slot not journalled on its own.
  const auto writeBack = [&](const char* stretch, off_t at, size_t run, const std::vector<uint8_t>& journalled) {
    if (std::find(journalled.begin(), journalled.end(), uint8_t(1)) == journalled.end())
      return PwriteAll(fd, stretch, size_t(slot) * run, at, "rejestr: rekordy w miejscu");
    for (size_t k = 0; k < run; ++k)
      if (!journalled[k] && !PwriteAll(fd, stretch + k * size_t(slot), size_t(slot), at + off_t(k) * slot,
                                       "rejestr: rekord w miejscu"))
        return false;
    return true;
  };
  // The runs of neighbouring slots, each read and written as one stretch;
  // with several threads each takes the runs of its share of the records.
  constexpr size_t kLeastPerThread = 64;
  constexpr int kMostThreads = 16;
  threads = int(std::clamp<size_t>(std::min(size_t(std::max(threads, 1)), physical.size() / kLeastPerThread), 1,
                                   kMostThreads));
  const std::vector<SlotRun> runs = SlotRuns(physical, mostSlots, threads);
  std::vector<RunMade> made;
  if (threads > 1 && runs.size() > 1 && !MakeRunsInThreads(fd, size, physical, runs, threads, make, seal, written, made))
    return false;
  // The thread's room for the stretches, kept between calls (a block of
  // this size allocated per call comes back as fresh pages).
  thread_local std::vector<char> room;
  std::vector<uint8_t> journalled;
  std::vector<int32_t> put;  // the records written, told once all are
  put.reserve(physical.size());
  for (size_t r = 0; r < runs.size(); ++r) {
    const size_t i = runs[r].first, run = runs[r].count;
    const off_t at = SlotOffset(size, physical[i]);
    RunMade* kept = r < made.size() ? &made[r] : nullptr;
    if (kept && kept->state == RunMade::kWritten) {
      for (size_t k = 0; k < run; ++k)
        if (kept->copies[k].made) put.push_back(physical[i + k]);
      continue;
    }
    // A run a thread made but left for the sums (its records are made, and
    // sealed where they keep the sums), or one no thread took.
    const bool wasMade = kept && kept->state == RunMade::kMade;
    char* const stretch = wasMade ? kept->stretch : PlacedLike(room, at, size_t(slot) * run);
    if (!wasMade && !PreadAll(fd, stretch, size_t(slot) * run, at)) return false;
    journalled.assign(run, 0);
    for (size_t k = 0; k < run; ++k) {
      char* bytes = stretch + k * size_t(slot);
      const MadeCopy m = wasMade ? kept->copies[k] : make(i + k, bytes);
      if (!m.made) continue;  // written back as it is
      if (written) written[i + k] = 1;
      put.push_back(physical[i + k]);
      if (!wasMade || m.sums) journalled[k] = seal(m, bytes, at + off_t(k) * slot) ? 1 : 0;
    }
    if (!writeBack(stretch, at, run, journalled)) return false;
  }
  if (!change.Empty()) {
    const std::vector<char> header = HeaderImage(after);
    change.WriteData(0, header.data(), header.size());
    if (!change.Commit(path, fd, lock.fd())) return false;
  }
  NoteOwnRecords(put);
  return true;
}

}  // namespace

namespace {

// The positions' physical numbers in the register as it stands under the
// lock (those up to the first outside it).
std::vector<int32_t> PhysicalOf(FILE* file, const int32_t* indexTable, const int32_t* positions, int32_t count,
                                const Header& h) {
  std::vector<int32_t> physical;
  physical.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const int32_t p = Physical(file, positions[i], indexTable, h);
    if (p < 0) break;
    physical.push_back(p);
  }
  return physical;
}

// Writes at list positions under one short lock: body(fd, header, write)
// calls write(produce) (see WriteManyLocked) and answers whether it
// succeeded; the call answers how many positions were looked at.
template <class Body>
int32_t WriteAtPositions(FILE* file, const int32_t* indexTable, const int32_t* positions, int32_t count,
                         RegisterDescriptor* descriptor, uint8_t* written, Body body, int threads = 1) {
  if (!file || !positions || count < 0 || InjectedFailure(6)) return -1;
  if (written) std::memset(written, 0, size_t(count));
  if (count == 0) return 0;
  return WriteUnderShortLock(
      file, descriptor, 0, [&](const ShortLock& lock, const std::string& path, int fd, const Header& h, int key) {
        const std::vector<int32_t> physical = PhysicalOf(file, indexTable, positions, count, h);
        if (physical.empty()) return 0;
        const auto write = [&](auto produce) {
          return KeepingVerified(path, fd, key,
                                 [&] { return WriteManyLocked(lock, path, fd, h, physical, key, produce, written, threads); });
        };
        return body(fd, h, write) ? static_cast<int32_t>(physical.size()) : -1;
      });
}

int32_t WriteRecordsAt(FILE* file, const int32_t* indexTable, const int32_t* positions, int32_t count,
                       RegisterDescriptor* descriptor, const void* records, const void* expected, uint8_t* written) {
  if (!records) return -1;
  return WriteAtPositions(file, indexTable, positions, count, descriptor, written,
                          [&](int, const Header& h, const auto& write) {
                            const size_t size = size_t(h.recordSize);
                            const char* in = static_cast<const char*>(records);
                            const char* want = static_cast<const char*>(expected);
                            // With `expected`, a record is written only where
                            // the slot's current record has exactly those bytes.
                            return write([&](size_t i, const char* current, char* out) {
                              if (want && (!current || std::memcmp(current, want + i * size, size) != 0))
                                return false;
                              std::memcpy(out, in + i * size, size);
                              return true;
                            });
                          });
}

}  // namespace

int32_t HostWriteRegisterRecords(FILE* file, const int32_t* indexTable, const int32_t* positions, int32_t count,
                                 RegisterDescriptor* descriptor, const void* records) {
  return WriteRecordsAt(file, indexTable, positions, count, descriptor, records, nullptr, nullptr);
}

int32_t HostWriteRegisterRecordsIf(FILE* file, const int32_t* indexTable, const int32_t* positions, int32_t count,
                                   RegisterDescriptor* descriptor, const void* expected, const void* records,
                                   uint8_t* written) {
  if (!expected) return -1;
  return WriteRecordsAt(file, indexTable, positions, count, descriptor, records, expected, written);
}

namespace {

// HostUpdateRegisterRecords in `threads` threads (see WriteManyLocked).
int32_t UpdateRecordsAt(FILE* file, const int32_t* indexTable, const int32_t* positions, int32_t count,
                        RegisterDescriptor* descriptor, int64_t* standing, HostRecordUpdateFn update, void* context,
                        uint8_t* written, int threads) {
  if (!update) return -1;
  return WriteAtPositions(
      file, indexTable, positions, count, descriptor, written, [&](int fd, const Header& h, const auto& write) {
        // No writer can be under way: the file standing as the caller read
        // it (or as this thread's last change in the chain left it) holds
        // every record as it was read.
        struct stat st {};
        int64_t was[4] = {};
        const bool known = fstat(fd, &st) == 0;
        if (known) PutStanding(st, was);
        const bool unchanged = standing && known && std::memcmp(standing, was, sizeof was) == 0;
        const size_t size = size_t(h.recordSize);
        // The update's record goes into the slot only when it is written.
        const bool ok = write([&](size_t i, const char* current, char* out) {
          thread_local std::vector<char> scratch;
          if (scratch.size() < size) scratch.resize(size);
          char* const made = scratch.data();
          if (update(context, int32_t(i), current, made, unchanged ? 1 : 0) != 1) return false;
          std::memcpy(out, made, size);
          return true;
        });
        if (standing) {
          struct stat now {};
          const bool still = unchanged && ok && fstat(fd, &now) == 0 &&
                             (FileStanding::Of(st).Same(now) || StampedHere(now));
          if (still)
            PutStanding(now, standing);
          else
            std::fill(standing, standing + 4, int64_t(-1));
        }
        return ok;
      },
      threads);
}

}  // namespace

int32_t HostUpdateRegisterRecords(FILE* file, const int32_t* indexTable, const int32_t* positions, int32_t count,
                                  RegisterDescriptor* descriptor, int64_t* standing, HostRecordUpdateFn update,
                                  void* context, uint8_t* written) {
  return UpdateRecordsAt(file, indexTable, positions, count, descriptor, standing, update, context, written, 1);
}

int32_t HostUpdateRegisterRecordsInThreads(FILE* file, const int32_t* indexTable, const int32_t* positions,
                                           int32_t count, RegisterDescriptor* descriptor, int64_t* standing,
                                           HostRecordUpdateFn update, void* context, uint8_t* written,
                                           int32_t threads) {
  return UpdateRecordsAt(file, indexTable, positions, count, descriptor, standing, update, context, written,
                         threads);
}

namespace {

// Appends one record to an open data file and its index (short lock held),
// slot, header with its count and sums, and index in one step.
// Whether the index file lists `count` entries and ends after them, with
// the CRC it stores; `entries`, when asked for, are read and must be
// whole. Without them the stored CRC is taken as it is: an index broken
// before stays broken after an entry is added to it (its CRC still fails),
// and is mended where it is read.
bool ReadListing(const std::string& path, int32_t count, uint32_t* crc, std::vector<int32_t>* entries) {
  if (entries) {
    bool valid = false;
    *entries = ReadIndexEntries(path, &valid);
    if (!valid || entries->size() != static_cast<size_t>(count)) return false;
    std::vector<int32_t> repaired = *entries;
    if (RepairIndex(repaired, count)) return false;
    *crc = Crc32(entries->data(), entries->size() * 4);
    return true;
  }
  // The short lock is held: the index changes only under it, so its
  // length as looked up is its length now.
  const KeptFile index = KeepOpen(IndexPathOf(path), O_RDWR, kKeepNeedSize);
  if (index.fd < 0) return false;
  char head[kIndexHeaderSize];
  int32_t listed = -1;
  const bool read = PreadAll(index.fd, head, sizeof head, 0);
  if (index.owned) close(index.fd);
  if (!read || std::memcmp(head, kIndexMagic, 8) != 0) return false;
  std::memcpy(&listed, head + 8, 4);
  std::memcpy(crc, head + 12, 4);
  return listed == count && index.size == kIndexHeaderSize + off_t(count) * 4;
}

// Appends `count` records (one after another, recordSize each) to an open
// data file and its index (short lock held) as one step: their slots, the
// header with its count and sums, and the index entries.
bool AppendRecords(const ShortLock& lock, const std::string& path, int fd, const char* records, int32_t count,
                   int32_t recordSize, int key, std::vector<int32_t>* index, const Header* read) {
  NoteOwnDoubt();  // the length changes: a kept block of the file goes
  Header h;
  if (read)
    h = *read;  // read by the caller under the same lock
  else if (!ReadHeader(fd, h))
    return false;
  if (count < 1 || (recordSize && recordSize != h.recordSize)) return false;
  const int32_t n = h.recordCount;
  Change change;
  std::vector<char> slots;
  Header after = h;
  after.recordCount = n + count;
  for (int32_t i = 0; i < count; ++i) {
    const char* record = records + size_t(i) * size_t(h.recordSize);
    const std::vector<char> slot = FreshSlot(h.recordSize, record);
    slots.insert(slots.end(), slot.begin(), slot.end());
    ChangeSums(after.sums, key, record, h.recordSize, 1);
  }
  change.WriteData(SlotOffset(h.recordSize, n), slots.data(), slots.size());
  const std::vector<char> header = HeaderImage(after);
  change.WriteData(0, header.data(), header.size());
  // An index that lists the n records takes the new entries in place; any
  // other is written whole, mended.
  std::vector<int32_t> entries;
  uint32_t crc = 0;
  const bool inPlace = ReadListing(path, n, &crc, index ? &entries : nullptr);
  if (inPlace) {
    for (int32_t i = 0; i < count; ++i) {
      const int32_t entry = n + i + 1;
      crc = Crc32(&entry, 4, crc);
      change.IndexAppend(n + i, entry, crc);
      if (index) entries.push_back(entry);
    }
  } else {
    entries = ReadIndexEntries(path);
    RepairIndex(entries, n);
    for (int32_t i = 0; i < count; ++i) entries.push_back(n + i + 1);
    change.Index(entries);
  }
  // A lock left on a new number belongs to no record of it.
  PlanDropRecordLocks(lock, n, n + count, change);
  KeptIndex* listing = inPlace ? KeptListing(path, n) : nullptr;
  const KeysBefore keys = KeysBeforeChange(path, fd, h);
  if (!change.Commit(path, fd, lock.fd())) {
    if (listing) listing->standing = FileStanding{};
    return false;
  }
  if (inPlace) KeepAppendedListing(path, listing, n, count);
  KeysAfterAppend(path, fd, keys, records, n, count, h.recordSize);
  if (index) index->swap(entries);
  return true;
}

bool AppendRecord(const ShortLock& lock, const std::string& path, int fd, const void* record, int32_t recordSize,
                  int key, std::vector<int32_t>* index, const Header* read) {
  Header h;
  if (!read) {
    if (!ReadHeader(fd, h)) return false;
    read = &h;
  }
  if (recordSize && recordSize != read->recordSize) return false;
  return AppendRecords(lock, path, fd, static_cast<const char*>(record), 1, read->recordSize, key, index, read);
}

}  // namespace

namespace {

// Appends to the register file `given` names, through the data file kept
// open by the thread (no stream of its own, no table handed out).
int AppendToNamedFile(const std::string& given, RegisterDescriptor* known, const void* record,
                      int32_t lockKeyOffset = -1, int32_t lockKeySize = 0, int32_t count = 1) {
  const void* in = RecordOf(known, record);
  const int32_t recordSize = known ? known->recordSize : 0;
  if (!in) return -1;
  // The lock table beside the name is the one beside the file it names.
  ShortLock lock(given);
  if (!lock.ok()) return -1;
  KeptFile data = KeepOpen(given, O_RDWR, kKeepNeedSize);
  if (data.fd < 0 && errno == ENOENT && recordSize > 0) {
    if (!WriteFileAside(given, EmptyFileImage(recordSize), true)) return -1;
    data = KeepOpen(given, O_RDWR, kKeepNeedSize);
  }
  if (data.fd < 0) return -1;
  const std::string path = KeptCanonicalPath(data);
  if (path.empty()) return -1;
  const int key = SumKeyFor(path, known);
  Header h;
  if (!ReadHeader(data.fd, h)) return -1;
  if (data.size < SlotOffset(h.recordSize, h.recordCount)) {
    RepairCutLocked(lock, path, data.fd);
    if (!ReadHeader(data.fd, h)) return -1;
  }
  const int32_t number = h.recordCount;
  if (!KeepingVerified(path, data.fd, key,
                       [&] {
                         return AppendRecords(lock, path, data.fd, static_cast<const char*>(in), count, recordSize,
                                              key, nullptr, &h);
                       }))
    return -1;
  // Locked under the same short lock: no other station sees the record
  // unlocked.
  if (lockKeySize > 0) return TakeNewRecordLock(lock, number, in, lockKeyOffset, lockKeySize) ? 0 : 1;
  return 0;
}

}  // namespace

int Nowy_rekord(FILE* dataFile, FILE* indexFile, int32_t** indexTable, int32_t* recordCount, const char* fileName,
                int registerType, RegisterDescriptor* descriptor, const void* record, int position) {
  if (InjectedFailure(3)) return -1;
  FILE* f = dataFile;
  RegisterDescriptor* known = descriptor;
  if (!f) {
    char built[kMaxPath] = {};
    std::string path = fileName && *fileName ? fileName : "";
    if (path.empty()) {
      if (!HostOpenRegister(registerType, known ? nullptr : &known, built, 0) || !*built) return -1;
      path = built;
    } else if (!known) {
      HostOpenRegister(registerType, &known, nullptr, 0);
    }
    return AppendToNamedFile(path, known, record);
  }
  const void* in = RecordOf(known, record);
  int result = -1;
  const std::string path = PathOfFile(f);
  if (in && !path.empty()) {
    const int key = SumKeyFor(path, known);
    ShortLock lock(path);
    std::vector<int32_t> entries;
    std::fflush(f);
    // The index is read whole only for a caller that takes it back.
    const bool handOut = indexTable || recordCount;
    if (lock.ok() && KeepingVerified(path, fileno(f), key, [&] {
          return AppendRecord(lock, path, fileno(f), in, known ? known->recordSize : 0, key,
                              handOut ? &entries : nullptr);
        })) {
      result = 0;
      HandOutTable(indexTable, recordCount, entries);
    }
    std::fflush(f);
  }
  return result;
}

int HostAppendRegisterRecords(const char* fileName, RegisterDescriptor* descriptor, const void* records,
                              int32_t count) {
  if (InjectedFailure(3)) return -1;
  if (!fileName || !*fileName || !descriptor || !records || count < 1 || descriptor->recordSize < 1) return -1;
  return AppendToNamedFile(fileName, descriptor, records, -1, 0, count);
}

int HostAppendRecordLocked(const char* fileName, RegisterDescriptor* descriptor, const void* record, int32_t keyOffset,
                           int32_t keySize) {
  if (InjectedFailure(3)) return -1;
  if (!fileName || !*fileName || !descriptor || keySize < 1 || keySize > 8 || keyOffset < 0 ||
      keyOffset + keySize > descriptor->recordSize)
    return -1;
  return AppendToNamedFile(fileName, descriptor, record, keyOffset, keySize);
}

int HostDeleteRegisterRecord(int32_t* indexTable, int32_t record, RegisterDescriptor* descriptor,
                             int32_t* recordCount, FILE* dataFile, FILE* indexFile, int byPosition) {
  if (!dataFile) return -1;
  const std::string path = PathOfFile(dataFile);
  if (path.empty()) return -1;
  const int fd = fileno(dataFile);
  const int key = SumKeyFor(path, descriptor);
  ShortLock lock(path);
  if (!lock.ok()) return -1;
  Header h;
  if (!ReadHeader(fd, h)) return -1;
  std::vector<int32_t> entries = ReadIndexEntries(path);
  RepairIndex(entries, h.recordCount);
  int32_t p = record;
  if (byPosition) {
    if (indexTable) {
      if (record < 0 || (recordCount && record >= *recordCount)) return 0;
      p = indexTable[record] - 1;
    } else {
      if (record < 0 || record >= static_cast<int32_t>(entries.size())) return 0;
      p = entries[static_cast<size_t>(record)] - 1;
    }
  }
  if (p < 0 || p >= h.recordCount) return 0;
  const int32_t last = h.recordCount - 1;
  std::fflush(dataFile);
  if (!DeleteLocked(lock, path, fd, h, p, key, entries)) return -1;
  auto fix = [&](int32_t* table, int32_t n) {
    int32_t out = 0;
    for (int32_t i = 0; i < n; ++i) {
      int32_t e = table[i];
      if (e == p + 1) continue;
      if (e == last + 1) e = p + 1;
      table[out++] = e;
    }
    return out;
  };
  if (indexTable && recordCount) {
    *recordCount = fix(indexTable, *recordCount);
  } else if (recordCount) {
    *recordCount = last;
  }
  std::fflush(dataFile);
  return 1;
}

namespace {

// Deletes record p (the short lock held): the last record moves into the
// hole, so records stay 0 .. count - 1; moved record, header, length,
// index and locks change in one step. `entries` is the index as stored.
bool DeleteLocked(const ShortLock& lock, const std::string& path, int fd, const Header& h, int32_t p, int key,
                  std::vector<int32_t>& entries) {
  NoteOwnDoubt();  // a record moves: a kept block of the file goes
  const int32_t last = h.recordCount - 1;
  Change change;
  std::vector<char> gone(static_cast<size_t>(h.recordSize)), moved;
  if (!ReadSlot(fd, h.recordSize, p, gone.data())) return false;
  if (p != last) {
    moved.resize(static_cast<size_t>(h.recordSize));
    if (!ReadSlot(fd, h.recordSize, last, moved.data())) return false;
    NextCopy next;
    if (!PlanSlotWrite(fd, h.recordSize, p, moved.data(), next, nullptr)) return false;
    change.WriteData(next.at, next.bytes.data(), next.bytes.size());
  }
  Header after = h;
  after.recordCount = last;
  ChangeSums(after.sums, key, gone.data(), h.recordSize, -1);
  const std::vector<char> header = HeaderImage(after);
  change.WriteData(0, header.data(), header.size());
  change.Truncate(SlotOffset(h.recordSize, last));
  int32_t out = 0;
  for (int32_t e : entries) {
    if (e == p + 1) continue;
    entries[static_cast<size_t>(out++)] = e == last + 1 ? p + 1 : e;
  }
  entries.resize(static_cast<size_t>(out));
  change.Index(entries);
  PlanDeleteRecordLocks(lock, p, last, change);
  const KeysBefore keys = KeysBeforeChange(path, fd, h);
  if (!change.Commit(path, fd, lock.fd())) return false;
  KeysAfterDelete(path, fd, keys, gone.data(), p, moved.empty() ? nullptr : moved.data(), last, h.recordSize);
  return true;
}

}  // namespace

namespace {

// Deletes the records at the physical numbers `gone` (distinct, in the
// register; `goneRecords` their records as they stand, one after another)
// and appends `carried` (none when null), the short lock held,
// in one step: each hole takes a kept record from the end, and the moved
// records, the carried record's slot, header (count, sums), length, index
// and locks change together. `entries` is the index as stored; it becomes
// the index as written.
bool PurgeLocked(const ShortLock& lock, const std::string& path, int fd, const Header& h, std::vector<int32_t> gone,
                 const char* goneRecords, const char* carried, int key, std::vector<int32_t>& entries) {
  NoteOwnDoubt();  // records move: a kept block of the file goes
  const int32_t size = h.recordSize;
  Change change;
  Header after = h;
  for (size_t i = 0; i < gone.size(); ++i) ChangeSums(after.sums, key, goneRecords + i * size_t(size), size, -1);
  std::sort(gone.begin(), gone.end());
  std::vector<uint8_t> isGone(size_t(h.recordCount), 0);
  for (int32_t p : gone) isGone[size_t(p)] = 1;
  std::vector<char> record(static_cast<size_t>(size));
  // Where each kept record ends up (its physical number + 1).
  std::vector<int32_t> moved(size_t(h.recordCount), 0);
  for (int32_t n = 0; n < h.recordCount; ++n) moved[size_t(n)] = isGone[size_t(n)] ? 0 : n + 1;
  int32_t last = h.recordCount - 1;
  for (int32_t p : gone) {
    while (last > p && isGone[size_t(last)]) --last;
    if (last <= p) {
      // At or past the kept records' end: the hole goes with the length.
      PlanDeleteRecordLocks(lock, p, p, change);
      continue;
    }
    if (!ReadSlot(fd, size, last, record.data())) return false;
    NextCopy next;
    if (!PlanSlotWrite(fd, size, p, record.data(), next, nullptr)) return false;
    change.WriteData(next.at, next.bytes.data(), next.bytes.size());
    PlanDeleteRecordLocks(lock, p, last, change);
    moved[size_t(last)] = p + 1;
    isGone[size_t(last)] = 1;
    --last;
  }
  int32_t count = h.recordCount - int32_t(gone.size());
  int32_t out = 0;
  for (int32_t e : entries) {
    const int32_t now = e >= 1 && e <= h.recordCount ? moved[size_t(e - 1)] : 0;
    if (now) entries[size_t(out++)] = now;
  }
  entries.resize(size_t(out));
  if (carried) {
    const std::vector<char> slot = FreshSlot(size, carried);
    change.WriteData(SlotOffset(size, count), slot.data(), slot.size());
    ChangeSums(after.sums, key, carried, size, 1);
    PlanDropRecordLocks(lock, count, count + 1, change);
    entries.push_back(++count);
  }
  after.recordCount = count;
  const std::vector<char> header = HeaderImage(after);
  change.WriteData(0, header.data(), header.size());
  change.Truncate(SlotOffset(size, count));
  change.Index(entries);
  return change.Commit(path, fd, lock.fd());
}

}  // namespace

namespace {

// A change of records the caller read at list positions, under the short
// lock: each position through the caller's table (else the stored index),
// its record still the one the caller read, else nothing is changed (-2:
// a position outside the list or named twice, or a record no longer as
// read). change(lock, path, fd, header, key, gone, entries) makes it with
// their physical numbers and the stored index, which it leaves as
// written; the caller's table (reallocated) and count get it.
template <class Make>
int32_t ChangeRecordsAsRead(FILE* dataFile, RegisterDescriptor* descriptor, int32_t** indexTable,
                            int32_t* recordCount, const int32_t* positions, int32_t count, const void* expected,
                            Make change) {
  return WriteUnderShortLock(
      dataFile, descriptor, -1,
      [&](const ShortLock& lock, const std::string& path, int fd, const Header& h, int key) -> int32_t {
        std::vector<int32_t> entries = ReadIndexEntries(path);
        RepairIndex(entries, h.recordCount);
        const bool table = indexTable && *indexTable && recordCount;
        const int32_t listed = table ? *recordCount : int32_t(entries.size());
        std::vector<int32_t> gone;
        std::vector<uint8_t> taken(size_t(h.recordCount), 0);
        std::vector<char> record(static_cast<size_t>(h.recordSize));
        for (int32_t i = 0; i < count; ++i) {
          const int32_t at = positions[i];
          if (at < 0 || at >= listed) return -2;
          const int32_t p = (table ? (*indexTable)[at] : entries[size_t(at)]) - 1;
          if (p < 0 || p >= h.recordCount || taken[size_t(p)]) return -2;
          if (!ReadSlot(fd, h.recordSize, p, record.data())) return -1;
          if (std::memcmp(record.data(), static_cast<const char*>(expected) + size_t(i) * size_t(h.recordSize),
                          size_t(h.recordSize)) != 0)
            return -2;
          taken[size_t(p)] = 1;
          gone.push_back(p);
        }
        if (!change(lock, path, fd, h, key, gone, entries)) return -1;
        HandOutTable(indexTable, recordCount, entries);
        return count;
      });
}

}  // namespace

int32_t HostPurgeRegisterRecords(int32_t** indexTable, const int32_t* positions, int32_t count,
                                 const void* expected, const void* carried, RegisterDescriptor* descriptor,
                                 int32_t* recordCount, FILE* dataFile) {
  if (!dataFile || count < 0 || (count > 0 && (!positions || !expected)) || InjectedFailure(3)) return -1;
  if (count == 0 && !carried) return 0;
  return ChangeRecordsAsRead(dataFile, descriptor, indexTable, recordCount, positions, count, expected,
                             [&](const ShortLock& lock, const std::string& path, int fd, const Header& h, int key,
                                 const std::vector<int32_t>& gone, std::vector<int32_t>& entries) {
                               const char* in =
                                   carried ? static_cast<const char*>(RecordOf(descriptor, carried)) : nullptr;
                               return PurgeLocked(lock, path, fd, h, gone, static_cast<const char*>(expected), in,
                                                  key, entries);
                             });
}

namespace {

// Deletes the records at the physical numbers `gone` (distinct, in the
// register; `goneRecords` their records as they stand, one after another)
// in that order as one delete after another would, the short lock held,
// in one step: where each record ends up is worked out first, then every
// slot whose record changed gets it as one new copy, and header (count,
// sums), length, index and locks change with them. `entries` is the index
// as stored; it becomes the index as written.
bool DeleteInOrderLocked(const ShortLock& lock, const std::string& path, int fd, const Header& h,
                         const std::vector<int32_t>& gone, const char* goneRecords, int key,
                         std::vector<int32_t>& entries) {
  NoteOwnDoubt();  // records move: a kept block of the file goes
  const int32_t size = h.recordSize;
  // holder[slot]: the record standing there now; now[record]: its slot
  // (-1 once deleted).
  std::vector<int32_t> holder(size_t(h.recordCount)), now(size_t(h.recordCount));
  for (int32_t n = 0; n < h.recordCount; ++n) holder[size_t(n)] = now[size_t(n)] = n;
  Header after = h;
  int32_t count = h.recordCount;
  for (size_t i = 0; i < gone.size(); ++i) {
    ChangeSums(after.sums, key, goneRecords + i * size_t(size), size, -1);
    const int32_t p = now[size_t(gone[i])], last = count - 1;
    now[size_t(gone[i])] = -1;
    if (p != last) {
      holder[size_t(p)] = holder[size_t(last)];
      now[size_t(holder[size_t(p)])] = p;
    }
    --count;
  }
  Change change;
  std::vector<char> record(static_cast<size_t>(size));
  for (int32_t p = 0; p < count; ++p) {
    if (holder[size_t(p)] == p) continue;
    if (!ReadSlot(fd, size, holder[size_t(p)], record.data())) return false;
    NextCopy next;
    if (!PlanSlotWrite(fd, size, p, record.data(), next, nullptr)) return false;
    change.WriteData(next.at, next.bytes.data(), next.bytes.size());
  }
  after.recordCount = count;
  const std::vector<char> header = HeaderImage(after);
  change.WriteData(0, header.data(), header.size());
  change.Truncate(SlotOffset(size, count));
  int32_t out = 0;
  for (int32_t e : entries) {
    const int32_t at = e >= 1 && e <= h.recordCount ? now[size_t(e - 1)] : -1;
    if (at >= 0) entries[size_t(out++)] = at + 1;
  }
  entries.resize(size_t(out));
  change.Index(entries);
  PlanMovedRecordLocks(lock, now, change);
  return change.Commit(path, fd, lock.fd());
}

}  // namespace

int32_t HostDeleteRegisterRecords(int32_t** indexTable, const int32_t* positions, int32_t count,
                                  const void* expected, RegisterDescriptor* descriptor, int32_t* recordCount,
                                  FILE* dataFile) {
  if (!dataFile || count < 0 || (count > 0 && (!positions || !expected))) return -1;
  if (count == 0) return 0;
  return ChangeRecordsAsRead(dataFile, descriptor, indexTable, recordCount, positions, count, expected,
                             [&](const ShortLock& lock, const std::string& path, int fd, const Header& h, int key,
                                 const std::vector<int32_t>& gone, std::vector<int32_t>& entries) {
                               return DeleteInOrderLocked(lock, path, fd, h, gone,
                                                          static_cast<const char*>(expected), key, entries);
                             });
}

int32_t HostCountRegisterRecords(FILE* dataFile) {
  Header h;
  if (!dataFile || !ReadHeader(fileno(dataFile), h)) return -1;
  return h.recordCount;
}

namespace {
// Appends `count` records laid one after another after the last whole slot
// of the file, in one write under the short lock; the header, which counts
// them, is written later. count, or -1.
int32_t AppendAfterHeader(FILE* dataFile, RegisterDescriptor* descriptor, const void* records, int32_t count,
                          const char* what) {
  if (!dataFile || !records || count < 0 || InjectedFailure(3)) return -1;
  if (count == 0) return 0;
  const std::string path = PathOfFile(dataFile);
  SumKeyFor(path, descriptor);
  ShortLock lock(path);
  if (!lock.ok()) return -1;
  const int fd = fileno(dataFile);
  Header h;
  struct stat st {};
  if (!ReadHeader(fd, h) || fstat(fd, &st) != 0) return -1;
  if (descriptor && descriptor->recordSize && descriptor->recordSize != h.recordSize) return -1;
  const off_t slots = st.st_size <= kHeaderSize ? 0 : (st.st_size - kHeaderSize) / SlotSize(h.recordSize);
  std::fflush(dataFile);
  const size_t slot = static_cast<size_t>(SlotSize(h.recordSize));
  std::vector<char> bytes(slot * static_cast<size_t>(count), 0);
  for (int32_t i = 0; i < count; ++i)
    FillCopy(bytes.data() + slot * size_t(i), static_cast<const char*>(records) + size_t(i) * size_t(h.recordSize),
             h.recordSize, 1);
  return PwriteAll(fd, bytes.data(), bytes.size(), SlotOffset(h.recordSize, static_cast<int32_t>(slots)), what)
             ? count
             : -1;
}
}  // namespace

int HostAppendFileRecord(FILE* dataFile, RegisterDescriptor* descriptor, const void* record) {
  return AppendAfterHeader(dataFile, descriptor, RecordOf(descriptor, record), 1, "rejestr: rekord za nagłówkiem") ==
                 1
             ? 1
             : -1;
}

int32_t HostAppendFileRecords(FILE* dataFile, RegisterDescriptor* descriptor, const void* records, int32_t count) {
  return AppendAfterHeader(dataFile, descriptor, records, count, "rejestr: rekordy za nagłówkiem");
}

int HostWriteRegisterHeader(FILE* dataFile, int32_t recordCount) {
  if (!dataFile || recordCount < 0) return -1;
  const std::string path = PathOfFile(dataFile);
  const int key = SumKeyFor(path, nullptr);
  ShortLock lock(path);
  if (!lock.ok()) return -1;
  const int fd = fileno(dataFile);
  Header h;
  struct stat st {};
  if (!ReadHeader(fd, h) || fstat(fd, &st) != 0) return -1;
  const off_t end = SlotOffset(h.recordSize, recordCount);
  if (end > st.st_size) return -1;  // more records than the file holds
  std::fflush(dataFile);
  // Count, sums of the records it now counts and the length in one step.
  Header after = h;
  after.recordCount = recordCount;
  if (!DeriveSums(fd, h, recordCount, key, after.sums)) return -1;
  Change change;
  const std::vector<char> header = HeaderImage(after);
  change.WriteData(0, header.data(), header.size());
  if (end < st.st_size) change.Truncate(end);
  if (recordCount < h.recordCount) PlanDropRecordLocks(lock, recordCount, h.recordCount, change);
  return change.Commit(path, fd, lock.fd()) ? 1 : -1;
}

namespace {
std::string DataPathOfIndex(FILE* indexFile) {
  std::string p = PathOfFile(indexFile);
  const std::string ext = ".IDX";
  if (p.size() <= ext.size() || p.compare(p.size() - ext.size(), ext.size(), ext) != 0) return {};
  return p.substr(0, p.size() - ext.size());
}
}  // namespace

int HostExtendRegisterIndex(FILE* indexFile, int32_t** indexTable, int32_t oldCount, int32_t newCount) {
  const std::string path = DataPathOfIndex(indexFile);
  if (path.empty()) return -1;
  ShortLock lock(path);
  if (!lock.ok()) return -1;
  int dfd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  Header h;
  const bool ok = dfd >= 0 && ReadHeader(dfd, h);
  if (dfd >= 0) close(dfd);
  if (!ok || newCount > h.recordCount) return -1;
  std::vector<int32_t> entries = ReadIndexEntries(path);
  RepairIndex(entries, std::max(oldCount, 0));
  for (int32_t i = std::max(oldCount, 0); i < newCount; ++i) entries.push_back(i + 1);
  RepairIndex(entries, h.recordCount);
  if (!WriteIndexEntries(path, entries)) return -1;
  HandOutTable(indexTable, nullptr, entries);
  return 1;
}

int HostReadIndex(int32_t* indexTable, int32_t recordCount, FILE* indexFile, int reserved1, int reserved2,
                  int mode) {
  const std::string path = DataPathOfIndex(indexFile);
  if (!indexTable || path.empty() || recordCount < 0) return 0;
  bool valid = false;
  std::vector<int32_t> entries = ReadIndexEntries(path, &valid);
  if (!valid) return 0;
  const size_t n = std::min(entries.size(), static_cast<size_t>(recordCount));
  std::memset(indexTable, 0, static_cast<size_t>(recordCount) * sizeof(int32_t));
  if (n) std::memcpy(indexTable, entries.data(), n * sizeof(int32_t));
  return 1;
}


int HostSetRegisterSumFields(int registerId, const int32_t* fields, int count) {
  if (count < 0 || count > hostapi::kRegisterSumCount - 1 || (count && !fields)) return 0;
  std::lock_guard lock(g_stateMutex);
  g_sumFields[registerId & ~0x80000].assign(fields, fields + count);
  ++g_sumFieldsVersion;
  return 1;
}

int HostReadRegisterSums(RegisterDescriptor* descriptor, FILE* dataFile) {
  Header h;
  if (!descriptor || !dataFile || !ReadHeader(fileno(dataFile), h)) return 0;
  std::lock_guard lock(g_stateMutex);
  auto& s = g_sums[descriptor];
  std::copy(std::begin(h.sums), std::end(h.sums), s.begin());
  return 1;
}


int HostUpdateRegisterSums(RegisterDescriptor* descriptor, const void* record, int sign) {
  const char* r = static_cast<const char*>(RecordOf(descriptor, record));
  if (!descriptor || !r) return 0;
  std::lock_guard lock(g_stateMutex);
  AddToSums(g_sums[descriptor], SumKey(descriptor), r, descriptor->recordSize, sign);
  return 1;
}

int HostWriteRegisterSums(RegisterDescriptor* descriptor, FILE* dataFile) {
  if (!descriptor || !dataFile) return 0;
  const std::string path = PathOfFile(dataFile);
  const int key = SumKeyFor(path, descriptor);
  ShortLock lock(path);
  if (!lock.ok()) return 0;
  Header h;
  if (!ReadHeader(fileno(dataFile), h)) return 0;
  // The stored sums are those of the records, kept with every record
  // change; what the caller added up follows them, so a caller that saw
  // an older state never writes it over a newer one.
  double derived[hostapi::kRegisterSumCount];
  if (!DeriveSums(fileno(dataFile), h, h.recordCount, key, derived)) return 0;
  {
    std::lock_guard guard(g_stateMutex);
    auto& s = g_sums[descriptor];
    std::copy(derived, derived + hostapi::kRegisterSumCount, s.begin());
  }
  if (SameSums(derived, h.sums)) return 1;
  std::copy(derived, derived + hostapi::kRegisterSumCount, h.sums);
  return WriteHeader(fileno(dataFile), h) ? 1 : 0;
}

int HostClearRegisterSums(RegisterDescriptor* descriptor) {
  if (!descriptor) return 0;
  std::lock_guard lock(g_stateMutex);
  g_sums[descriptor].fill(0);
  return 1;
}

double HostRegisterSum(RegisterDescriptor* descriptor, int index) {
  if (index < 0 || index >= hostapi::kRegisterSumCount) return 0;
  std::lock_guard lock(g_stateMutex);
  auto it = g_sums.find(descriptor);
  return it == g_sums.end() ? 0 : it->second[static_cast<size_t>(index)];
}

int HostWriteRegisterFile(const char* fileName, RegisterDescriptor* descriptor, const void* records,
                          int32_t recordCount) {
  if (!fileName || !*fileName || !descriptor || descriptor->recordSize == 0 || recordCount < 0 ||
      (recordCount && !records))
    return 0;
  const int32_t size = descriptor->recordSize;
  const std::string path = CanonicalPath(fileName);
  const int key = SumKeyFor(path, descriptor);
  ShortLock lock(path);
  if (!lock.ok()) return 0;
  Header h;
  h.recordSize = size;
  h.recordCount = recordCount;
  h.generation = 1;
  const char* r = static_cast<const char*>(records);
  // The sums of the new content, over the register's summed fields.
  {
    Sums sums{};
    std::lock_guard guard(g_stateMutex);
    for (int32_t i = 0; i < recordCount; ++i) AddToSums(sums, key, r + size_t(i) * size_t(size), size, 1);
    std::copy(sums.begin(), sums.end(), h.sums);
  }
  const HeaderCopy c = MakeCopy(h);
  // Data and index are written aside (the data synced), then both renames
  // are one change: a kill leaves the old pair or, finished at the next
  // open, the new one. Answers 1 once the new data is in place.
  // An index that already lists the new records in file order (a file
  // replaced by one of the same length) stays as it is.
  std::vector<int32_t> entries;
  RepairIndex(entries, recordCount);
  bool indexValid = false;
  const bool indexKept = ReadIndexEntries(path, &indexValid) == entries && indexValid;
  // The data file is made a stretch of whole slots at a time (the header
  // in the first), each stretch written where it belongs: a file of one
  // stretch is one write, as a file written from one image.
  const off_t slot = SlotSize(size);
  const int32_t perStretch = static_cast<int32_t>(std::max<off_t>(1, kAsideStretchBytes / slot));
  std::vector<char> stretch;
  const std::string dataAside = WriteAsideWith(path, true, [&](int fd) {
    int32_t first = 0;
    do {
      const int32_t n = std::min(perStretch, recordCount - first);
      const off_t at = first == 0 ? 0 : SlotOffset(size, first);
      stretch.assign(static_cast<size_t>(SlotOffset(size, first + n) - at), 0);
      if (first == 0) {
        std::memcpy(stretch.data(), &c, sizeof c);
        std::memcpy(stretch.data() + kHeaderCopySize, &c, sizeof c);
      }
      for (int32_t i = 0; i < n; ++i)
        FillCopy(stretch.data() + (SlotOffset(size, first + i) - at), r + size_t(first + i) * size_t(size), size, 1);
      if (!PwriteAll(fd, stretch.data(), stretch.size(), at, kAsideWrite)) return false;
      first += n;
    } while (first < recordCount);
    return true;
  });
  const std::string indexAside = dataAside.empty() || indexKept
                                     ? std::string()
                                     : WriteAside(IndexPathOf(path), IndexImage(entries), false);
  if (dataAside.empty() || (indexAside.empty() && !indexKept)) {
    if (!dataAside.empty()) unlink(dataAside.c_str());
    return 0;
  }
  Change change;
  change.Rename(dataAside, path);
  if (!indexKept) change.Rename(indexAside, IndexPathOf(path));
  const bool done = change.Commit(path, -1, lock.fd());
  struct stat st {};
  const bool dataReplaced = done || stat(dataAside.c_str(), &st) != 0;
  if (!dataReplaced) {
    // Nothing replaced: the journal is dropped with the files aside.
    unlink(dataAside.c_str());
    if (!indexAside.empty()) unlink(indexAside.c_str());
    Recover(path, lock.fd());
    return 0;
  }
  SyncFolderOf(path);
  return 1;
}

const char* HostGetOpenFileName(FILE* file) {
  thread_local std::string name;
  name = PathOfFile(file);
  return name.empty() ? nullptr : name.c_str();
}

const char* HostFileNameText(const char* path) {
  thread_local std::string text;
  text = path && *path ? ConvertText(6, 1, path) : std::string("<?filename?>");
  return text.c_str();
}

int HostRegisterStanding(FILE* file, int64_t* standing) {
  if (!file || !standing) return -1;
  // The coarse clock is read first: a write after it stamps the file with
  // its time or a later one.
  const timespec now = CoarseNow();
  struct stat st {};
  if (fstat(fileno(file), &st) != 0) return -1;
  PutStanding(st, standing);
  return Before(st.st_mtim, now) ? 1 : 0;
}

int HostRegisterFilesStanding(const char* dataPath, int64_t* standing) {
  if (!dataPath || !*dataPath || !standing) return -1;
  // The coarse clock is read first: a write after it stamps a file with
  // its time or a later one.
  const timespec now = CoarseNow();
  const std::string path = PlainAbsolutePath(dataPath) ? std::string(dataPath) : CanonicalPath(dataPath);
  struct stat data {}, index {};
  if (stat(path.c_str(), &data) != 0) return -1;
  PutStanding(data, standing);
  const bool haveIndex = stat(IndexPathOf(path).c_str(), &index) == 0;
  if (haveIndex) {
    PutStanding(index, standing + 4);
  } else {
    for (int i = 4; i < 8; ++i) standing[i] = -1;
  }
  if (JournalPending(path)) return 0;
  return Before(data.st_mtim, now) && (!haveIndex || Before(index.st_mtim, now)) ? 1 : 0;
}

int HostFileStamp(const char* path, int64_t* modifiedNs, int64_t* size) {
  struct stat st {};
  if (!path || stat(path, &st) != 0) return 0;
  if (modifiedNs) *modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  if (size) *size = st.st_size;
  return 1;
}

}  // namespace lodrik

namespace lodrik {
namespace reg {

int32_t FindKeyedRecord(const std::string& dataPath, int fd, const Header& h, int32_t hint, int32_t keyOffset,
                        const void* key, int32_t keySize) {
  return FindThroughIndex(dataPath, fd, h, hint, keyOffset, key, keySize, nullptr);
}

std::vector<std::string> CheckRegister(const std::string& dataPath, int registerKey) {
  std::vector<std::string> problems;
  int fd = open(dataPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    problems.push_back("brak pliku danych");
    return problems;
  }
  Header h;
  struct stat st {};
  if (!ReadHeader(fd, h) || fstat(fd, &st) != 0) {
    problems.push_back("nagłówek nieczytelny");
    close(fd);
    return problems;
  }
  if (st.st_size < SlotOffset(h.recordSize, h.recordCount))
    problems.push_back(Format("plik krótszy niż %d rekordów", h.recordCount));
  double derived[hostapi::kRegisterSumCount];
  if (!DeriveSums(fd, h, h.recordCount, registerKey, derived, true))
    problems.push_back("rekord nieczytelny");
  else if (!SameSums(derived, h.sums) || h.sums[0] != h.recordCount)
    for (int i = 0; i < hostapi::kRegisterSumCount; ++i)
      if (!SameSums(derived, h.sums) ? std::fabs(derived[i] - h.sums[i]) > 1e-6 * std::max(1.0, std::fabs(derived[i]))
                                     : i == 0)
        problems.push_back(Format("suma %d: zapisana %.4f, rekordów %.4f", i, h.sums[i], derived[i]));
  bool valid = false;
  std::vector<int32_t> entries = ReadIndexEntries(dataPath, &valid);
  if (valid) {
    std::vector<int32_t> repaired = entries;
    if (RepairIndex(repaired, h.recordCount)) problems.push_back("indeks nie jest listą rekordów rejestru");
  } else if (h.recordCount > 0 || access(IndexPathOf(dataPath).c_str(), F_OK) == 0) {
    problems.push_back("indeks nieczytelny");
  }
  if (JournalPending(dataPath))
    problems.push_back("dziennik niedokończonej zmiany");
  CheckLocks(dataPath, fd, h.recordCount, h.recordSize, problems);
  close(fd);
  return problems;
}

}  // namespace reg

int HostTestCheckRegister(const char* dataPath, int registerId, char* report, int size) {
  if (report && size > 0) report[0] = 0;
  if (!dataPath) return 1;
  const std::vector<std::string> problems = reg::CheckRegister(reg::CanonicalPath(dataPath), registerId & ~0x80000);
  std::string text;
  for (const std::string& p : problems) text += p + "\n";
  if (report && size > 0) {
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(report, text.data(), n);
    report[n] = 0;
  }
  return static_cast<int>(problems.size());
}

}  // namespace lodrik
