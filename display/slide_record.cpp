/*
 * Converts slides between their text form, "key=value" lines, and SlideRecord, and resolves the
 * paths of slide files. ParseSlideSection clears a record to kUnset and feeds it line by line
 * through ParseSlideLine; ApplySlideDefaults then fills whatever stayed unset or empty. The way
 * back is ReduceSlideToDifferences, which unsets what equals the defaults, and SlideSectionText,
 * which leaves out most unset fields. Sizes, positions, times and angles are held in thousandths.
 * The parsers share a Cursor that moves forward over one line, and return 0 or a kSlide error
 * code.
 */
#include "slide_record.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "display_text.h"
#include "hostapi/trubek.h"

namespace display {
namespace {

// Applies to the text as written; ParseText checks the unescaped length against the record's field
// separately.
constexpr size_t kTextRawLimit = 8192;  // escaped NAPIS text in the file

// The field's text with its escapes applied. The room is the longest the
// escapes can make of a full field (four bytes a character), so a text that
// fills the field is never cut on the way out.
std::string Escaped(const char* field, size_t size) {
  // A field filled to its last byte has no terminating zero, hence strnlen.
  const std::string text(field, strnlen(field, size));
  std::string out(4 * text.size() + 1, '\0');
  const int n = apply_all_escapes(text.c_str(), out.data(), static_cast<int>(out.size()));
  // A negative result from the escaping gives an empty text.
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

SlideRecord MakeBuiltInDefaults() {
  SlideRecord r;
  // Fields not set below are therefore zero: position, angle, style, the left and top anchor, and
  // the text and background, which stay empty.
  std::memset(&r, 0, sizeof r);
  r.version = kSlideRecordVersion;
  r.verticalScaleNum = r.verticalScaleDen = r.horizontalScaleNum = r.horizontalScaleDen = 1;
  // In thousandths, like the sizes below: 15000 is written as "Czas=15", a font size of 80000 as
  // "80" and a character width of 100000 as "100%".
  r.time = 15000;
  r.colour = Rgb(240, 255, 80);
  std::strcpy(r.fontName, "Arial CE");
  r.fontSize = 80000;
  r.charWidth = 100000;
  r.width = 900000;
  r.lines = 1000;
  return r;
}

// A cleared record: zeros, the version, every numeric field unset.
constexpr SlideRecord MakeClearedSlide() {
  // slideCount is not marked unset but stays 0, and ApplySlideDefaults does not fill it either.
  SlideRecord r{};
  r.version = kSlideRecordVersion;
  r.verticalScaleNum = r.verticalScaleDen = r.horizontalScaleNum = r.horizontalScaleDen = kUnset;
  r.time = r.colour = r.x = r.y = r.anchor = kUnset;
  r.fontSize = r.charWidth = r.style = r.width = r.lines = r.angle = kUnset;
  return r;
}
constexpr SlideRecord kClearedSlide = MakeClearedSlide();

// A cursor over one line of a section.
struct Cursor {
  const char* p;
  const char* end;

  // A zero byte ends the line as well, so Peek's 0 means the end and cannot be mistaken for a
  // character.
  bool AtEnd() const { return p >= end || *p == 0; }
  char Peek() const { return AtEnd() ? 0 : *p; }
  void SkipBlanks() {
    while (!AtEnd() && (*p == ' ' || *p == '\t')) ++p;
  }
  bool AtComment() const {
    if (AtEnd()) return false;
    if (*p == '#' || *p == ';') return true;
    return *p == '/' && p + 1 < end && p[1] == '/';
  }
  // Blanks before the character are consumed even when it is not there; the callers go on to skip
  // blanks anyway or give up.
  bool Take(char c) {
    SkipBlanks();
    if (Peek() != c) return false;
    ++p;
    return true;
  }
};

// Missing lets a caller try something else at the same place, while Overflow means that digits
// were there and have been consumed.
enum class Number { Ok, Missing, Overflow };

// An optional sign directly followed by digits; with `decimal` up to three
// decimals after a point (a fourth of 5 or more rounds up, more are
// ignored), the value then in thousandths.
Number ReadNumber(Cursor& c, bool decimal, int32_t* value) {
  c.SkipBlanks();
  const char* p = c.p;
  bool negative = false;
  if (p < c.end && (*p == '-' || *p == '+')) {
    negative = *p == '-';
    ++p;
  }
  // Returns before the cursor moves past a sign; blanks are all that has been skipped.
  if (p >= c.end || !std::isdigit(static_cast<unsigned char>(*p))) return Number::Missing;
  int64_t whole = 0;
  bool overflow = false;
  while (p < c.end && std::isdigit(static_cast<unsigned char>(*p))) {
    whole = whole * 10 + (*p - '0');
    // Capping at ten billion keeps the next step and the later factor of 1000 well inside 64 bits,
    // however many digits follow.
    if (whole > 10'000'000'000LL) overflow = true, whole = 10'000'000'000LL;
    ++p;
  }
  int64_t v = whole;
  if (decimal) {
    v = whole * 1000;
    if (p < c.end && *p == '.') {
      ++p;
      int64_t scale = 100;
      int digits = 0;
      while (p < c.end && std::isdigit(static_cast<unsigned char>(*p))) {
        // "1.2345" adds 200, 30 and 4 to 1000, and the fourth digit, 5, rounds up to 1235. Later
        // digits are consumed without effect.
        if (digits < 3)
          v += (*p - '0') * scale, scale /= 10;
        else if (digits == 3 && *p >= '5')
          v += 1;
        ++digits;
        ++p;
      }
    }
  }
  if (negative) v = -v;
  c.p = p;
  // INT32_MIN itself is refused too, so the range is symmetric; with decimals the largest number
  // is 2147483.647. The output stays untouched on failure.
  if (overflow || v > INT32_MAX || v < INT32_MIN + 1) return Number::Overflow;
  *value = static_cast<int32_t>(v);
  return Number::Ok;
}

int NumberError(Number n) { return n == Number::Ok ? 0 : kSlideSyntax; }

// A quoted value: from the opening quote to the next quote not escaped by
// a backslash, or to the end of the line. The backslashes stay.
bool ReadQuoted(Cursor& c, std::string_view* out) {
  c.SkipBlanks();
  if (c.Peek() != '"') return false;
  ++c.p;
  const char* start = c.p;
  while (!c.AtEnd() && *c.p != '"') {
    // Steps over the character behind a backslash, so that an escaped quote does not end the
    // value.
    if (*c.p == '\\' && c.p + 1 < c.end && c.p[1] != 0) ++c.p;
    ++c.p;
  }
  *out = std::string_view(start, static_cast<size_t>(c.p - start));
  if (!c.AtEnd()) ++c.p;
  return true;
}

bool ReadQuoted(Cursor& c, std::string* out) {
  std::string_view value;
  if (!ReadQuoted(c, &value)) return false;
  out->assign(value);
  return true;
}

// After the value only blanks or a comment may follow.
int Finish(Cursor& c) {
  c.SkipBlanks();
  return c.AtEnd() || c.AtComment() ? 0 : kSlideTrailing;
}

// Keys are ASCII capitals; a byte is folded by ASCII alone.
bool StartsWithNoCase(const char* p, const char* end, const char* key) {
  // The key has to be zero-terminated and in capitals, since just the line's side is folded.
  for (; *key; ++key, ++p) {
    if (p >= end) return false;
    const char c = *p >= 'a' && *p <= 'z' ? static_cast<char>(*p - 'a' + 'A') : *p;
    if (c != *key) return false;
  }
  return true;
}

int ParseColour(Cursor& c, int32_t* out) {
  int32_t part[3];
  for (int i = 0; i < 3; ++i) {
    if (i > 0 && !c.Take(',')) return kSlideSyntax;
    const Number n = ReadNumber(c, false, &part[i]);
    if (n == Number::Missing) return kSlideSyntax;
    // A number too large for 32 bits counts as out of range, not as a syntax error, so 300 and
    // 99999999999 give the same code.
    if (n == Number::Overflow || part[i] < 0 || part[i] > 255) return kSlideColourRange;
  }
  *out = Rgb(part[0], part[1], part[2]);
  return 0;
}

// One or two letters in either order, at most one for each direction; C is horizontal and M
// vertical. "MR" and "RM" both give 2 + 4 = 6, "B" alone gives 8 with left assumed, and "LR" is an
// error.
int ParseAnchor(Cursor& c, int32_t* out) {
  c.SkipBlanks();
  int horizontal = -1, vertical = -1, letters = 0;
  while (!c.AtEnd() && std::isalpha(static_cast<unsigned char>(*c.p))) {
    const char l = static_cast<char>(std::toupper(static_cast<unsigned char>(*c.p)));
    const int h = l == 'L' ? 0 : l == 'C' ? 1 : l == 'R' ? 2 : -1;
    const int v = l == 'T' ? 0 : l == 'M' ? 4 : l == 'B' ? 8 : -1;
    if (letters == 2 || (h < 0 && v < 0) || (h >= 0 && horizontal >= 0) || (v >= 0 && vertical >= 0))
      return kSlideSyntax;
    if (h >= 0) horizontal = h;
    if (v >= 0) vertical = v;
    ++letters;
    ++c.p;
  }
  if (letters == 0) return kSlideSyntax;
  *out = (horizontal < 0 ? 0 : horizontal) + (vertical < 0 ? 0 : vertical);
  return 0;
}

// Whether a value holds a line end (a byte at a time: find_first_of would
// look for each of its bytes in the set of two).
bool HoldsLineEnd(std::string_view value) {
  for (char ch : value)
    if (ch == '\r' || ch == '\n') return true;
  return false;
}

// The parts may come in any order, each kind at most once, and are told apart by form: quoted is
// the name, a number with % the character width, a bare number the size, a word the style. They
// are stored as they are read, so a line that fails later leaves the earlier ones in the record.
int ParseFont(Cursor& c, SlideRecord* r) {
  bool name = false, size = false, width = false, style = false;
  for (int part = 0;; ++part) {
    if (part > 0 && !c.Take(',')) break;
    c.SkipBlanks();
    if (c.Peek() == '"') {
      std::string value;
      ReadQuoted(c, &value);
      // A name holds no line end: the slide file could not write it back.
      if (name || value.size() > 199 || HoldsLineEnd(value)) return kSlideSyntax;
      name = true;
      CopyCut(r->fontName, sizeof r->fontName, value);
      continue;
    }
    int32_t v;
    const Number n = ReadNumber(c, true, &v);
    if (n == Number::Overflow) return kSlideSyntax;
    if (n == Number::Ok) {
      if (c.Take('%')) {
        if (width) return kSlideSyntax;
        width = true;
        r->charWidth = v;
      } else {
        if (size) return kSlideSyntax;
        size = true;
        r->fontSize = v;
      }
      continue;
    }
    // ReadNumber found no number and skipped blanks only, so the cursor stands at the word.
    const char* start = c.p;
    while (!c.AtEnd() && std::isalpha(static_cast<unsigned char>(*c.p))) ++c.p;
    std::string word(start, static_cast<size_t>(c.p - start));
    for (char& ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    static const char* const kStyles[] = {"NORMAL", "BOLD", "ITALIC", "BOLDITALIC"};
    int found = -1;
    for (int i = 0; i < 4; ++i)
      if (word == kStyles[i]) found = i;
    // An empty word, as after a trailing comma, matches no style and ends here too.
    if (found < 0 || style) return kSlideSyntax;
    style = true;
    r->style = found;
  }
  return (name || size || width || style) ? 0 : kSlideSyntax;
}

// Reads x, y, angle, then optionally width and lines, then the quoted text. The record is written
// once all of it has been accepted: 10,20,0,900,"Abc" sets x = 10000, y = 20000, angle = 0 and
// width = 900000 and leaves lines as it was.
int ParseText(Cursor& c, SlideRecord* r) {
  int32_t x, y, angle;
  if (int e = NumberError(ReadNumber(c, true, &x))) return e;
  if (!c.Take(',')) return kSlideSyntax;
  if (int e = NumberError(ReadNumber(c, true, &y))) return e;
  if (!c.Take(',')) return kSlideSyntax;
  if (int e = NumberError(ReadNumber(c, true, &angle))) return e;
  if (!c.Take(',')) return kSlideSyntax;
  int32_t extra[2];
  int count = 0;
  for (; count < 2; ++count) {
    const char* at = c.p;
    const Number n = ReadNumber(c, true, &extra[count]);
    // No number here means the text begins; with one number given it is the width, with two the
    // second is the lines.
    if (n == Number::Missing) {
      c.p = at;
      break;
    }
    if (n == Number::Overflow || !c.Take(',')) return kSlideSyntax;
  }
  std::string raw;
  if (!ReadQuoted(c, &raw) || raw.size() > kTextRawLimit) return kSlideSyntax;
  std::string text = raw;
  text.resize(static_cast<size_t>(remove_all_escapes(text.data())));
  // Equal length is refused as well, which leaves room for the terminating zero.
  if (text.size() >= sizeof r->text) return kSlideSyntax;
  r->x = x;
  r->y = y;
  r->angle = angle;
  if (count > 0) r->width = extra[0];
  if (count > 1) r->lines = extra[1];
  std::memcpy(r->text, text.data(), text.size());
  // ClearSlide resets no more than the first byte of the text, so the remainder may hold an older,
  // longer one.
  std::memset(r->text + text.size(), 0, sizeof r->text - text.size());
  return 0;
}

// Thousandths as the shortest decimal ("2.5", "-0.5", "80").
std::string Thousandths(int32_t v) {
  // Widened first, because negating INT32_MIN does not fit in 32 bits.
  const int64_t a = v < 0 ? -static_cast<int64_t>(v) : v;
  char buf[32];
  if (a % 1000 == 0) {
    std::snprintf(buf, sizeof buf, "%s%lld", v < 0 ? "-" : "", static_cast<long long>(a / 1000));
  } else {
    // The sign is printed on its own, since -500 / 1000 is 0 and would lose it. The zeros are
    // stripped in this branch alone; in the other one "80" would turn into "8".
    std::snprintf(buf, sizeof buf, "%s%lld.%03lld", v < 0 ? "-" : "", static_cast<long long>(a / 1000),
                  static_cast<long long>(a % 1000));
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    return s;
  }
  return buf;
}

// A numeric field by its offset (the record is packed: by memcpy).
int32_t FieldAt(const SlideRecord& r, size_t offset) {
  int32_t v;
  std::memcpy(&v, reinterpret_cast<const char*>(&r) + offset, sizeof v);
  return v;
}
void SetFieldAt(SlideRecord& r, size_t offset, int32_t v) {
  std::memcpy(reinterpret_cast<char*>(&r) + offset, &v, sizeof v);
}

int32_t Either(int32_t value, int32_t fallback, int32_t last) {
  if (value != kUnset) return value;
  return fallback != kUnset ? fallback : last;
}

}  // namespace

const SlideRecord& BuiltInSlideDefaults() {
  // Built on the first call and kept for the life of the program, so the reference may be held;
  // C++ makes this initialization thread-safe.
  static const SlideRecord defaults = MakeBuiltInDefaults();
  return defaults;
}

// The fields up to the text's first byte copied from the cleared record, in
// pieces of 64 bytes: the compiler moves those with vector registers, where
// one copy of the whole becomes a string move that starts slower than these
// few hundred bytes take.
void ClearSlide(SlideRecord* r) {
  // Anything laid out behind the first byte of text keeps its old contents, so a new field that
  // needs clearing has to come before text in the record.
  constexpr size_t n = offsetof(SlideRecord, text) + 1, piece = 64;
  char* to = reinterpret_cast<char*>(r);
  const char* from = reinterpret_cast<const char*>(&kClearedSlide);
  for (size_t i = 0; i < n / piece; ++i) std::memcpy(to + i * piece, from + i * piece, piece);
  std::memcpy(to + n / piece * piece, from + n / piece * piece, n % piece);
}

int ParseSlideLine(SlideRecord* r, const char* line, size_t length) {
  Cursor c{line, line + length};
  c.SkipBlanks();
  if (c.AtEnd() || c.AtComment()) return 0;
  // The keys in the order they are tried; no key starts another's first
  // letter but CZCIONKA and CZAS, which part at the third.
  static const std::string_view kKeys[] = {"TLO", "CZCIONKA", "UKLAD", "KOLOR", "NAPIS", "ILOSC SLAJDOW", "CZAS"};
  const char first = *c.p >= 'a' && *c.p <= 'z' ? static_cast<char>(*c.p - 'a' + 'A') : *c.p;
  int key = -1;
  switch (first) {
    case 'T': key = 0; break;
    // Anything with C that is not CZCIONKA is tried as CZAS; the full comparison below then
    // rejects it if it is not that either.
    case 'C': key = StartsWithNoCase(c.p, c.end, "CZCIONKA") ? 1 : 6; break;
    case 'U': key = 2; break;
    case 'K': key = 3; break;
    case 'N': key = 4; break;
    case 'I': key = 5; break;
  }
  if (key < 0 || !StartsWithNoCase(c.p, c.end, kKeys[key].data())) return kSlideUnknownKey;
  c.p += kKeys[key].size();
  if (!c.Take('=')) return kSlideSyntax;
  int error = 0;
  switch (key) {
    case 0: {
      std::string_view value;
      if (!ReadQuoted(c, &value) || value.size() >= sizeof r->background || HoldsLineEnd(value))
        return kSlideSyntax;
      CopyCut(r->background, sizeof r->background, value);
      break;
    }
    case 1: error = ParseFont(c, r); break;
    case 2: {
      int32_t v;
      // Stored after success only, so a faulty value leaves the field as it was; the same holds
      // for the colour, the count and the time.
      if (!(error = ParseAnchor(c, &v))) r->anchor = v;
      break;
    }
    case 3: {
      int32_t v;
      if (!(error = ParseColour(c, &v))) r->colour = v;
      break;
    }
    case 4: error = ParseText(c, r); break;
    case 5: {
      int32_t v;
      // Read without decimals, so 5 is stored as 5 and not as 5000; in "5.5" the ".5" is left over
      // and Finish reports it.
      if (!(error = NumberError(ReadNumber(c, false, &v)))) r->slideCount = v;
      break;
    }
    case 6: {
      int32_t v;
      if (!(error = NumberError(ReadNumber(c, true, &v)))) r->time = v;
      break;
    }
  }
  // Trailing characters are reported after the value has already been stored.
  return error ? error : Finish(c);
}

// The lines lie one after another, each ended by a zero byte: with "Czas=15" first, n is 7 and the
// next line starts at 8. The first error ends the parse and leaves the earlier lines applied. A
// null section gives a cleared record and 0.
int ParseSlideSection(SlideRecord* r, const char* section, size_t length) {
  ClearSlide(r);
  size_t used = 0;
  while (section && used < length) {
    const char* line = section + used;
    const size_t n = strnlen(line, length - used);
    if (int e = ParseSlideLine(r, line, n)) return e;
    used += n + 1;
  }
  return 0;
}

// A field unset in the defaults too stays unset. An empty text, font or background counts as
// unset, so a slide cannot ask for an empty one where the defaults have a value.
SlideRecord* ApplySlideDefaults(SlideRecord* r, const SlideRecord* defaults) {
  const SlideRecord& d = defaults ? *defaults : BuiltInSlideDefaults();
  static constexpr size_t fields[] = {
      offsetof(SlideRecord, verticalScaleNum), offsetof(SlideRecord, verticalScaleDen),
      offsetof(SlideRecord, horizontalScaleNum), offsetof(SlideRecord, horizontalScaleDen),
      offsetof(SlideRecord, time), offsetof(SlideRecord, colour), offsetof(SlideRecord, anchor),
      offsetof(SlideRecord, angle), offsetof(SlideRecord, x), offsetof(SlideRecord, y),
      offsetof(SlideRecord, fontSize), offsetof(SlideRecord, charWidth), offsetof(SlideRecord, width),
      offsetof(SlideRecord, lines), offsetof(SlideRecord, style)};
  for (size_t f : fields)
    if (FieldAt(*r, f) == kUnset) SetFieldAt(*r, f, FieldAt(d, f));
  if (!r->fontName[0]) std::memcpy(r->fontName, d.fontName, sizeof r->fontName);
  if (!r->text[0]) std::memcpy(r->text, d.text, sizeof r->text);
  if (!r->background[0]) std::memcpy(r->background, d.background, sizeof r->background);
  return r;
}

SlideRecord* ReduceSlideToDifferences(SlideRecord* out, const SlideRecord* r, const SlideRecord* defaults) {
  const SlideRecord& d = defaults ? *defaults : BuiltInSlideDefaults();
  // memmove allows out and r to be the same record.
  std::memmove(out, r, sizeof *out);
  static constexpr size_t fields[] = {
      offsetof(SlideRecord, time),     offsetof(SlideRecord, colour),    offsetof(SlideRecord, anchor),
      offsetof(SlideRecord, angle),    offsetof(SlideRecord, x),         offsetof(SlideRecord, y),
      offsetof(SlideRecord, fontSize), offsetof(SlideRecord, charWidth), offsetof(SlideRecord, width),
      offsetof(SlideRecord, lines),    offsetof(SlideRecord, style)};
  // The scale fields are not in the list and keep their values. A time of 15000 against the
  // built-in defaults becomes kUnset, and ApplySlideDefaults with the same defaults brings it
  // back.
  for (size_t f : fields)
    if (FieldAt(*out, f) == FieldAt(d, f)) SetFieldAt(*out, f, kUnset);
  if (std::strncmp(out->fontName, d.fontName, sizeof out->fontName) == 0) out->fontName[0] = 0;
  if (std::strncmp(out->text, d.text, sizeof out->text) == 0) out->text[0] = 0;
  if (std::strncmp(out->background, d.background, sizeof out->background) == 0) out->background[0] = 0;
  return out;
}

std::string SlideSectionText(const SlideRecord& r, const SlideRecord* defaults, int section) {
  const SlideRecord& d = defaults ? *defaults : BuiltInSlideDefaults();
  std::string s;
  char buf[128];
  if (section == 0)
    std::snprintf(buf, sizeof buf, "\r\n[Ogolne]\r\nIlosc slajdow=%d\r\n", r.slideCount);
  else if (section == -1)
    std::snprintf(buf, sizeof buf, "\r\n[OSD]\r\n");
  else
    std::snprintf(buf, sizeof buf, "\r\n[Slajd%d]\r\n", section);
  s += buf;
  if (r.time != kUnset) s += "Czas=" + Thousandths(r.time) + "\r\n";
  if (r.colour != kUnset) {
    const uint32_t c = static_cast<uint32_t>(r.colour);
    std::snprintf(buf, sizeof buf, "Kolor=%u,%u,%u\r\n", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    s += buf;
  }
  if (r.anchor != kUnset) {
    s += "Uklad=";
    // Undoes ParseAnchor's sum: 6 has bits 2 and 4 set and is written as "RM".
    s += (r.anchor & 1) ? 'C' : (r.anchor & 2) ? 'R' : 'L';
    s += (r.anchor & 4) ? 'M' : (r.anchor & 8) ? 'B' : 'T';
    s += "\r\n";
  }
  if (r.fontName[0] || r.fontSize != kUnset || r.charWidth != kUnset || r.style != kUnset) {
    std::string parts;
    auto add = [&](const std::string& part) {
      if (!parts.empty()) parts += ", ";
      parts += part;
    };
    if (r.fontName[0]) add("\"" + std::string(r.fontName, strnlen(r.fontName, sizeof r.fontName)) + "\"");
    static const char* const kStyles[] = {"NORMAL", "BOLD", "ITALIC", "BOLDITALIC"};
    if (r.style >= 0 && r.style <= 3) add(kStyles[r.style]);
    if (r.fontSize != kUnset) add(Thousandths(r.fontSize));
    if (r.charWidth != kUnset) add(Thousandths(r.charWidth) + "%");
    s += "Czcionka=" + parts + "\r\n";
  }
  // The line has fixed places, so one set field means that the others must be written too, from
  // the defaults or a last fallback. With just x = 10000 set, the built-in defaults give
  // Napis=10,0,0,900,1,"".
  if (r.x != kUnset || r.y != kUnset || r.angle != kUnset || r.width != kUnset || r.lines != kUnset || r.text[0]) {
    s += "Napis=" + Thousandths(Either(r.x, d.x, 0)) + "," + Thousandths(Either(r.y, d.y, 0)) + "," +
         Thousandths(Either(r.angle, d.angle, 0)) + "," + Thousandths(Either(r.width, d.width, 900000)) + "," +
         Thousandths(Either(r.lines, d.lines, 1000)) + ",\"" +
         Escaped(r.text, sizeof r.text) + "\"\r\n";
  }
  // Written even when empty; read back, an empty value again takes the default background.
  s += "Tlo=\"" + std::string(r.background, strnlen(r.background, sizeof r.background)) + "\"\r\n";
  return s;
}

// Returns the length without the terminating zero. A section that does not fit is not cut: the
// result is 0 and out holds an empty string.
int WriteSlideSection(char* out, int size, const SlideRecord* r, const SlideRecord* defaults, int section) {
  if (!out || size <= 0) return 0;
  out[0] = 0;
  if (!r) return 0;
  const std::string s = SlideSectionText(*r, defaults, section);
  if (s.size() + 1 > static_cast<size_t>(size)) return 0;
  std::memcpy(out, s.c_str(), s.size() + 1);
  return static_cast<int>(s.size());
}

// A single leading backslash is not absolute here: ResolveSlidePath puts such a name under the
// root of its base.
bool IsAbsoluteSlidePath(const char* name) {
  if (!name || !name[0]) return false;
  return name[1] == ':' || (name[0] == '\\' && name[1] == '\\') || name[0] == '/';
}

namespace {

// The root of an absolute base: "C:", "\\server\share", or nothing.
std::string RootOf(const std::string& base) {
  // "C:\show\a" gives "C:" and "\\srv\pics\a" gives "\\srv\pics"; a base without a drive or server
  // gives an empty root.
  if (base.size() >= 2 && base[1] == ':') return base.substr(0, 2);
  if (base.size() >= 2 && base[0] == '\\' && base[1] == '\\') {
    const size_t server = base.find_first_of("\\/", 2);
    if (server == std::string::npos) return base;
    const size_t share = base.find_first_of("\\/", server + 1);
    return share == std::string::npos ? base : base.substr(0, share);
  }
  return {};
}

std::string Join(const std::string& base, const std::string& name) {
  if (base.empty()) return name;
  const char last = base.back();
  return last == '\\' || last == '/' ? base + name : base + "\\" + name;
}

}  // namespace

char* ResolveSlidePath(char* out, int size, const char* name, const char* base, const std::string& slideFolder) {
  if (!out || size <= 0) return nullptr;
  // Zeroed before name and base are read, so neither may point into out. On failure the buffer
  // stays all zeros.
  std::memset(out, 0, static_cast<size_t>(size));
  if (!name || !name[0]) return nullptr;
  std::string result;
  if (IsAbsoluteSlidePath(name)) {
    result = name;
  } else {
    // The base defaults to the slide folder, and a relative base is itself taken from there. With
    // base "sub" and folder "C:\show", "a.bmp" becomes "C:\show\sub\a.bmp" and "\a.bmp" becomes
    // "C:\a.bmp".
    std::string b = slideFolder;
    if (base && base[0]) {
      b = base;
      if (!IsAbsoluteSlidePath(base)) b = Join(slideFolder, b);
    }
    if (name[0] == '\\' || name[0] == '/')
      result = RootOf(b) + name;
    else
      result = Join(b, name);
  }
  if (result.empty() || result.size() + 1 >= static_cast<size_t>(size)) return nullptr;
  std::memcpy(out, result.c_str(), result.size() + 1);
  return out;
}

// Works on a copy; a drive prefix stays, so "C:\show\a.bmp" becomes "C:/show/a.bmp".
std::string OpenablePath(const std::string& resolved) {
  std::string p = resolved;
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

}  // namespace display
