// A text phone book of a directory edition and its index file as found on
// disk: any bytes in the book, an index cut short or pointing past the
// book. The lookup answers one of its codes with bounded texts, and the
// index it leaves is whole, sorted and within the book.
//
// Input: a flag byte (bit 0: the t01s book instead of t30s, bit 1: the
// rest after the first '|' is a stale index left beside the book), the
// number looked up up to a line break, then the book's bytes.
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_data_folder.h"
#include "module/callerid/phone_books.h"

namespace {

void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string folder = FuzzDataFolder("phone_books") + "/";
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t eol = rest.find('\n');
  std::string number = rest.substr(0, std::min<size_t>(eol == std::string::npos ? rest.size() : eol, 24));
  std::string book = eol == std::string::npos ? std::string() : rest.substr(eol + 1);
  std::string staleIndex;
  if (flags & 2) {
    const size_t bar = book.find('|');
    if (bar != std::string::npos) {
      staleIndex = book.substr(bar + 1);
      book.resize(bar);
    }
  }
  const bool big = flags & 1;
  const char* name = big ? "t01s" : "t30s";
  const size_t recordLength = big ? 571 : 155;
  for (const char* n : {"t30s", "t01s"}) {
    std::remove((folder + n + ".txt").c_str());
    std::remove((folder + n + ".inx").c_str());
  }
  Put(folder + name + ".txt", book);
  if (flags & 2) Put(folder + name + ".inx", staleIndex);

  char who[mesora::kBookNameSize + 8], town[mesora::kBookPlaceSize + 8], street[mesora::kBookPlaceSize + 8];
  char message[mesora::kBookMessageSize + 8];
  std::memset(who, 'x', sizeof who);
  std::memset(town, 'x', sizeof town);
  std::memset(street, 'x', sizeof street);
  std::memset(message, 0, sizeof message);
  const int answer =
      mesora::LookUpInTextPhoneBooks(number.c_str(), who, town, street, (folder + "ksiazka.txt").c_str(), message);
  if (answer < 0 || answer > 3) std::abort();
  if (answer == 1 && (strnlen(who, sizeof who) >= mesora::kBookNameSize ||
                      strnlen(town, sizeof town) >= mesora::kBookPlaceSize ||
                      strnlen(street, sizeof street) >= mesora::kBookPlaceSize))
    std::abort();
  if (strnlen(message, sizeof message) >= mesora::kBookMessageSize) std::abort();

  // The index left beside the book: whole entries, sorted, within it.
  if (mesora::IsUnsearchablePhoneNumber(number.c_str())) return 0;
  const std::string index = Read(folder + name + ".inx");
  const size_t records = book.size() / recordLength;
  if (index.size() % sizeof(mesora::PhoneBookIndexEntry) != 0) std::abort();
  const size_t entries = index.size() / sizeof(mesora::PhoneBookIndexEntry);
  if (entries > records) std::abort();
  if (!(flags & 2) || staleIndex.size() % sizeof(mesora::PhoneBookIndexEntry) != 0 ||
      staleIndex.size() / sizeof(mesora::PhoneBookIndexEntry) > records) {
    // Made here: one entry per record, in key order.
    if (entries != records) std::abort();
    std::vector<mesora::PhoneBookIndexEntry> e(entries);
    if (entries) std::memcpy(e.data(), index.data(), index.size());
    for (size_t i = 0; i < entries; ++i) {
      if (e[i].record < 0 || static_cast<size_t>(e[i].record) >= records) std::abort();
      if (i > 0 && ::strncasecmp(e[i - 1].key, e[i].key, 12) > 0) std::abort();
    }
  }
  return 0;
}
