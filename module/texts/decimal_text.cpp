#include "module/texts/decimal_text.h"

#include <charconv>
#include <cmath>

namespace mesora {

char* PutFixed(char* first, char* last, double v, int decimals) {
  static const double kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
  // A value whose last decimal rounds clearly is its whole units of that
  // decimal: below 1e13 units the product is off the exact one by at most
  // 0.0011, so a product within 0.49 of a whole number has its exact value
  // nearer than half a unit to it.
  const double a = std::fabs(v);
  if (decimals >= 0 && decimals <= 6 && a * kScale[decimals] < 1e13 && last - first >= 24) {
    // The nearest whole number of units, but for units within a hair of a
    // half (the sum then rounds), which are no clear rounding either way.
    const double units = a * kScale[decimals];
    const auto n = static_cast<unsigned long long>(units + 0.5);
    if (std::fabs(units - static_cast<double>(n)) < 0.49) {
      char* p = first;
      if (std::signbit(v)) *p++ = '-';
      char decimalsText[6];
      unsigned long long whole = n;
      for (int d = decimals - 1; d >= 0; --d, whole /= 10) decimalsText[d] = static_cast<char>('0' + whole % 10);
      p = std::to_chars(p, last, whole).ptr;
      if (decimals > 0) {
        *p++ = '.';
        for (int d = 0; d < decimals; ++d) *p++ = decimalsText[d];
      }
      return p;
    }
  }
  const auto r = std::to_chars(first, last, v, std::chars_format::fixed, decimals);
  return r.ec == std::errc() ? r.ptr : first;
}

}  // namespace mesora
