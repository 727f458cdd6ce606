// The module's small files replaced whole in the data folder (the closing
// journal of a bill among them), their folders listed, and claims on keys
// of a claim file (a bill's closing held by one process and thread).
#include <fcntl.h>
#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host/lodrik/files/folder_names.h"
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/core/step_points.h"
#include "host/lodrik/files/store.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {

namespace {

// The full path of a name inside the data folder; "" for a name that
// would leave it.
std::string DataPath(const char* name) {
  if (!name || !*name || name[0] == '/') return {};
  const std::filesystem::path rel(name);
  for (const auto& part : rel)
    if (part == "..") return {};
  return (std::filesystem::path(Settings().dataFolder.empty() ? "." : Settings().dataFolder) / rel).string();
}

}  // namespace

int HostReplaceDataFile(const char* name, const void* bytes, int size) {
  const std::string path = DataPath(name);
  if (path.empty() || size < 0 || (!bytes && size > 0)) return -1;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  return ReplaceFile(path, std::string(static_cast<const char*>(bytes), static_cast<size_t>(size))) ? 0 : -1;
}

int HostReadDataFile(const char* name, void* out, int size) {
  const std::string path = DataPath(name);
  if (path.empty() || size < 0) return -2;
  bool missing = false;
  const auto text = ReadWholeFile(path, &missing);
  if (!text) return missing ? -1 : -2;
  if (text->size() > static_cast<size_t>(size)) return -2;
  if (!text->empty()) std::memcpy(out, text->data(), text->size());
  return static_cast<int>(text->size());
}

int HostRemoveDataFile(const char* name) {
  const std::string path = DataPath(name);
  if (path.empty()) return -1;
  steps::Point(steps::kRemove, "plik: usunięcie");
  return ::unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : -1;
}

int HostListDataFolder(const char* folder, const char* mask, HostFolderEntryFn each, void* context) {
  if (!folder || !each) return -1;
  const std::string path = DataPath(ConvertText(trubek::kMazovia, trubek::kUtf8, folder).c_str());
  if (path.empty()) return -1;
  // The names are taken whole first: the callback may change the folder.
  bool missing = false;
  const auto all = ModuleFileNames(path, &missing);
  if (!all) return missing ? 0 : -1;
  const std::string wanted = mask && *mask ? mask : "*";
  std::vector<std::string> names;
  for (const std::string& plain : *all)
    if (::fnmatch(wanted.c_str(), plain.c_str(), FNM_CASEFOLD | FNM_NOESCAPE) == 0) names.push_back(plain);
  std::sort(names.begin(), names.end());
  int handed = 0;
  for (const std::string& name : names) {
    ++handed;
    if (each(context, name.c_str()) != 0) break;
  }
  return handed;
}

namespace {

// The claims held: number -> the descriptor whose lock is the claim (an
// open file description's lock, so claims of one process exclude each
// other too, and closing one descriptor ends only its own).
std::mutex g_claimsMutex;
std::map<int, int>* g_claims = new std::map<int, int>;
int g_lastClaim = 0;

}  // namespace

int HostClaimDataKey(const char* name, int key) {
  const std::string path = DataPath(name);
  if (path.empty() || key < 0) return -1;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = key;
  lock.l_len = 1;
  int r;
  while ((r = ::fcntl(fd, F_OFD_SETLK, &lock)) != 0 && errno == EINTR) {
  }
  if (r != 0) {
    const bool held = errno == EAGAIN || errno == EACCES;
    ::close(fd);
    return held ? 0 : -1;
  }
  std::lock_guard guard(g_claimsMutex);
  do {
    g_lastClaim = g_lastClaim >= 0x3FFFFFFF ? 1 : g_lastClaim + 1;
  } while (g_claims->count(g_lastClaim));
  (*g_claims)[g_lastClaim] = fd;
  return g_lastClaim;
}

int HostReleaseDataClaim(int claim) {
  int fd = -1;
  {
    std::lock_guard guard(g_claimsMutex);
    auto it = g_claims->find(claim);
    if (it == g_claims->end()) return -1;
    fd = it->second;
    g_claims->erase(it);
  }
  ::close(fd);
  return 0;
}

}  // namespace lodrik
