// The host's product world as the module reads it: scans of register
// files, Mazovia texts (bounded copy, case, Polish collation), product
// groups, mark sets, VAT, the progress display's status texts, and the
// host classes CSortSearchBase (sortsearch.cpp), MemTabFile and
// CPromocjeWPamieci.
//
// Stores in the data folder:
//   product groups   host register 47 ("MMMu47.UNR"), record g = group g,
//                    33 bytes: i16 group number, name (Mazovia) from byte 2
//   group order      configuration record 9047: 451 i32 group numbers
//   mark set N       configuration record 20000 + N: the 8,192-byte bitmap
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "hostapi/lodrik_exports.h"
#include "hostapi/memtabfile.h"
#include "hostapi/promotions.h"
#include "host/lodrik/lodrik.h"
#include "host/lodrik/registers.h"

namespace lodrik {
namespace {

// Reads the product data from register files and configuration records and offers the text, VAT
// and progress helpers that go with it. A scan is opened, stepped until it returns something other
// than 1, and closed; MemTabFile::Open uses one to load a table into memory. Product groups are
// read into shared tables by HostOpenProductGroups, while the write functions change only the
// stored data. Marks exist twice: per thread, through select, load and read, and in one shared
// control buffer with its own selected set.
constexpr int kGroupRegister = 47;
constexpr int kGroupRowSize = 33;
// Valid groups are 0 to 449. The order array has one more entry, whose value 450 marks both its
// end and that it has been filled.
constexpr int kGroupCount = 450;
constexpr int kGroupOrderRecord = 9047;
constexpr int kMarkSetRecordBase = 20000;
constexpr int kMarkBitmapSize = 8192;

// ---- scans ----------------------------------------------------------------

struct RegisterScan {
  FILE* file = nullptr;
  RegisterDescriptor* descriptor = nullptr;
  reg::Header header;
  int32_t next = 0;
  std::vector<char> chunk;  // whole slots read ahead
  // The chunk holds slots chunkFirst to chunkFirst + chunkCount - 1; both start at 0, so the first
  // call has to read.
  int32_t chunkFirst = 0, chunkCount = 0;
};

constexpr int32_t kSlotsPerRead = 64;

}  // namespace

void* HostOpenRegisterScan(const char* fileName, RegisterDescriptor* descriptor, int mode) {
  if (!fileName || !*fileName || !descriptor) return nullptr;
  FILE* f = std::fopen(fileName, "rb");
  if (!f) return nullptr;
  auto* s = new RegisterScan;
  s->file = f;
  s->descriptor = descriptor;
  // The scan delivers records through the descriptor's own buffer, so that buffer has to exist
  // before the first step. On failure the file and the scan are released here, since the caller
  // gets no handle to close.
  if (!reg::ReadHeader(fileno(f), s->header) || !HostInitRegisterBuffer(descriptor, 106)) {
    std::fclose(f);
    delete s;
    return nullptr;
  }
  return s;
}

// Returns 1 with the record in the descriptor's currentRecord, 0 at the end and -1 on failure.
// Each record overwrites the one before, so a caller must copy what it wants to keep. A failed
// call does not advance next.
int HostNextRegisterRecord(void* scan) {
  auto* s = static_cast<RegisterScan*>(scan);
  if (!s || !s->file) return -1;
  const int32_t size = s->header.recordSize;
  if (s->next >= s->header.recordCount) return 0;
  const off_t slot = reg::SlotSize(size);
  if (s->next < s->chunkFirst || s->next >= s->chunkFirst + s->chunkCount) {
    // The last read is cut to what remains: 150 records are fetched as 64, 64 and 22 slots.
    const int32_t n = std::min(kSlotsPerRead, s->header.recordCount - s->next);
    s->chunk.resize(static_cast<size_t>(slot * n));
    if (fseeko(s->file, reg::SlotOffset(size, s->next), SEEK_SET) != 0) return -1;
    const size_t got = std::fread(s->chunk.data(), static_cast<size_t>(slot), static_cast<size_t>(n), s->file);
    if (got == 0) return -1;
    s->chunkFirst = s->next;
    // Only complete slots count. If the file ends early, the slots that did arrive are still
    // delivered, and the read after them gets nothing and returns -1.
    s->chunkCount = static_cast<int32_t>(got);
  }
  const char* record = reg::SlotRecord(s->chunk.data() + slot * (s->next - s->chunkFirst), size);
  if (!record) return -1;
  auto* out = static_cast<char*>(s->descriptor->currentRecord);
  // The descriptor's record size decides how much is written: a shorter stored record is padded
  // with zeroes and a longer one is cut. Without a size, the file's own is used.
  const int32_t want = s->descriptor->recordSize ? s->descriptor->recordSize : size;
  std::memset(out, 0, static_cast<size_t>(want));
  std::memcpy(out, record, static_cast<size_t>(std::min(want, size)));
  ++s->next;
  return 1;
}

void HostCloseRegisterScan(void* scan) {
  auto* s = static_cast<RegisterScan*>(scan);
  if (!s) return;
  if (s->file) std::fclose(s->file);
  delete s;
}

// ---- texts ----------------------------------------------------------------

namespace {

// Mazovia upper and lower case pairs above 0x7F.
constexpr unsigned char kLower[] = {0x86, 0x8D, 0x91, 0x92, 0xA4, 0xA2, 0x9E, 0xA6, 0xA7, 0x81, 0x84, 0x87, 0x94};
// Entry i here pairs with entry i of kLower, so both arrays must keep the same length and order.
constexpr unsigned char kUpper[] = {0x8F, 0x95, 0x90, 0x9C, 0xA5, 0xA3, 0x98, 0xA0, 0xA1, 0x9A, 0x8E, 0x80, 0x99};

unsigned char ToUpper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  for (size_t i = 0; i < sizeof kLower; ++i)
    if (kLower[i] == c) return kUpper[i];
  return c;
}

unsigned char ToLower(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  for (size_t i = 0; i < sizeof kUpper; ++i)
    if (kUpper[i] == c) return kLower[i];
  return c;
}

// The collation weight of a lower-case Mazovia character: the Polish
// alphabet a ą b c ć d e ę f g h i j k l ł m n ń o ó p q r s ś t u v w x y
// z ź ż after the digits and signs; other characters after the letters.
int Weight(unsigned char c) {
  // The table is built once, on the first call. Plain characters keep their codes below 128,
  // letters get 500 to 534 in alphabet order, and other high bytes get 1000 plus their code.
  // Capital letters would keep their low codes, so callers must fold case first.
  static const int* table = [] {
    static int t[256];
    for (int i = 0; i < 256; ++i) t[i] = i < 0x80 ? i : 1000 + i;
    const unsigned char alphabet[] = {'a', 0x86, 'b', 'c', 0x8D, 'd', 'e', 0x91, 'f', 'g', 'h', 'i',
                                      'j', 'k', 'l', 0x92, 'm', 'n', 0xA4, 'o', 0xA2, 'p', 'q', 'r',
                                      's', 0x9E, 't', 'u', 'v', 'w', 'x', 'y', 'z', 0xA6, 0xA7};
    for (size_t i = 0; i < sizeof alphabet; ++i) t[alphabet[i]] = 500 + static_cast<int>(i);
    return t;
  }();
  return table[c];
}

}  // namespace

// Copies at most maxChars characters and then the terminator, so the destination needs room for
// maxChars + 1 bytes. A null source gives an empty text.
char* HostCopyText(char* destination, const char* source, int maxChars) {
  if (!destination) return nullptr;
  int n = 0;
  if (source)
    while (n < maxChars && source[n]) {
      destination[n] = source[n];
      ++n;
    }
  destination[n] = 0;
  return destination;
}

char* HostUpperCase(char* text) {
  if (text)
    for (char* p = text; *p; ++p) *p = static_cast<char>(ToUpper(static_cast<unsigned char>(*p)));
  return text;
}

char* HostFoldCase(char* text) {
  if (text)
    for (char* p = text; *p; ++p) *p = static_cast<char>(ToLower(static_cast<unsigned char>(*p)));
  return text;
}

int HostCompareTexts(const char* a, const char* b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a ? a : "");
  const auto* y = reinterpret_cast<const unsigned char*>(b ? b : "");
  for (;; ++x, ++y) {
    // The end of a text weighs -1, less than any character, so a text sorts before its own
    // extensions: for "ab" and "abc" the third step compares -1 with 503. Texts that differ only
    // in case compare equal.
    const int wx = *x ? Weight(ToLower(*x)) : -1, wy = *y ? Weight(ToLower(*y)) : -1;
    if (wx != wy) return wx < wy ? -1 : 1;
    if (!*x) return 0;
  }
}

uint32_t HostProductPriceFlags(int32_t flagWord, int group) { return static_cast<uint32_t>(flagWord); }

int32_t HostProductClassCode(int32_t value, int group) { return value; }

// ---- product groups -------------------------------------------------------

namespace {

std::mutex g_groupMutex;
uint8_t g_groupRows[kGroupCount][kGroupRowSize];
int32_t g_groupOrder[kGroupCount + 1];

RegisterDescriptor* GroupDescriptor() { return HostGetRegisterDescriptor(kGroupRegister); }

std::string GroupFile() {
  char name[300] = {};
  HostBuildRegisterFileName(kGroupRegister, name, "MMM", ".UNR", 'u');
  return name;
}

// The stored rows (450, cleared where the file has none).
std::vector<uint8_t> ReadGroupRows() {
  // The rows start zeroed, so a missing file, a short one or a failed read still gives 450 usable
  // rows.
  std::vector<uint8_t> rows(size_t(kGroupCount) * kGroupRowSize, 0);
  const std::string file = GroupFile();
  if (!std::filesystem::exists(file)) return rows;
  RegisterDescriptor* d = GroupDescriptor();
  int32_t count = 0;
  FILE* f = HostOpenRegisterFile(kGroupRegister, file.c_str(), d, &count);
  if (!f) return rows;
  // Rows lie 33 bytes apart and the count is capped at 450, so a longer file cannot run past the
  // vector.
  for (int32_t i = 0; i < count && i < kGroupCount; ++i)
    if (od_fseek(f, i, nullptr, d, rows.data() + size_t(i) * kGroupRowSize) <= 0) break;
  std::fclose(f);
  return rows;
}

// Builds a complete order from a possibly damaged one: the first mention of each valid group keeps
// its place, and groups not mentioned follow in ascending order. Stored 5, 5, 700, 2 gives 5, 2,
// 0, 1, 3 and so on. With a count of 0 the result is simply 0 to 449. out must hold 451 entries.
void DefaultOrder(const int32_t* stored, int count, int32_t* out) {
  std::vector<char> seen(kGroupCount + 1, 0);
  int n = 0;
  for (int i = 0; i < count && n < kGroupCount; ++i) {
    const int32_t g = stored[i];
    if (g >= 0 && g < kGroupCount && !seen[size_t(g)]) {
      seen[size_t(g)] = 1;
      out[n++] = g;
    }
  }
  for (int g = 0; g < kGroupCount; ++g)
    if (!seen[size_t(g)]) out[n++] = g;
  out[kGroupCount] = kGroupCount;
}

}  // namespace

int HostOpenProductGroups(int warehouse, int mode) {
  std::vector<uint8_t> rows = ReadGroupRows();
  std::vector<int32_t> stored(kGroupCount + 1, 0);
  const int got = HostReadWriteConfigRecord(-1, kGroupOrderRecord, stored.data(), int(stored.size() * 4));
  // Both reads are finished before the lock is taken, so it covers only the replacement of the
  // shared tables.
  std::lock_guard lock(g_groupMutex);
  std::memcpy(g_groupRows, rows.data(), rows.size());
  // Without a stored order record the groups appear in numerical order.
  DefaultOrder(stored.data(), got > 0 ? kGroupCount : 0, g_groupOrder);
  return 0;
}

// The pointer leads into the shared table, which HostOpenProductGroups rewrites in place. Before
// the first open the rows are all zero.
const uint8_t* HostProductGroupTable(int row) {
  if (row < 0 || row >= kGroupCount) return nullptr;
  return g_groupRows[row];
}

const int32_t* HostProductGroupOrder() {
  std::lock_guard lock(g_groupMutex);
  // The array starts zeroed, so a last entry other than 450 means that no order has been built
  // yet.
  if (g_groupOrder[kGroupCount] != kGroupCount) DefaultOrder(nullptr, 0, g_groupOrder);
  return g_groupOrder;
}

int HostWriteProductGroup(int group, const char* name) {
  if (group < 0 || group >= kGroupCount) return -1;
  // The file is written as a whole, so the other groups' rows are read first and written back with
  // the changed one. The table in memory keeps the old name until HostOpenProductGroups runs
  // again.
  std::vector<uint8_t> rows = ReadGroupRows();
  uint8_t* row = rows.data() + size_t(group) * kGroupRowSize;
  std::memset(row, 0, kGroupRowSize);
  const int16_t number = static_cast<int16_t>(group);
  std::memcpy(row, &number, 2);
  // The limit is 30 characters: they fill bytes 2 to 31, which leaves byte 32 for the terminator.
  HostCopyText(reinterpret_cast<char*>(row + 2), name, kGroupRowSize - 3);
  return HostWriteRegisterFile(GroupFile().c_str(), GroupDescriptor(), rows.data(), kGroupCount) ? 0 : -1;
}

int HostWriteProductGroupOrder(const int32_t* order, int count) {
  std::vector<int32_t> out(kGroupCount + 1, 0);
  // The order is completed before it is stored, so duplicates and invalid groups do not reach the
  // record. A null order stores the numerical one.
  DefaultOrder(order, order ? count : 0, out.data());
  return HostReadWriteConfigRecord(1, kGroupOrderRecord, out.data(), int(out.size() * 4)) > 0 ? 0 : -1;
}

// ---- mark sets ------------------------------------------------------------

namespace {
thread_local int t_markSet = -1;
thread_local bool t_markLoaded = false;
thread_local uint8_t t_markBitmap[kMarkBitmapSize];
}  // namespace

int HostSelectMarks(int markSet, int mode) {
  t_markSet = markSet;
  // Selecting a set makes the earlier bitmap unavailable, so HostMarkBitmap returns null until
  // HostLoadMarks succeeds.
  t_markLoaded = false;
  return markSet >= 0 ? 0 : -1;
}

int HostLoadMarks() {
  t_markLoaded = false;
  if (t_markSet < 0) return -1;
  const int got = HostReadWriteConfigRecord(-1, kMarkSetRecordBase + t_markSet, t_markBitmap, kMarkBitmapSize);
  t_markLoaded = got > 0;
  return t_markLoaded ? 0 : -1;
}

const uint8_t* HostMarkBitmap() { return t_markLoaded ? t_markBitmap : nullptr; }

int HostWriteMarkSet(int markSet, const uint8_t* bitmap) {
  if (markSet < 0 || !bitmap) return -1;
  // The configuration call takes a writable buffer for both reading and writing, so the caller's
  // const bitmap is copied. It must hold 8,192 bytes.
  std::vector<uint8_t> copy(bitmap, bitmap + kMarkBitmapSize);
  return HostReadWriteConfigRecord(1, kMarkSetRecordBase + markSet, copy.data(), kMarkBitmapSize) > 0 ? 0 : -1;
}

namespace {
std::mutex g_markControlMutex;
int g_controlSet = -1;
std::vector<uint8_t> g_controlBitmap(kMarkBitmapSize, 0);
}  // namespace

int HostSelectMarkSet(int markSet) {
  std::lock_guard lock(g_markControlMutex);
  // A negative set is stored too, and it makes HostMarkControl refuse every action.
  g_controlSet = markSet;
  return markSet >= 0 ? 0 : -1;
}

int HostMarkControl(int controlId, int action) {
  std::lock_guard lock(g_markControlMutex);
  if (g_controlSet < 0) return -1;
  switch (action) {
    case -2:  // load the chosen set into the control
      // Clearing first means that a set with no stored record shows no marks instead of those of
      // the set loaded before; the action returns 0 either way.
      std::fill(g_controlBitmap.begin(), g_controlBitmap.end(), 0);
      HostReadWriteConfigRecord(-1, kMarkSetRecordBase + g_controlSet, g_controlBitmap.data(), kMarkBitmapSize);
      return 0;
    case 1:  // the user edits the marks (headless: nothing changes)
      return 0;
    case 2:  // store the control's marks into the set
      return HostReadWriteConfigRecord(1, kMarkSetRecordBase + g_controlSet, g_controlBitmap.data(),
                                       kMarkBitmapSize) > 0
                 ? 0
                 : -1;
    default:
      return -1;
  }
}

// ---- money ----------------------------------------------------------------

double HostVatRate(int vatCode) {
  switch (vatCode) {
    case 0: return 23;
    case 1: return 8;
    case 2: return 5;
    case 3: return 0;
    default: return 0;  // 8 exempt ("zw"), unknown codes
  }
}

double HostApplyVat(double net, int vatCode) {
  // Amounts are x 10,000: the gross price rounded to 0.01.
  return HostRoundMoney(net * (100 + HostVatRate(vatCode)) / 100 / 10000, 100) * 10000;
}

// ---- register files -------------------------------------------------------


// ---- progress display -----------------------------------------------------

namespace {
std::mutex g_progressMutex;
std::string g_progress;
void Progress(const std::string& call) {
  std::lock_guard lock(g_progressMutex);
  // The size is tested before appending, so the last entry may pass the limit; later calls are
  // dropped until the log is cleared.
  if (g_progress.size() < 65536) g_progress += call + ";";
}
}  // namespace

void HostProgressUpdate() {}
void HostShowStatusText(const char* text) { Progress("Text(" + ConvertText(1, 6, text ? text : "") + ")"); }

const char* HostTestProgressCalls(int clear) {
  thread_local std::string copy;
  std::lock_guard lock(g_progressMutex);
  copy = g_progress;
  if (clear) g_progress.clear();
  return copy.c_str();
}

}  // namespace lodrik

// ---- host classes -----------------------------------------------------------

namespace {
// Table files of the host and the registers that hold them.
int RegisterOfTableFile(int tableFile) { return tableFile == 433 ? 227 : tableFile; }
}  // namespace

MemTabFile::MemTabFile(int tableFile) : tableFile_(tableFile) {}

int MemTabFile::Open(int32_t* recordCount) {
  std::free(tableData_);
  tableData_ = nullptr;
  tableCount_ = 0;
  if (recordCount) *recordCount = 0;
  const int type = RegisterOfTableFile(tableFile_);
  RegisterDescriptor* d = nullptr;
  char name[300] = {};
  if (!lodrik::HostOpenRegister(type, &d, name, 0) || !*name) return -1;
  // A missing file counts as success with no records, while a register that cannot be opened gives
  // -1.
  if (!std::filesystem::exists(name)) return 0;  // no table yet: empty
  void* scan = lodrik::HostOpenRegisterScan(name, d, 4);
  if (!scan) return -1;
  tableRecordSize_ = d && d->recordSize ? d->recordSize : 0;
  std::vector<char> all;
  int32_t n = 0;
  int r;
  while ((r = lodrik::HostNextRegisterRecord(scan)) == 1) {
    all.insert(all.end(), static_cast<char*>(d->currentRecord), static_cast<char*>(d->currentRecord) + tableRecordSize_);
    ++n;
  }
  lodrik::HostCloseRegisterScan(scan);
  if (r < 0) return -1;
  // The extra byte keeps the request above zero, so a null result means that memory ran out, not
  // that the table is empty.
  tableData_ = static_cast<char*>(std::malloc(all.size() + 1));
  if (!tableData_) return -1;
  if (!all.empty()) std::memcpy(tableData_, all.data(), all.size());
  tableCount_ = n;
  if (recordCount) *recordCount = n;
  return 0;
}

int MemTabFile::ReadRecord(int32_t record, RegisterDescriptor* descriptor, void* buffer) {
  if (!tableData_ || record < 0 || record >= tableCount_) return 0;
  // Without a buffer the record goes into the descriptor's own; with neither, nothing is read and
  // the result is 0.
  void* out = buffer ? buffer : descriptor ? lodrik::HostInitRegisterBuffer(descriptor, 106) : nullptr;
  if (!out) return 0;
  const int32_t want = descriptor && descriptor->recordSize ? descriptor->recordSize : tableRecordSize_;
  std::memset(out, 0, static_cast<size_t>(want));
  std::memcpy(out, tableData_ + size_t(record) * size_t(tableRecordSize_), static_cast<size_t>(std::min(want, tableRecordSize_)));
  return 1;
}

CPromocjeWPamieci::CPromocjeWPamieci() = default;
CPromocjeWPamieci::~CPromocjeWPamieci() = default;

int CPromocjeWPamieci::Load(int mode) {
  // The stand-in host keeps no promotions of its own.
  ++loads_;
  // Each load ends successfully with an empty set.
  count_ = 0;
  return 0;
}
