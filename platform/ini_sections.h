#pragma once
// INI files read by section and written one value at a time: a section is
// read whole in the form of the Windows private-profile section reads
// (its lines, each ended by a zero byte); a write replaces or adds one key
// and puts the file aside and renames it over the old one, so a failed
// write leaves the old file as it was. Section and key names compare
// without regard to ASCII case; texts are bytes (no conversion).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <vector>
#include <string>
#include <string_view>
#include <utility>

#include "platform/ini_document.h"

namespace platform {

// Whether two texts hold the same bytes; short ones (the lines and names of
// INI files) are compared in place.
inline bool SameBytes(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  const char *p = a.data(), *q = b.data();
  if (n >= 8 && n <= 16) {
    uint64_t x0, y0, x1, y1;
    std::memcpy(&x0, p, 8), std::memcpy(&y0, q, 8);
    std::memcpy(&x1, p + n - 8, 8), std::memcpy(&y1, q + n - 8, 8);
    return ((x0 ^ y0) | (x1 ^ y1)) == 0;
  }
  if (n >= 4 && n < 8) {
    uint32_t x0, y0, x1, y1;
    std::memcpy(&x0, p, 4), std::memcpy(&y0, q, 4);
    std::memcpy(&x1, p + n - 4, 4), std::memcpy(&y1, q + n - 4, 4);
    return ((x0 ^ y0) | (x1 ^ y1)) == 0;
  }
  return std::memcmp(p, q, n) == 0;
}

// A file's sections read once, for many section reads of one moment: the
// text is kept whole with where the first section of each name begins and
// ends, so a read looks at that section's lines only.
class IniSections {
 public:
  // Nothing when the file cannot be read.
  static std::optional<IniSections> Load(const std::string& path);
  // The sections of a text (lines as IniDocument splits them).
  static IniSections Of(std::string text);
  // As ReadIniSection below.
  std::optional<std::string> Section(const std::string& section, size_t maxBytes) const;
  // The same lines one by one, without their zero bytes.
  class Lines {
   public:
    // The next line; false after the last.
    bool Next(std::string_view* line);

   private:
    friend class IniSections;
    std::string_view rest_;
    size_t room_ = 0;  // of the maxBytes, what the lines so far left
  };
  // Nothing when the section is missing. Sections read in the order of the
  // file are found without a look-up: each read looks first at the section
  // after the last one found (so a read changes this object).
  std::optional<Lines> LinesOf(std::string_view section, size_t maxBytes);
  // Whether the text holds a zero byte (which would end a line of the
  // sections' text as well).
  bool HoldsZeroBytes() const { return holdsZero_; }

 private:
  // The first section of a name: where its name stands in the text and its
  // lines' stretch.
  struct Header {
    size_t nameAt, nameLength, from, to;
    uint32_t hash;
  };
  const Header* Find(std::string_view name, uint32_t hash) const;
  Lines LinesAt(const Header& h, size_t maxBytes) const;
  void Add(size_t nameAt, size_t nameLength, size_t from, size_t* open);

  std::string text_;
  std::vector<Header> headers_;
  // Open addressing over headers_ by the name folded to lower-case ASCII:
  // index + 1, 0 for a free slot; a power of two in size.
  std::vector<uint32_t> table_;
  int tableBits_ = 0;
  size_t next_ = 0;  // the header after the last one LinesOf found
  bool holdsZero_ = false;
};

// The section's lines without the header ("key=value" and other lines as
// written, blanks around them and empty lines dropped), each ended by a
// zero byte, at most maxBytes bytes of whole lines; nothing when the file
// or the section is missing.
std::optional<std::string> ReadIniSection(const std::string& path, const std::string& section, size_t maxBytes);
// The value of key in section (blanks around it dropped).
std::optional<std::string> ReadIniValue(const std::string& path, const std::string& section, const std::string& key);
// Sets key=value in section (made when missing): false when the file could
// not be written (it is then unchanged).
bool WriteIniValue(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value);

}  // namespace platform
