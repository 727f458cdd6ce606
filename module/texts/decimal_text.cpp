#include "module/texts/decimal_text.h"

#include <charconv>
#include <cmath>

namespace mesora {

char* PutFixed(char* first, char* last, double v, int decimals) {
  static const double kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
  static const long long kUnits[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
  // A value whose last decimal rounds clearly is its whole units of that
  // decimal: below 1e13 units the product is off the exact one by at most
  // 0.0011, so a product within 0.49 of a whole number has its exact value
  // nearer than half a unit to it.
  const double a = std::fabs(v);
  if (decimals >= 0 && decimals <= 6 && a * kScale[decimals] < 1e13 && last - first >= 24) {
    const double units = a * kScale[decimals], whole = std::nearbyint(units);
    if (std::fabs(units - whole) < 0.49) {
      char* p = first;
      if (std::signbit(v)) *p++ = '-';
      const auto n = static_cast<long long>(whole);
      p = std::to_chars(p, last, n / kUnits[decimals]).ptr;
      if (decimals > 0) {
        *p++ = '.';
        long long rest = n % kUnits[decimals];
        for (int d = decimals - 1; d >= 0; --d, rest /= 10) p[d] = static_cast<char>('0' + rest % 10);
        p += decimals;
      }
      return p;
    }
  }
  const auto r = std::to_chars(first, last, v, std::chars_format::fixed, decimals);
  return r.ec == std::errc() ? r.ptr : first;
}

}  // namespace mesora
