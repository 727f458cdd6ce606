// The host's goods as the module reads them: the current product of the
// product table and its load, weight barcodes, the price-lock and class
// words of a product, product groups and mark sets.
//
// Stores in the data folder:
//   products         warehouse w's product file (MMMg<w>.MGR), found by number
//   product groups   host register 47 ("MMMu47.UNR"), record g = group g,
//                    33 bytes: i16 group number, name (Mazovia) from byte 2
//   group order      configuration record 9047: 451 i32 group numbers
//   mark set N       configuration record 20000 + N: the 8,192-byte bitmap
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "host/lodrik/dialogs/flag_chooser.h"
#include "hostapi/lodrik_exports.h"
#include "host/lodrik/goods/product_writes.h"

namespace lodrik {

namespace {

constexpr int kGroupRegister = 47;
constexpr int kGroupRowSize = 33;
constexpr int kGroupCount = 450;
constexpr int kGroupOrderRecord = 9047;
constexpr int kMarkSetRecordBase = 20000;
constexpr int kMarkBitmapSize = 8192;

constexpr int kProductRegister = 49;
// The product number is an i16 in bytes 1022 and 1023, so a current number above 32767 matches no
// record.
constexpr int kProductIdOffset = 1022;
// Each thread has its own current product and warehouse: set both through the references below on
// the thread that then calls HostLoadProduct.
thread_local int32_t t_productNumber = 0;
thread_local int16_t t_warehouse = 0;

// EAN-13 check: the first twelve digits weigh 1 and 3 in turn, and the thirteenth fills the sum up
// to a multiple of ten. For 2012345012349 the sum is 51, so the check digit is 9. The outer % 10
// turns 10 into 0 when the sum already ends in 0. The caller must have tested for 13 digits.
bool CheckDigitOk(const char* d) {
  int sum = 0;
  for (int i = 0; i < 12; ++i) sum += (d[i] - '0') * ((i % 2) ? 3 : 1);
  return (10 - sum % 10) % 10 == d[12] - '0';
}

}  // namespace

int32_t* HostCurrentProductNumberRef() { return &t_productNumber; }
int16_t* HostCurrentWarehouseRef() { return &t_warehouse; }

// Mode 2 deletes product `number`, or writes the current record when it is 0. Mode -1 ignores
// `number` and scans the current warehouse's file for the first record with t_productNumber. The
// result is 1 on success and 0 on failure or for another mode.
int HostLoadProduct(int mode, int number) {
  if (mode == 2) return WriteOrDeleteProduct(t_warehouse, number);
  if (mode != -1) return 0;
  RegisterDescriptor* d = HostGetRegisterDescriptor(kProductRegister);
  if (!d) return 0;
  char file[260] = {};
  if (!HostBuildRegisterFileName(t_warehouse, file, "MMM", ".MGR", 103)) return 0;
  void* scan = HostOpenRegisterScan(file, d, 4);
  if (!scan) return 0;
  int found = 0;
  std::vector<char> keep;
  while (HostNextRegisterRecord(scan) == 1) {
    const auto* r = static_cast<const char*>(d->currentRecord);
    int16_t id = 0;
    std::memcpy(&id, r + kProductIdOffset, sizeof id);
    if (id == t_productNumber) {
      // The match is kept aside and copied back after the scan is closed, so the result does not
      // depend on what closing does to currentRecord.
      keep.assign(r, r + d->recordSize);
      found = 1;
      break;
    }
  }
  HostCloseRegisterScan(scan);
  // Without a match the record is zeroed, so that the last scanned product is not taken for the
  // wanted one.
  if (found) std::memcpy(d->currentRecord, keep.data(), keep.size());
  else std::memset(d->currentRecord, 0, static_cast<size_t>(d->recordSize));
  return found;
}

// The outputs are cleared first, so a refused code leaves them empty; each may be null, and
// productCode needs 6 bytes. As an example, 2012345012349 gives product code "12345", quantity
// 1234 and second 20.
int HostDecodeWeightBarcode(const char* code, char* productCode, int32_t* quantity, int32_t* second, int, int, int) {
  if (productCode) productCode[0] = 0;
  if (quantity) *quantity = 0;
  if (second) *second = 0;
  if (!code) return 0;
  // Blanks around a scanned code are the scanner's.
  while (*code == ' ') ++code;
  size_t n = std::strlen(code);
  while (n > 0 && (code[n - 1] == ' ' || code[n - 1] == '\r' || code[n - 1] == '\n')) --n;
  if (n != 13 || code[0] != '2') return 0;
  for (size_t i = 0; i < n; ++i)
    if (!std::isdigit(static_cast<unsigned char>(code[i]))) return 0;
  if (!CheckDigitOk(code)) return 0;
  if (productCode) {
    std::memcpy(productCode, code + 2, 5);
    productCode[5] = 0;
  }
  int grams = 0;
  for (int i = 7; i < 12; ++i) grams = grams * 10 + (code[i] - '0');
  if (quantity) *quantity = grams;
  if (second) *second = (code[0] - '0') * 10 + (code[1] - '0');
  return 1;
}

uint32_t HostProductPriceFlags(int32_t flagWord, int group) { return static_cast<uint32_t>(flagWord); }

int32_t HostProductClassCode(int32_t value, int group) { return value; }

// ---- product groups -------------------------------------------------------

namespace {

std::mutex g_groupMutex;
uint8_t g_groupRows[kGroupCount][kGroupRowSize];
// The extra last slot holds kGroupCount once an order is filled in; while it is still 0,
// HostProductGroupOrder builds the ascending one.
int32_t g_groupOrder[kGroupCount + 1];

RegisterDescriptor* GroupDescriptor() { return HostGetRegisterDescriptor(kGroupRegister); }

std::string GroupFile() {
  char name[300] = {};
  HostBuildRegisterFileName(kGroupRegister, name, "MMM", ".UNR", 'u');
  return name;
}

// The stored rows (450, cleared where the file has none).
std::vector<uint8_t> ReadGroupRows() {
  std::vector<uint8_t> rows(size_t(kGroupCount) * kGroupRowSize, 0);
  const std::string file = GroupFile();
  if (!std::filesystem::exists(file)) return rows;
  RegisterDescriptor* d = GroupDescriptor();
  int32_t count = 0;
  FILE* f = HostOpenRegisterFile(kGroupRegister, file.c_str(), d, &count);
  if (!f) return rows;
  for (int32_t i = 0; i < count && i < kGroupCount; ++i)
    if (od_fseek(f, i, nullptr, d, rows.data() + size_t(i) * kGroupRowSize) <= 0) break;
  std::fclose(f);
  return rows;
}

// Makes a full order of a stored list: valid groups in their stored sequence, without repeats and
// out-of-range numbers, then the rest ascending. Stored 5, 5, 900, 2 gives 5, 2, 0, 1, 3, 4, 6 and
// so on. Each group enters once, so out needs 451 slots with the end mark.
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

// Reloads the shared rows and order from the stores. The write functions below change only the
// stored copies, so their changes show in the tables after the next call here. The stores are read
// before the lock is taken.
int HostOpenProductGroups(int warehouse, int mode) {
  std::vector<uint8_t> rows = ReadGroupRows();
  std::vector<int32_t> stored(kGroupCount + 1, 0);
  const int got = HostReadWriteConfigRecord(-1, kGroupOrderRecord, stored.data(), int(stored.size() * 4));
  std::lock_guard lock(g_groupMutex);
  std::memcpy(g_groupRows, rows.data(), rows.size());
  DefaultOrder(stored.data(), got > 0 ? kGroupCount : 0, g_groupOrder);
  return 0;
}

const uint8_t* HostProductGroupTable(int row) {
  if (row < 0 || row >= kGroupCount) return nullptr;
  return g_groupRows[row];
}

const int32_t* HostProductGroupOrder() {
  std::lock_guard lock(g_groupMutex);
  if (g_groupOrder[kGroupCount] != kGroupCount) DefaultOrder(nullptr, 0, g_groupOrder);
  return g_groupOrder;
}

int HostWriteProductGroup(int group, const char* name) {
  if (group < 0 || group >= kGroupCount) return -1;
  std::vector<uint8_t> rows = ReadGroupRows();
  uint8_t* row = rows.data() + size_t(group) * kGroupRowSize;
  // Clearing first removes the tail of a longer old name; the copy is limited to 30 of the 31
  // bytes after the number.
  std::memset(row, 0, kGroupRowSize);
  const int16_t number = static_cast<int16_t>(group);
  std::memcpy(row, &number, 2);
  HostCopyText(reinterpret_cast<char*>(row + 2), name, kGroupRowSize - 3);
  return HostWriteRegisterFile(GroupFile().c_str(), GroupDescriptor(), rows.data(), kGroupCount) ? 0 : -1;
}

// DefaultOrder completes the list before it is stored, so a partial one is accepted and null
// stores the ascending order.
int HostWriteProductGroupOrder(const int32_t* order, int count) {
  std::vector<int32_t> out(kGroupCount + 1, 0);
  DefaultOrder(order, order ? count : 0, out.data());
  return HostReadWriteConfigRecord(1, kGroupOrderRecord, out.data(), int(out.size() * 4)) > 0 ? 0 : -1;
}

// ---- mark sets ------------------------------------------------------------

namespace {
thread_local int t_markSet = -1;
// False from a select until a successful load on the same thread, so HostMarkBitmap gives null and
// not the marks of the set selected before.
thread_local bool t_markLoaded = false;
thread_local uint8_t t_markBitmap[kMarkBitmapSize];
}  // namespace

int HostSelectMarks(int markSet, int mode) {
  t_markSet = markSet;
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
  std::vector<uint8_t> copy(bitmap, bitmap + kMarkBitmapSize);
  return HostReadWriteConfigRecord(1, kMarkSetRecordBase + markSet, copy.data(), kMarkBitmapSize) > 0 ? 0 : -1;
}

namespace {
// The categories the mark control offers.
constexpr int kChosenCategories = 100;
std::mutex g_markControlMutex;
// Unlike the marks above, which each thread has for itself, the control's set and bitmap are
// shared by all threads under g_markControlMutex.
int g_controlSet = -1;
std::vector<uint8_t> g_controlBitmap(kMarkBitmapSize, 0);
}  // namespace

// Selecting leaves the control's bitmap as it is: action -2 has to follow, or action 2 would store
// the earlier marks into the newly chosen set.
int HostSelectMarkSet(int markSet) {
  std::lock_guard lock(g_markControlMutex);
  g_controlSet = markSet;
  return markSet >= 0 ? 0 : -1;
}

int HostMarkControl(int controlId, int action) {
  std::unique_lock lock(g_markControlMutex);
  if (g_controlSet < 0) return -1;
  switch (action) {
    case -2:  // load the chosen set into the control
      // Cleared first so that a set without a stored record shows no marks; the action returns 0
      // either way.
      std::fill(g_controlBitmap.begin(), g_controlBitmap.end(), 0);
      HostReadWriteConfigRecord(-1, kMarkSetRecordBase + g_controlSet, g_controlBitmap.data(), kMarkBitmapSize);
      return 0;
    case 1: {  // the user edits the marks: categories 0-99 (bit 32768 + category)
      std::vector<std::string> names;
      std::vector<bool> on;
      for (int c = 0; c < kChosenCategories; ++c) {
        names.push_back("Kategoria " + std::to_string(c));
        // Category 5 is bit 32773, that is bit 5 of byte 4096.
        const int bit = 32768 + c;
        on.push_back((g_controlBitmap[size_t(bit / 8)] >> (bit % 8)) & 1);
      }
      // The chooser runs dialogs: the lock is not held meanwhile.
      lock.unlock();
      const bool chosen = RunFlagChooser("Kategorie", names, on);
      lock.lock();
      if (!chosen) return 0;
      // Only these 100 bits are rewritten from the choice; the rest of the bitmap stays, and
      // nothing reaches the record until action 2.
      for (int c = 0; c < kChosenCategories; ++c) {
        const int bit = 32768 + c;
        const uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
        if (on[size_t(c)])
          g_controlBitmap[size_t(bit / 8)] |= mask;
        else
          g_controlBitmap[size_t(bit / 8)] &= static_cast<uint8_t>(~mask);
      }
      return 0;
    }
    case 2:  // store the control's marks into the set
      return HostReadWriteConfigRecord(1, kMarkSetRecordBase + g_controlSet, g_controlBitmap.data(),
                                       kMarkBitmapSize) > 0
                 ? 0
                 : -1;
    default:
      return -1;
  }
}

}  // namespace lodrik
