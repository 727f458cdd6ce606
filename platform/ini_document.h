#pragma once
// One INI file in memory, kept line by line: other keys, comments and the
// file's line ends stay as they are when a value is set. Sections and keys
// match without regard to ASCII case; values are the bytes after '=' with
// the blanks around them removed; lines starting with ';' or '#' are
// comments. The host's INI store and the companions' settings files share
// it.
#include <optional>
#include <string>
#include <vector>

namespace platform {

class IniDocument {
 public:
  // A line ends at "\r\n", "\n" or a bare "\r"; the text is written back
  // with the line end of its first line, or with CR LF when crlfWhenNone is
  // set and the text has no line end yet.
  void Parse(const std::string& text, bool crlfWhenNone = false);
  std::string Text() const;

  bool HasSection(const std::string& section) const;
  std::optional<std::string> Get(const std::string& section, const std::string& key) const;
  // The lines of the first section of that name, blanks around them and
  // empty lines dropped; nothing when there is no such section.
  std::optional<std::vector<std::string>> SectionLines(const std::string& section) const;
  // Replaces the key's line, or adds it after the last line of its section
  // that is not blank (the section is added at the end of the file when
  // missing).
  void Set(const std::string& section, const std::string& key, const std::string& value);
  // False when there was no such key.
  bool Remove(const std::string& section, const std::string& key);

 private:
  // Index of the section's header line, or -1 (lines before any header form
  // the unnamed section, which is never looked up).
  int FindSection(const std::string& section) const;
  int FindKey(int sectionLine, const std::string& key) const;
  std::vector<std::string> lines_;
  bool endsWithNewline_ = true;
  bool crlf_ = false;  // the file's lines end in CR LF
};

// Section and key names compare like this: ASCII letters without regard to
// case, other bytes exactly.
bool SameIniName(const std::string& a, const std::string& b);

}  // namespace platform
