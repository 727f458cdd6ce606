// File services of the host: data and log paths, shared opens, renames,
// file-name texts, date and time texts and code-page conversion.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <clocale>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <locale.h>
#include <string>

#include "host/lodrik/core/clock.h"
#include "host/lodrik/core/lodrik.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"
#include "platform/shared_open.h"

namespace lodrik {
namespace {

using platform::OpenShared;

// A UTF-8 text never needs more UTF-16 units than it has bytes, so size() + 1 units are enough.
// trubek_Convert takes and returns byte counts, hence the multiplication and the division by
// sizeof(char16_t). A negative result becomes an empty string.
std::u16string Utf16Of(const std::string& utf8) {
  std::u16string out(utf8.size() + 1, u'\0');
  int n = trubek_Convert(trubek::kUtf8, trubek::kUtf16, utf8.data(), static_cast<int>(utf8.size()), out.data(),
                         static_cast<int>(out.size() * sizeof(char16_t)));
  out.resize(n < 0 ? 0 : static_cast<size_t>(n) / sizeof(char16_t));
  return out;
}

std::string Utf8Of(const char16_t* text) {
  if (!text) return {};
  size_t n = 0;
  while (text[n]) ++n;
  // Three bytes per unit cover the worst case: a unit outside a surrogate pair takes at most three
  // in UTF-8, and a pair takes four for its two units.
  std::string out(n * 3 + 1, '\0');
  int r = trubek_Convert(trubek::kUtf16, trubek::kUtf8, text, static_cast<int>(n * sizeof(char16_t)), out.data(),
                         static_cast<int>(out.size()));
  out.resize(r < 0 ? 0 : static_cast<size_t>(r));
  return out;
}

// Windows-style separators of module paths become Linux ones.
std::string LinuxPath(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

}  // namespace

// Folder kind 0 is the data folder and 23 the log folder; other kinds fail. The result is the
// length in UTF-16 units without the terminator, or -1, and out is emptied first so a refused name
// leaves no old path in it. An empty name gives the folder itself.
int HostBuildDataPath(char16_t* out, int size, int folderKind, const char* name) {
  if (!out || size <= 0) return -1;
  out[0] = 0;
  std::filesystem::path folder;
  if (folderKind == 0)
    folder = Settings().dataFolder;
  else if (folderKind == 23)
    folder = LogFolder();
  else
    return -1;
  std::filesystem::path full = folder;
  if (name && *name) {
    std::filesystem::path rel(LinuxPath(ConvertText(trubek::kMazovia, trubek::kUtf8, name)));
    if (rel.is_absolute()) return -1;
    // Whole components are compared, so "a..b" passes while "x/../y" is refused. The separators
    // must already be converted here, or "x\..\y" would count as a single component.
    for (const auto& part : rel)
      if (part == "..") return -1;
    full /= rel;
  }
  const std::u16string text = Utf16Of(full.string());
  if (static_cast<int>(text.size()) + 1 > size) return -1;
  std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return static_cast<int>(text.size());
}

// Bit 0x04 of layout gives the year four digits instead of two, and bit 0x20 adds the seconds.
// Either buffer may be null when its text is not wanted.
int HostNowDateTime(char* dateText, int dateSize, char* timeText, int timeSize, int layout) {
  const std::time_t now = static_cast<std::time_t>(Clock::Now());
  std::tm tm{};
  localtime_r(&now, &tm);
  char date[32], time[32];
  if (layout & 0x04)
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  else
    std::snprintf(date, sizeof date, "%02d-%02d-%02d", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday);
  if (layout & 0x20)
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  else
    std::snprintf(time, sizeof time, "%02d:%02d", tm.tm_hour, tm.tm_min);
  int result = 0;
  if (dateText) {
    // The strict comparison keeps room for the terminator: the ten characters of a long date need
    // dateSize 11. A text that does not fit is emptied rather than cut, and the other one is still
    // filled although the result is -1.
    if (dateSize > static_cast<int>(std::strlen(date)))
      std::strcpy(dateText, date);
    else {
      if (dateSize > 0) dateText[0] = 0;
      result = -1;
    }
  }
  if (timeText) {
    if (timeSize > static_cast<int>(std::strlen(time)))
      std::strcpy(timeText, time);
    else {
      if (timeSize > 0) timeText[0] = 0;
      result = -1;
    }
  }
  return result;
}

int HostConvertCodePage(int fromCodePage, int toCodePage, const void* in, int inBytes, void* out, int outBytes) {
  return trubek_Convert(fromCodePage, toCodePage, in, inBytes, out, outBytes);
}

FILE* HostOpenFileNarrow(const char* path, const char* mode, int shareFlag, int, int) {
  if (!path) return nullptr;
  return OpenShared(LinuxPath(ConvertText(trubek::kMazovia, trubek::kUtf8, path)), mode, shareFlag);
}

FILE* HostOpenFileWide(const char16_t* path, const char* mode, int shareFlag, int, int) {
  if (!path) return nullptr;
  return OpenShared(LinuxPath(Utf8Of(path)), mode, shareFlag);
}

int HostCloseFile(FILE* file) { return file ? std::fclose(file) : -1; }

// A null path turns into an empty text in Utf8Of and is refused. RENAME_NOREPLACE makes the test
// for an existing target and the rename one step, so no other process can create the target in
// between.
int HostRenameFile(const char16_t* from, const char16_t* to) {
  const std::string a = LinuxPath(Utf8Of(from)), b = LinuxPath(Utf8Of(to));
  if (a.empty() || b.empty()) return -1;
  // Never over an existing file: the old one would be lost.
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0 ? 0 : -1;
}


// Gives the index of the last dot in the last path component, or the whole length when there is
// none, so a caller can cut or insert at that position. "/a.b/x.log" gives 6; "/a.b/log" gives 8,
// because each separator forgets the dots before it.
int HostFindExtension(const char16_t* path) {
  if (!path) return 0;
  int length = 0, dot = -1;
  for (; path[length]; ++length) {
    if (path[length] == u'/' || path[length] == u'\\')
      dot = -1;
    else if (path[length] == u'.')
      dot = length;
  }
  // A leading dot of a file name ("/x/.log") is not an extension.
  if (dot > 0 && (path[dot - 1] == u'/' || path[dot - 1] == u'\\')) dot = -1;
  return dot < 0 ? length : dot;
}

int HostBackupStamp(char16_t* out, int size) {
  if (!out || size <= 0) return -1;
  const std::time_t now = static_cast<std::time_t>(Clock::Now());
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "_%04d%02d%02d_%02d%02d%02d.LOG", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  // The stamp has 20 characters for a four-digit year, so size must be at least 21. It is plain
  // ASCII, which is why widening it char by char below is enough.
  const int n = static_cast<int>(std::strlen(stamp));
  if (n + 1 > size) {
    out[0] = 0;
    return -1;
  }
  for (int i = 0; i <= n; ++i) out[i] = static_cast<char16_t>(stamp[i]);
  return n;
}

// The name is checked after formatting, inside HostBuildDataPath, so an argument that brings in
// ".." or a leading slash is refused too. An empty formatted text counts as a failure.
int HostFormatFilePath(char16_t* out, int size, const char* format, va_list args) {
  if (out && size > 0) out[0] = 0;
  const std::string name = FormatV(format, args);
  if (name.empty()) return -1;
  return HostBuildDataPath(out, size, 0, name.c_str());
}

int HostProgramFilePath(char16_t* out, int size, const char* name) {
  if (!out || size <= 0) return -1;
  out[0] = 0;
  const std::string file = name ? ConvertText(trubek::kMazovia, trubek::kUtf8, name) : std::string();
  // Only a bare file name is accepted, since the result must lie directly beside the program; a
  // null name arrives here as an empty one.
  if (file.empty() || file == "." || file == ".." || file.find_first_of("/\\") != std::string::npos) return -1;
  const std::filesystem::path full = std::filesystem::path(HostProgramPath()).parent_path() / file;
  const std::u16string text = Utf16Of(full.string());
  if (static_cast<int>(text.size()) + 1 > size) return -1;
  std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return static_cast<int>(text.size());
}

FILE* HostOpenFileShared(const char16_t* path, const char* mode, int shareFlag, int option, int limit, int, int, int,
                         int) {
  return HostOpenFileWide(path, mode, shareFlag, option, limit);
}

int HostPutText(const char* text, FILE* file) {
  if (!text || !file) return -1;
  return std::fputs(text, file) < 0 ? -1 : 0;
}

// Numbers in files are written in the "C" locale whatever the program's
// locale (a display toolkit sets it from the environment).
int HostPrintToFile(FILE* file, const char* format, va_list args) {
  if (!file || !format) return -1;
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  // uselocale switches the calling thread only, so other threads keep their number format. The
  // previous locale has to be put back after formatting; under one with a decimal comma 1.5 would
  // be written as "1,5".
  const locale_t before = ::uselocale(c);
  const std::string text = FormatV(format, args);
  ::uselocale(before);
  if (text.empty()) return 0;
  return std::fwrite(text.data(), 1, text.size(), file) == text.size() ? static_cast<int>(text.size()) : -1;
}

// The text lives in one buffer per thread and is valid until that thread's next call, so a caller
// needing two texts at once must copy the first.
const char* HostWideToText(const char16_t* text) {
  static thread_local std::string keep;
  keep = ConvertText(trubek::kUtf8, trubek::kMazovia, Utf8Of(text));
  return keep.c_str();
}

int HostErrnoMessage(int error, int systemError, const char* format, const char* text, int style) {
  std::string message = Format(format ? format : "%d %d %s", error, systemError, text ? text : "");
  char reason[256] = "";
  // This strerror_r returns the text's address, which need not be the buffer passed in, so the
  // returned pointer is used and not reason.
  const char* why = ::strerror_r(error, reason, sizeof reason);
  message += ConvertText(trubek::kUtf8, trubek::kMazovia, why ? why : "");
  return HostMessageBox(ConvertText(trubek::kUtf8, trubek::kMazovia, "Błąd").c_str(), message.c_str(), style);
}

}  // namespace lodrik
