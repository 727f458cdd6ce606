#pragma once
// Breaks the end of a register file in place (zeros over its last bytes),
// so its last records can no longer be read. (A file merely cut short is
// repaired to its whole records when the register opens.)
#include <cstdio>
#include <string>

namespace mesora::test {

inline bool BreakFileTail(const std::string& path, long bytes) {
  FILE* f = std::fopen(path.c_str(), "rb+");
  if (!f) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  const long size = std::ftell(f);
  if (bytes > size) bytes = size;
  ok = ok && size >= 0 && std::fseek(f, size - bytes, SEEK_SET) == 0;
  const std::string zeros(static_cast<size_t>(bytes), '\0');
  ok = ok && std::fwrite(zeros.data(), 1, zeros.size(), f) == zeros.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace mesora::test
