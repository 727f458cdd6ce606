#include "module/texts/windows_text.h"

#include <cstdint>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/trubek.h"

namespace mesora {
namespace {

struct ByteTable {
  char to[256] = {};
  bool single[256] = {};  // the host gave exactly one byte
  bool asciiSame = false; // bytes 1-127 are each the same one byte
};

const ByteTable& Windows1250Table() {
  static const ByteTable table = [] {
    ByteTable t;
    for (int b = 1; b < 256; ++b) {
      const char in = static_cast<char>(b);
      char out[8] = {};
      const int n = HostConvertCodePage(trubek::kMazovia, trubek::kWindows1250, &in, 1, out, sizeof out);
      t.single[b] = n == 1;
      t.to[b] = out[0];
    }
    t.asciiSame = true;
    for (int b = 1; b < 128; ++b) t.asciiSame = t.asciiSame && t.single[b] && t.to[b] == static_cast<char>(b);
    return t;
  }();
  return table;
}

}  // namespace

bool AppendWindows1250Bytes(const char* text, size_t length, std::string* out) {
  const ByteTable& t = Windows1250Table();
  const size_t start = out->size();
  out->resize(start + length);
  char* to = out->data() + start;
  for (size_t i = 0; i < length;) {
    // Runs of eight bytes of 1-127 are copied as they are.
    if (t.asciiSame && i + 8 <= length) {
      uint64_t word;
      std::memcpy(&word, text + i, 8);
      const uint64_t zeroByte = (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
      if (!(word & 0x8080808080808080ull) && !zeroByte) {
        std::memcpy(to + i, &word, 8);
        i += 8;
        continue;
      }
    }
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!t.single[c]) {
      out->resize(start);
      return false;
    }
    to[i++] = t.to[c];
  }
  return true;
}

}  // namespace mesora
