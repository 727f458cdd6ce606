// Texts and numbers the host's way: bounded copies, Mazovia case folding,
// Polish collation, money rounding and path joining.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "hostapi/lodrik_exports.h"

namespace lodrik {

namespace {

// Mazovia upper and lower case pairs above 0x7F.
constexpr unsigned char kLower[] = {0x86, 0x8D, 0x91, 0x92, 0xA4, 0xA2, 0x9E, 0xA6, 0xA7, 0x81, 0x84, 0x87, 0x94};
constexpr unsigned char kUpper[] = {0x8F, 0x95, 0x90, 0x9C, 0xA5, 0xA3, 0x98, 0xA0, 0xA1, 0x9A, 0x8E, 0x80, 0x99};

unsigned char ToUpper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  for (size_t i = 0; i < sizeof kLower; ++i)
    if (kLower[i] == c) return kUpper[i];
  return c;
}

unsigned char ToLower(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  for (size_t i = 0; i < sizeof kUpper; ++i)
    if (kUpper[i] == c) return kLower[i];
  return c;
}

// The collation weight of a lower-case Mazovia character: the Polish
// alphabet a ą b c ć d e ę f g h i j k l ł m n ń o ó p q r s ś t u v w x y
// z ź ż after the digits and signs; other characters after the letters.
int Weight(unsigned char c) {
  static const int* table = [] {
    static int t[256];
    for (int i = 0; i < 256; ++i) t[i] = i < 0x80 ? i : 1000 + i;
    const unsigned char alphabet[] = {'a', 0x86, 'b', 'c', 0x8D, 'd', 'e', 0x91, 'f', 'g', 'h', 'i',
                                      'j', 'k', 'l', 0x92, 'm', 'n', 0xA4, 'o', 0xA2, 'p', 'q', 'r',
                                      's', 0x9E, 't', 'u', 'v', 'w', 'x', 'y', 'z', 0xA6, 0xA7};
    for (size_t i = 0; i < sizeof alphabet; ++i) t[alphabet[i]] = 500 + static_cast<int>(i);
    return t;
  }();
  return table[c];
}

}  // namespace

char* HostCopyText(char* destination, const char* source, int maxChars) {
  if (!destination) return nullptr;
  int n = 0;
  if (source)
    while (n < maxChars && source[n]) {
      destination[n] = source[n];
      ++n;
    }
  destination[n] = 0;
  return destination;
}

char* HostUpperCase(char* text) {
  if (text)
    for (char* p = text; *p; ++p) *p = static_cast<char>(ToUpper(static_cast<unsigned char>(*p)));
  return text;
}

char* HostFoldCase(char* text) {
  if (text)
    for (char* p = text; *p; ++p) *p = static_cast<char>(ToLower(static_cast<unsigned char>(*p)));
  return text;
}

const char* HostPluralForm(int count, const char* one, const char* few, const char* many) {
  const long long n = count < 0 ? -static_cast<long long>(count) : count;
  if (n == 1) return one;
  const long long tens = n % 100;
  if (n % 10 >= 2 && n % 10 <= 4 && (tens < 12 || tens > 14)) return few;
  return many;
}

int HostCompareTexts(const char* a, const char* b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a ? a : "");
  const auto* y = reinterpret_cast<const unsigned char*>(b ? b : "");
  for (;; ++x, ++y) {
    const int wx = *x ? Weight(ToLower(*x)) : -1, wy = *y ? Weight(ToLower(*y)) : -1;
    if (wx != wy) return wx < wy ? -1 : 1;
    if (!*x) return 0;
  }
}

double HostRoundMoney(double value, int scale) {
  if (scale <= 0) scale = 1;
  return std::round(value * scale) / scale;
}

char* HostJoinPath(char* out, const char* folder, const char* name) {
  if (!out) return out;
  std::string n = name ? name : "";
  std::string f = folder ? folder : "";
  std::string joined;
  if (f.empty() || (!n.empty() && n[0] == '/')) joined = n;
  else joined = f + (f.back() == '/' || f.back() == '\\' ? "" : "/") + n;
  std::snprintf(out, 260, "%s", joined.c_str());
  return out;
}

}  // namespace lodrik
