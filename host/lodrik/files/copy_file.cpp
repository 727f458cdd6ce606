// The host's whole-file copy: the copy is written aside, synced and renamed
// over the target, so the target is always either the old or the new file.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "host/lodrik/registers/registers.h"
#include "hostapi/lodrik_exports.h"

namespace lodrik {

int HostCopyFile(const char* from, const char* to, int) {
  if (!from || !*from || !to || !*to) return -1;
  const std::string source = reg::CanonicalPath(from), target = reg::CanonicalPath(to);
  if (source == target) return 0;
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return -1;
  const std::string aside = target + ".$$$";
  const int out = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    ::close(in);
    return -1;
  }
  bool ok = true;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0) ok = false;
    if (n <= 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  ::close(in);
  if (::fsync(out) != 0) ok = false;
  if (::close(out) != 0) ok = false;
  if (!ok || std::rename(aside.c_str(), target.c_str()) != 0) {
    std::remove(aside.c_str());
    return -1;
  }
  return 0;
}

}  // namespace lodrik
