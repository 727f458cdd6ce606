// Whole register files: sequential scans in file order, deletion of a
// register's files, and the failure knobs of the registers.
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/lodrik/registers/registers.h"
#include "hostapi/lodrik_exports.h"

namespace lodrik {

namespace {

struct RegisterScan {
  FILE* file = nullptr;
  RegisterDescriptor* descriptor = nullptr;
  reg::Header header;
  int32_t next = 0;
  reg::PageAlignedReader chunk;  // whole slots read ahead
  const char* chunkData = nullptr;
  int32_t chunkFirst = 0, chunkCount = 0;
  std::vector<char> resized;  // records seen at the descriptor's size when it is not the stored one
};

constexpr int32_t kSlotsPerRead = 128;

// The chunk of the thread's last scan, for its next one (a block of that
// size, allocated and freed per scan, would come back as fresh pages).
thread_local std::vector<char> t_spareChunk;

}  // namespace

void* HostOpenRegisterScan(const char* fileName, RegisterDescriptor* descriptor, int mode) {
  if (!fileName || !*fileName || !descriptor) return nullptr;
  FILE* f = std::fopen(fileName, "rb");
  if (!f) return nullptr;
  auto* s = new RegisterScan;
  s->chunk.Swap(t_spareChunk);
  s->file = f;
  s->descriptor = descriptor;
  if (!reg::ReadHeader(fileno(f), s->header) || !HostInitRegisterBuffer(descriptor, 106)) {
    std::fclose(f);
    delete s;
    return nullptr;
  }
  return s;
}

namespace {

// Makes the scan's chunk hold its next record; false when it cannot be read.
bool ChunkAtNext(RegisterScan* s) {
  const int32_t size = s->header.recordSize;
  if (s->next >= s->chunkFirst && s->next < s->chunkFirst + s->chunkCount) return true;
  const off_t slot = reg::SlotSize(size);
  const int32_t n = std::min(kSlotsPerRead, s->header.recordCount - s->next);
  const size_t want = static_cast<size_t>(slot * n);
  s->chunkData = s->chunk.Read(fileno(s->file), reg::SlotOffset(size, s->next), want, static_cast<size_t>(slot));
  if (!s->chunkData) return false;
  s->chunkFirst = s->next;
  s->chunkCount = static_cast<int32_t>(std::min(s->chunk.Available(), want) / static_cast<size_t>(slot));
  return true;
}

// The current copy of the scan's record n, inside its chunk, or null.
const char* ChunkRecord(const RegisterScan* s, int32_t n) {
  const int32_t size = s->header.recordSize;
  return reg::SlotRecord(s->chunkData + reg::SlotSize(size) * (n - s->chunkFirst), size);
}

// Puts a stored record at the descriptor's size: the common part, the rest cleared.
void PutAtSize(char* out, int32_t want, const char* record, int32_t size) {
  const size_t common = static_cast<size_t>(std::min(want, size));
  std::memcpy(out, record, common);
  if (static_cast<size_t>(want) > common) std::memset(out + common, 0, static_cast<size_t>(want) - common);
}

}  // namespace

int HostNextRegisterRecord(void* scan) {
  auto* s = static_cast<RegisterScan*>(scan);
  if (!s || !s->file) return -1;
  const int32_t size = s->header.recordSize;
  if (s->next >= s->header.recordCount) return 0;
  if (!ChunkAtNext(s)) return -1;
  const char* record = ChunkRecord(s, s->next);
  if (!record) return -1;
  const int32_t want = s->descriptor->recordSize ? s->descriptor->recordSize : size;
  PutAtSize(static_cast<char*>(s->descriptor->currentRecord), want, record, size);
  ++s->next;
  return 1;
}

int32_t HostViewScanRecords(void* scan, const void** records, int32_t count) {
  auto* s = static_cast<RegisterScan*>(scan);
  if (!s || !s->file || !records || count < 0) return -1;
  const int32_t size = s->header.recordSize;
  if (count == 0 || s->next >= s->header.recordCount) return 0;
  if (!ChunkAtNext(s)) return -1;
  const int32_t n = std::min(count, s->chunkFirst + s->chunkCount - s->next);
  const int32_t want = s->descriptor->recordSize ? s->descriptor->recordSize : size;
  if (want != size) s->resized.resize(static_cast<size_t>(want) * static_cast<size_t>(n));
  int32_t given = 0;
  for (; given < n; ++given) {
    const char* record = ChunkRecord(s, s->next + given);
    // A broken copy ends the records given; asked again, the scan answers -1 there.
    if (!record) break;
    if (want != size) {
      char* out = s->resized.data() + static_cast<size_t>(want) * static_cast<size_t>(given);
      PutAtSize(out, want, record, size);
      record = out;
    }
    records[given] = record;
  }
  s->next += given;
  return given > 0 ? given : -1;
}

void HostCloseRegisterScan(void* scan) {
  auto* s = static_cast<RegisterScan*>(scan);
  if (!s) return;
  if (s->file) std::fclose(s->file);
  if (s->chunk.Capacity() > t_spareChunk.capacity()) s->chunk.Swap(t_spareChunk);
  delete s;
}

namespace reg {
namespace {
std::array<std::atomic<int>, 7> g_injected{};
}  // namespace

bool InjectedFailure(int kind) {
  if (kind < 1 || kind >= static_cast<int>(g_injected.size())) return false;
  auto& left = g_injected[static_cast<size_t>(kind)];
  int n = left.load();
  while (n > 0)
    if (left.compare_exchange_weak(n, n - 1)) return true;
  return false;
}

}  // namespace reg

void HostTestInjectFailures(int kind, int count) {
  if (kind >= 1 && kind < 7) reg::g_injected[static_cast<size_t>(kind)] = count > 0 ? count : 0;
}

int HostDeleteRegisterFile(int registerType, const char* fileName, int number) {
  char built[300] = {};
  if (!fileName || !*fileName) {
    // No name given: the register's file of that type and number.
    if (!HostOpenRegister(registerType, nullptr, built, number) || !*built) return -1;
    fileName = built;
  }
  const std::string path = reg::CanonicalPath(fileName);
  reg::ForgetKeptFiles();  // the files this thread kept open go with them
  int result = 1;
  if (std::remove(path.c_str()) != 0) result = errno == ENOENT ? 0 : -1;
  for (const std::string& beside : {reg::IndexPathOf(path), reg::LockTablePathOf(path), reg::JournalPathOf(path)})
    if (std::remove(beside.c_str()) != 0 && errno != ENOENT) result = -1;
  return result;
}

}  // namespace lodrik
