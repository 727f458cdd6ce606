#include "platform/ini_sections.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <vector>

namespace platform {
namespace {

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '\n')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return s.substr(a, b - a);
}

std::optional<std::vector<std::string>> Lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The section's name when the line is a header.
std::optional<std::string> Header(const std::string& line) {
  const std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  const size_t close = t.find(']');
  if (close == std::string::npos) return std::nullopt;
  return Trim(t.substr(1, close - 1));
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// The key of a value line, or empty.
std::string KeyOf(const std::string& line) {
  const size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : Trim(line.substr(0, eq));
}

}  // namespace

std::optional<IniSections> IniSections::Load(const std::string& path) {
  const auto lines = Lines(path);
  if (!lines) return std::nullopt;
  IniSections s;
  std::vector<std::string>* current = nullptr;
  for (const std::string& line : *lines) {
    if (const auto h = Header(line)) {
      const std::string name = Lower(*h);
      current = s.sections_.count(name) ? nullptr : &s.sections_[name];
      continue;
    }
    if (!current) continue;
    std::string t = Trim(line);
    if (!t.empty()) current->push_back(std::move(t));
  }
  return s;
}

std::optional<std::string> IniSections::Section(const std::string& section, size_t maxBytes) const {
  const auto it = sections_.find(Lower(section));
  if (it == sections_.end()) return std::nullopt;
  std::string out;
  for (const std::string& t : it->second) {
    if (out.size() + t.size() + 1 > maxBytes) break;
    out += t;
    out.push_back('\0');
  }
  return out;
}

std::optional<std::string> ReadIniSection(const std::string& path, const std::string& section, size_t maxBytes) {
  const auto file = IniSections::Load(path);
  if (!file) return std::nullopt;
  return file->Section(section, maxBytes);
}

std::optional<std::string> ReadIniValue(const std::string& path, const std::string& section, const std::string& key) {
  const auto s = ReadIniSection(path, section, 1 << 20);
  if (!s) return std::nullopt;
  size_t at = 0;
  while (at < s->size()) {
    const size_t end = s->find('\0', at);
    const std::string line = s->substr(at, end - at);
    if (SameName(KeyOf(line), key)) return Trim(line.substr(line.find('=') + 1));
    at = end + 1;
  }
  return std::nullopt;
}

bool WriteIniValue(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value) {
  std::vector<std::string> lines = Lines(path).value_or(std::vector<std::string>{});
  const std::string entry = key + "=" + value;
  bool inside = false, done = false;
  size_t lastOfSection = 0;
  bool sectionFound = false;
  for (size_t i = 0; i < lines.size() && !done; ++i) {
    if (const auto h = Header(lines[i])) {
      if (inside) break;
      inside = SameName(*h, section);
      if (inside) sectionFound = true, lastOfSection = i;
      continue;
    }
    if (!inside) continue;
    if (!Trim(lines[i]).empty()) lastOfSection = i;
    if (SameName(KeyOf(lines[i]), key)) {
      lines[i] = entry;
      done = true;
    }
  }
  if (!done) {
    if (sectionFound) {
      lines.insert(lines.begin() + static_cast<long>(lastOfSection) + 1, entry);
    } else {
      if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back("");
      lines.push_back("[" + section + "]");
      lines.push_back(entry);
    }
  }
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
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
