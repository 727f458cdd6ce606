// The host's documents: the sales document built from an order, a small
// store of the temporary sales documents handed over from orders, and the
// numbering record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "hostapi/lodrik_exports.h"

namespace lodrik {

namespace {

constexpr size_t kHeaderSize = 1469;
constexpr size_t kLineSize = 515;

struct PassedDocument {
  int mode = 0;
  int count = 0;
  int position = 0;
  std::vector<uint8_t> header;
  std::vector<uint8_t> lines;
  std::vector<uint8_t> spare;
};

std::mutex g_mutex;
std::vector<PassedDocument> g_passed;

// Byte 58 is the one HostTestSetNumberingPrefix switches; the others stay zero here.
uint8_t g_numbering[128] = {};

}  // namespace

// Hands the caller a zeroed block, to be released with HostFreeTableRecords. A capacity of 0 still
// allocates one record, so success always comes with a usable pointer. Fewer records in the file
// than asked for is no failure: count tells how many were read.
int HostLoadTableRecords(void** records, int capacity, int32_t* count, int maxCount, RegisterDescriptor* descriptor,
                         FILE* file) {
  if (count) *count = 0;
  if (!records || capacity < 0 || !descriptor || descriptor->recordSize == 0) return 0;
  const size_t size = descriptor->recordSize;
  void* block = std::calloc(static_cast<size_t>(capacity > 0 ? capacity : 1), size);
  if (!block) return 0;
  *records = block;
  if (file) {
    int32_t read = 0;
    const int limit = maxCount < capacity ? maxCount : capacity;
    while (read < limit && std::fread(static_cast<uint8_t*>(block) + static_cast<size_t>(read) * size, size, 1, file) == 1)
      ++read;
    if (count) *count = read;
  }
  return 1;
}

void HostFreeTableRecords(void* records) { std::free(records); }

// The lines' totals are the document store's (documents_store.cpp).

int HostPassOrderDocument(int mode, void* lines, int position, void* header, int count, void* spare) {
  // Everything is copied from the caller's buffers before the lock is taken. A header must have
  // kHeaderSize readable bytes, the spare one line and the lines count times kLineSize.
  PassedDocument d;
  d.mode = mode;
  d.count = count > 0 ? count : 0;
  d.position = position;
  if (header) d.header.assign(static_cast<uint8_t*>(header), static_cast<uint8_t*>(header) + kHeaderSize);
  // Without lines the count is forced to 0, because HostTestPassedDocument checks a line number
  // against count alone before it reads from the vector.
  if (lines && d.count > 0)
    d.lines.assign(static_cast<uint8_t*>(lines), static_cast<uint8_t*>(lines) + kLineSize * static_cast<size_t>(d.count));
  else
    d.count = 0;
  if (spare) d.spare.assign(static_cast<uint8_t*>(spare), static_cast<uint8_t*>(spare) + kLineSize);
  std::lock_guard lock(g_mutex);
  g_passed.push_back(std::move(d));
  return 0;
}

int HostTestPassedDocumentCount(int clear) {
  std::lock_guard lock(g_mutex);
  const int n = static_cast<int>(g_passed.size());
  if (clear) g_passed.clear();
  return n;
}

// Line -1 asks for the header, -2 for the spare line and 0 upwards for a document line. At most
// size bytes are copied, so a short buffer gets the beginning of the record.
int HostTestPassedDocument(int index, int line, int* mode, int* count, int* position, void* out, int size) {
  std::lock_guard lock(g_mutex);
  if (index < 0 || index >= static_cast<int>(g_passed.size())) return -1;
  const PassedDocument& d = g_passed[static_cast<size_t>(index)];
  if (mode) *mode = d.mode;
  if (count) *count = d.count;
  if (position) *position = d.position;
  const uint8_t* from = nullptr;
  size_t length = 0;
  if (line == -1 && !d.header.empty()) {
    from = d.header.data();
    length = d.header.size();
  } else if (line == -2 && !d.spare.empty()) {
    from = d.spare.data();
    length = d.spare.size();
  } else if (line >= 0 && line < d.count) {
    from = d.lines.data() + kLineSize * static_cast<size_t>(line);
    length = kLineSize;
  }
  // A missing part is a failure only when its bytes were asked for; with a null out the call still
  // serves to read mode, count and position.
  if (!from) return out ? -1 : 0;
  if (out && size > 0) std::memcpy(out, from, length < static_cast<size_t>(size) ? length : static_cast<size_t>(size));
  return 0;
}

const uint8_t* HostNumberingRecord() { return g_numbering; }

void HostTestSetNumberingPrefix(int on) { g_numbering[58] = on ? 1 : 0; }

}  // namespace lodrik
