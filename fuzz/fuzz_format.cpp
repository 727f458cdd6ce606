// The host's scanf and printf engines. The input is a format, a zero byte
// and the text to scan. Every destination is a buffer of its own, so a
// format may only give text conversions a width that fits one ("%255s"),
// as the host's callers do; the printing side gets numbers, texts and
// doubles for any conversion.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/lodrik/core/lodrik.h"

namespace {

constexpr int kArgs = 12;
constexpr int kRoom = 256;

// Whether every text conversion of a scan format has a width below kRoom
// and no '*' (which would take an argument that is not a buffer).
bool ScanFormatFitsTheBuffers(const std::string& f) {
  int conversions = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    ++i;
    if (i < f.size() && f[i] == '%') continue;
    if (++conversions > kArgs) return false;
    if (i < f.size() && f[i] == '*') return false;
    long width = 0;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9' && width < 100000) width = width * 10 + (f[i++] - '0');
    while (i < f.size() && std::strchr("lhILzjt6432", f[i])) ++i;
    if (i >= f.size()) break;
    const char type = f[i];
    if ((type == 's' || type == '[' || type == 'c') && (width <= 0 || width >= kRoom)) return false;
  }
  return true;
}

// Whether a print format asks for nothing wider than a few pages (a width
// or precision of millions is a caller's choice, not a fault) and for no
// more arguments than are given.
bool PrintFormatIsSmall(const std::string& f) {
  int digits = 0, percents = 0;
  for (char c : f) {
    // At most 8 conversions (8 texts and 8 doubles are given), none of a
    // long double (those are passed on the stack).
    if (c == '%' && ++percents > 8) return false;
    if (c == '*' || c == 'L') return false;
    digits = c >= '0' && c <= '9' ? digits + 1 : 0;
    if (digits > 4) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const char* zero = static_cast<const char*>(std::memchr(bytes, 0, size));
  const std::string format(bytes, zero ? static_cast<size_t>(zero - bytes) : size);
  const std::string input = zero ? std::string(zero + 1, bytes + size) : std::string();

  if (ScanFormatFitsTheBuffers(format)) {
    alignas(16) static char room[kArgs][kRoom];
    std::memset(room, 0, sizeof room);
    const int n = lodrik::Scan(input.c_str(), format.c_str(), room[0], room[1], room[2], room[3], room[4], room[5],
                               room[6], room[7], room[8], room[9], room[10], room[11]);
    if (n < -1 || n > kArgs) __builtin_trap();
  }
  if (PrintFormatIsSmall(format)) {
    static const char* const texts = "tekst";
    // Integers and pointers share the general registers: each is a valid
    // text pointer too, so "%s" and "%d" both find an argument.
    const std::string out =
        lodrik::Format(format.c_str(), texts, texts, texts, texts, texts, texts, texts, texts, 1.5, -2.25e300, 3.0,
                       1e-300, 0.1, 7.0, 8.0, 9.0);
    (void)out;
  }
  return 0;
}
