#pragma once
// Texts in fixed char fields of records and caller buffers.
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

namespace mesora {

// Puts a text into a field of `size` bytes, cut to fit and always ended
// with a zero; a null text leaves the field empty. Nothing happens for a
// null field or a size of 0.
inline void PutText(char* field, size_t size, const char* text) {
  if (!field || size == 0) return;
  const size_t n = text ? strnlen(text, size - 1) : 0;
  std::memcpy(field, text ? text : "", n);
  field[n] = 0;
}

template <size_t N>
inline void PutText(char (&field)[N], const char* text) {
  PutText(field, N, text);
}

// The text of a fixed field (it may lack its terminator).
template <size_t N>
inline std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// A formatted text (at most 1,023 bytes).
inline std::string TextPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string TextPrintf(const char* format, ...) {
  char buffer[1024];
  va_list values;
  va_start(values, format);
  std::vsnprintf(buffer, sizeof buffer, format, values);
  va_end(values);
  return buffer;
}

// Takes the blanks off both ends of the text.
inline void TrimBlanks(char* s) {
  char* p = s;
  while (*p == ' ') ++p;
  std::memmove(s, p, std::strlen(p) + 1);
  size_t n = std::strlen(s);
  while (n > 0 && s[n - 1] == ' ') s[--n] = 0;
}

}  // namespace mesora
