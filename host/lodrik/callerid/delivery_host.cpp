// The host's side of the delivery orders: key-value tables (the customers'
// further phone numbers), the customer registers 6 and 198 beside the
// contractors' register 35, text recoding, file probes and the wait window
// of the phone-book search. Tables and registers are replaced whole
// (written aside and renamed) under a lock file shared by the stations, so a
// kill leaves the old or the new contents and two stations never lose each
// other's entries.
#include "host/lodrik/callerid/delivery_host.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "host/lodrik/registers/host_register_records.h"
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/registers/registers.h"

namespace lodrik {
namespace {

#pragma pack(push, 1)
// One entry of a key-value table.
struct KeyValueEntry {
  int32_t owner;
  char key[21];
  char value[65];
};
#pragma pack(pop)
static_assert(sizeof(KeyValueEntry) == 90);

struct ContractorRecord {
  uint8_t bytes[2048];
};
static_assert(sizeof(ContractorRecord) == 2048);
constexpr size_t kAccountAt = 1532;
constexpr int kContractorRegister = 35;
constexpr int kCustomerRegisters[] = {6, 198};

std::atomic<int> g_failKeyValueWrites{0};
std::atomic<int> g_failContractorUpdates{0};

bool TakeFailure(std::atomic<int>& counter) {
  int n = counter.load();
  while (n > 0)
    if (counter.compare_exchange_weak(n, n - 1)) return true;
  return false;
}

// The register's lock file (beside its data file) held for one
// read-change-write; the process's own threads are kept apart by a mutex
// as flock does not separate them.
class TableLock {
 public:
  explicit TableLock(int registerId) : guard_(Mutex()) {
    const std::string path = HostRegisterPath(registerId);
    if (path.empty()) return;
    fd_ = ::open((path + ".lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~TableLock() {
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  static std::recursive_mutex& Mutex() {
    static std::recursive_mutex m;
    return m;
  }
  std::lock_guard<std::recursive_mutex> guard_;
  int fd_ = -1;
};

bool SameText(const char* field, size_t size, const char* text) {
  const size_t n = strnlen(field, size);
  return std::strlen(text) == n && std::memcmp(field, text, n) == 0;
}

void CopyField(char* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  std::strncpy(field, text ? text : "", size - 1);
}

// The stored record size of a register (0 when it has no file or header).
int32_t StoredRecordSize(int registerId) {
  const std::string path = HostRegisterPath(registerId);
  const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  reg::Header h;
  const bool read = reg::ReadHeader(fd, h);
  ::close(fd);
  return read ? h.recordSize : 0;
}

// The contractors of a register holding records of their size (a register
// of other records, such as the customer cards, holds none).
bool ReadContractors(int registerId, std::vector<ContractorRecord>& out) {
  out.clear();
  const int32_t size = StoredRecordSize(registerId);
  if (size != 0 && size != static_cast<int32_t>(sizeof(ContractorRecord))) return true;
  return ReadHostRegister(registerId, out);
}

int32_t AccountOf(const ContractorRecord& r) {
  int32_t account = 0;
  std::memcpy(&account, r.bytes + kAccountAt, 4);
  return account;
}

}  // namespace

bool LoadCustomerRecord(int32_t number, void* out) {
  if (number <= 0 || !out) return false;
  std::vector<ContractorRecord> records;
  for (int registerId : kCustomerRegisters) {
    if (!ReadContractors(registerId, records)) continue;
    for (const ContractorRecord& r : records)
      if (AccountOf(r) == number) {
        std::memcpy(out, r.bytes, sizeof r.bytes);
        return true;
      }
  }
  return false;
}

int32_t HostFindKeyValue(int table, const char* key, const char* value) {
  if (!key || !value || !*value) return 0;
  std::vector<KeyValueEntry> entries;
  if (!ReadHostRegister(table, entries)) return 0;
  for (const KeyValueEntry& e : entries)
    if (e.owner != 0 && SameText(e.key, sizeof e.key, key) && SameText(e.value, sizeof e.value, value)) return e.owner;
  return 0;
}

int HostReadKeyValue(int table, const char* key, int32_t owner, int index, char* value, int size) {
  if (!key || !value || size <= 0 || index < 0) return -1;
  value[0] = 0;
  std::vector<KeyValueEntry> entries;
  if (!ReadHostRegister(table, entries)) return -1;
  int seen = 0;
  for (const KeyValueEntry& e : entries) {
    if (e.owner != owner || !SameText(e.key, sizeof e.key, key)) continue;
    if (seen++ != index) continue;
    const size_t n = std::min(strnlen(e.value, sizeof e.value), static_cast<size_t>(size - 1));
    std::memcpy(value, e.value, n);
    value[n] = 0;
    return 1;
  }
  return 0;
}

int HostWriteKeyValue(int table, int32_t owner, const char* key, const char* oldValue, const char* value) {
  if (!key || !*key || std::strlen(key) >= sizeof KeyValueEntry::key || owner == 0) return -1;
  if (value && std::strlen(value) >= sizeof KeyValueEntry::value) return -1;
  TableLock lock(table);
  if (!lock.Held()) return -1;
  std::vector<KeyValueEntry> entries;
  if (!ReadHostRegister(table, entries)) return -1;
  const bool adding = !oldValue || !*oldValue;
  if (adding) {
    if (!value || !*value) return -1;
    KeyValueEntry e{};
    e.owner = owner;
    CopyField(e.key, sizeof e.key, key);
    CopyField(e.value, sizeof e.value, value);
    entries.push_back(e);
  } else {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const KeyValueEntry& e) {
      return e.owner == owner && SameText(e.key, sizeof e.key, key) && SameText(e.value, sizeof e.value, oldValue);
    });
    if (it == entries.end()) return 1;
    if (!value || !*value)
      entries.erase(it);
    else
      CopyField(it->value, sizeof it->value, value);
  }
  if (TakeFailure(g_failKeyValueWrites)) return -1;
  return WriteHostRegister(table, entries) ? 0 : -1;
}

int HostUpdateContractor(int, int, int number, int) {
  if (number <= 0) return 0;
  RegisterDescriptor* d = HostGetRegisterDescriptor(kContractorRegister);
  if (!d || !d->currentRecord) return -1;
  ContractorRecord current;
  std::memcpy(current.bytes, d->currentRecord, sizeof current.bytes);
  std::memcpy(current.bytes + kAccountAt, &number, 4);
  std::vector<ContractorRecord> records;
  for (int registerId : {kContractorRegister, kCustomerRegisters[0], kCustomerRegisters[1]}) {
    TableLock lock(registerId);
    if (!lock.Held() || !ReadContractors(registerId, records)) return -1;
    auto it = std::find_if(records.begin(), records.end(),
                           [&](const ContractorRecord& r) { return AccountOf(r) == number; });
    if (it == records.end()) continue;
    *it = current;
    if (TakeFailure(g_failContractorUpdates)) return -1;
    return WriteHostRegister(registerId, records) ? 1 : -1;
  }
  return 0;
}

char* HostRecodeText(char* text, int fromPage, int toPage) {
  if (!text || fromPage == toPage) return text;
  const std::string in(text);
  const std::string out = ConvertText(fromPage, toPage, in);
  // Cut at the original length, never inside a UTF-8 sequence.
  size_t n = std::min(out.size(), in.size());
  if (toPage == 6)
    while (n > 0 && n < out.size() && (static_cast<unsigned char>(out[n]) & 0xC0) == 0x80) --n;
  std::memcpy(text, out.data(), n);
  text[n] = 0;
  return text;
}

int HostFileExists(const char* path) {
  if (!path || !*path) return -1;
  std::string p = ConvertText(1, 6, path);
  std::replace(p.begin(), p.end(), '\\', '/');
  return ::access(p.c_str(), F_OK) == 0 ? 0 : -1;
}

// The wait window of a long search or send: its text is its caption too.
int HostProgressShow(int, const char* text) { return HostShowWaitWindow(text ? text : "", text ? text : ""); }

void HostProgressHide(int) { HostCloseWaitWindow(0); }

void HostTestFailKeyValueWrites(int count) { g_failKeyValueWrites = std::max(count, 0); }

void HostTestFailContractorUpdates(int count) { g_failContractorUpdates = std::max(count, 0); }

}  // namespace lodrik
