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

std::optional<std::string> WholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::optional<IniSections> IniSections::Load(const std::string& path) {
  const auto text = WholeFile(path);
  if (!text) return std::nullopt;
  IniSections s;
  s.document_.Parse(*text);
  return s;
}

std::optional<std::string> IniSections::Section(const std::string& section, size_t maxBytes) const {
  const auto lines = document_.SectionLines(section);
  if (!lines) return std::nullopt;
  std::string out;
  for (const std::string& t : *lines) {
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
