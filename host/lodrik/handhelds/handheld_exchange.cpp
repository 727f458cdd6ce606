// The handheld exchange folder's file services: a folder of the settings
// (not the data folder), its files listed, moved and removed, and the
// handhelds' packages written as zip archives with libzip.
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "host/lodrik/files/folder_names.h"
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/core/step_points.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {
namespace {

namespace fs = std::filesystem;

// A module path (Mazovia, '\' or '/') as the path Linux takes.
std::string NativeOf(const char* path) {
  // A null path becomes the empty string. Converting to UTF-8 first means the backslash swap can't
  // hit part of a longer character, since UTF-8 uses bytes from 0x80 up for those.
  std::string native = ConvertText(trubek::kMazovia, trubek::kUtf8, path ? path : "");
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

unsigned char Fold(unsigned char c) { return c < 0x80 ? static_cast<unsigned char>(std::tolower(c)) : c; }

// '*' and '?' over bytes, letter case not compared (ASCII letters).
bool Matches(const char* mask, const char* name) {
  if (!*mask) return !*name;
  // The star tries every tail of the name, the empty one included, so the end check comes after
  // the recursive try. With "*.TXT" and "a.txt" the first try fails at 'a'; the second, from
  // ".txt", matches.
  if (*mask == '*') {
    for (const char* n = name;; ++n) {
      if (Matches(mask + 1, n)) return true;
      if (!*n) return false;
    }
  }
  // Mask left over at the end of the name fails here, so '?' needs a byte to stand for.
  if (!*name) return false;
  if (*mask != '?' && Fold(static_cast<unsigned char>(*mask)) != Fold(static_cast<unsigned char>(*name)))
    return false;
  return Matches(mask + 1, name + 1);
}

}  // namespace

// Returns the bytes the list needs, or -1. Names are sorted, each ends in a zero, and one more
// zero closes the list: "A.TXT" and "B.TXT" need 6 + 6 + 1 = 13. A null or too small buffer is
// left untouched, so a caller can ask for the size first; no match gives 1.
int HostListFolderFiles(const char* folder, const char* mask, char* out, int size) {
  const auto all = ModuleFileNames(NativeOf(folder));
  if (!all) return -1;
  const std::string wanted = mask ? mask : "*";
  std::vector<std::string> names;
  for (const std::string& plain : *all)
    if (Matches(wanted.c_str(), plain.c_str())) names.push_back(plain);
  std::sort(names.begin(), names.end());
  size_t need = 1;
  for (const auto& n : names) need += n.size() + 1;
  if (need > 0x7fffffff) return -1;
  if (out && size >= static_cast<int>(need)) {
    char* p = out;
    for (const auto& n : names) {
      std::memcpy(p, n.c_str(), n.size() + 1);
      p += n.size() + 1;
    }
    *p = '\0';
  }
  return static_cast<int>(need);
}

int HostRemoveFileNarrow(const char* path) {
  if (!path || !*path) return -1;
  std::error_code ec;
  steps::Point(steps::kRemove, "wymiana: usunięcie");
  // A path that doesn't exist sets no error, so it counts as removed; a folder that still holds
  // files gives -1.
  fs::remove(NativeOf(path), ec);
  return ec ? -1 : 0;
}

int HostMakeFolderNarrow(const char* path) {
  if (!path || !*path) return -1;
  std::error_code ec;
  const fs::path folder = NativeOf(path);
  fs::create_directories(folder, ec);
  // The folder's presence decides the result, so one that already existed succeeds and a plain
  // file of that name fails.
  return fs::is_directory(folder, ec) ? 0 : -1;
}

int HostMoveFileNarrow(const char* from, const char* to, int replace) {
  if (!from || !to || !*from || !*to) return -1;
  const fs::path source = NativeOf(from), target = NativeOf(to);
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) return -1;
  if (fs::exists(target, ec)) {
    // A folder as target is refused even when replacing is allowed.
    if (!replace || fs::is_directory(target, ec)) return -1;
  }
  steps::Point(steps::kRename, "wymiana: przeniesienie");
  fs::rename(source, target, ec);
  if (!ec) return 0;
  if (ec != std::errc::cross_device_link) return -1;
  // Another file system: a copy beside the target, renamed into place, so
  // the target is never seen half-written.
  fs::path aside = target;
  aside += ".move";
  fs::copy_file(source, aside, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    fs::remove(aside, ec);
    return -1;
  }
  fs::rename(aside, target, ec);
  if (ec) {
    fs::remove(aside, ec);
    return -1;
  }
  // The target is already complete here, so the result stays 0 whatever this removal reports.
  fs::remove(source, ec);
  return 0;
}

// Packs the files named in a null-terminated list, relative to folder. Returns 0 or a libzip error
// code, not the -1 of the other calls.
int HostZipFiles(const char* archive, const char* folder, const char** names) {
  if (!archive || !folder || !names) return ZIP_ER_INVAL;
  const std::string target = NativeOf(archive);
  const std::string base = NativeOf(folder);
  std::error_code ec;
  // The old archive goes first, so a failed run doesn't leave it to be taken for the new one.
  fs::remove(target, ec);
  int error = 0;
  zip_t* zip = zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) return error ? error : ZIP_ER_OPEN;
  for (const char** name = names; *name; ++name) {
    const fs::path file = fs::path(base) / NativeOf(*name);
    zip_source_t* source = zip_source_file(zip, file.c_str(), 0, -1);
    const std::string stored = NativeOf(*name);
    if (!source || !fs::is_regular_file(file, ec) ||
        zip_file_add(zip, stored.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS) < 0) {
      // libzip owns the source only once the add succeeds; until then it is freed here.
      if (source) zip_source_free(source);
      // Read before the discard, which frees the error with the archive. A missing file sets no
      // libzip error, hence the fallback to ZIP_ER_READ.
      error = zip_error_code_zip(zip_get_error(zip));
      zip_discard(zip);
      fs::remove(target, ec);
      return error ? error : ZIP_ER_READ;
    }
  }
  // An archive with no entries is not written by libzip: the handheld gets
  // an empty archive all the same.
  if (zip_get_num_entries(zip, 0) == 0) {
    zip_discard(zip);
    static const unsigned char kEmpty[22] = {0x50, 0x4b, 0x05, 0x06};
    FILE* f = std::fopen(target.c_str(), "wb");
    if (!f) return ZIP_ER_OPEN;
    const bool ok = std::fwrite(kEmpty, 1, sizeof kEmpty, f) == sizeof kEmpty;
    // The close runs first, so the file is closed even after a short write.
    return std::fclose(f) == 0 && ok ? 0 : ZIP_ER_WRITE;
  }
  // libzip reads the added files and writes the archive only now, so read and disk errors can
  // surface here. A failed close leaves the handle open, hence the discard.
  if (zip_close(zip) != 0) {
    error = zip_error_code_zip(zip_get_error(zip));
    zip_discard(zip);
    fs::remove(target, ec);
    return error ? error : ZIP_ER_WRITE;
  }
  return 0;
}

}  // namespace lodrik
