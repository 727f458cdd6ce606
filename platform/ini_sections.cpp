#include "platform/ini_sections.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <strings.h>
#include <vector>

namespace platform {
namespace {

// The file's bytes, read straight into the text (its size taken first, so
// one block holds them); nothing when it does not open. A read that fails
// keeps what came before it (a folder reads as empty).
std::optional<std::string> WholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  const size_t told = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  // One byte more than the size told, so the end is seen by a read of
  // nothing rather than after the text has grown.
  std::string text(told + 1, '\0');
  size_t have = 0;
  for (;;) {
    if (have == text.size()) text.resize(text.size() * 2 + 4096);
    const ssize_t n = ::read(fd, text.data() + have, text.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  ::close(fd);
  text.resize(have);
  return text;
}

}  // namespace

namespace {

char FoldedChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A hash that names equal but for the case of ASCII letters share: each
// byte is taken with its 0x20 bit set (a letter's lower case), eight at a
// time.
uint32_t FoldedHash(std::string_view name) {
  const char* p = name.data();
  const size_t n = name.size();
  uint64_t a = 0, b = 0;
  if (n >= 8) {
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + n - 8, 8);
    for (size_t i = 8; i + 8 < n; i += 8) {  // the middle of a long name
      uint64_t m;
      std::memcpy(&m, p + i, 8);
      a = (a ^ (m | 0x2020202020202020ULL)) * 0x9E3779B97F4A7C15ULL;
    }
  } else if (n >= 4) {
    uint32_t x, y;
    std::memcpy(&x, p, 4);
    std::memcpy(&y, p + n - 4, 4);
    a = x, b = y;
  } else {
    for (size_t i = 0; i < n; ++i) a = a << 8 | static_cast<unsigned char>(p[i]);
  }
  a |= 0x2020202020202020ULL;
  b |= 0x2020202020202020ULL;
  uint64_t h = (a * 0x9E3779B97F4A7C15ULL) ^ (b * 0xC2B2AE3D27D4EB4FULL) ^ n;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ULL;
  return static_cast<uint32_t>(h >> 32);
}

bool SameFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (SameBytes(a, b)) return true;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldedChar(a[i]) != FoldedChar(b[i])) return false;
  return true;
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

// Where the line that starts at p (n bytes on) ends: its first "\n" or
// "\r", else n.
inline __attribute__((always_inline)) size_t LineEnd(const char* p, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
    if (m != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(m)));
  }
#endif
  while (i < n && p[i] != '\n' && p[i] != '\r') ++i;
  return i;
}

}  // namespace

std::optional<IniSections> IniSections::Load(const std::string& path) {
  auto text = WholeFile(path);
  if (!text) return std::nullopt;
  return Of(std::move(*text));
}

const IniSections::Header* IniSections::Find(std::string_view name, uint32_t hash) const {
  if (table_.empty()) return nullptr;
  const size_t mask = table_.size() - 1;
  for (size_t i = (hash * 0x9E3779B1u) >> (32 - tableBits_);; i = (i + 1) & mask) {
    const uint32_t slot = table_[i];
    if (slot == 0) return nullptr;
    const Header& h = headers_[slot - 1];
    if (h.hash == hash && SameFolded(std::string_view(text_).substr(h.nameAt, h.nameLength), name)) return &h;
  }
}

inline __attribute__((always_inline)) void IniSections::Add(size_t nameAt, size_t nameLength, size_t from, size_t* open) {
  const std::string_view name = std::string_view(text_).substr(nameAt, nameLength);
  const uint32_t hash = FoldedHash(name);
  if ((headers_.size() + 1) * 2 > table_.size()) {
    tableBits_ = table_.empty() ? 6 : tableBits_ + 1;
    table_.assign(size_t(1) << tableBits_, 0);
    const size_t mask = table_.size() - 1;
    for (size_t k = 0; k < headers_.size(); ++k) {
      size_t i = (headers_[k].hash * 0x9E3779B1u) >> (32 - tableBits_);
      while (table_[i] != 0) i = (i + 1) & mask;
      table_[i] = static_cast<uint32_t>(k + 1);
    }
  }
  // One probe finds a section of the name or the free slot for this one.
  const size_t mask = table_.size() - 1;
  size_t i = (hash * 0x9E3779B1u) >> (32 - tableBits_);
  for (; table_[i] != 0; i = (i + 1) & mask) {
    const Header& h = headers_[table_[i] - 1];
    if (h.hash == hash && SameFolded(std::string_view(text_).substr(h.nameAt, h.nameLength), name)) {
      *open = SIZE_MAX;
      return;
    }
  }
  headers_.push_back(Header{nameAt, nameLength, from, text_.size(), hash});
  table_[i] = static_cast<uint32_t>(headers_.size());
  *open = headers_.size() - 1;
}

IniSections IniSections::Of(std::string text) {
  IniSections s;
  s.text_ = std::move(text);
  const char* t = s.text_.data();
  const size_t n = s.text_.size();
  // Lines end at "\r\n", "\n" or a bare "\r", as IniDocument::Parse
  // splits them. The header lines (those whose text, blanks dropped, is
  // "[" ... "]" ...) are found by their "[": one at the start of a line or
  // after blanks only. `open` is the section whose lines are being passed,
  // if it is the first of its name.
  size_t open = SIZE_MAX;
  // Room for a header every 48 bytes, the table's and the list's (more
  // grow them).
  s.headers_.reserve(n / 48 + 8);
  s.tableBits_ = 6;
  while ((size_t(1) << s.tableBits_) < 2 * s.headers_.capacity()) ++s.tableBits_;
  s.table_.assign(size_t(1) << s.tableBits_, 0);
  s.holdsZero_ = std::memchr(t, 0, n) != nullptr;
  for (size_t pos = 0; pos < n;) {
    const void* found = std::memchr(t + pos, '[', n - pos);
    if (!found) break;
    const size_t at = static_cast<size_t>(static_cast<const char*>(found) - t);
    size_t lineStart = at;
    while (lineStart > 0 && Blank(t[lineStart - 1])) --lineStart;
    if (lineStart > 0 && t[lineStart - 1] != '\n' && t[lineStart - 1] != '\r') {
      pos = at + 1;
      continue;
    }
    const size_t lineEnd = at + 1 + LineEnd(t + at + 1, n - at - 1);
    pos = lineEnd;
    size_t close = at + 1;
    while (close < lineEnd && t[close] != ']') ++close;
    if (close == lineEnd) continue;
    size_t nameAt = at + 1, nameEnd = close;
    while (nameAt < nameEnd && Blank(t[nameAt])) ++nameAt;
    while (nameEnd > nameAt && Blank(t[nameEnd - 1])) --nameEnd;
    // A header ends the open section where its line begins; its own
    // section's lines begin after its line's end.
    if (open != SIZE_MAX) s.headers_[open].to = lineStart;
    const size_t next = lineEnd == n ? n : lineEnd + (t[lineEnd] == '\r' && lineEnd + 1 < n && t[lineEnd + 1] == '\n' ? 2 : 1);
    s.Add(nameAt, nameEnd - nameAt, next, &open);
  }
  return s;
}

std::optional<std::string> IniSections::Section(const std::string& section, size_t maxBytes) const {
  const Header* h = Find(section, FoldedHash(section));
  if (!h) return std::nullopt;
  Lines lines = LinesAt(*h, maxBytes);
  std::string out;
  std::string_view line;
  while (lines.Next(&line)) {
    out.append(line);
    out.push_back('\0');
  }
  return out;
}

std::optional<IniSections::Lines> IniSections::LinesOf(std::string_view section, size_t maxBytes) {
  // headers_ holds the first section of each name only: one of the name is
  // the one.
  const Header* h = nullptr;
  if (next_ < headers_.size() &&
      SameFolded(std::string_view(text_).substr(headers_[next_].nameAt, headers_[next_].nameLength), section))
    h = &headers_[next_];
  else
    h = Find(section, FoldedHash(section));
  if (!h) return std::nullopt;
  next_ = static_cast<size_t>(h - headers_.data()) + 1;
  return LinesAt(*h, maxBytes);
}

IniSections::Lines IniSections::LinesAt(const Header& h, size_t maxBytes) const {
  // The stretch starts after its header's line (the header itself is not
  // in it) and ends where the next header's line begins.
  Lines lines;
  lines.rest_ = std::string_view(text_).substr(h.from, h.to - h.from);
  lines.room_ = maxBytes;
  return lines;
}

// The lines (ended as IniDocument::Parse ends them), blanks around them and
// empty ones dropped; the first that does not fit the room ends them.
bool IniSections::Lines::Next(std::string_view* line) {
  const char* p = rest_.data();
  const char* const end = p + rest_.size();
  // Blanks before a line, empty lines and lines of blanks alone are passed
  // over in one: none of them gives a line.
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
  if (p == end) {
    rest_ = std::string_view();
    return false;
  }
  const size_t n = static_cast<size_t>(end - p);
  const size_t stop = LineEnd(p, n);
  size_t length = stop;
  while (Blank(p[length - 1])) --length;  // the line holds a byte that is no blank
  if (stop == n)
    rest_ = std::string_view();
  else
    rest_ = std::string_view(p + stop + 1, n - stop - 1);  // a "\n" after a "\r" goes with the next blanks
  if (length + 1 > room_) {
    rest_ = std::string_view();
    return false;
  }
  room_ -= length + 1;
  *line = std::string_view(p, length);
  return true;
}

std::optional<std::string> ReadIniSection(const std::string& path, const std::string& section, size_t maxBytes) {
  const auto file = IniSections::Load(path);
  if (!file) return std::nullopt;
  return file->Section(section, maxBytes);
}

std::optional<std::string> ReadIniValue(const std::string& path, const std::string& section, const std::string& key) {
  const auto text = WholeFile(path);
  if (!text) return std::nullopt;
  IniDocument doc;
  doc.Parse(*text);
  return doc.Get(section, key);
}

bool WriteIniValue(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value) {
  IniDocument doc;
  doc.Parse(WholeFile(path).value_or(std::string()), true);
  doc.Set(section, key, value);
  const std::string text = doc.Text();
  const std::string aside = path + ".tmp" + std::to_string(::getpid());
  const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      ::close(fd);
      ::unlink(aside.c_str());
      return false;
    }
    written += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0 || std::rename(aside.c_str(), path.c_str()) != 0) {
    ::unlink(aside.c_str());
    return false;
  }
  return true;
}

}  // namespace platform
