// The reports' index helpers: an index range sorted by a key of its
// records, and an index written back whole.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "hostapi/lodrik_exports.h"
#include "host/lodrik/registers/registers.h"

namespace lodrik {

namespace {

// Recovers the data file's path by cutting ".IDX" off the path of the open index stream, so
// "A.DAT.IDX" gives "A.DAT". An empty result means the path could not be told, lacks that ending
// or is nothing more than it.
std::string DataPathOfIndexFile(FILE* indexFile) {
  std::string p = reg::PathOfFile(indexFile);
  const std::string ext = ".IDX";
  if (p.size() <= ext.size() || p.compare(p.size() - ext.size(), ext.size(), ext) != 0) return {};
  return p.substr(0, p.size() - ext.size());
}

// A row carries its key already decoded, so comparisons during the sort need no file reads.
struct Keyed {
  int32_t entry;
  std::string text;
  double number;
};

}  // namespace

// Sorts the entries from first up to, not including, end by a key field of the records they point
// to. The table is rewritten after every record has been read, so a -1 leaves it untouched. The
// stored index does not change here; HostWriteIndex does that.
int HostSortRecords(FILE* dataFile, int32_t* indexTable, int32_t first, int32_t end, int32_t recordSize,
                    int32_t keyOffset, int32_t keySize, int keyType, int descending) {
  if (!dataFile || !indexTable || first < 0 || end < first || recordSize <= 0 || keyOffset < 0 || keySize <= 0 ||
      keyOffset + keySize > recordSize || keyType < 0 || keyType > 2)
    return -1;
  if ((keyType == 1 && keySize != 4) || (keyType == 2 && keySize != 8)) return -1;
  reg::Header h;
  if (!reg::ReadHeader(fileno(dataFile), h) || h.recordSize != recordSize) return -1;
  std::vector<Keyed> rows;
  rows.reserve(static_cast<size_t>(end - first));
  // Runs of neighbouring records are read a stretch per call.
  constexpr int32_t kRun = 1024;
  std::vector<char> records(static_cast<size_t>(recordSize) * kRun + 1, 0);
  int32_t runFirst = 0, runCount = 0;
  for (int32_t i = first; i < end; ++i) {
    // Entries are physical record numbers plus one: entry 1 is record 0, and an entry of 0 fails
    // the whole sort.
    const int32_t physical = indexTable[i] - 1;
    if (physical < 0 || physical >= h.recordCount) return -1;
    // Entries 5, 6, 7, 2 read records 4 to 6 in one call, then record 1 alone.
    if (physical < runFirst || physical >= runFirst + runCount) {
      int32_t run = 1;
      while (run < kRun && i + run < end && indexTable[i + run] - 1 == physical + run) ++run;
      if (HostReadRegisterRecords(dataFile, nullptr, physical, run, nullptr, records.data()) != run) return -1;
      runFirst = physical;
      runCount = run;
    }
    const char* record = records.data() + size_t(physical - runFirst) * size_t(recordSize);
    Keyed k{indexTable[i], {}, 0};
    const char* key = record + keyOffset;
    if (keyType == 0) {
      // A text that fills its field has no terminating zero, hence the bounded length.
      k.text.assign(key, strnlen(key, static_cast<size_t>(keySize)));
    } else if (keyType == 1) {
      int32_t v;
      std::memcpy(&v, key, 4);
      k.number = v;
    } else {
      std::memcpy(&k.number, key, 8);
      // A NaN would compare equal to every number and break the ordering std::stable_sort relies
      // on, so it sorts as zero.
      if (std::isnan(k.number)) k.number = 0;
    }
    rows.push_back(std::move(k));
  }
  auto before = [&](const Keyed& a, const Keyed& b) {
    const int c = keyType == 0 ? HostCompareTexts(a.text.c_str(), b.text.c_str())
                               : (a.number < b.number ? -1 : a.number > b.number ? 1 : 0);
    // Descending flips the test instead of reversing the result, so equal keys keep their earlier
    // order either way.
    return descending ? c > 0 : c < 0;
  };
  std::stable_sort(rows.begin(), rows.end(), before);
  for (size_t i = 0; i < rows.size(); ++i) indexTable[first + static_cast<int32_t>(i)] = rows[i].entry;
  return 0;
}

int HostWriteIndex(FILE* indexFile, const int32_t* indexTable, int32_t count) {
  const std::string path = DataPathOfIndexFile(indexFile);
  if (path.empty() || count < 0 || (count && !indexTable)) return -1;
  // Held until the return: the record count checked below cannot be changed by an append or delete
  // before the index is written.
  reg::ShortLock lock(path);
  if (!lock.ok()) return -1;
  FILE* probe = std::fopen(path.c_str(), "rb");
  if (!probe) return -1;
  reg::Header h;
  const bool read = reg::ReadHeader(fileno(probe), h);
  std::fclose(probe);
  if (!read) return -1;
  std::vector<int32_t> entries(indexTable, indexTable + count);
  for (int32_t e : entries)
    if (e < 1 || e > h.recordCount) return -1;
  return reg::WriteIndexEntries(path, entries) ? 0 : -1;
}

}  // namespace lodrik
