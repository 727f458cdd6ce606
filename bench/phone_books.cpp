// The text phone book's index: built for 200,000 t30s records beside one
// read of the book and one synced write of an index of its size, and a
// search beside the reads of its entries.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "module/callerid/phone_books.h"

namespace {

constexpr int kRecords = 200000;
constexpr int kLength = 155;

const std::string& Folder() {
  static const std::string folder = [] {
    const std::string f = bench::UseFolder("phone_books") + "/";
    std::string book(static_cast<size_t>(kRecords) * kLength, ' ');
    for (int i = 0; i < kRecords; ++i) {
      char* r = book.data() + static_cast<size_t>(i) * kLength;
      char number[16];
      // Numbers in no order, as a directory lists subscribers by name.
      std::snprintf(number, sizeof number, "(22) %07d", 1000000 + (i * 7919) % kRecords);
      std::memcpy(r + 102, number, 12);
      std::snprintf(r + 7, 40, "Abonent %d", i);
      r[7 + std::strlen(r + 7)] = ' ';
    }
    std::FILE* out = std::fopen((f + "t30s.txt").c_str(), "wb");
    if (!out || std::fwrite(book.data(), 1, book.size(), out) != book.size()) std::abort();
    std::fclose(out);
    return f;
  }();
  return folder;
}

void BM_PhoneBookIndex(benchmark::State& state) {
  const std::string f = Folder();
  for (auto _ : state) {
    std::filesystem::remove(f + "t30s.inx");
    mesora::BuildPhoneBookIndex("", f.c_str(), "t30s", kLength, 102);
  }
  state.SetBytesProcessed(state.iterations() * bench::FileSize(f + "t30s.txt"));
}
BENCHMARK(BM_PhoneBookIndex)->Unit(benchmark::kMillisecond);

// The floor of the build: the book read once and an index of its size
// (17 bytes a record) written beside it, synced and renamed over it.
void BM_Floor_PhoneBookIndex(benchmark::State& state) {
  std::vector<char> buffer;
  const std::string index(static_cast<size_t>(kRecords) * sizeof(mesora::PhoneBookIndexEntry), '\0');
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench::ReadWhole(Folder() + "t30s.txt", buffer));
    bench::ReplaceWhole(Folder() + "t30s.floor.inx", index);
  }
  state.SetBytesProcessed(state.iterations() * bench::FileSize(Folder() + "t30s.txt"));
}
BENCHMARK(BM_Floor_PhoneBookIndex)->Unit(benchmark::kMillisecond);

void BM_PhoneBookSearch(benchmark::State& state) {
  const std::string index = Folder() + "t30s.inx";
  if (!std::filesystem::exists(index)) mesora::BuildPhoneBookIndex("", Folder().c_str(), "t30s", kLength, 102);
  int i = 0;
  for (auto _ : state) {
    char key[16];
    std::snprintf(key, sizeof key, "(22) %07d", 1000000 + (i++ * 131) % kRecords);
    mesora::PhoneBookIndexEntry e{};
    if (mesora::SearchPhoneBookIndex(key, index.c_str(), &e) < 0) std::abort();
  }
}
BENCHMARK(BM_PhoneBookSearch)->Unit(benchmark::kMicrosecond);

// The floor of a search: opening the index and 18 reads of one entry.
void BM_Floor_PhoneBookSearch(benchmark::State& state) {
  const std::string index = Folder() + "t30s.inx";
  if (!std::filesystem::exists(index)) mesora::BuildPhoneBookIndex("", Folder().c_str(), "t30s", kLength, 102);
  for (auto _ : state) {
    const int fd = ::open(index.c_str(), O_RDONLY | O_CLOEXEC);
    char entry[17];
    for (int k = 0; k < 18; ++k) benchmark::DoNotOptimize(::pread(fd, entry, sizeof entry, (k * 9973 % kRecords) * 17));
    ::close(fd);
  }
}
BENCHMARK(BM_Floor_PhoneBookSearch)->Unit(benchmark::kMicrosecond);

}  // namespace
