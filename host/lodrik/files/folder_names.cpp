/*
 * Lists a folder's regular files under their Mazovia names; a listing that breaks off gives
 * nothing, never a partial list.
 */
#include "host/lodrik/files/folder_names.h"

#include <filesystem>
#include <system_error>

#include "host/lodrik/core/lodrik.h"
#include "hostapi/trubek.h"

namespace lodrik {

std::optional<std::vector<std::string>> ModuleFileNames(const std::string& folder, bool* missing) {
  namespace fs = std::filesystem;
  if (missing) *missing = false;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    if (missing) *missing = ec == std::errc::no_such_file_or_directory;
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::nullopt;
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    const std::string native = it->path().filename().string();
    const std::string plain = ConvertText(trubek::kUtf8, trubek::kMazovia, native);
    // Converting back must restore the same bytes, or the name would not lead to this file.
    if (plain.empty() || ConvertText(trubek::kMazovia, trubek::kUtf8, plain) != native) continue;
    names.push_back(plain);
  }
  // A failed increment turns the iterator into the end one, so the loop stops before its own
  // check.
  if (ec) return std::nullopt;
  return names;
}

}  // namespace lodrik
