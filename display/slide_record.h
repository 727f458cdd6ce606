#pragma once
// The slide record: one slide of the slide file, the overlay's settings or
// one text element of the overlay, in the fixed layout the library's
// exports exchange. Numbers are stored in thousandths of the file's units;
// -1 marks a numeric field unset.
#include <cstddef>
#include <cstdint>
#include <string>

namespace display {

#pragma pack(push, 1)
struct SlideRecord {
  int32_t version;
  int32_t verticalScaleNum;    // window height in pixels
  int32_t verticalScaleDen;    // 1000
  int32_t horizontalScaleNum;  // window width in pixels
  int32_t horizontalScaleDen;  // 1000
  int32_t slideCount;          // "ILOSC SLAJDOW"
  int32_t time;                // "CZAS", ms
  char background[261];        // "TLO"
  int32_t colour;              // "KOLOR", 0x00BBGGRR
  int32_t x;                   // "NAPIS", thousandths of a per-mille of the width
  int32_t y;                   // "NAPIS", thousandths of a per-mille of the height
  int32_t anchor;              // "UKLAD": 0/1/2 left/centre/right + 0/4/8 top/middle/bottom
  char fontName[65];           // "CZCIONKA"
  int32_t fontSize;            // thousandths of a per-mille of the height
  int32_t charWidth;           // thousandths of a percent
  int32_t style;               // 0 NORMAL, 1 BOLD, 2 ITALIC, 3 BOLDITALIC
  int32_t width;               // thousandths of a per-mille of the width; <= 0 no limit
  int32_t lines;               // thousandths of a line
  int32_t angle;               // thousandths of a degree, counter-clockwise
  char text[2049];             // "NAPIS", UTF-8
};
#pragma pack(pop)
static_assert(sizeof(SlideRecord) == 2443);
static_assert(offsetof(SlideRecord, slideCount) == 20);
static_assert(offsetof(SlideRecord, time) == 24);
static_assert(offsetof(SlideRecord, background) == 28);
static_assert(offsetof(SlideRecord, colour) == 289);
static_assert(offsetof(SlideRecord, x) == 293);
static_assert(offsetof(SlideRecord, y) == 297);
static_assert(offsetof(SlideRecord, anchor) == 301);
static_assert(offsetof(SlideRecord, fontName) == 305);
static_assert(offsetof(SlideRecord, fontSize) == 370);
static_assert(offsetof(SlideRecord, charWidth) == 374);
static_assert(offsetof(SlideRecord, style) == 378);
static_assert(offsetof(SlideRecord, width) == 382);
static_assert(offsetof(SlideRecord, lines) == 386);
static_assert(offsetof(SlideRecord, angle) == 390);
static_assert(offsetof(SlideRecord, text) == 394);

constexpr int32_t kSlideRecordVersion = 256;
constexpr int32_t kUnset = -1;

// Parse errors.
constexpr int kSlideSyntax = -1;       // missing number, "=" or quote, bad letter or word, too long
constexpr int kSlideColourRange = -2;  // a colour part outside 0..255
constexpr int kSlideTrailing = -3;     // text after the value
constexpr int kSlideUnknownKey = -4;   // a key not in the table

constexpr int32_t Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// The built-in defaults.
const SlideRecord& BuiltInSlideDefaults();

void ClearSlide(SlideRecord* record);
// Parses the zero-terminated lines of a section (length bytes) into the
// record (cleared first): 0, or the code of the first faulty line.
int ParseSlideSection(SlideRecord* record, const char* section, size_t length);
// Parses one line into the record (not cleared): 0 or an error.
int ParseSlideLine(SlideRecord* record, const char* line, size_t length);
SlideRecord* ApplySlideDefaults(SlideRecord* record, const SlideRecord* defaults);
SlideRecord* ReduceSlideToDifferences(SlideRecord* out, const SlideRecord* record, const SlideRecord* defaults);
// The section text (0 general, -1 overlay, n slide n).
std::string SlideSectionText(const SlideRecord& record, const SlideRecord* defaults, int section);
// Writes the section into out (size bytes, with a zero): the bytes written
// without the zero, or 0 and an empty out when the section does not fit.
int WriteSlideSection(char* out, int size, const SlideRecord* record, const SlideRecord* defaults, int section);

// Resolves a picture name against a base folder (null or empty: the slide
// file's folder `slideFolder`) by the text rules of the slide file: a name
// with a drive (second character ":"), two leading backslashes or a
// leading "/" is absolute; a name starting with a backslash or "/" joins
// the base's root (drive, server and share, or nothing for a Linux base).
// Separators stay as written ("\" becomes "/" only at open). Null when the
// result is empty or reaches the last byte but one of out.
char* ResolveSlidePath(char* out, int size, const char* name, const char* base, const std::string& slideFolder);
bool IsAbsoluteSlidePath(const char* name);
// The Linux path of a resolved name: every "\" becomes "/".
std::string OpenablePath(const std::string& resolved);

}  // namespace display
