// Text formatting and scanning of the host. The host's format meanings
// differ from the C library's on LP64: "%ld" and "%lu" are 32-bit, "%I64d"
// is 64-bit, "%*s" takes its width from an argument (on the scanning side
// the size of the destination buffer), and a scanned "%s" runs to the next
// comma, not to the next blank.
#include <cctype>
#include <cfloat>
#include <cmath>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/lodrik/core/lodrik.h"

namespace lodrik {
namespace {

// Appends snprintf(f, args...) to out, whatever its length.
template <class... A>
void AppendFormatted(std::string& out, const char* f, A... args) {
  char small[256];
  int n = std::snprintf(small, sizeof small, f, args...);
  if (n <= 0) return;
  if (static_cast<size_t>(n) < sizeof small) {
    out.append(small, static_cast<size_t>(n));
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), f, args...);
  big.resize(static_cast<size_t>(n));
  out += big;
}

enum class Size { kInt, kLong64, kShort, kChar, kLongDouble };

// Reads a length modifier in the host's meanings.
Size ReadLength(const char*& p) {
  if (p[0] == 'I' && p[1] == '6' && p[2] == '4') { p += 3; return Size::kLong64; }
  if (p[0] == 'I' && p[1] == '3' && p[2] == '2') { p += 3; return Size::kInt; }
  if (p[0] == 'l' && p[1] == 'l') { p += 2; return Size::kLong64; }
  if (*p == 'l') { ++p; return Size::kInt; }  // 32-bit on the host
  if (p[0] == 'h' && p[1] == 'h') { p += 2; return Size::kChar; }
  if (*p == 'h') { ++p; return Size::kShort; }
  if (*p == 'L') { ++p; return Size::kLongDouble; }
  // Native sizes (size_t, intmax_t, ptrdiff_t) are 64-bit here.
  if (*p == 'z' || *p == 'j' || *p == 't') { ++p; return Size::kLong64; }
  return Size::kInt;
}

}  // namespace

std::string FormatV(const char* format, va_list values) {
  std::string out;
  if (!format) return out;
  for (const char* p = format; *p;) {
    if (*p != '%') {
      out.push_back(*p++);
      continue;
    }
    // One conversion: flags, width, precision, length, type.
    std::string conversion = "%";
    ++p;
    if (*p == '%') {
      out.push_back('%');
      ++p;
      continue;
    }
    while (*p && std::strchr("-+ #0", *p)) conversion.push_back(*p++);
    int width = 0, precision = 0;
    bool starWidth = false, starPrecision = false;
    if (*p == '*') { starWidth = true; ++p; conversion.push_back('*'); }
    while (*p >= '0' && *p <= '9') conversion.push_back(*p++);
    if (*p == '.') {
      conversion.push_back(*p++);
      if (*p == '*') { starPrecision = true; ++p; conversion.push_back('*'); }
      while (*p >= '0' && *p <= '9') conversion.push_back(*p++);
    }
    if (starWidth) width = va_arg(values, int);
    if (starPrecision) precision = va_arg(values, int);
    const Size size = ReadLength(p);
    const char type = *p ? *p++ : 0;
    auto emit = [&](auto value, const char* lengthMod) {
      std::string f = conversion + lengthMod;
      f.push_back(type);
      if (starWidth && starPrecision) AppendFormatted(out, f.c_str(), width, precision, value);
      else if (starWidth) AppendFormatted(out, f.c_str(), width, value);
      else if (starPrecision) AppendFormatted(out, f.c_str(), precision, value);
      else AppendFormatted(out, f.c_str(), value);
    };
    switch (type) {
      case 'd': case 'i':
        if (size == Size::kLong64) emit(va_arg(values, long long), "ll");
        else if (size == Size::kShort) emit(static_cast<int>(static_cast<short>(va_arg(values, int))), "");
        else if (size == Size::kChar) emit(static_cast<int>(static_cast<signed char>(va_arg(values, int))), "");
        else emit(va_arg(values, int), "");
        break;
      case 'u': case 'x': case 'X': case 'o':
        if (size == Size::kLong64) emit(va_arg(values, unsigned long long), "ll");
        else if (size == Size::kShort) emit(static_cast<unsigned>(static_cast<unsigned short>(va_arg(values, unsigned))), "");
        else if (size == Size::kChar) emit(static_cast<unsigned>(static_cast<unsigned char>(va_arg(values, unsigned))), "");
        else emit(va_arg(values, unsigned), "");
        break;
      case 'c':
        emit(va_arg(values, int), "");
        break;
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
        if (size == Size::kLongDouble) emit(va_arg(values, long double), "L");
        else emit(va_arg(values, double), "");
        break;
      case 'p':
        emit(va_arg(values, void*), "");
        break;
      case 's': {
        const char* s = va_arg(values, const char*);
        emit(s ? s : "(null)", "");
        break;
      }
      case 'n':
        // Never writes through the argument; the argument is taken.
        (void)va_arg(values, void*);
        break;
      case 0:
        return out;
      default:
        out += conversion;
        out.push_back(type);
    }
  }
  return out;
}

std::string Format(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string s = FormatV(format, ap);
  va_end(ap);
  return s;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The longest width a scanned conversion may give.
constexpr int kMaxScanWidth = 1 << 24;

// Whether a scanned integer (its magnitude and sign) fits the destination:
// a signed conversion the signed range, an unsigned one the unsigned range
// of the size (a minus sign negates it there, as the C library does).
bool FitsDestination(unsigned long long magnitude, bool negative, Size size, bool isSigned) {
  const int bits = size == Size::kLong64 ? 64 : size == Size::kShort ? 16 : size == Size::kChar ? 8 : 32;
  const unsigned long long unsignedMax = bits == 64 ? UINT64_MAX : (1ull << bits) - 1;
  if (!isSigned) return magnitude <= unsignedMax;
  const unsigned long long signedMax = unsignedMax >> 1;
  return negative ? magnitude <= signedMax + 1 : magnitude <= signedMax;
}

// Reads an integer of at most `width` characters (0 = no limit) at *in.
bool ScanInteger(const char*& in, int width, char type, bool& negative, unsigned long long& magnitude) {
  const char* p = in;
  const char* end = width > 0 ? in + width : nullptr;
  auto more = [&] { return *p && (!end || p < end); };
  negative = false;
  if (more() && (*p == '+' || *p == '-')) negative = *p++ == '-';
  int base = type == 'x' || type == 'X' ? 16 : type == 'o' ? 8 : 10;
  if (type == 'i') {
    base = 10;
    if (more() && *p == '0') {
      base = 8;
      if (p + 1 != end && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2]))) {
        base = 16;
        p += 2;
      }
    }
  } else if (base == 16 && more() && *p == '0' && p + 1 != end && (p[1] == 'x' || p[1] == 'X') &&
             std::isxdigit(static_cast<unsigned char>(p[2]))) {
    p += 2;
  }
  const char* digits = p;
  unsigned long long v = 0;
  while (more()) {
    int d;
    char c = *p;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    if (d >= base) break;
    // A number beyond 64 bits is not read (rather than wrapped).
    if (v > (UINT64_MAX - static_cast<unsigned>(d)) / static_cast<unsigned>(base)) return false;
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    ++p;
  }
  if (p == digits) return false;
  magnitude = v;
  in = p;
  return true;
}

// Reads a floating-point number of at most `width` characters.
bool ScanFloat(const char*& in, int width, double& value) {
  size_t n = std::strlen(in);
  if (width > 0 && static_cast<size_t>(width) < n) n = static_cast<size_t>(width);
  std::string text(in, n);
  size_t skip = (!text.empty() && text[0] == '+') ? 1 : 0;
  // from_chars is locale-free: the host's numbers are always "C" numbers.
  auto r = std::from_chars(text.data() + skip, text.data() + text.size(), value, std::chars_format::general);
  // A number beyond a double's range (1e999, 1e-999) leaves the value
  // unset: it is not read.
  if (r.ec != std::errc() || r.ptr == text.data() + skip) return false;
  in += r.ptr - text.data();
  return true;
}

// Parses a scanset "[...]" starting after '['; fills `set` and moves f past ']'.
bool ReadScanset(const char*& f, bool set[256]) {
  bool invert = false;
  if (*f == '^') { invert = true; ++f; }
  bool in[256] = {};
  const char* start = f;
  while (*f && (*f != ']' || f == start)) {
    unsigned char a = static_cast<unsigned char>(*f);
    if (f[1] == '-' && f[2] && f[2] != ']') {
      unsigned char b = static_cast<unsigned char>(f[2]);
      for (unsigned c = a; c <= b; ++c) in[c] = true;
      f += 3;
    } else {
      in[a] = true;
      ++f;
    }
  }
  if (*f != ']') return false;
  ++f;
  for (int c = 0; c < 256; ++c) set[c] = invert ? !in[c] : in[c];
  set[0] = false;
  return true;
}

}  // namespace

int ScanV(const char* input, const char* format, va_list values) {
  if (!input || !format) return -1;
  const char* in = input;
  int assigned = 0;
  auto inputFailure = [&] { return assigned == 0 ? -1 : assigned; };
  for (const char* f = format; *f;) {
    if (IsBlank(*f)) {
      while (IsBlank(*f)) ++f;
      while (IsBlank(*in)) ++in;
      continue;
    }
    if (*f != '%') {
      if (*in != *f) return *in ? assigned : inputFailure();
      ++in;
      ++f;
      continue;
    }
    ++f;
    if (*f == '%') {
      while (IsBlank(*in)) ++in;
      if (*in != '%') return *in ? assigned : inputFailure();
      ++in;
      ++f;
      continue;
    }
    // '*' takes the width from an argument: for texts, the buffer size.
    bool starWidth = false;
    int width = 0;
    if (*f == '*') {
      starWidth = true;
      ++f;
    }
    bool widthTooLarge = false;
    for (; *f >= '0' && *f <= '9'; ++f) {
      if (width > (kMaxScanWidth - (*f - '0')) / 10) widthTooLarge = true;
      else width = width * 10 + (*f - '0');
    }
    const bool longModifier = *f == 'l';
    const Size size = ReadLength(f);
    const char type = *f ? *f++ : 0;
    if (starWidth) width = va_arg(values, int);
    // A format the scanner cannot follow ends the scan there.
    if (type == 0 || widthTooLarge) return assigned;

    if (type == 'n') {
      *va_arg(values, int32_t*) = static_cast<int32_t>(in - input);
      continue;
    }
    if (type != 'c' && type != '[') {
      while (IsBlank(*in)) ++in;
    }
    if (!*in) return inputFailure();

    switch (type) {
      case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': {
        bool negative;
        unsigned long long m;
        if (!ScanInteger(in, starWidth ? 0 : width, type, negative, m)) return assigned;
        if (!FitsDestination(m, negative, size, type == 'd' || type == 'i')) return assigned;
        const unsigned long long v = negative ? 0ull - m : m;
        void* dest = va_arg(values, void*);
        if (size == Size::kLong64) { int64_t x = static_cast<int64_t>(v); std::memcpy(dest, &x, 8); }
        else if (size == Size::kShort) { int16_t x = static_cast<int16_t>(v); std::memcpy(dest, &x, 2); }
        else if (size == Size::kChar) { int8_t x = static_cast<int8_t>(v); std::memcpy(dest, &x, 1); }
        else { int32_t x = static_cast<int32_t>(v); std::memcpy(dest, &x, 4); }
        ++assigned;
        break;
      }
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A': {
        double d;
        if (!ScanFloat(in, starWidth ? 0 : width, d)) return assigned;
        // "%f" fills a float, "%lf" a double, "%Lf" a long double.
        if (size == Size::kLongDouble) {
          *va_arg(values, long double*) = d;
        } else if (longModifier || size == Size::kLong64) {
          *va_arg(values, double*) = d;
        } else {
          if (std::fabs(d) > FLT_MAX) return assigned;  // beyond a float's range
          *va_arg(values, float*) = static_cast<float>(d);
        }
        ++assigned;
        break;
      }
      case 's': {
        char* dest = va_arg(values, char*);
        // Most characters stored before the terminating zero.
        int room = starWidth ? width - 1 : (width > 0 ? width : INT32_MAX);
        if (!dest || room < 0) return assigned;
        int n = 0;
        if (*in == '"') {
          // A quoted text is one value, commas included.
          const char* close = std::strchr(in + 1, '"');
          if (close) {
            const char* p = in + 1;
            for (; p < close && n < room; ++p) dest[n++] = *p;
            dest[n] = 0;
            in = p == close ? close + 1 : p;
            ++assigned;
            break;
          }
        }
        while (*in && *in != ',' && n < room) dest[n++] = *in++;
        dest[n] = 0;
        ++assigned;
        break;
      }
      case 'c': {
        char* dest = va_arg(values, char*);
        int count = width > 0 ? width : 1;
        if (!dest) return assigned;
        if (static_cast<int>(std::strlen(in)) < count) return inputFailure();
        std::memcpy(dest, in, static_cast<size_t>(count));
        in += count;
        ++assigned;
        break;
      }
      case '[': {
        bool set[256];
        if (!ReadScanset(f, set)) return assigned;
        char* dest = va_arg(values, char*);
        int room = starWidth ? width - 1 : (width > 0 ? width : INT32_MAX);
        if (!dest || room < 1) return assigned;
        int n = 0;
        while (*in && set[static_cast<unsigned char>(*in)] && n < room) dest[n++] = *in++;
        if (n == 0) return assigned;
        dest[n] = 0;
        ++assigned;
        break;
      }
      case 'p': {
        bool negative;
        unsigned long long m;
        if (!ScanInteger(in, width, 'x', negative, m)) return assigned;
        *va_arg(values, void**) = reinterpret_cast<void*>(static_cast<uintptr_t>(m));
        ++assigned;
        break;
      }
      default:
        return assigned;
    }
  }
  return assigned;
}

int Scan(const char* input, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = ScanV(input, format, ap);
  va_end(ap);
  return n;
}

}  // namespace lodrik
