// Product writes of the stand-in host: the product table's record written
// into (or deleted from) warehouse w's product file MMMg<w>.MGR, the calls
// around a write as the products dialog makes them, new product codes and
// the stock card file names.
//
// A write goes through the register's keyed write (the product number at
// byte 1022 is the key), which the register code makes crash-atomic: after
// a kill the file holds the product as before or as after the write.
#include "host/lodrik/goods/product_writes.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "hostapi/lodrik_exports.h"

namespace lodrik {

namespace {

constexpr int kProductRegister = 49;
constexpr int kProductIdOffset = 1022;
constexpr int kCodeOffset = 140;
constexpr int kSymbolOffset = 123;

std::mutex g_mutex;
std::string g_journal;
int g_failWrites = 0;

void Note(const std::string& line) {
  std::lock_guard lock(g_mutex);
  g_journal += line;
  g_journal += ';';
}

bool TakeFailure() {
  std::lock_guard lock(g_mutex);
  if (g_failWrites <= 0) return false;
  --g_failWrites;
  return true;
}

// The product file of a warehouse opened for a keyed write or delete.
struct ProductFile {
  RegisterDescriptor* d = nullptr;
  FILE* data = nullptr;
  FILE* index = nullptr;
  int32_t* table = nullptr;
  explicit ProductFile(int16_t warehouse) {
    d = HostGetRegisterDescriptor(kProductRegister);
    char name[300] = {};
    if (!d || !HostBuildRegisterFileName(warehouse, name, "MMM", ".MGR", 103)) return;
    int32_t count = 0;
    data = HostOpenRegisterFile(kProductRegister, name, d, &count);
  }
  ~ProductFile() {
    if (data) HostCloseRegisterFiles(1, &table, &data, &index);
  }
};

}  // namespace

int WriteOrDeleteProduct(int16_t warehouse, int32_t number) {
  if (TakeFailure()) return 0;
  ProductFile file(warehouse);
  if (!file.data || !file.d || file.d->recordSize != 1024 || !file.d->currentRecord) return 0;
  if (number != 0) {
    const int16_t key = static_cast<int16_t>(number);
    if (HostDeleteRecordKeyed(file.data, 0, kProductIdOffset, &key, sizeof key, file.d) != 1) return 0;
    Note("delete " + std::to_string(warehouse) + "/" + std::to_string(number));
    return 1;
  }
  int16_t key = 0;
  std::memcpy(&key, static_cast<const char*>(file.d->currentRecord) + kProductIdOffset, sizeof key);
  if (key == 0) return 0;  // a record without a number is no product
  const int r = HostWriteRecordKeyed(file.data, 0, kProductIdOffset, &key, sizeof key, file.d, file.d->currentRecord, 1);
  if (r != 1 && r != 2) return 0;
  Note("write " + std::to_string(warehouse) + "/" + std::to_string(key));
  return 1;
}

int HostPrepareProductRecord(void* record, const void* previous, const char* source) {
  if (!record) return -1;
  int16_t id = 0;
  std::memcpy(&id, static_cast<const char*>(record) + kProductIdOffset, sizeof id);
  Note("prepare " + std::to_string(id) + (previous ? " " + std::string(source ? source : "") : std::string(" new")));
  return 0;
}

int HostAfterProductWrite(int warehouse, const void* record, int, int) {
  int16_t id = 0;
  if (record) std::memcpy(&id, static_cast<const char*>(record) + kProductIdOffset, sizeof id);
  Note("after " + std::to_string(warehouse) + "/" + std::to_string(id));
  return 0;
}

void HostProductWriteFlag(int on) { Note("flag " + std::to_string(on)); }

int HostNewProductCodes(int warehouse, int group, int category, char* code, char* symbol) {
  // The stand-in numbers new codes from a counter of its own (kind 9).
  const int n = HostNextNumber(9);
  if (n < 0) return -1;
  (void)group;
  (void)category;
  char text[17];
  std::snprintf(text, sizeof text, "N%d-%05d", warehouse % 100, n % 100000);
  if (code) std::snprintf(code, 17, "%s", text);
  if (symbol) std::snprintf(symbol, 17, "%s", text);
  return 0;
}

char* HostProductCardFileName(int number, int warehouse, const char* mask, const char* extension, int kind, int digits,
                              char* out, int size) {
  if (!out || size <= 0 || !mask || !extension) return nullptr;
  out[0] = 0;
  for (const char* s : {mask, extension})
    if (std::strchr(s, '/') || std::strchr(s, '\\') || std::strstr(s, "..")) return nullptr;
  if (digits < 1 || digits > 9) digits = 5;
  char name[64];
  std::snprintf(name, sizeof name, "%s%c%d_%0*d%s", mask, kind > 32 && kind < 127 ? static_cast<char>(kind) : 'k',
                warehouse, digits, number, extension);
  char built[300] = {};
  // The data folder's path through the register naming (the name itself
  // carries no folder).
  if (!HostBuildRegisterFileName(0, built, "x", "", 0)) return nullptr;
  std::string path = built;
  const size_t slash = path.find_last_of('/');
  path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + name;
  if (path.size() + 1 > static_cast<size_t>(size)) return nullptr;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return out;
}

double HostConvertVat(int direction, int vatCode, double value, int scale) {
  const double rate = HostVatRate(vatCode);
  const double converted = direction == 1 ? value * 100 / (100 + rate) : value * (100 + rate) / 100;
  if (scale <= 0) return converted;
  return HostRoundMoney(converted / 10000, scale) * 10000;
}

const char* HostTestProductWrites(int clear) {
  static thread_local std::string copy;
  std::lock_guard lock(g_mutex);
  copy = g_journal;
  if (clear) g_journal.clear();
  return copy.c_str();
}

void HostTestFailProductWrites(int count) {
  std::lock_guard lock(g_mutex);
  g_failWrites = count;
}

}  // namespace lodrik
