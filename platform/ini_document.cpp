/*
 * Holds INI text as a list of lines without their line ends, and reads or edits single entries in
 * place. Parse fills the list and Text joins it again, using the line-end style and final-newline
 * flag that Parse recorded. Nothing is indexed: each lookup scans for the section's header with
 * FindSection, then for the key with FindKey up to the next header. The first match wins in both,
 * so later duplicates are neither read nor changed.
 */
#include "platform/ini_document.h"

#include <cctype>

namespace platform {

namespace {

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

bool SameNameImpl(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    // Case is folded only when both bytes are ASCII; bytes from 128 up, such as those of UTF-8
    // letters, must be identical.
    if (x < 128 && y < 128 ? std::tolower(x) != std::tolower(y) : x != y) return false;
  }
  return true;
}

bool IsComment(const std::string& t) { return !t.empty() && (t[0] == ';' || t[0] == '#'); }

// The section name of a header line "[name]", or nullopt.
std::optional<std::string> HeaderName(const std::string& line) {
  std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  // Whatever follows the first ']' is ignored, so "[ a ] x" names the section "a", and "[]" gives
  // an empty name rather than nullopt.
  size_t close = t.find(']');
  if (close == std::string::npos) return std::nullopt;
  return Trim(t.substr(1, close - 1));
}

// The key of a line "key=value", or nullopt.
std::optional<std::string> KeyName(const std::string& line) {
  std::string t = Trim(line);
  // A line starting with '[' is never a key, even when it lacks the ']' that would make it a
  // header.
  if (t.empty() || IsComment(t) || t[0] == '[') return std::nullopt;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return Trim(t.substr(0, eq));
}

}  // namespace

bool SameIniName(const std::string& a, const std::string& b) { return SameNameImpl(a, b); }

// A line ends at "\r\n", "\n" or a bare "\r" (an editor shows each as a line
// break, so no key may hide behind one); a file is written back with the
// line end of its first line.
void IniDocument::Parse(const std::string& text, bool crlfWhenNone) {
  lines_.clear();
  const size_t firstBreak = text.find_first_of("\r\n");
  crlf_ = firstBreak == std::string::npos ? crlfWhenNone : text.compare(firstBreak, 2, "\r\n") == 0;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    lines_.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    // CR LF is stepped over as one break; taken as two it would add an empty line after every
    // line.
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  // A final line end adds no empty entry to lines_, so this flag is what lets Text put it back.
  endsWithNewline_ = text.empty() || text.back() == '\n' || text.back() == '\r';
}

std::string IniDocument::Text() const {
  std::string out;
  for (size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i];
    if (i + 1 < lines_.size() || endsWithNewline_) out += crlf_ ? "\r\n" : "\n";
  }
  return out;
}

int IniDocument::FindSection(const std::string& section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    auto name = HeaderName(lines_[i]);
    if (name && SameIniName(*name, section)) return static_cast<int>(i);
  }
  return -1;
}

int IniDocument::FindKey(int sectionLine, const std::string& key) const {
  // The search starts below the header, so sectionLine has to be a real index from FindSection;
  // callers turn away -1 first.
  for (size_t i = static_cast<size_t>(sectionLine) + 1; i < lines_.size(); ++i) {
    if (HeaderName(lines_[i])) break;
    auto name = KeyName(lines_[i]);
    if (name && SameIniName(*name, key)) return static_cast<int>(i);
  }
  return -1;
}

bool IniDocument::HasSection(const std::string& section) const { return FindSection(section) >= 0; }

std::optional<std::string> IniDocument::Get(const std::string& section, const std::string& key) const {
  int s = FindSection(section);
  if (s < 0) return std::nullopt;
  int k = FindKey(s, key);
  if (k < 0) return std::nullopt;
  const std::string& line = lines_[static_cast<size_t>(k)];
  // Cut at the first '=', as KeyName does, so "a = b=c" yields "b=c". A key with nothing after '='
  // yields an empty string, not nullopt.
  return Trim(line.substr(line.find('=') + 1));
}

void IniDocument::Set(const std::string& section, const std::string& key, const std::string& value) {
  const std::string line = key + "=" + value;
  int s = FindSection(section);
  if (s < 0) {
    if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.push_back("");
    lines_.push_back("[" + section + "]");
    lines_.push_back(line);
    endsWithNewline_ = true;
    return;
  }
  int k = FindKey(s, key);
  if (k >= 0) {
    // The whole line is replaced, including any spacing around the old '='.
    lines_[static_cast<size_t>(k)] = line;
    return;
  }
  // After the section's last line that is not blank.
  size_t end = static_cast<size_t>(s) + 1;
  while (end < lines_.size() && !HeaderName(lines_[end])) ++end;
  // Steps back over trailing blank lines so the gap before the next section survives: with the
  // header at 4, a key at 5, a blank at 6 and the next header at 7, the new line goes in at 6. It
  // stops just below the header, so an empty section works too.
  size_t at = end;
  while (at > static_cast<size_t>(s) + 1 && Trim(lines_[at - 1]).empty()) --at;
  lines_.insert(lines_.begin() + static_cast<long>(at), line);
  if (at + 1 == lines_.size()) endsWithNewline_ = true;
}

bool IniDocument::Remove(const std::string& section, const std::string& key) {
  int s = FindSection(section);
  if (s < 0) return false;
  int k = FindKey(s, key);
  if (k < 0) return false;
  // Only the first match goes; a later duplicate in the same section would then be the one Get
  // finds.
  lines_.erase(lines_.begin() + k);
  return true;
}

std::optional<std::vector<std::string>> IniDocument::SectionLines(const std::string& section) const {
  const int s = FindSection(section);
  if (s < 0) return std::nullopt;
  std::vector<std::string> out;
  for (size_t i = static_cast<size_t>(s) + 1; i < lines_.size() && !HeaderName(lines_[i]); ++i) {
    // Comment lines and lines without '=' are kept, since only blank ones are dropped.
    std::string t = Trim(lines_[i]);
    if (!t.empty()) out.push_back(std::move(t));
  }
  return out;
}

}  // namespace platform
