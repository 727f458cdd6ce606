#pragma once
// A chart value with six decimals, as "%f" writes it in the "C" locale, made
// from the value's bits with integer arithmetic: the exact value times 10^6,
// rounded to the nearest whole number (a tie to the even one), then written
// as digits with the point six from the end. A general formatter spends most
// of a long chart's time on this; values of a million million or more (and
// the infinities and NaNs) are left to it.
#include <charconv>
#include <cstdint>
#include <cstring>

namespace wykres {

// The largest magnitude written here: below it the value times 10^6 fits
// 64 bits with room.
inline constexpr double kFixedDecimalsLimit = 1e12;

// Writes `value` into `out` (room for kFixedDecimalsSize characters) and
// answers the end; nullptr when the value is not below kFixedDecimalsLimit in
// magnitude (then nothing is written).
inline constexpr int kFixedDecimalsSize = 24;
inline char* WriteFixedDecimals(double value, char* out) {
  if (!(value < kFixedDecimalsLimit && value > -kFixedDecimalsLimit)) return nullptr;
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const unsigned exponentField = static_cast<unsigned>(bits >> 52) & 0x7FF;
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  // The value's magnitude is mantissa * 2^-shift; below the limit the
  // shift is always positive (1e12 < 2^40, a mantissa has 53 bits).
  int shift = 1074;
  if (exponentField != 0) {
    mantissa |= uint64_t{1} << 52;
    shift = 1075 - static_cast<int>(exponentField);
  }
  __extension__ typedef unsigned __int128 u128;
  const u128 scaled = static_cast<u128>(mantissa) * 1000000u;  // below 2^73
  uint64_t millionths = 0;
  if (shift < 74) {  // from 74 on, scaled / 2^shift is below one half
    const uint64_t whole = static_cast<uint64_t>(scaled >> shift);
    const u128 rest = scaled - (static_cast<u128>(whole) << shift);
    const u128 half = static_cast<u128>(1) << (shift - 1);
    millionths = whole + ((rest > half || (rest == half && (whole & 1))) ? 1 : 0);
  }
  char* at = out;
  if (negative) *at++ = '-';
  at = std::to_chars(at, out + kFixedDecimalsSize, millionths / 1000000).ptr;
  *at++ = '.';
  // The six decimals two at a time, the three pairs apart (no chain of
  // divisions from one digit to the next).
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  const uint32_t fraction = static_cast<uint32_t>(millionths % 1000000);
  const uint32_t pairs[3] = {fraction / 10000, fraction / 100 % 100, fraction % 100};
  for (int i = 0; i < 3; ++i) std::memcpy(at + 2 * i, kPairs + 2 * pairs[i], 2);
  return at + 6;
}

}  // namespace wykres
