// A chart value's six decimals made from its bits: the same characters as
// "%f" and as the general formatter, at the ties, carries, signs, the
// smallest values and the edge of the range it takes.
#include "../fixed_decimals.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Written(double value) {
  char out[wykres::kFixedDecimalsSize];
  const char* end = wykres::WriteFixedDecimals(value, out);
  return end ? std::string(static_cast<const char*>(out), end) : std::string("(none)");
}

std::string General(double value) {
  char out[400];
  const auto r = std::to_chars(out, out + sizeof out, value, std::chars_format::fixed, 6);
  return std::string(out, r.ptr);
}

std::string Printed(double value) {
  char out[400];
  std::snprintf(out, sizeof out, "%f", value);
  return out;
}

void ExpectAsFormatted(double value) {
  const std::string written = Written(value);
  if (!(std::fabs(value) < wykres::kFixedDecimalsLimit)) {
    EXPECT_EQ(written, "(none)") << value;
    return;
  }
  EXPECT_EQ(written, General(value)) << "%a: " << value;
  EXPECT_EQ(written, Printed(value)) << "%a: " << value;
}

TEST(FixedDecimals, WritesWhatTheGeneralFormatterWrites) {
  const double limit = wykres::kFixedDecimalsLimit;
  std::vector<double> values = {
      0.0, -0.0, 1, -3, 12.5, 0.37, 1e-6, 5e-7, 4.9999999999999998e-7, 2.5e-7, 1.5e-7, -1.5e-7, 0.0078125,
      -0.0078125, 0.0234375, 999999.9999995, 0.9999995, 0.99999949999999996, 123456.789, 9007199254740991.0 / 1e6,
      4503599627370496.5 / 1e6, std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
      std::numeric_limits<double>::min(), std::nextafter(limit, 0.0), -std::nextafter(limit, 0.0),
      999999999999.9999995, 4398046511103.5 / 8.0, 0.1, 0.2, 0.3, 2.675, 1.0000005, 1.0000015,
  };
  // Every tie of the sixth decimal a double holds below 2^-6 in magnitude,
  // and a spread of sizes from the smallest to the edge.
  for (int k = 7; k < 20; ++k) values.push_back(std::ldexp(1.0, -k) * 3);
  for (int e = -1074; e < 40; ++e) {
    values.push_back(std::ldexp(1.0, e));
    values.push_back(std::nextafter(std::ldexp(1.0, e), 0.0));
    values.push_back(-std::ldexp(1.5, e));
  }
  std::mt19937_64 random(20260101);
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = random();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v) && std::fabs(v) < limit) values.push_back(v);
    values.push_back(std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(14 + random() % 80)));
    // Values with a few decimals, as amounts and quantities are.
    values.push_back(static_cast<double>(static_cast<int64_t>(random() % 2000000000) - 1000000000) / 100.0);
    values.push_back((static_cast<double>(random() % 10000000) + 0.5) / 1e6);
  }
  for (double v : values) ExpectAsFormatted(v);
}

TEST(FixedDecimals, LeavesWhatLiesOutsideItsRange) {
  for (double v : {wykres::kFixedDecimalsLimit, -wykres::kFixedDecimalsLimit, 1e308, -1e300,
                   std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()})
    ExpectAsFormatted(v);
}

}  // namespace
