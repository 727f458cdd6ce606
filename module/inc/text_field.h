#pragma once
// Texts in fixed char fields of records and caller buffers.
#include <cstddef>
#include <cstring>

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

}  // namespace mesora
