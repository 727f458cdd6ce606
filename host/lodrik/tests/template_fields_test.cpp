// The host's filling of a template field: the field's forms, names with
// the same beginning, fields that are not one, and the buffer's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "hostapi/lodrik_exports.h"

namespace {

struct Filled {
  std::string text;
  int result;
};

// Fills a copy of text in a buffer of size bytes (text cut to fit it, with
// or without its zero as given).
Filled Fill(const std::string& text, const char* value, const char* start, int size, bool zero = true) {
  // Sixteen '#' bytes beyond the size given to the host act as a guard: a write past the end
  // changes them and fails the check below.
  std::vector<char> buffer(static_cast<size_t>(size) + 16, '#');
  // With a zero one byte is kept for it; without one the text may take up the whole size.
  // "abc$[A]$" at size 4 is then just "abc$", with no end mark inside the size.
  const size_t n = std::min(text.size(), static_cast<size_t>(zero ? size - 1 : size));
  std::memcpy(buffer.data(), text.data(), n);
  if (zero) buffer[n] = 0;
  const int result = lodrik::HostFillTemplateField(buffer.data(), value, start, "]$", size);
  EXPECT_EQ(std::string(buffer.data() + size, 16), std::string(16, '#')) << text << ": written past the buffer";
  // strnlen keeps the reading inside the size even if the host left no zero there.
  return {std::string(buffer.data(), strnlen(buffer.data(), static_cast<size_t>(size))), result};
}

// The numbers after the name are a width and an alignment: 0 pads on the right, 1 on the left, 2
// on both sides with the odd blank on the right ("Pizza" in 10 gets two before and three after). A
// shorter width cuts the value; zero, a negative or a missing one leaves it as it is. The result
// counts the fields filled, and a name that merely begins the same way is not a match.
TEST(HostTemplateFields, EveryFormOfAField) {
  struct Case {
    const char* text;
    const char* start;
    const char* expected;
    int result;
  } cases[] = {
      {"$[Nazwa,10,0]$", "$[Nazwa", "Pizza     ", 1},
      {"$[Nazwa,10,1]$", "$[Nazwa", "     Pizza", 1},
      {"$[Nazwa,10,2]$", "$[Nazwa", "  Pizza   ", 1},
      {"$[Nazwa,3,0]$", "$[Nazwa", "Piz", 1},
      {"$[Nazwa,10]$", "$[Nazwa", "Pizza     ", 1},
      {"$[Nazwa,0,0]$", "$[Nazwa", "Pizza", 1},
      {"$[Nazwa]$", "$[Nazwa", "Pizza", 1},
      {"$[Nazwa?]$", "$[Nazwa", "Pizza", 1},
      {"$[NrZamDuzy,0,0,0,2]$", "$[NrZamDuzy", "Pizza", 1},
      {"$[Nazwa,7,1,5]$", "$[Nazwa", "  Pizza", 1},
      // Numbers as strtol reads them.
      {"$[Nazwa, 7,1]$", "$[Nazwa", "  Pizza", 1},
      {"$[Nazwa,+7,1]$", "$[Nazwa", "  Pizza", 1},
      {"$[Nazwa,-7,1]$", "$[Nazwa", "Pizza", 1},
      {"$[Nazwa,,1]$", "$[Nazwa", "Pizza", 1},
      {"$[Nazwa,7x,1]$", "$[Nazwa", "Pizza  ", 1},
      {"$[Nazwa,7,x]$", "$[Nazwa", "Pizza  ", 1},
      {"$[Nazwa,000000000000000000007,1]$", "$[Nazwa", "  Pizza", 1},
      // Within other text, more than once, among other fields.
      {"a$[Nazwa,6,1]$b$[Nazwa]$c", "$[Nazwa", "a PizzabPizzac", 2},
      {"$[NazwaKomputera]$|$[Nazwa]$", "$[Nazwa", "$[NazwaKomputera]$|Pizza", 1},
      {"$[Nazwa_2]$", "$[Nazwa", "$[Nazwa_2]$", 0},
      {"$[Nazwa $[Nazwa,6]$", "$[Nazwa", "$[Nazwa Pizza ", 1},
      {"$[Nazwa,6]$]$", "$[Nazwa", "Pizza ]$", 1},
      {"$[Nazwa,6", "$[Nazwa", "$[Nazwa,6", 0},
      {"$[Nazwa", "$[Nazwa", "$[Nazwa", 0},
      {"no field", "$[Nazwa", "no field", 0},
      {"", "$[Nazwa", "", 0},
  };
  for (const Case& c : cases) {
    // 2048 bytes is far more than these results need, so the buffer's size plays no part in this
    // table.
    const Filled f = Fill(c.text, "Pizza", c.start, 2048);
    EXPECT_EQ(f.text, c.expected) << c.text;
    EXPECT_EQ(f.result, c.result) << c.text;
  }
  EXPECT_EQ(Fill("[$[Nazwa,3]$]", nullptr, "$[Nazwa", 2048).text, "[   ]") << "no value: an empty one";
}

// The result is cut to size - 1 characters and -1 tells of the cut. In 12 bytes a width of 11 fits
// and gives 1; in 13 bytes a width of 13 aligned right is 8 blanks and "Pizza", of which the last
// letter is lost.
TEST(HostTemplateFields, TheResultStaysWithinTheBuffer) {
  struct Case {
    const char* text;
    const char* value;
    int size;
    bool zero;
    std::string expected;
    int result;
  } cases[] = {
      {"$[A,20]$", "Pizza", 12, true, "Pizza      ", -1},
      {"$[A,11,1]$", "Pizza", 12, true, "      Pizza", 1},
      {"$[A,12,1]$", "Pizza", 13, true, "       Pizza", 1},
      {"$[A,13,1]$", "Pizza", 13, true, "        Pizz", -1},
      {"$[A]$", "Pizza!", 6, true, "Pizza", -1},
      {"$[A]$", "Pizza", 6, true, "Pizza", 1},
      {"x$[A]$y", "Pizza", 8, true, "xPizzay", 1},
      {"x$[A]$y", "Pizza!", 8, true, "xPizza!", -1},
      {"$[A,99999999999999999999,0]$", "", 2048, true, std::string(2047, ' '), -1},
      {"$[A,5000,1]$", "Pizza", 2048, true, std::string(2043, ' ') + "Pizz", -1},
      // A buffer without its zero ends within its size.
      {"abc$[A]$", "Pizza", 4, false, "abc", -1},
      {"$[A]$", "Pizza", 5, false, "Pizz", -1},
      {"$[A]$", "Pizza", 1, true, "", 0},
  };
  for (const Case& c : cases) {
    const Filled f = Fill(c.text, c.value, "$[A", c.size, c.zero);
    EXPECT_EQ(f.text, c.expected) << c.text << " in " << c.size;
    EXPECT_EQ(f.result, c.result) << c.text << " in " << c.size;
  }
}

// A line filled in one pass: each field piece as the single call fills a
// buffer holding it alone, by its shape or (shape -1) by its text, the
// literal pieces between them as they are.
TEST(HostTemplateFields, ALineInOnePassFillsEachFieldAsTheSingleCallDoes) {
  const std::string texts[] = {
      "$[Nazwa,10,0]$", "$[Nazwa,10,1]$", "$[Nazwa,10,2]$", "$[Nazwa,3,0]$", "$[Nazwa,10]$", "$[Nazwa,0,0]$",
      "$[Nazwa]$", "$[Nazwa?]$", "$[Nazwa,7,1,5]$", "$[Nazwa, 7,1]$", "$[Nazwa,-7,1]$", "$[Nazwa,7x,1]$",
      "$[Nazwa,7,9]$", "$[Nazwa,000000000000000000007,1]$", "a$[Nazwa,6,1]$b$[Nazwa]$c",
      "$[NazwaKomputera]$|$[Nazwa]$", "$[Nazwa_2]$", "$[Nazwa $[Nazwa,6]$", "$[Nazwa,6]$]$", "$[Nazwa,6", "",
      "$[Nazwa,20]$", "$[Nazwa,99999999999999999999,0]$", "$[Nazwa,5000,1]$", "x$[Nazwa]$y", "$[Nazwa,12,2]$",
      "$[Nazwa,11,2]$", "$[Nazwa,33,1]$", "$[Nazwa,70,2]$"};
  const char* values[] = {"Pizza", "", nullptr, "Pizza z szynką i pieczarkami", "1234567890123456789"};
  // 2048 leaves nearly all of the texts whole, 40 and 12 cut the wide fields, 6 cuts into the
  // field's own text, and 1 has room for the zero alone.
  for (const int size : {2048, 40, 12, 6, 1}) {
    for (const char* value : values) {
      for (const bool byShape : {true, false}) {
        std::vector<HostTemplateLinePiece> pieces;
        std::string expected;
        for (const std::string& text : texts) {
          // The expected line is built by the single call: the text is cut to the buffer, filled
          // there, and the outcome is joined with a bar after it.
          std::vector<char> buffer(static_cast<size_t>(size), '#');
          const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
          std::memcpy(buffer.data(), text.data(), n);
          buffer[n] = 0;
          lodrik::HostFillTemplateField(buffer.data(), value, "$[Nazwa", "]$", size);
          expected += std::string(buffer.data(), strnlen(buffer.data(), static_cast<size_t>(size))) + "|";
          HostTemplateLinePiece field{};
          field.text = text.c_str();
          // The shape is worked out once from the text and stands for it; -1 has the line call
          // read the field from its text. Both ways must give the same line.
          field.shape = byShape ? lodrik::HostTemplateFieldShape(text.c_str(), "$[Nazwa", "]$", size) : -1;
          field.fieldStart = "$[Nazwa";
          field.value = value;
          // A length is passed only along with a shape and a value that is not null; otherwise it
          // is -1. So both measured and unmeasured values are compared with the same expected
          // text.
          field.valueLength = value && byShape ? static_cast<int32_t>(std::strlen(value)) : -1;
          pieces.push_back(field);
          // A literal piece has no field start and no value, just its text and length.
          HostTemplateLinePiece bar{};
          bar.text = "|";
          bar.textLength = 1;
          pieces.push_back(bar);
        }
        // The call is told of exactly expected.size() bytes, so the line has to fit without a
        // closing zero. The 16 spare bytes show a write beyond that.
        std::vector<char> out(expected.size() + 16, '#');
        std::vector<int> lengths(pieces.size(), -1);
        ASSERT_EQ(lodrik::HostFillTemplateLine(static_cast<int>(pieces.size()), pieces.data(), "]$", size, out.data(),
                                               static_cast<int>(expected.size()), lengths.data()),
                  static_cast<int>(expected.size()))
            << size << " " << (value ? value : "(none)");
        EXPECT_EQ(std::string(out.data(), expected.size()), expected) << size << " " << (value ? value : "(none)");
        EXPECT_EQ(std::string(out.data() + expected.size(), 16), std::string(16, '#')) << "written past the line";
        size_t sum = 0;
        // There is one length for each piece, bars included, and together they make up the line.
        // An entry left at its initial -1 would upset the sum.
        for (int l : lengths) sum += static_cast<size_t>(l);
        EXPECT_EQ(sum, expected.size());
        // One byte short of the line is refused.
        EXPECT_EQ(lodrik::HostFillTemplateLine(static_cast<int>(pieces.size()), pieces.data(), "]$", size, out.data(),
                                               static_cast<int>(expected.size()) - 1, lengths.data()),
                  -1);
      }
    }
  }
  // Shapes: only a lone field of a plain width and alignment has one.
  EXPECT_GE(lodrik::HostTemplateFieldShape("$[A,9,1]$", "$[A", "]$", 64), 0);
  // These three have no shape: one has text before the field, one a blank before the number, and
  // one an end mark that the text does not contain.
  EXPECT_EQ(lodrik::HostTemplateFieldShape("x$[A,9,1]$", "$[A", "]$", 64), -1);
  EXPECT_EQ(lodrik::HostTemplateFieldShape("$[A, 9]$", "$[A", "]$", 64), -1);
  EXPECT_EQ(lodrik::HostTemplateFieldShape("$[A,9]$", "$[A", ")", 64), -1);
  // A value within the line is refused; no pieces make nothing.
  char line[32] = "abc";
  HostTemplateLinePiece field{"$[A]$", 0, lodrik::HostTemplateFieldShape("$[A]$", "$[A", "]$", 64), "$[A", line, 3};
  int length;
  // The value lies in line[0] to line[2] and the output starts at line[8], so they do not overlap
  // and the three characters are written.
  EXPECT_EQ(lodrik::HostFillTemplateLine(1, &field, "]$", 64, line + 8, 16, &length), 3);
  // Now the output starts at line[2], the value's last character, and the call is refused with -1.
  EXPECT_EQ(lodrik::HostFillTemplateLine(1, &field, "]$", 64, line + 2, 16, &length), -1);
  EXPECT_EQ(lodrik::HostFillTemplateLine(0, nullptr, "]$", 64, line, 16, nullptr), 0);
}

TEST(HostTemplateFields, AValueFromTheBufferItselfIsTakenBeforeTheFill) {
  char buffer[64] = "$[A,9,1]$";
  // The value starts inside the field that is being replaced: buffer + 2 is "A,9,1]$", seven
  // characters. Aligned right in 9 it becomes two blanks and those seven, which works only if the
  // value is taken before the first byte is overwritten.
  EXPECT_EQ(lodrik::HostFillTemplateField(buffer, buffer + 2, "$[A", "]$", sizeof buffer), 1);
  EXPECT_STREQ(buffer, "  A,9,1]$");
}

}  // namespace
