// The host's printf and scanf meanings.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "host/lodrik/core/lodrik.h"

namespace {

using lodrik::Format;
using lodrik::Scan;

TEST(HostFormat, PrintfMeanings) {
  const int32_t minus = -7;
  struct Case {
    std::string got, want;
  } cases[] = {
      {Format("%ld|%lu|%lx", minus, 4000000000u, 0xABCDu), "-7|4000000000|abcd"},
      {Format("%I64d|%I64u|%lld", INT64_C(-9000000000), UINT64_C(18000000000), INT64_C(9000000001)),
       "-9000000000|18000000000|9000000001"},
      {Format("%ld %I64d %ld", 1, INT64_C(5000000000), 2), "1 5000000000 2"},
      {Format("[%*s][%-*s]", 5, "ab", 4, "c"), "[   ab][c   ]"},
      {Format("[%.*s][%*.*f]", 2, "abcdef", 8, 2, 3.14159), "[ab][    3.14]"},
      {Format("%hd|%hu|%hhd", 70000, 70000, 200), "4464|4464|-56"},
      {Format("%05.1f|%lf|%e", 2.25, 1.5, 1000.0), "002.2|1.500000|1.000000e+03"},
      {Format("%c%c|%%|%s", 'O', 'K', static_cast<const char*>(nullptr)), "OK|%|(null)"},
      {Format("%zu|%d", static_cast<size_t>(1) << 40, 3), "1099511627776|3"},
      {Format("%02X%s%02X", 0x1B, ":", 0x40), "1B:40"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(HostFormat, LongTextsAndNumbersAreNotCut) {
  std::string big(5000, 'x');
  EXPECT_EQ(Format("<%s>", big.c_str()).size(), 5002u);
  EXPECT_EQ(Format("%.600f", 1.0).size(), 602u);
  EXPECT_EQ(Format("%700d", 5).size(), 700u);
}

TEST(HostScan, NumbersInTheHostsSizes) {
  // Each destination has a guard word behind it: a wider store would change it.
  struct {
    int32_t v;
    int32_t guard;
  } l{0, 0x5A5A5A5A};
  struct {
    int16_t v;
    int16_t guard;
  } h{0, 0x5A5A};
  int64_t big = 0;
  uint32_t u = 0, x = 0;
  EXPECT_EQ(Scan("-12,-3,9000000000,4000000000,ff", "%ld,%hd,%I64d,%u,%x", &l.v, &h.v, &big, &u, &x), 5);
  EXPECT_EQ(l.v, -12);
  EXPECT_EQ(l.guard, 0x5A5A5A5A);
  EXPECT_EQ(h.v, -3);
  EXPECT_EQ(h.guard, 0x5A5A);
  EXPECT_EQ(big, INT64_C(9000000000));
  EXPECT_EQ(u, 4000000000u);
  EXPECT_EQ(x, 0xFFu);

  float f = 0;
  double d = 0;
  EXPECT_EQ(Scan("1.25, 2.5e3", "%f,%lf", &f, &d), 2);
  EXPECT_FLOAT_EQ(f, 1.25f);
  EXPECT_DOUBLE_EQ(d, 2500.0);
}

TEST(HostScan, TextsStopAtACommaAndKeepBlanks) {
  char a[32] = "?", b[32] = "?";
  int16_t n = 0;
  EXPECT_EQ(Scan("Usluga gastronomiczna,56.10.A", "%31s,%31s", a, b), 2);
  EXPECT_STREQ(a, "Usluga gastronomiczna");
  EXPECT_STREQ(b, "56.10.A");

  // "%*s": the buffer size comes before the buffer; the text is cut to fit.
  char small[5];
  std::memset(small, 'Z', sizeof small);
  char rest[16] = "";
  EXPECT_EQ(Scan("abcdefgh,7", "%*s,%hd", 5, small, &n), 1);  // cut text: the comma is not reached
  EXPECT_STREQ(small, "abcd");
  EXPECT_EQ(Scan("C:\\Program Files\\x.exe,3", "%*s,%hd", 16, rest, &n), 1);
  EXPECT_STREQ(rest, "C:\\Program File");
  n = 0;
  EXPECT_EQ(Scan("prog,3", "%*s,%hd", 16, rest, &n), 2);
  EXPECT_STREQ(rest, "prog");
  EXPECT_EQ(n, 3);

  // An empty text between commas is a text; a quoted text is read whole.
  char c[8] = "?", q[64] = "?";
  EXPECT_EQ(Scan(",5", "%*s,%hd", 8, c, &n), 2);
  EXPECT_STREQ(c, "");
  EXPECT_EQ(n, 5);
  EXPECT_EQ(Scan("\"Stolik %d, sala %s\"", "%63s", q), 1);
  EXPECT_STREQ(q, "Stolik %d, sala %s");
}

TEST(HostScan, CharactersScansetsAndFailures) {
  char two[2] = {0, 0};
  char set[16] = "";
  EXPECT_EQ(Scan("xy123abc", "%2c%[0-9]", two, set), 2);
  EXPECT_EQ(two[0], 'x');
  EXPECT_EQ(two[1], 'y');
  EXPECT_STREQ(set, "123");
  EXPECT_EQ(Scan("a;b", "%*[^;]", 16, set), 1);
  EXPECT_STREQ(set, "a");

  // Nothing matches: nothing is stored. No input at all: -1.
  int32_t v = 77;
  EXPECT_EQ(Scan("abc", "%d", &v), 0);
  EXPECT_EQ(v, 77);
  EXPECT_EQ(Scan("", "%d", &v), -1);
  EXPECT_EQ(Scan("5;6", "%d,%d", &v, &v), 1);
  EXPECT_EQ(v, 5);
}

// A number that does not fit where it goes, or a width the scanner cannot
// take, is not read: the destination keeps its value and the count stops
// before it.
TEST(HostScan, NumbersThatDoNotFitAreNotRead) {
  struct Case {
    const char* input;
    const char* format;
    int stored;
  } cases[] = {
      {"1e999", "%lf", 0},          {"-1e999", "%lf", 0},       {"1e-999", "%lf", 0},
      {"1e300", "%f", 0},           {"7,1e999", "%hd,%lf", 1},  {"99999999999999999999", "%I64d", 0},
      {"2147483648", "%d", 0},      {"-2147483649", "%ld", 0},  {"4294967296", "%u", 0},
      {"32768", "%hd", 0},          {"256", "%hhu", 0},         {"0x1FFFFFFFF", "%x", 0},
      {"abc", "%9999999999s", 0},   {"abc", "%99999999999[a-c]", 0},
  };
  for (const Case& c : cases) {
    // One destination wide enough for any of them, marked all through.
    alignas(16) unsigned char dest[64];
    int16_t first = -1;
    std::memset(dest, 0xA5, sizeof dest);
    const bool two = std::strchr(c.format, ',') != nullptr;
    const int n = two ? Scan(c.input, c.format, &first, dest) : Scan(c.input, c.format, dest);
    EXPECT_EQ(n, c.stored) << c.input << " " << c.format;
    if (two) {
      EXPECT_EQ(first, 7);
    }
    for (unsigned char b : dest) ASSERT_EQ(b, 0xA5) << c.input << " " << c.format;
  }
  // The limits themselves are read.
  int32_t low = 0;
  uint32_t high = 0;
  int16_t shortLow = 0;
  double big = 0;
  EXPECT_EQ(Scan("-2147483648,4294967295,-32768,1.7e308", "%d,%u,%hd,%lf", &low, &high, &shortLow, &big), 4);
  EXPECT_EQ(low, INT32_MIN);
  EXPECT_EQ(high, UINT32_MAX);
  EXPECT_EQ(shortLow, INT16_MIN);
  EXPECT_DOUBLE_EQ(big, 1.7e308);
}

}  // namespace
