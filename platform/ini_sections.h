#pragma once
// INI files read by section and written one value at a time: a section is
// read whole in the form of the Windows private-profile section reads
// (its lines, each ended by a zero byte); a write replaces or adds one key
// and puts the file aside and renames it over the old one, so a failed
// write leaves the old file as it was. Section and key names compare
// without regard to ASCII case; texts are bytes (no conversion).
#include <cstddef>
#include <map>
#include <optional>
#include <vector>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/ini_document.h"

namespace platform {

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

 private:
  std::string text_;
  // The first section of each name (folded: ASCII letters in lower case):
  // its lines' stretch of the text.
  std::unordered_map<std::string, std::pair<size_t, size_t>> sections_;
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
