// Path, folder and wildcard helpers of the sender.
#include "transfer_paths.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>

namespace reportsender {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool SameLetter(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool EqualFrom(const std::string& name, std::size_t at, const std::string& text) {
  if (name.size() - at < text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!SameLetter(name[at + i], text[i])) return false;
  return true;
}

std::size_t FindFrom(const std::string& name, std::size_t at, const std::string& text) {
  for (std::size_t i = at; i + text.size() <= name.size(); ++i)
    if (EqualFrom(name, i, text)) return i;
  return std::string::npos;
}

}  // namespace

std::string JoinRemotePath(const std::string& name, const std::string& folder) {
  if (folder.empty()) return name;
  if (IsSeparator(folder.back())) return folder + (!name.empty() && IsSeparator(name[0]) ? name.substr(1) : name);
  if (!name.empty() && IsSeparator(name[0])) return folder + name;
  return folder + "/" + name;
}

std::string JoinPathSlash(const std::string& path, const std::string& name) {
  if (path.empty() || path.back() == '/') return path + name;
  return path + "/" + name;
}

std::optional<std::size_t> LastPathSeparator(const std::string& path) {
  const std::size_t at = path.find_last_of("/\\");
  if (at == std::string::npos) return std::nullopt;
  return at;
}

std::string LastPathPart(const std::string& path) {
  const auto at = LastPathSeparator(path);
  return at ? path.substr(*at + 1) : path;
}

std::optional<std::size_t> HasWildcard(const std::string& name) {
  std::size_t at = name.find('*');
  if (at == std::string::npos) at = name.find('?');
  if (at == std::string::npos) return std::nullopt;
  return at;
}

bool MatchWildcard(const std::string& pattern, const std::string& name) {
  std::size_t p = 0, n = 0;
  while (p < pattern.size()) {
    const char c = pattern[p];
    if (c == '?') {
      if (n >= name.size()) return false;
      ++p;
      ++n;
      continue;
    }
    if (c == '*') {
      ++p;
      const std::size_t next = pattern.find_first_of("*?", p);
      const std::string literal = pattern.substr(p, next == std::string::npos ? std::string::npos : next - p);
      if (next == std::string::npos) {
        // The pattern ends: the name's end must be the literal text.
        return name.size() - n >= literal.size() && EqualFrom(name, name.size() - literal.size(), literal);
      }
      const std::size_t found = FindFrom(name, n, literal);
      if (found == std::string::npos) return false;
      n = found + literal.size();
      p = next;
      continue;
    }
    if (n >= name.size() || !SameLetter(c, name[n])) return false;
    ++p;
    ++n;
  }
  return n == name.size();
}

int MakeFolders(const std::string& folder) {
  if (folder.size() > 260) return -1;
  std::string path = folder;
  if (!path.empty() && IsSeparator(path.back())) path.pop_back();
  if (path.empty()) return 1;
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  if (errno == EEXIST) return 1;
  if (errno != ENOENT) return -1;
  const auto at = LastPathSeparator(path);
  if (!at) return -1;
  if (MakeFolders(path.substr(0, *at)) < 0) return -1;
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  return errno == EEXIST ? 1 : -1;
}

int MakeFileFolders(const std::string& file) {
  const auto at = LastPathSeparator(file);
  if (!at) return -1;
  return MakeFolders(file.substr(0, *at));
}

}  // namespace reportsender
