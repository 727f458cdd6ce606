// Text formatting of the host. The host's format meanings differ from the C
// library's on LP64: "%ld" and "%lu" are 32-bit, "%I64d" is 64-bit.
#include <cstdio>
#include <string>

#include "host/lodrik/lodrik.h"

namespace lodrik {

// Walks the format once, copying plain text and rebuilding each conversion as a C format of its
// own, which snprintf prints with one value taken from the list. The values must match the format
// in type and order, as with printf, and the caller may only end the list afterwards. A null
// format gives an empty string.
std::string FormatV(const char* format, va_list values) {
  std::string out;
  if (!format) return out;
  for (const char* p = format; *p;) {
    if (*p != '%') {
      out.push_back(*p++);
      continue;
    }
    // One conversion: flags, width, precision, length, type.
    std::string spec = "%";
    ++p;
    if (*p == '%') {
      out.push_back('%');
      ++p;
      continue;
    }
    while (*p && std::string("-+ #0").find(*p) != std::string::npos) spec.push_back(*p++);
    int width = -1, precision = -1;
    bool starWidth = false, starPrecision = false;
    if (*p == '*') { starWidth = true; ++p; spec.push_back('*'); }
    while (*p >= '0' && *p <= '9') spec.push_back(*p++);
    if (*p == '.') {
      spec.push_back(*p++);
      if (*p == '*') { starPrecision = true; ++p; spec.push_back('*'); }
      while (*p >= '0' && *p <= '9') spec.push_back(*p++);
    }
    // A star takes an int from the list, width before precision and both before the value, so
    // these reads must stay ahead of the type switch.
    if (starWidth) width = va_arg(values, int);
    if (starPrecision) precision = va_arg(values, int);
    enum { kInt, kLong64, kShort, kChar } size = kInt;
    // The size prefix is left out of the rebuilt format; emit adds "ll" back for 64-bit values. A
    // lone "l" stays kInt, because a C long would be read as 64 bits on LP64.
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4') { size = kLong64; p += 3; }
    else if (p[0] == 'l' && p[1] == 'l') { size = kLong64; p += 2; }
    else if (*p == 'l') { ++p; }  // 32-bit on the host
    else if (p[0] == 'h' && p[1] == 'h') { size = kChar; p += 2; }
    else if (*p == 'h') { size = kShort; ++p; }
    char type = *p ? *p++ : 0;
    char buf[512];
    auto emit = [&](auto value, const char* lengthMod) {
      std::string f = spec;
      f += lengthMod;
      f.push_back(type);
      int n;
      if (starWidth && starPrecision) n = std::snprintf(buf, sizeof buf, f.c_str(), width, precision, value);
      else if (starWidth) n = std::snprintf(buf, sizeof buf, f.c_str(), width, value);
      else if (starPrecision) n = std::snprintf(buf, sizeof buf, f.c_str(), precision, value);
      else n = std::snprintf(buf, sizeof buf, f.c_str(), value);
      // snprintf returns the full length even when the buffer is too small, so the append is
      // capped at what was written: "%600d" yields 511 characters.
      if (n > 0) out.append(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
    };
    switch (type) {
      case 'd': case 'i':
        if (size == kLong64) emit(static_cast<long long>(va_arg(values, long long)), "ll");
        else if (size == kShort) emit(static_cast<int>(static_cast<short>(va_arg(values, int))), "");
        else if (size == kChar) emit(static_cast<int>(static_cast<signed char>(va_arg(values, int))), "");
        else emit(va_arg(values, int), "");
        break;
      case 'u': case 'x': case 'X': case 'o':
        if (size == kLong64) emit(static_cast<unsigned long long>(va_arg(values, unsigned long long)), "ll");
        else if (size == kShort) emit(static_cast<unsigned>(static_cast<unsigned short>(va_arg(values, unsigned))), "");
        else if (size == kChar) emit(static_cast<unsigned>(static_cast<unsigned char>(va_arg(values, unsigned))), "");
        else emit(va_arg(values, unsigned), "");
        break;
      case 'c':
        emit(va_arg(values, int), "");
        break;
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
        emit(va_arg(values, double), "");
        break;
      case 'p':
        emit(va_arg(values, void*), "");
        break;
      case 's': {
        const char* s = va_arg(values, const char*);
        std::string f = spec;
        f.push_back('s');
        // The text is read up to its terminating zero even under a precision such as "%.3s", so
        // the argument must be zero-ended.
        std::string text = s ? s : "(null)";
        int n;
        // Long texts would not fit the scratch buffer: format into a string.
        if (starWidth && starPrecision) n = std::snprintf(nullptr, 0, f.c_str(), width, precision, text.c_str());
        else if (starWidth) n = std::snprintf(nullptr, 0, f.c_str(), width, text.c_str());
        else if (starPrecision) n = std::snprintf(nullptr, 0, f.c_str(), precision, text.c_str());
        else n = std::snprintf(nullptr, 0, f.c_str(), text.c_str());
        if (n > 0) {
          // One byte more than the text, for snprintf's closing zero; the resize below drops it
          // again.
          std::string tmp(static_cast<size_t>(n) + 1, '\0');
          if (starWidth && starPrecision) std::snprintf(tmp.data(), tmp.size(), f.c_str(), width, precision, text.c_str());
          else if (starWidth) std::snprintf(tmp.data(), tmp.size(), f.c_str(), width, text.c_str());
          else if (starPrecision) std::snprintf(tmp.data(), tmp.size(), f.c_str(), precision, text.c_str());
          else std::snprintf(tmp.data(), tmp.size(), f.c_str(), text.c_str());
          tmp.resize(static_cast<size_t>(n));
          out += tmp;
        }
        break;
      }
      // The format ended inside a conversion: the unfinished part is left out.
      case 0:
        return out;
      default:
        // An unknown type is copied as text without its size prefix and takes no value from the
        // list.
        out += spec;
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

}  // namespace lodrik
