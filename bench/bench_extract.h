#pragma once
// One run of the closed-bill extract as its list window's F4 makes it: the
// open extract register emptied (its header's count set to 0), then filled
// for the stored period (the period dialog confirmed). Answers the lines
// written; aborts when they are not `expected`. The register is made
// empty the first time.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/reports/closed_extract.h"
#include "module/core/register_catalogue.h"

namespace bench {

inline int32_t RunClosedBillExtract(const std::string& file, int64_t expected) {
  using namespace mesora;
  if (!HostFileStamp(file.c_str(), nullptr, nullptr) &&
      !HostWriteRegisterFile(file.c_str(), ModuleDescriptor(1280), nullptr, 0))
    std::abort();
  int32_t count = 0;
  FILE* f = HostOpenRegisterFile(GASTRO_WYCIAG_ZAMKNIETYCH, file.c_str(), ModuleDescriptor(1280), &count);
  if (!f || HostWriteRegisterHeader(f, 0) != 1) std::abort();
  count = 0;
  HostTestSetDialogScript("click 20481\n");
  const int32_t written = PrintClosedBillsReport(f, &count);
  std::fclose(f);
  if (written != expected) {
    std::fprintf(stderr, "extract: %d lines, %lld expected\n", written, static_cast<long long>(expected));
    std::abort();
  }
  return written;
}

// The extract's writes in a floor: `bytes` written plainly into the file
// at `path` (emptied first), a megabyte at a time, not synced: the
// register's appends and its header's commit are journalled against a
// kill, not synced.
inline void WriteExtractFloor(const std::string& path, int64_t bytes) {
  static const std::vector<char> chunk(size_t(1) << 20, 'x');
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) std::abort();
  for (int64_t left = bytes; left > 0;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(left, int64_t(chunk.size())));
    if (::write(fd, chunk.data(), n) != static_cast<ssize_t>(n)) std::abort();
    left -= int64_t(n);
  }
  ::close(fd);
}

}  // namespace bench
