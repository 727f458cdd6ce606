/*
 * Converts Mazovia text to Windows-1250 byte by byte, through a table filled from the host's own
 * conversion on first use and kept for later calls.
 */
#include "module/core/windows_text.h"

#include "hostapi/host_slots.h"
#include "hostapi/trubek.h"

namespace mesora {
namespace {

struct ByteTable {
  char to[256] = {};
  bool single[256] = {};  // the host gave exactly one byte
};

const ByteTable& Windows1250Table() {
  static const ByteTable table = [] {
    ByteTable t;
    // Starts at 1, so byte 0 stays marked as not convertible and a text containing it is refused.
    for (int b = 1; b < 256; ++b) {
      const char in = static_cast<char>(b);
      char out[8] = {};
      const int n = HostConvertCodePage(trubek::kMazovia, trubek::kWindows1250, &in, 1, out, sizeof out);
      t.single[b] = n == 1;
      t.to[b] = out[0];
    }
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
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!t.single[c]) {
      // Back to the old length: a failed call leaves the caller's text as it was.
      out->resize(start);
      return false;
    }
    to[i] = t.to[c];
  }
  return true;
}

}  // namespace mesora
