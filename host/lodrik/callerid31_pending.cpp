// Minimal stand-ins of two shared host functions (the handheld exchange
// work brings the real ones): a log line appended to its file, a control's
// link address recorded.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "host/lodrik/lodrik.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {
namespace {
std::mutex g_mutex;
std::map<int, std::string> g_urls;
}  // namespace

void HostWriteLogFile(const char* fileName, const char* line) {
  if (!fileName || !*fileName || !line) return;
  std::string path = ConvertText(trubek::kMazovia, trubek::kUtf8, fileName);
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path[0] != '/') path = Settings().dataFolder + "/" + path;
  const std::string text = std::string(line) + "\n";
  std::lock_guard lock(g_mutex);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return;
  const off_t before = ::lseek(fd, 0, SEEK_END);
  // One write of the whole line; a short one is taken back, so readers
  // never find half a line.
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) && before >= 0)
    (void)::ftruncate(fd, before);
  ::close(fd);
}

int HostSetControlUrl(int controlId, const char* url) {
  std::lock_guard lock(g_mutex);
  g_urls[controlId] = url ? url : "";
  return 0;
}

}  // namespace lodrik
