// The text phone books of a directory edition and their index files.
// Each book is a file of fixed-width records; its index is a sorted file of
// 17-byte entries (the number field and the record number), made on the
// first search and written aside and renamed, so a search never meets half
// an index.
#include "module/callerid/phone_books.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/callerid/settings.h"
#include "module/core/log.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

constexpr int kWaitTemplate = 31880;
constexpr int kModulePage = 1, kWindowsPage = 3, kUtf8Page = 6;
constexpr size_t kKeyBytes = 12;

struct Book {
  const char* name;
  int recordLength;
  int numberAt, nameAt, nameLength, townAt, townLength, streetAt, streetLength;
};
constexpr Book kBooks[] = {{"t30s", 155, 102, 7, 53, 123, 30, 60, 38}, {"t01s", 571, 525, 14, 216, 250, 24, 401, 48}};

}  // namespace

std::string SystemPath(const std::string& path) {
  std::string out(path.size() * 3 + 1, '\0');
  const int n = HostConvertCodePage(kModulePage, kUtf8Page, path.data(), static_cast<int>(path.size()), out.data(),
                                    static_cast<int>(out.size()));
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

namespace {

off_t FileLength(const std::string& systemPath) {
  struct stat st {};
  return ::stat(systemPath.c_str(), &st) == 0 ? st.st_size : -1;
}

int CompareKeys(const char* a, const char* b) { return ::strncasecmp(a, b, kKeyBytes); }

// A key as strncasecmp sees it: each byte folded as it folds them, zero
// from the key's end on, as big-endian words (the last four bytes above
// the entry's place in the book): two keys compare as CompareKeys compares
// them, equal keys by their place.
struct FoldedKey {
  uint64_t high, low;
  size_t Entry() const { return static_cast<uint32_t>(low); }
};
static_assert(kKeyBytes == 12);

FoldedKey FoldKey(const char* key, uint32_t entry, const unsigned char* fold) {
  unsigned char folded[kKeyBytes] = {};
  for (size_t i = 0; i < kKeyBytes && key[i]; ++i) folded[i] = fold[static_cast<unsigned char>(key[i])];
  FoldedKey k{0, 0};
  for (size_t i = 0; i < 8; ++i) k.high = k.high << 8 | folded[i];
  for (size_t i = 8; i < kKeyBytes; ++i) k.low = k.low << 8 | folded[i];
  k.low = k.low << 32 | entry;
  return k;
}

// The keys in order, equal ones in the order given: a sort by 16 bits of
// the key at a time from the last on, each pass keeping the order of the
// one before (a pass where every key has the same 16 bits is left out).
void SortFoldedKeys(std::vector<FoldedKey>& keys) {
  std::vector<FoldedKey> other(keys.size());
  std::vector<uint32_t> counts(size_t(1) << 16);
  const auto digit = [](const FoldedKey& k, int pass) {
    return pass < 2 ? static_cast<uint32_t>(k.low >> (32 + 16 * pass)) & 0xFFFF
                    : static_cast<uint32_t>(k.high >> (16 * (pass - 2))) & 0xFFFF;
  };
  for (int pass = 0; pass < 6; ++pass) {
    std::fill(counts.begin(), counts.end(), 0);
    for (const FoldedKey& k : keys) ++counts[digit(k, pass)];
    if (!keys.empty() && counts[digit(keys[0], pass)] == keys.size()) continue;
    uint32_t at = 0;
    for (uint32_t& c : counts) {
      const uint32_t n = c;
      c = at;
      at += n;
    }
    for (const FoldedKey& k : keys) other[counts[digit(k, pass)]++] = k;
    keys.swap(other);
  }
}

// A field of a record as text: at most `width` bytes (and the buffer),
// blanks trimmed at the end, recoded to the module's code page.
void TakeField(const std::vector<char>& record, int at, int length, size_t width, char* out, size_t size) {
  std::string t(record.data() + at, strnlen(record.data() + at, static_cast<size_t>(length)));
  if (t.size() > width) t.resize(width);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
  PutText(out, size, t.c_str());
  HostRecodeText(out, kWindowsPage, kModulePage);
}

}  // namespace

namespace {
void NoStep(const char*) {}
}  // namespace

PhoneBookWriteStep& PhoneBookWriteStepHook() {
  static PhoneBookWriteStep hook = &NoStep;
  return hook;
}

int IsUnsearchablePhoneNumber(const char* number) {
  if (!number || std::strlen(number) <= 6) return 1;
  for (const char* p = number; *p; ++p)
    if (*p < '0' || *p > '9') return 1;
  return 0;
}

void DropTrunkZero(char* number) {
  if (number && number[0] == '0' && std::strlen(number) > 5) std::memmove(number, number + 1, std::strlen(number));
}

void PhoneBookKey(const char* number, char* key, int size) {
  std::string n(number ? number : "");
  if (!n.empty() && n[0] == '0') n.erase(0, 1);
  const std::string area = n.substr(0, std::min<size_t>(2, n.size()));
  const std::string rest = n.size() > 2 ? n.substr(2) : std::string();
  std::snprintf(key, static_cast<size_t>(size), "(%s) %s", area.c_str(), rest.c_str());
}

int BuildPhoneBookIndex(const char* drive, const char* folder, const char* book, int recordLength, int numberOffset) {
  MESORA_TRACE(-810901);
  if (recordLength <= 0 || numberOffset < 0 || numberOffset + static_cast<int>(kKeyBytes) > recordLength) return 0;
  const std::string base = std::string(drive ? drive : "") + (folder ? folder : "") + (book ? book : "");
  const std::string data = SystemPath(base + ".txt"), index = SystemPath(base + ".inx");
  const off_t dataLength = FileLength(data);
  if (dataLength < 0) return 0;
  const off_t records = dataLength / recordLength;
  // A whole index stays (even when the book changed since); one cut short
  // or listing records past the data is made again.
  const off_t indexLength = FileLength(index);
  if (indexLength >= 0 && indexLength % sizeof(PhoneBookIndexEntry) == 0 &&
      indexLength / static_cast<off_t>(sizeof(PhoneBookIndexEntry)) <= records)
    return 0;
  std::FILE* in = std::fopen(data.c_str(), "rb");
  if (!in) return 0;
  std::vector<PhoneBookIndexEntry> entries;
  try {
    entries.reserve(static_cast<size_t>(records));
  } catch (const std::bad_alloc&) {
    std::fclose(in);
    ModuleLogF("%s", "Brak pamięci"_mz);
    return 0;
  }
  ModuleLogF("%s", "Tworzenie pliku indeksowego telefonów"_mz);
  // Whole records, many at a time: the book ends at its last whole record.
  const size_t perRead = std::max<size_t>(1, (size_t(1) << 20) / static_cast<size_t>(recordLength));
  std::vector<char> block(perRead * static_cast<size_t>(recordLength));
  for (int32_t i = 0; i < records;) {
    const size_t want = std::min<size_t>(perRead, static_cast<size_t>(records - i));
    const size_t got = std::fread(block.data(), static_cast<size_t>(recordLength), want, in);
    for (size_t r = 0; r < got; ++r, ++i) {
      PhoneBookIndexEntry e{};
      std::memcpy(e.key, block.data() + r * static_cast<size_t>(recordLength) + numberOffset, kKeyBytes);
      e.record = i;
      entries.push_back(e);
      if (i % 4096 == 0) {
        HostProgressSetPosition(static_cast<int>(i * 100 / std::max<off_t>(records, 1)));
        HostProgressUpdate();
      }
    }
    if (got < want) break;
  }
  std::fclose(in);
  ModuleLogF("%s", "Sortowanie telefonów"_mz);
  // By key, equal keys in the book's order (as a stable sort by
  // CompareKeys leaves them): sorted through folded keys.
  try {
    std::vector<FoldedKey> keys;
    keys.reserve(entries.size());
    unsigned char fold[256];
    for (int c = 0; c < 256; ++c) fold[c] = static_cast<unsigned char>(std::tolower(c));
    for (size_t i = 0; i < entries.size(); ++i)
      keys.push_back(FoldKey(entries[i].key, static_cast<uint32_t>(i), fold));
    SortFoldedKeys(keys);
    std::vector<PhoneBookIndexEntry> sorted;
    sorted.reserve(entries.size());
    for (const FoldedKey& k : keys) sorted.push_back(entries[k.Entry()]);
    entries.swap(sorted);
  } catch (const std::bad_alloc&) {
    // Without room for the keys: sorted in place.
    std::stable_sort(entries.begin(), entries.end(), [](const PhoneBookIndexEntry& a, const PhoneBookIndexEntry& b) {
      return CompareKeys(a.key, b.key) < 0;
    });
  }
  const std::string aside = index + ".new";
  std::FILE* out = std::fopen(aside.c_str(), "wb");
  bool ok = out != nullptr;
  // Written in two halves: a write cut short is one of them.
  const size_t half = entries.size() / 2;
  if (ok && half) ok = std::fwrite(entries.data(), sizeof(PhoneBookIndexEntry), half, out) == half;
  if (ok) ok = std::fflush(out) == 0;
  if (ok) PhoneBookWriteStepHook()("W indeks: zapis");
  if (ok && entries.size() > half)
    ok = std::fwrite(entries.data() + half, sizeof(PhoneBookIndexEntry), entries.size() - half, out) ==
         entries.size() - half;
  if (out) {
    ok = std::fflush(out) == 0 && ok;
    if (ok) PhoneBookWriteStepHook()("S indeks: sync");
    ok = ok && ::fsync(fileno(out)) == 0;
    ok = std::fclose(out) == 0 && ok;
  }
  if (ok) PhoneBookWriteStepHook()("R indeks: zmiana nazwy");
  if (!ok || std::rename(aside.c_str(), index.c_str()) != 0) {
    std::remove(aside.c_str());
    ModuleLogF("Nie zapisano indeksu %s", (base + ".inx").c_str());
  }
  return 0;
}

int SearchPhoneBookIndex(const char* key, const char* indexFile, PhoneBookIndexEntry* entry) {
  MESORA_TRACE(-810902);
  const std::string path = SystemPath(indexFile ? indexFile : "");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -2;
  struct stat st {};
  const off_t n = ::fstat(fd, &st) == 0 ? st.st_size / static_cast<off_t>(sizeof(PhoneBookIndexEntry)) : 0;
  char wanted[kKeyBytes + 1] = {};
  std::strncpy(wanted, key ? key : "", kKeyBytes);
  // Halving over the sorted entries: about log2(n) reads of one entry.
  off_t low = 0, high = n - 1;
  int answer = -1;
  while (low <= high) {
    const off_t p = low + (high - low) / 2;
    PhoneBookIndexEntry e{};
    if (::pread(fd, &e, sizeof e, p * static_cast<off_t>(sizeof e)) != static_cast<ssize_t>(sizeof e)) break;
    e.key[kKeyBytes] = 0;
    const int c = CompareKeys(wanted, e.key);
    if (c == 0) {
      if (entry) *entry = e;
      answer = static_cast<int>(p);
      break;
    }
    if (c < 0)
      high = p - 1;
    else
      low = p + 1;
  }
  ::close(fd);
  return answer;
}

int LookUpInTextPhoneBooks(const char* number, char* name, char* town, char* street, const char* path,
                           char* message) {
  MESORA_TRACE(-810903);
  if (IsUnsearchablePhoneNumber(number)) return 0;
  HostProgressShow(kWaitTemplate, "Proszę czekać..."_mz);
  char key[32] = {};
  PhoneBookKey(number, key, sizeof key);
  if (message) PutText(message, kBookMessageSize, number);
  // The drive and the folder of the path, its last separator kept.
  const std::string p(path ? path : "");
  std::string drive, folder;
  size_t from = 0;
  if (p.size() >= 2 && p[1] == ':') {
    drive = p.substr(0, 2);
    from = 2;
  }
  const size_t slash = p.find_last_of("\\/");
  if (slash != std::string::npos && slash >= from) folder = p.substr(from, slash + 1 - from);
  for (const Book& b : kBooks) BuildPhoneBookIndex(drive.c_str(), folder.c_str(), b.name, b.recordLength, b.numberAt);
  name[0] = town[0] = street[0] = 0;
  int answer = 0;
  for (const Book& b : kBooks) {
    const std::string base = drive + folder + b.name;
    PhoneBookIndexEntry e{};
    const int at = SearchPhoneBookIndex(key, (base + ".inx").c_str(), &e);
    if (at == -2) {
      // A book without its index ends the search: the later book is not
      // consulted.
      if (message) PutText(message, kBookMessageSize, (base + ".inx").c_str());
      answer = 2;
      break;
    }
    if (at < 0) continue;
    std::FILE* data = std::fopen(SystemPath(base + ".txt").c_str(), "rb");
    if (!data) {
      if (message) PutText(message, kBookMessageSize, (base + ".txt").c_str());
      answer = 3;
      break;
    }
    std::vector<char> record(static_cast<size_t>(b.recordLength), 0);
    const bool whole = std::fseek(data, static_cast<long>(e.record) * b.recordLength, SEEK_SET) == 0 &&
                       std::fread(record.data(), 1, record.size(), data) == record.size();
    std::fclose(data);
    // A record that cannot be read whole is found with empty texts.
    if (whole) {
      TakeField(record, b.nameAt, b.nameLength, static_cast<size_t>(b.nameLength), name, kBookNameSize);
      TakeField(record, b.townAt, b.townLength, 25, town, kBookPlaceSize);
      TakeField(record, b.streetAt, b.streetLength, 25, street, kBookPlaceSize);
    }
    answer = 1;
    break;
  }
  if (answer == 0 && message) PutText(message, kBookMessageSize, key);
  HostProgressHide(0);
  return answer;
}

// The books the station configured: "CallerID"/"Param", as the caller-ID
// dialog writes it (its defaults when the key is missing).
const char* TextPhoneBookPath() {
  static thread_local char path[kPathSize];
  CallerIdSettings settings;
  LoadCallerIdOptions(&settings);
  PutText(path, FieldText(settings.textBookPath).c_str());
  return path;
}

const char* PhoneBookDatabasePath() {
  static thread_local char path[kPathSize];
  CallerIdSettings settings;
  LoadCallerIdOptions(&settings);
  PutText(path, FieldText(settings.databasePath).c_str());
  return path;
}

int LookUpPhoneNumber(const char* number, char* name, char* town, char* street) {
  MESORA_TRACE(-810904);
  char message[kBookMessageSize] = {};
  if (LookUpInTextPhoneBooks(number, name, town, street, TextPhoneBookPath(), message) == 1) return 1;
  return LookUpInPhoneBookDatabase(number, name, town, street, PhoneBookDatabasePath(), message);
}

}  // namespace mesora
