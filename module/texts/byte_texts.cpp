#include "module/texts/byte_texts.h"

#include <cstring>

#include "module/inc/trace.h"

namespace mesora {

char HexDigit(int value) {
  const int v = value & 0xF;
  return static_cast<char>(v > 9 ? 'A' + v - 10 : '0' + v);
}

void BytesToHex(const void* bytes, char* output, int length, const char* separator) {
  MESORA_TRACE(-1211);
  if (!output) return;
  const auto* b = static_cast<const unsigned char*>(bytes);
  const size_t sepLength = separator ? std::strlen(separator) : 0;
  char* o = output;
  for (int i = 0; b && i < length; ++i) {
    *o++ = HexDigit(b[i] >> 4);
    *o++ = HexDigit(b[i]);
    if (sepLength) {
      std::memcpy(o, separator, sepLength);
      o += sepLength;
    }
  }
  *o = 0;
}

namespace {

// One byte in its printable form; returns its length (1, 2 or 4).
int EscapeByte(unsigned char c, char* out) {
  if (c == '\n') {
    out[0] = '\\', out[1] = 'n';
    return 2;
  }
  if (c == '\r') {
    out[0] = '\\', out[1] = 'r';
    return 2;
  }
  if (c < 0x20 || c > 0x7F) {
    out[0] = '\\', out[1] = 'x', out[2] = HexDigit(c >> 4), out[3] = HexDigit(c);
    return 4;
  }
  out[0] = static_cast<char>(c);
  return 1;
}

}  // namespace

int EscapeBytesForLog(const void* source, char* destination, int length, int destinationSize) {
  MESORA_TRACE(-1212);
  if (!destination || destinationSize <= 0) return 0;
  const auto* s = static_cast<const unsigned char*>(source);
  if (!s) length = 0;
  char escaped[4];
  long long whole = 0;
  for (int i = 0; i < length; ++i) whole += EscapeByte(s[i], escaped);
  // A text that fits is written whole; a longer one is cut where room for
  // "..." and the zero is left and gets "..." to show it was cut.
  const bool cut = whole > destinationSize - 1;
  const int limit = cut ? destinationSize - 4 : destinationSize - 1;
  int o = 0;
  for (int i = 0; i < length; ++i) {
    const int n = EscapeByte(s[i], escaped);
    if (cut && (o >= destinationSize - 5 || o + n > limit)) break;
    std::memcpy(destination + o, escaped, static_cast<size_t>(n));
    o += n;
  }
  if (cut)
    for (int k = 0; k < 3 && o < destinationSize - 1; ++k) destination[o++] = '.';
  destination[o] = 0;
  return o;
}

}  // namespace mesora
