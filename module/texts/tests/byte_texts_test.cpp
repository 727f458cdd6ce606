#include <gtest/gtest.h>

#include <string>

#include "module/texts/byte_texts.h"

namespace mesora {
namespace {

TEST(BytesToHex, WritesUpperCaseDigitsAndSeparators) {
  const unsigned char bytes[] = {0x1B, 0x40, 0xFF, 0x00};
  char out[32];
  BytesToHex(bytes, out, 2, nullptr);
  EXPECT_STREQ(out, "1B40");
  BytesToHex(bytes, out, 4, " ");
  EXPECT_STREQ(out, "1B 40 FF 00 ");
  BytesToHex(bytes, out, 0, "-");
  EXPECT_STREQ(out, "");
  EXPECT_EQ(HexDigit(12), 'C');
  EXPECT_EQ(HexDigit(9), '9');
  EXPECT_EQ(HexDigit(0x3F), 'F');
}

TEST(EscapeBytesForLog, MakesBytesPrintableAndStopsWhenFull) {
  struct Case {
    std::string in;
    int size;
    std::string out;
  };
  const Case cases[] = {
      {"AT\r\n", 64, "AT\\r\\n"},
      {std::string("\x01\x7F\x80 z", 5), 64, "\\x01\x7F\\x80 z"},
      {std::string("\xFF", 1), 64, "\\xFF"},
      // Printable bytes stop five short of the end, then "...".
      {"0123456789", 10, "01234..."},
      // Everything fits: no "...", up to the last byte before the zero.
      {"0123", 10, "0123"},
      {"012345", 10, "012345"},
      {"012345678", 10, "012345678"},
      {"0\r\n", 6, "0\\r\\n"},
      // An escape that would not leave room for "..." is not started.
      {std::string("0\x01\x02", 3), 8, "0..."},
      {std::string("\x01\x02\x03", 3), 12, "\\x01\\x02..."},
      // Tiny destinations still end with a zero.
      {"abc", 3, ".."},
      {"abc", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    std::vector<char> dest(static_cast<size_t>(c.size) + 8, '#');
    const int n = EscapeBytesForLog(c.in.data(), dest.data(), static_cast<int>(c.in.size()), c.size);
    EXPECT_EQ(std::string(dest.data()), c.out);
    EXPECT_EQ(n, static_cast<int>(c.out.size()));
    EXPECT_LT(n, c.size);
    // Nothing is written past the destination.
    for (size_t i = static_cast<size_t>(c.size); i < dest.size(); ++i) EXPECT_EQ(dest[i], '#');
  }
  char none[4] = "xyz";
  EXPECT_EQ(EscapeBytesForLog("a", none, 1, 0), 0);
  EXPECT_STREQ(none, "xyz");
}

}  // namespace
}  // namespace mesora
