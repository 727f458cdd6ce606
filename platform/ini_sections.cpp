#include "platform/ini_sections.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>
#include <strings.h>
#include <vector>

namespace platform {
namespace {

std::optional<std::string> WholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

namespace {

// The lines of a text as IniDocument::Parse splits them: each ends at
// "\r\n", "\n" or a bare "\r".
template <typename F>
void EachLine(std::string_view text, F&& line) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    line(start, text.substr(start, end - start));
    if (end == text.size()) break;
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
}

std::string_view TrimBlanks(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

// Whether the line is a section header "[name]" (IniDocument's rule), with
// its name.
bool HeaderLine(std::string_view line, std::string_view* name) {
  const std::string_view t = TrimBlanks(line);
  if (t.size() < 2 || t.front() != '[') return false;
  const size_t close = t.find(']');
  if (close == std::string_view::npos) return false;
  *name = TrimBlanks(t.substr(1, close - 1));
  return true;
}

std::string Folded(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

std::optional<IniSections> IniSections::Load(const std::string& path) {
  auto text = WholeFile(path);
  if (!text) return std::nullopt;
  return Of(std::move(*text));
}

IniSections IniSections::Of(std::string text) {
  IniSections s;
  s.text_ = std::move(text);
  // The section whose lines are being passed, if it is the first of its name.
  std::pair<size_t, size_t>* open = nullptr;
  EachLine(s.text_, [&](size_t at, std::string_view line) {
    std::string_view name;
    if (!HeaderLine(line, &name)) return;
    if (open) open->second = at;
    const size_t body = at + line.size();
    const auto [it, added] = s.sections_.try_emplace(Folded(name), body, s.text_.size());
    open = added ? &it->second : nullptr;
  });
  return s;
}

std::optional<std::string> IniSections::Section(const std::string& section, size_t maxBytes) const {
  const auto it = sections_.find(Folded(section));
  if (it == sections_.end()) return std::nullopt;
  const auto [from, to] = it->second;
  std::string out;
  bool full = false;
  // The stretch starts at its header's line end (the header itself is not
  // in it) and ends where the next header's line begins.
  EachLine(std::string_view(text_).substr(from, to - from), [&](size_t, std::string_view line) {
    const std::string_view t = TrimBlanks(line);
    if (full || t.empty()) return;
    if (out.size() + t.size() + 1 > maxBytes) {
      full = true;
      return;
    }
    out.append(t);
    out.push_back('\0');
  });
  return out;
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
