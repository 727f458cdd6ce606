// Texts made a byte or a number at a time: Windows 1250 by the host's
// table, amounts as printf writes them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/trubek.h"
#include "module/texts/decimal_text.h"
#include "module/texts/windows_text.h"

namespace mesora {
namespace {

TEST(Windows1250Bytes, EveryByteAtEveryPlaceAsTheHostConvertsIt) {
  const std::string plain = "Produkt numer 12 - zestaw";
  for (int b = 1; b < 256; ++b) {
    for (size_t at = 0; at < 18; ++at) {
      std::string text = plain;
      text[at] = static_cast<char>(b);
      std::string expected(text.size() * 4, '\0');
      const int n = HostConvertCodePage(trubek::kMazovia, trubek::kWindows1250, text.data(), int(text.size()),
                                        expected.data(), int(expected.size()));
      ASSERT_GE(n, 0);
      expected.resize(size_t(n));
      std::string out = "before|";
      if (AppendWindows1250Bytes(text.data(), text.size(), &out))
        EXPECT_EQ(out, "before|" + expected) << "byte " << b << " at " << at;
      else
        EXPECT_EQ(out, "before|") << "byte " << b << " at " << at;
    }
  }
  std::string out = "x";
  const std::string zero("abcdefghij\0klmnop", 17);
  EXPECT_FALSE(AppendWindows1250Bytes(zero.data(), zero.size(), &out)) << "a zero is converted whole";
  EXPECT_EQ(out, "x");
}

TEST(FixedDecimals, AsPrintfWritesThem) {
  const double values[] = {0.0, -0.0, 0.005, 0.015, 0.125, -0.125, 2.5, -2.5, 12.345, 1234567.89, -1234567.89,
                           1e11, 999999999999.995, 1e12, 1e14, 1e22, 1e300, -1e-300, 1.0 / 3, 125000 / 10000.0,
                           std::nan(""), INFINITY, -INFINITY,
                           // Near a half of the last decimal, and the largest whole units taken straight.
                           1.005, 2.675, -2.675, 0.0049999999, 0.0050000001, 0.4999999999, 0.5, 0.50000001,
                           9999999999.995, 99999.9949, 999999.9999995, 9999999.4999999, 4503599627370495.5};
  for (double v : values) {
    for (int decimals = 0; decimals <= 6; ++decimals) {
      char expected[400], got[400];
      std::snprintf(expected, sizeof expected, "%.*f", decimals, v);
      char* end = PutFixed(got, got + sizeof got, v, decimals);
      EXPECT_EQ(std::string(got, size_t(end - got)), expected) << v << " to " << decimals;
    }
  }
  for (long cents = -100000; cents <= 100000; cents += 7) {
    char expected[64], got[64];
    const double v = cents / 100.0, w = cents * 10 / 10000.0;
    std::snprintf(expected, sizeof expected, "%.2f", v);
    EXPECT_EQ(std::string(got, size_t(PutFixed(got, got + sizeof got, v, 2) - got)), expected);
    std::snprintf(expected, sizeof expected, "%.2f", w);
    ASSERT_EQ(std::string(got, size_t(PutFixed(got, got + sizeof got, w, 2) - got)), expected) << w;
  }
}

}  // namespace
}  // namespace mesora
