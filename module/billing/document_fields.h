#pragma once
// Small helpers of the document builders: texts into fixed fields, and
// money rounded to the grosz.
#include <cmath>
#include <cstddef>
#include <cstring>

namespace mesora {

// text (cut to the field) into a zero-ended field, the rest cleared.
template <size_t N>
void PutField(char (&field)[N], const char* text, size_t most = N - 1) {
  const size_t limit = most < N - 1 ? most : N - 1;
  const size_t n = text ? strnlen(text, limit) : 0;
  std::memcpy(field, text ? text : "", n);
  std::memset(field + n, 0, N - n);
}

// Money (x 10,000) rounded to whole grosze.
inline double ToGrosze(double money) { return std::round(money / 100.0) * 100.0; }

}  // namespace mesora
