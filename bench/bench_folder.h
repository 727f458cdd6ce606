#pragma once
// Benchmark data lives in one temporary folder per run (inside the folder
// ORVANTA_DATA names when it is set, else in /tmp), removed when the
// program ends; each benchmark works in a subfolder of it as the host's
// data folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/core/log.h"

namespace bench {

inline const std::string& Root() {
  // Never freed: the clean-up at exit still needs it.
  static const std::string* const root = [] {
    std::string base = "/tmp";
    if (const char* data = std::getenv("ORVANTA_DATA"); data && *data) base = data;
    std::string pattern = base + "/mesora-bench-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    return new std::string(pattern);
  }();
  static const bool cleanUp = std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(Root(), ec);
  }) == 0;
  (void)cleanUp;
  return *root;
}

// Makes the subfolder the host's data folder; answers its path.
inline std::string UseFolder(const std::string& name) {
  const std::string folder = Root() + "/" + name;
  std::filesystem::create_directories(folder);
  HostTestSetDataFolder(folder.c_str());
  mesora::ReopenLogPaths();
  return folder;
}

inline int64_t FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

inline void SyncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) std::abort();
  ::close(fd);
}

// Reads a whole file in large reads into buffer; answers the bytes read.
inline int64_t ReadWhole(const std::string& path, std::vector<char>& buffer) {
  constexpr size_t kChunk = 1 << 20;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  int64_t total = 0;
  if (buffer.size() < kChunk) buffer.resize(kChunk);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), kChunk);
    if (n < 0) std::abort();
    if (n == 0) break;
    total += n;
  }
  ::close(fd);
  return total;
}

// Writes bytes beside path, syncs them and renames them over it: the floor
// of a file the program replaces whole.
inline void ReplaceWhole(const std::string& path, const std::string& bytes) {
  const std::string aside = path + ".aside";
  const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0)
    std::abort();
  ::close(fd);
  if (std::rename(aside.c_str(), path.c_str()) != 0) std::abort();
}

}  // namespace bench
