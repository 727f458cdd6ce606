/*
 * Frames the marked lines of a text in memory; the file version loads the whole file, passes it
 * through that text routine and renames the result into place.
 */
#include "module/inc/marked_lines.h"

#include <cstdio>
#include <unistd.h>

#include "module/inc/trace.h"

namespace mesora {

std::string WrapMarkedText(const std::string& text, const std::string& prefix, const std::string& suffix) {
  if (prefix.empty() && suffix.empty()) return text;
  std::string out;
  out.reserve(text.size() + 64);
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const bool broken = end != std::string::npos;
    std::string line = text.substr(at, broken ? end - at : std::string::npos);
    at = broken ? end + 1 : text.size();
    if (line.empty() || line[0] != '*') {
      out += line;
      if (broken) out += '\n';
      continue;
    }
    // The leading '*' is not a space, so the search always finds a position. Only a line ending in
    // "\n" is trimmed: an unterminated last line keeps its trailing spaces inside the frame.
    if (broken) line.erase(line.find_last_not_of(' ') + 1);
    out += prefix;
    out += line;
    out += suffix;
    if (broken) out += '\n';
  }
  return out;
}

int WrapMarkedLines(const char* path, const std::string& prefix, const std::string& suffix) {
  MESORA_TRACE(-41150);
  if (prefix.empty() && suffix.empty()) return 0;
  if (!path) return 1;
  FILE* in = std::fopen(path, "rb");
  if (!in) return 1;
  std::string text;
  char buffer[8192];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
  const bool read = !std::ferror(in);
  std::fclose(in);
  if (!read) return 1;
  const std::string wrapped = WrapMarkedText(text, prefix, suffix);
  const std::string aside = std::string(path) + ".$$$";
  FILE* out = std::fopen(aside.c_str(), "wb");
  if (!out) return 1;
  const bool written = std::fwrite(wrapped.data(), 1, wrapped.size(), out) == wrapped.size();
  // fclose flushes what is still buffered, so its result counts as part of the write; the rename
  // is reached only after a complete write.
  if (std::fclose(out) != 0 || !written || std::rename(aside.c_str(), path) != 0) {
    ::unlink(aside.c_str());
    return 1;
  }
  return 0;
}

}  // namespace mesora
