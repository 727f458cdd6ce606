#include <gtest/gtest.h>

#include <string>

#include "hostapi/mazovia.h"
#include "hostapi/trubek.h"

namespace {

std::string Convert(int from, int to, const std::string& in) {
  char out[512];
  int n = trubek_Convert(from, to, in.data(), static_cast<int>(in.size()), out, sizeof out);
  EXPECT_GE(n, 0);
  return std::string(out, n < 0 ? 0 : n);
}

TEST(CodePages, PolishLettersRoundTripThroughEveryPage) {
  const std::string utf8 = "Zażółć gęślą jaźń ĄĆĘŁŃÓŚŹŻ";
  for (int cp : {trubek::kMazovia, trubek::kWindows1250, trubek::kUtf16}) {
    std::string there = Convert(trubek::kUtf8, cp, utf8);
    EXPECT_EQ(Convert(cp, trubek::kUtf8, there), utf8) << "code page " << cp;
  }
}

TEST(CodePages, MazoviaPlacesOfThePolishLetters) {
  const std::string m = Convert(trubek::kUtf8, trubek::kMazovia, "ąćęłńóśźżĄĆĘŁŃÓŚŹŻ");
  const unsigned char want[] = {0x86, 0x8D, 0x91, 0x92, 0xA4, 0xA2, 0x9E, 0xA6, 0xA7,
                                0x8F, 0x95, 0x90, 0x9C, 0xA5, 0xA3, 0x98, 0xA0, 0xA1};
  ASSERT_EQ(m.size(), sizeof want);
  for (size_t i = 0; i < m.size(); ++i) EXPECT_EQ(static_cast<unsigned char>(m[i]), want[i]) << i;
  // Windows 1250 keeps its own places: ą is 0xB9 there.
  EXPECT_EQ(static_cast<unsigned char>(Convert(trubek::kUtf8, trubek::kWindows1250, "ą")[0]), 0xB9);
}

TEST(CodePages, FormatCodesPassUnchanged) {
  const std::string text = "\x01tl18l33\x01TABELA\t\x02x\x01\x07";
  EXPECT_EQ(Convert(trubek::kMazovia, trubek::kUtf8, text), text);
  EXPECT_EQ(Convert(trubek::kUtf8, trubek::kMazovia, text), text);
}

TEST(CodePages, CompileTimeLiteralMatchesTheLibrary) {
  EXPECT_EQ(std::string("Moduł MESORA"_mz), Convert(trubek::kUtf8, trubek::kMazovia, "Moduł MESORA"));
}

// The hard space that keeps a short word with the next one is byte 0xFF of
// Mazovia, a no-break space in Unicode and byte 0xA0 of Windows 1250.
TEST(CodePages, HardSpaceIsANoBreakSpace) {
  EXPECT_EQ(std::string("do\u00A0kuchni"_mz), "do\xFF" "kuchni");
  EXPECT_EQ(Convert(trubek::kMazovia, trubek::kUtf8, "\xFF"), "\u00A0");
  EXPECT_EQ(Convert(trubek::kUtf8, trubek::kWindows1250, "\u00A0"), "\xA0");
}

TEST(CodePages, SmallBufferAndUnknownPage) {
  char out[4];
  EXPECT_EQ(trubek_Convert(6, 1, "abcdef", -1, out, sizeof out), -1);
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(trubek_Convert(6, 2, "a", -1, out, sizeof out), -1);
  // Characters the target page lacks become '?'.
  EXPECT_EQ(Convert(trubek::kUtf8, trubek::kMazovia, "€"), "?");
}

// Byte sequences that are no UTF-8 character become '?', byte by byte:
// a longer form than needed, a surrogate, a value past U+10FFFF, a cut one.
TEST(CodePages, MalformedUtf8IsNoCharacter) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"a\xC0\x8A", "a??"},           // line feed in two bytes
      {"\xE0\x80\xAF", "???"},        // '/' in three
      {"\xF0\x80\x80\x8A", "????"},   // line feed in four
      {"\xED\xA0\x80", "???"},        // surrogate U+D800
      {"\xF4\x90\x80\x80", "????"},   // U+110000
      {"\xC5\x82\xC5", "\x92?"},      // ł, then a cut one
      {"\xF4\x8F\xBF\xBF", "?"},      // U+10FFFF is a character Mazovia lacks
  };
  for (const auto& c : cases) EXPECT_EQ(Convert(trubek::kUtf8, trubek::kMazovia, c.in), c.out) << c.in;
  // The last character there is.
  EXPECT_EQ(Convert(trubek::kUtf8, trubek::kUtf16, "\xF4\x8F\xBF\xBF"), std::string("\xFF\xDB\xFF\xDF", 4));
}

TEST(Escapes, ReadAndWrittenAgainComeOutUnchanged) {
  const std::string texts[] = {"", "plain", "two\nlines", "quote \" and back\\slash", "tab\tcr\r\x01\x7F", "ends\\",
                               "zażółć"};
  for (const std::string& t : texts) {
    char escaped[64];
    ASSERT_GE(apply_all_escapes(t.c_str(), escaped, sizeof escaped), 0) << t;
    EXPECT_EQ(std::string(escaped).find('\n'), std::string::npos);
    EXPECT_EQ(remove_all_escapes(escaped), static_cast<int>(t.size()));
    EXPECT_EQ(std::string(escaped), t);
  }
  char mixed[] = "a\\nb\\x41\\q\\x4";
  remove_all_escapes(mixed);
  EXPECT_STREQ(mixed, "a\nbA\\q\\x4");
}

TEST(Escapes, TooSmallRoomFailsWithWholeEscapesOnly) {
  char out[4];
  EXPECT_EQ(apply_all_escapes("ab\n", out, sizeof out), -1);
  EXPECT_STREQ(out, "ab");
  EXPECT_EQ(apply_all_escapes("abc", out, sizeof out), 3);
}

}  // namespace
