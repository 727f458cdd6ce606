// The module's small files replaced whole in the data folder (the closing
// journal of a bill among them).
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "host/lodrik/lodrik.h"
#include "host/lodrik/step_points.h"
#include "host/lodrik/store.h"
#include "hostapi/lodrik_exports.h"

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

}  // namespace lodrik
