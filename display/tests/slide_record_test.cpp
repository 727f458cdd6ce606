/*
 * Checks how slide records are read from text lines, reduced against defaults, filled in again and
 * written back as sections, and how picture names become paths. Numbers are held as integers in
 * thousandths, and kUnset or an empty string marks a field that was not given. ParseSlideLine adds
 * one line to a record, so a record has to be cleared before its first line, and ParseSlideSection
 * runs through zero-terminated lines until one fails. Several tests close the circle by comparing
 * what was written and read back with the record they began with.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>

#include "slide_record.h"

using namespace display;

namespace {

// The record is cleared first, so a field that the line does not set reads as unset rather than as
// stray memory. The parser gets a pointer and a length, so the line's end is given by the size.
SlideRecord Parsed(const std::string& line, int* result) {
  SlideRecord r;
  ClearSlide(&r);
  *result = ParseSlideLine(&r, line.data(), line.size());
  return r;
}

// Lines joined into the zero-terminated form of a section.
std::string Section(std::initializer_list<const char*> lines) {
  std::string s;
  // The zero is appended as a character because a zero inside a C string literal would end the
  // conversion to std::string.
  for (const char* l : lines) s += std::string(l) + '\0';
  return s;
}

}  // namespace

TEST(SlideRecord, ClearMarksNumbersUnset) {
  SlideRecord r;
  // Filling the record with a pattern first makes a field that ClearSlide misses show up as 0x5A
  // bytes instead of passing by chance.
  std::memset(&r, 0x5A, sizeof r);
  ClearSlide(&r);
  EXPECT_EQ(int32_t(r.version), 256);
  EXPECT_EQ(int32_t(r.slideCount), 0);
  const int32_t unset[] = {r.verticalScaleNum, r.verticalScaleDen, r.horizontalScaleNum, r.horizontalScaleDen,
                           r.time,     r.colour,    r.x,     r.y,     r.anchor,
                           r.fontSize, r.charWidth, r.style, r.width, r.lines, r.angle};
  for (size_t i = 0; i < std::size(unset); ++i) EXPECT_EQ(unset[i], kUnset) << i;
  // The names are cleared whole, not only their first bytes.
  for (size_t i = 0; i < sizeof r.background; ++i) EXPECT_EQ(r.background[i], 0) << i;
  for (size_t i = 0; i < sizeof r.fontName; ++i) EXPECT_EQ(r.fontName[i], 0) << i;
  EXPECT_EQ(r.text[0], 0);
  EXPECT_EQ(r.text[1], 0x5A);  // only the first byte of the text is cleared
}

// Keys match in either case and may have blanks around them. Decimals are rounded to thousandths:
// 0.0005 becomes 1, 0.0004 becomes 0 and 1.23456 becomes 1235. A time of 9999999 is refused since
// 9999999 * 1000 does not fit 32 bits. "Napis" takes x, y and angle, then optionally width and
// line count, then the quoted text after a comma. A font number with a percent sign is the
// character width, one without it the size, and two sizes are refused.
TEST(SlideRecord, LinesParseByTheirKeys) {
  // One line with its expected result code and, where it is accepted, one field to look at. The
  // same line may appear twice to check two fields, as "BOLD, 60" does for size and style.
  struct Case {
    const char* line;
    int result;
    size_t field;  // offset; 0 for none
    // In stored units, so a "Czas" of 2.5 is expected as 2500.
    int32_t value;
  } cases[] = {
      {"CZAS=2.5", 0, offsetof(SlideRecord, time), 2500},
      {"czas = 0.0005", 0, offsetof(SlideRecord, time), 1},
      {"Czas=0.0004", 0, offsetof(SlideRecord, time), 0},
      {"Czas=1.23456", 0, offsetof(SlideRecord, time), 1235},
      {"Czas=9999999", kSlideSyntax, 0, 0},  // overflows in milliseconds
      {"Czas=", kSlideSyntax, 0, 0},
      {"Czas=- 1", kSlideSyntax, 0, 0},
      {"Napis=-0.5,0,0,\"x\"", 0, offsetof(SlideRecord, x), -500},
      {"Napis=1,2,90,\"x\"", 0, offsetof(SlideRecord, angle), 90000},
      {"Napis=1,2,3,400,\"x\"", 0, offsetof(SlideRecord, width), 400000},
      {"Napis=1,2,3,400,2.5,\"x\"", 0, offsetof(SlideRecord, lines), 2500},
      {"Napis=1,2,3,400 \"x\"", kSlideSyntax, 0, 0},
      {"Napis=1,2", kSlideSyntax, 0, 0},
      {"Kolor=255,255,256", kSlideColourRange, 0, 0},
      {"Kolor=1,2", kSlideSyntax, 0, 0},
      {"Kolor=1,2,3 x", kSlideTrailing, 0, 0},
      {"Kolor=1,2,3 ; a comment", 0, offsetof(SlideRecord, colour), Rgb(1, 2, 3)},
      {"Kolor=1,2,3 // a comment", 0, offsetof(SlideRecord, colour), Rgb(1, 2, 3)},
      {"Kolor=1,2,99999999999", kSlideColourRange, 0, 0},
      {"Uklad=MR", 0, offsetof(SlideRecord, anchor), 6},
      {"Uklad=RM", 0, offsetof(SlideRecord, anchor), 6},
      {"Uklad=B", 0, offsetof(SlideRecord, anchor), 8},
      {"Uklad=c", 0, offsetof(SlideRecord, anchor), 1},
      {"Uklad=X", kSlideSyntax, 0, 0},
      {"Uklad=LR", kSlideSyntax, 0, 0},
      {"Uklad=", kSlideSyntax, 0, 0},
      {"Czcionka=BOLD, 60", 0, offsetof(SlideRecord, fontSize), 60000},
      {"Czcionka=BOLD, 60", 0, offsetof(SlideRecord, style), 1},
      {"Czcionka=60, 70", kSlideSyntax, 0, 0},
      {"Czcionka=\"Arial\", 80%, ITALIC", 0, offsetof(SlideRecord, charWidth), 80000},
      {"Czcionka=BOLDITALIC", 0, offsetof(SlideRecord, style), 3},
      {"Czcionka=BOLD, NORMAL", kSlideSyntax, 0, 0},
      {"Czcionka=HEAVY", kSlideSyntax, 0, 0},
      {"Czcionka=\"Ari\r\nal\"", kSlideSyntax, 0, 0},  // a name the file could not write back
      {"Tlo=\"ob\nrazy\"", kSlideSyntax, 0, 0},
      {"Ilosc slajdow=3", 0, offsetof(SlideRecord, slideCount), 3},
      {"Szerokosc=5", kSlideUnknownKey, 0, 0},
      {"# Szerokosc=5", 0, 0, 0},
      {"   ; comment", 0, 0, 0},
      {"Czas 5", kSlideSyntax, 0, 0},
  };
  for (const Case& c : cases) {
    int result = 99;
    const SlideRecord r = Parsed(c.line, &result);
    EXPECT_EQ(result, c.result) << c.line;
    // A refused line is judged by its code alone, and a comment line has no field to compare.
    if (c.field && result == 0) {
      int32_t v;
      // Copying the bytes reads a field at a byte offset without breaking the alignment or
      // aliasing rules that a cast pointer would.
      std::memcpy(&v, reinterpret_cast<const char*>(&r) + c.field, sizeof v);
      EXPECT_EQ(v, c.value) << c.line;
    }
  }
}

TEST(SlideRecord, TextsAndNames) {
  int result;
  SlideRecord r = Parsed("Czcionka=BOLD, 60", &result);
  EXPECT_EQ(r.fontName[0], 0);  // the name stays unset
  // The line itself holds a backslash and an n, which the parser turns into a line feed, and
  // backslash-quote pairs, which become plain quotes.
  r = Parsed("Napis=0,0,0,\"Dwie\\nlinie \\\"cytat\\\"\"", &result);
  EXPECT_EQ(result, 0);
  EXPECT_STREQ(r.text, "Dwie\nlinie \"cytat\"");
  // Unlike "Napis", a picture name is not unescaped, or the \a of this path would be changed.
  r = Parsed("Tlo=\"obrazy\\a.jpg\"", &result);
  EXPECT_EQ(result, 0);
  EXPECT_STREQ(r.background, "obrazy\\a.jpg");  // the backslash stays
  r = Parsed("Tlo=\"" + std::string(261, 'a') + "\"", &result);
  EXPECT_EQ(result, kSlideSyntax);  // a name too long for the field is refused, not cut
  // One byte over the longest text; 2048 bytes are still accepted, as
  // LongEscapedTextIsWrittenWhole shows.
  r = Parsed("Napis=0,0,0,\"" + std::string(2049, 'a') + "\"", &result);
  EXPECT_EQ(result, kSlideSyntax);
  // A name of 64 bytes and more is stored cut at a character boundary.
  std::string name;
  // Two bytes each, 80 in all, so the cut at 64 leaves 32 whole characters.
  for (int i = 0; i < 40; ++i) name += "ż";
  r = Parsed("Czcionka=\"" + name + "\"", &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(std::strlen(r.fontName), 64u);
  // Font names are cut only up to a point: 80 bytes are shortened, 200 are refused.
  r = Parsed("Czcionka=\"" + std::string(200, 'a') + "\"", &result);
  EXPECT_EQ(result, kSlideSyntax);
}

TEST(SlideRecord, SectionStopsAtTheFirstFaultyLine) {
  const std::string s = Section({"Czas=3", "# note", "Kolor=1,2,3", "Uklad=X", "Czas=7"});
  SlideRecord r;
  // The lines before the faulty "Uklad=X" keep their effect, and "Czas=7" after it is not reached,
  // so the time stays at 3000.
  EXPECT_EQ(ParseSlideSection(&r, s.data(), s.size()), kSlideSyntax);
  EXPECT_EQ(int32_t(r.time), 3000);
  EXPECT_EQ(int32_t(r.colour), Rgb(1, 2, 3));
  const std::string good = Section({"Czas=3", "Uklad=CM"});
  // Seven bytes are "Czas=3" with its zero, so "Uklad=CM" lies outside and the anchor stays unset.
  EXPECT_EQ(ParseSlideSection(&r, good.data(), 7), 0);  // the length bounds the parse
  EXPECT_EQ(int32_t(r.anchor), kUnset);
  // The explicit length keeps the zeros inside the data. The unknown key is reported although the
  // first piece has no equals sign, whereas "Czas 5", with a known key, is a syntax error.
  const std::string binary("\x01\xFF\x00\x80garbage\x00", 12);
  EXPECT_EQ(ParseSlideSection(&r, binary.data(), binary.size()), kSlideUnknownKey);
}

TEST(SlideRecord, ReduceThenApplyGivesTheRecordBack) {
  SlideRecord defaults = BuiltInSlideDefaults();
  defaults.time = 4000;
  std::strcpy(defaults.text, "domyślny");
  SlideRecord r = BuiltInSlideDefaults();
  r.time = 4000;           // equal to the defaults
  r.colour = Rgb(1, 2, 3);  // differs
  r.x = -500;
  std::strcpy(r.fontName, "Arial CE");
  std::strcpy(r.text, "Napis");
  std::strcpy(r.background, "tlo.png");
  SlideRecord reduced;
  // Fields equal to the defaults become unset and the others are copied. The font name comes out
  // empty because it is the default one as well.
  ReduceSlideToDifferences(&reduced, &r, &defaults);
  EXPECT_EQ(int32_t(reduced.time), kUnset);
  EXPECT_EQ(int32_t(reduced.colour), Rgb(1, 2, 3));
  EXPECT_EQ(reduced.fontName[0], 0);
  EXPECT_STREQ(reduced.text, "Napis");
  SlideRecord back = reduced;
  ApplySlideDefaults(&back, &defaults);
  // The whole record is compared, including the bytes behind the end of each text, so both
  // functions must keep those in step too.
  EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
}

TEST(SlideRecord, WrittenSectionsReadBack) {
  SlideRecord all = BuiltInSlideDefaults();
  SlideRecord reduced;
  // Null defaults stand for the built-in ones, so nothing is left to write but "Tlo", which is
  // written even when empty.
  ReduceSlideToDifferences(&reduced, &all, nullptr);
  EXPECT_EQ(SlideSectionText(reduced, nullptr, 3), "\r\n[Slajd3]\r\nTlo=\"\"\r\n");
  // The number picks the heading: 0 gives the general section, which also carries the slide count,
  // a positive number that slide, and -1 "[OSD]".
  reduced.slideCount = 2;
  EXPECT_EQ(SlideSectionText(reduced, nullptr, 0), "\r\n[Ogolne]\r\nIlosc slajdow=2\r\nTlo=\"\"\r\n");

  SlideRecord r;
  ClearSlide(&r);
  r.time = 2500;
  r.colour = Rgb(10, 20, 30);
  r.anchor = 6;
  r.style = 3;
  r.fontSize = 60000;
  r.charWidth = 80000;
  std::strcpy(r.fontName, "Arial");
  r.x = -500;
  r.y = 100000;
  r.angle = 90000;
  std::strcpy(r.text, "Cena: \"4,50\"\nzł \\ szt.");
  std::strcpy(r.background, "a.jpg");
  // Width and line count are unset in r, yet their places in "Napis" come before the text, so they
  // are filled with 900 and 1.
  const std::string text = SlideSectionText(r, nullptr, -1);
  EXPECT_EQ(text,
            "\r\n[OSD]\r\nCzas=2.5\r\nKolor=10,20,30\r\nUklad=RM\r\nCzcionka=\"Arial\", BOLDITALIC, 60, 80%\r\n"
            "Napis=-0.5,100,90,900,1,\"Cena: \\\"4,50\\\"\\nzł \\\\ szt.\"\r\nTlo=\"a.jpg\"\r\n");
  // Read back line by line.
  SlideRecord back;
  ClearSlide(&back);
  // Skips the heading and the three characters that close it, since ParseSlideLine takes key
  // lines.
  size_t at = text.find("]\r\n") + 3;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    // The length leaves out the line break, which the next step jumps over with end + 2.
    ASSERT_EQ(ParseSlideLine(&back, text.data() + at, end - at), 0) << text.substr(at, end - at);
    at = end + 2;
  }
  EXPECT_EQ(int32_t(back.time), int32_t(r.time));
  EXPECT_EQ(int32_t(back.colour), int32_t(r.colour));
  EXPECT_EQ(int32_t(back.anchor), int32_t(r.anchor));
  EXPECT_EQ(int32_t(back.style), int32_t(r.style));
  EXPECT_EQ(int32_t(back.x), int32_t(r.x));
  EXPECT_STREQ(back.text, r.text);
  EXPECT_STREQ(back.fontName, r.fontName);
  // A buffer too small gets nothing partial.
  char small[40];
  // The filler makes sure that the zero found at the start was put there by the call.
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(WriteSlideSection(small, sizeof small, &r, nullptr, -1), 0);
  EXPECT_EQ(small[0], 0);
  char big[4096];
  // On success the result is the length without the terminating zero.
  EXPECT_EQ(WriteSlideSection(big, sizeof big, &r, nullptr, -1), static_cast<int>(text.size()));
}

TEST(SlideRecord, LongEscapedTextIsWrittenWhole) {
  // Each quote is written as two bytes, so the longest text grows to 4096 on its line, twice the
  // length it has in the record.
  SlideRecord r = BuiltInSlideDefaults();
  std::string t(2048, '"');
  std::memcpy(r.text, t.c_str(), t.size() + 1);
  const std::string text = SlideSectionText(r, nullptr, 1);
  const size_t at = text.find("Napis=");
  // Line feeds in a text are written as escapes, so the first line break found is the end of the
  // "Napis" line.
  const size_t end = text.find("\r\n", at);
  SlideRecord back;
  ClearSlide(&back);
  ASSERT_EQ(ParseSlideLine(&back, text.data() + at, end - at), 0);
  EXPECT_EQ(std::string(back.text), t);
}

// A name that starts with a backslash replaces everything after the root of the base, which is
// "C:" or "\\srv\share". A plain name is joined to the base, with a backslash added if it lacks
// one. A base that is missing or relative is taken from the folder in the last argument, and a
// name with its own drive or a leading slash stands as it is.
TEST(SlideRecord, ResolvePaths) {
  struct Case {
    const char* name;
    const char* base;
    const char* result;  // null: no path
  } cases[] = {
      {"\\pics\\a.jpg", "C:\\data\\", "C:\\pics\\a.jpg"},
      {"\\pics\\a.jpg", "\\\\srv\\share\\dir", "\\\\srv\\share\\pics\\a.jpg"},
      {"a.jpg", "\\\\srv\\share\\dir", "\\\\srv\\share\\dir\\a.jpg"},
      {"D:\\x.png", "C:\\data\\", "D:\\x.png"},
      {"a.jpg", nullptr, "/srv/slides/a.jpg"},
      {"a.jpg", "obrazy", "/srv/slides/obrazy\\a.jpg"},
      {"/pics/a.jpg", "/home/x/", "/pics/a.jpg"},
      {"\\pics\\a.jpg", nullptr, "\\pics\\a.jpg"},  // a Linux base has an empty root
      {"", "C:\\", nullptr},
  };
  for (const Case& c : cases) {
    char out[64];
    const char* r = ResolveSlidePath(out, sizeof out, c.name, c.base, "/srv/slides/");
    if (!c.result) {
      EXPECT_EQ(r, nullptr) << c.name;
    } else {
      ASSERT_NE(r, nullptr) << c.name;
      EXPECT_STREQ(r, c.result);
    }
  }
  char out[20];
  // 14 characters of base and 5 of name make 19, which with the zero would be exactly 20, and that
  // is refused. One character less is accepted.
  EXPECT_EQ(ResolveSlidePath(out, 20, "a.jpg", "C:\\1234567890\\", ""), nullptr);  // 19 characters fill it
  EXPECT_NE(ResolveSlidePath(out, 20, "a.jpg", "C:\\123456789\\", ""), nullptr);
  // Backslashes from the slide file become slashes before the path is opened.
  EXPECT_EQ(OpenablePath("obrazy\\a.jpg"), "obrazy/a.jpg");
}
