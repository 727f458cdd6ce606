#pragma once
// Polish literals are written in UTF-8 and turned into Mazovia, the module's
// code page, at compile time: "Uwaga"_mz is a const char* to the Mazovia
// bytes. A character that Mazovia cannot hold does not compile.
#include <array>
#include <cstddef>

#include "hostapi/codepage_tables.h"

namespace mazovia {

template <std::size_t N>
struct Utf8Text {
  char s[N]{};
  consteval Utf8Text(const char (&t)[N]) {
    for (std::size_t i = 0; i < N; ++i) s[i] = t[i];
  }
};

// constexpr, not consteval: clang 14 refuses consteval calls inside the
// consteval lambda below; both run at compile time all the same (the
// literal's data is constexpr).
constexpr char32_t DecodeAt(const char* s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  int more = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : 3;
  char32_t c = more == 0 ? b : (b & (0x3F >> more));
  for (int k = 1; k <= more; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += more + 1;
  return c;
}

constexpr char ToMazovia(char32_t c) {
  if (c < 0x80) return static_cast<char>(c);
  for (int b = 0; b < 128; ++b)
    if (codepages::kMazovia[b] == c) return static_cast<char>(0x80 + b);
  throw "character not in the Mazovia code page";
}

template <Utf8Text T>
consteval std::size_t Length() {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 1 < sizeof(T.s);) {
    DecodeAt(T.s, i);
    ++n;
  }
  return n;
}

template <Utf8Text T>
struct Literal {
  static constexpr std::array<char, Length<T>() + 1> data = []() consteval {
    std::array<char, Length<T>() + 1> a{};
    std::size_t o = 0;
    for (std::size_t i = 0; i + 1 < sizeof(T.s);) a[o++] = ToMazovia(DecodeAt(T.s, i));
    return a;
  }();
};

}  // namespace mazovia

template <mazovia::Utf8Text T>
constexpr const char* operator""_mz() {
  return mazovia::Literal<T>::data.data();
}
