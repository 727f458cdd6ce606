// File services of the hotel exchanges: the path rule for folders named in
// the settings, text files read in whatever encoding their writer chose,
// and ISO dates as the host's date texts.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "host/lodrik/core/lodrik.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {
namespace {

namespace fs = std::filesystem;

// Steps from lead byte to lead byte; the lead's range tells how many continuation bytes must
// follow. Empty and plain ASCII text pass.
bool ValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int more;
    if (c < 0x80) more = 0;
    else if (c >= 0xC2 && c <= 0xDF) more = 1;
    else if (c >= 0xE0 && c <= 0xEF) more = 2;
    else if (c >= 0xF0 && c <= 0xF4) more = 3;
    else return false;
    // A sequence cut off by the end of the text fails here, which also keeps the loop below inside
    // the string: a lone 0xC5 has i = 0 and more = 1, and 0 + 1 >= 1.
    if (i + static_cast<size_t>(more) >= s.size() && more > 0) return false;
    for (int k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0xC0) != 0x80) return false;
    i += static_cast<size_t>(more) + 1;
  }
  return true;
}

// A path of the module's as Linux names it, or "" when it is refused.
std::string LocalPathOf(const char* path) {
  if (!path || !*path) return {};
  // Converted before the path is taken apart, so the parts are compared and joined as UTF-8.
  std::string text = ConvertText(trubek::kMazovia, trubek::kUtf8, path);
  for (char& c : text)
    if (c == '\\') c = '/';
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.empty()) return {};
  fs::path rel;
  fs::path root;
  if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':') {
    // A drive: its folder under the drives folder.
    const char* drives = std::getenv("ORVANTA_DRIVES");
    root = drives && *drives ? fs::path(drives) : fs::path(Settings().dataFolder) / "dyski";
    root /= std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(text[0]))));
    // relative_path drops the leading slash. Joined with an absolute path, operator/ would discard
    // root. So "C:\Dane\x" gives root <drives>/c and rel Dane/x.
    rel = fs::path(text.substr(2)).relative_path();
  } else if (text.front() == '/') {
    root = "/";
    rel = fs::path(text).relative_path();
  } else {
    root = Settings().dataFolder;
    rel = fs::path(text);
  }
  // Compares whole parts, so "a..b" passes while "a/../b" is refused outright rather than
  // resolved.
  for (const auto& part : rel)
    if (part == "..") return {};
  fs::path full = root / rel;
  // Trailing slashes go, so "C:\Dane" and "C:\Dane\" give the same text; a lone "/" is kept.
  std::string out = full.string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// Holds a whole file in memory behind the void* the callers get; at is the byte offset of the next
// unread line.
struct TextReader {
  std::string content;  // UTF-8 or the default code page
  size_t at = 0;
  // The code page the file was found in, which for UTF-16 is not the one content is held in.
  int codePage = trubek::kUtf8;
};

}  // namespace

// All or nothing: a path that does not fit with its zero leaves out empty and returns -1. A path
// of 20 bytes needs a size of 21.
int HostLocalPath(char* out, int size, const char* path) {
  if (out && size > 0) out[0] = 0;
  const std::string local = LocalPathOf(path);
  if (local.empty() || !out || static_cast<int>(local.size()) + 1 > size) return -1;
  std::memcpy(out, local.c_str(), local.size() + 1);
  return static_cast<int>(local.size());
}

int HostEnsureDirectory(const char* path) {
  const std::string local = LocalPathOf(path);
  if (local.empty()) return -1;
  std::error_code ec;
  fs::create_directories(local, ec);
  // The result is judged by what stands there now, so an existing folder succeeds and a plain file
  // of that name gives -1.
  return fs::is_directory(local, ec) ? 0 : -1;
}

// Opens path as given, without the path rule of LocalPathOf. The reader returned belongs to the
// caller until HostCloseTextReader.
void* HostOpenTextReader(const char* path, int defaultCodePage) {
  if (!path || !*path) return nullptr;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  auto* r = new TextReader;
  r->content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    delete r;
    return nullptr;
  }
  const std::string& c = r->content;
  if (c.rfind("\xEF\xBB\xBF", 0) == 0) {
    r->at = 3;
    r->codePage = trubek::kUtf8;
  } else if (c.rfind("\xFF\xFE", 0) == 0) {
    // UTF-16 (little-endian): held as UTF-8 from here on.
    r->codePage = trubek::kUtf16;
    std::string units = c.substr(2);
    if (units.size() % 2) units.pop_back();
    // Two bytes of UTF-16 become at most three of UTF-8, so twice the byte count is enough: 10
    // bytes are 5 units, at most 15 bytes, in a buffer of 28.
    std::string utf8(units.size() * 2 + 8, '\0');
    const int n = trubek_Convert(trubek::kUtf16, trubek::kUtf8, units.data(), static_cast<int>(units.size()),
                                 utf8.data(), static_cast<int>(utf8.size()));
    // A failed conversion still yields a reader, but an empty one whose first read returns -1.
    utf8.resize(n < 0 ? 0 : static_cast<size_t>(n));
    r->content = utf8;
  } else if (ValidUtf8(c)) {
    r->codePage = trubek::kUtf8;
  } else {
    // The default counts only when the bytes are not valid UTF-8; a pure ASCII file is reported as
    // UTF-8 whatever the default.
    r->codePage = defaultCodePage > 0 ? defaultCodePage : trubek::kUtf8;
  }
  return r;
}

// Returns the line's full length after conversion, 0 for an empty line and -1 at the end. A result
// of size or more means the line was cut; its rest is gone, since at has already moved past it.
int HostReadTextLine(void* reader, char* out, int size, int codePage) {
  if (out && size > 0) out[0] = 0;
  auto* r = static_cast<TextReader*>(reader);
  if (!r || r->at >= r->content.size()) return -1;
  size_t end = r->content.find('\n', r->at);
  if (end == std::string::npos) end = r->content.size();
  std::string line = r->content.substr(r->at, end - r->at);
  // "a\nb" and "a\nb\n" both give two lines: after a final newline at equals the size, and the
  // next call ends.
  r->at = end < r->content.size() ? end + 1 : end;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const int from = r->codePage == trubek::kUtf16 ? trubek::kUtf8 : r->codePage;
  if (from != codePage && !line.empty()) line = ConvertText(from, codePage, line);
  if (out && size > 0) {
    const size_t n = std::min(line.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, line.data(), n);
    out[n] = 0;
  }
  return static_cast<int>(line.size());
}

int HostTextReaderCodePage(void* reader) {
  const auto* r = static_cast<const TextReader*>(reader);
  return r ? r->codePage : -1;
}

void HostCloseTextReader(void* reader) { delete static_cast<TextReader*>(reader); }

int HostIsoDateToDateText(char* out, int size, const char* iso) {
  if (out && size > 0) out[0] = 0;
  if (!out || size < 9 || !iso) return -1;
  const char* p = iso;
  while (*p == ' ') ++p;
  int y = 0, m = 0, d = 0;
  // Stops at the first wrong character, so a short text ends the check at its zero and nothing
  // beyond it is read.
  for (int i = 0; i < 10; ++i) {
    const char c = p[i];
    if (i == 4 || i == 7) {
      if (c != '-') return -1;
    } else if (!std::isdigit(static_cast<unsigned char>(c))) {
      return -1;
    }
  }
  y = std::atoi(std::string(p, 4).c_str());
  m = std::atoi(std::string(p + 5, 2).c_str());
  d = std::atoi(std::string(p + 8, 2).c_str());
  for (const char* q = p + 10; *q; ++q)
    if (*q != ' ') return -1;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be in range before it indexes kDays below.
  if (y < 1900 || m < 1 || m > 12 || d < 1) return -1;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (d > kDays[m - 1] + (m == 2 && leap ? 1 : 0)) return -1;
  // "2024-02-29" becomes "24.02.29": eight characters and the zero, hence the minimum size of 9.
  std::snprintf(out, static_cast<size_t>(size), "%02d.%02d.%02d", y % 100, m, d);
  return 0;
}

}  // namespace lodrik
