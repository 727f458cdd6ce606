// Host services of the order files: waits on the host's
// clock, deletion of whole register files, failure knobs of the registers
// and the memory table of register records (MemTabFile).
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "hostapi/lodrik_exports.h"
#include "hostapi/memtabfile.h"
#include "hostapi/registers.h"
#include "host/lodrik/clock.h"
#include "host/lodrik/registers.h"

namespace lodrik {
namespace reg {
namespace {
// Gives the register code its waits, the deletion of a register together with the files beside it,
// countdowns of forced failures, and an in-memory table of fixed-size records.
// HostTestInjectFailures sets a countdown and InjectedFailure uses it up call by call;
// MemTabFile::WriteFile asks it before writing. The table fills through Add, which Open also calls
// for each record it reads from a file, and Close empties it for reuse.
std::array<std::atomic<int>, 6> g_injected{};
}  // namespace

bool InjectedFailure(int kind) {
  if (kind < 1 || kind >= static_cast<int>(g_injected.size())) return false;
  auto& left = g_injected[static_cast<size_t>(kind)];
  int n = left.load();
  // The exchange takes one off only while the count still equals n; otherwise it reloads n and the
  // loop tests it again. A count of 2 therefore yields exactly two true results, even when threads
  // race.
  while (n > 0)
    if (left.compare_exchange_weak(n, n - 1)) return true;
  return false;
}

}  // namespace reg

void HostTestInjectFailures(int kind, int count) {
  if (kind >= 1 && kind < 6) reg::g_injected[static_cast<size_t>(kind)] = count > 0 ? count : 0;
}

// Returns 1 when the register file was removed, 0 when there was none and -1 on failure. The
// index, lock table and journal are tried in either case, and one that exists but cannot be
// removed also makes the result -1.
int HostDeleteRegisterFile(int registerType, const char* fileName, int number) {
  char built[300] = {};
  if (!fileName || !*fileName) {
    // No name given: the register's file of that type and number.
    if (!HostOpenRegister(registerType, nullptr, built, number) || !*built) return -1;
    fileName = built;
  }
  const std::string path = reg::CanonicalPath(fileName);
  int result = 1;
  if (std::remove(path.c_str()) != 0) result = errno == ENOENT ? 0 : -1;
  for (const std::string& beside : {reg::IndexPathOf(path), reg::LockTablePathOf(path), reg::JournalPathOf(path)})
    if (std::remove(beside.c_str()) != 0 && errno != ENOENT) result = -1;
  return result;
}

void HostWaitMs(int milliseconds) {
  if (milliseconds <= 0) return;
  // A fixed clock does not run by itself: the wait moves it on.
  if (Clock::IsFixed()) {
    Clock::Advance(milliseconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace lodrik

MemTabFile::MemTabFile(RegisterDescriptor* descriptor, int32_t capacity) : descriptor_(descriptor) {
  if (!descriptor || descriptor->recordSize == 0 || capacity < 0) return;
  // Add grows the block by doubling, so a capacity of 0 has to become 1.
  capacity_ = capacity > 0 ? capacity : 1;
  records_ = static_cast<char*>(std::calloc(static_cast<size_t>(capacity_), descriptor->recordSize));
  ok_ = records_ != nullptr;
  if (!ok_) capacity_ = 0;
}

MemTabFile::~MemTabFile() {
  std::free(records_);
  std::free(tableData_);
}

size_t MemTabFile::ImageSize() const {
  return descriptor_ ? static_cast<size_t>(count_) * descriptor_->recordSize : 0;
}

int MemTabFile::Add(const void* record) {
  if (!ok_ || !record) return 0;
  const size_t size = descriptor_->recordSize;
  if (count_ == capacity_) {
    const int32_t grown = capacity_ * 2;
    auto* more = static_cast<char*>(std::realloc(records_, static_cast<size_t>(grown) * size));
    // A failed realloc leaves the old block valid, so records_ is replaced only after this test
    // and the records already added survive.
    if (!more) return 0;
    records_ = more;
    capacity_ = grown;
  }
  std::memcpy(records_ + static_cast<size_t>(count_) * size, record, size);
  ++count_;
  return 1;
}

int32_t MemTabFile::Open(const char* fileName) {
  if (!ok_) return -1;
  count_ = 0;
  int32_t n = 0;
  FILE* f = lodrik::HostOpenRegisterFile(0, fileName, descriptor_, &n);
  if (!f) return -1;
  std::vector<char> one(descriptor_->recordSize);
  int32_t result = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (lodrik::od_fseek(f, i, nullptr, descriptor_, one.data()) != 1 || !Add(one.data())) {
      result = -1;
      break;
    }
  }
  std::fclose(f);
  // One unreadable record empties the whole table, so a caller does not mistake a partial load for
  // a complete one.
  if (result < 0) count_ = 0;
  return result < 0 ? -1 : count_;
}

int MemTabFile::ReadRecord(int32_t i, void* out) {
  if (!ok_ || i < 0 || i >= count_) return 0;
  void* to = out ? out : descriptor_->currentRecord;
  if (!to) return 0;
  std::memcpy(to, records_ + static_cast<size_t>(i) * descriptor_->recordSize, descriptor_->recordSize);
  return 1;
}

void MemTabFile::Close() {
  // records_ and capacity_ are kept, so Add can fill the table again without a new allocation.
  count_ = 0;
  std::free(tableData_);
  tableData_ = nullptr;
  tableCount_ = 0;
}

int MemTabFile::WriteFile(const char* fileName) {
  if (!ok_ || lodrik::reg::InjectedFailure(2)) return 0;
  return lodrik::HostWriteRegisterFile(fileName, descriptor_, records_, count_) ? 1 : 0;
}
