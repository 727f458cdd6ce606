/*
 * Prepares text for fixed-size fields and converts it between encodings. Between 8-bit code pages
 * a Polish letter travels as its index in kPolish, with the code-page library supplying the byte
 * values and kPlain the unaccented substitute. The UTF-8 and UTF-16 converters work without that
 * library and replace malformed input with U+FFFD instead of failing. The functions that write
 * through a bare pointer rely on the caller for enough room.
 */
#include "display_text.h"

#include <cstdint>
#include <cstring>

#include "hostapi/trubek.h"

namespace display {
namespace {

// ą ć ę ł ń ó ś ź ż Ą Ć Ę Ł Ń Ó Ś Ź Ż
constexpr char16_t kPolish[18] = {0x0105, 0x0107, 0x0119, 0x0142, 0x0144, 0x00F3, 0x015B, 0x017A, 0x017C,
                                  0x0104, 0x0106, 0x0118, 0x0141, 0x0143, 0x00D3, 0x015A, 0x0179, 0x017B};
// Same order as kPolish, since one index serves both; 18 letters and the terminating zero.
constexpr char kPlain[19] = "acelnoszzACELNOSZZ";

// The code-page library's number of the display's code page (1..4).
int LibraryPage(int cp) {
  return cp == 1 ? trubek::kMazovia : cp == 2 ? trubek::kLatin2 : cp == 3 ? trubek::kWindows1250 : trubek::kIso88592;
}

// The byte of letter i in code page cp (1..4), through the code-page
// library.
unsigned char LetterByte(int cp, int i) {
  const char16_t letter[2] = {kPolish[i], 0};
  unsigned char out[4] = {};
  // The library counts in bytes: one UTF-16 unit is 2 going in, and exactly 1 byte must come out.
  return trubek_Convert(trubek::kUtf16, LibraryPage(cp), letter, 2, out, sizeof out) == 1 ? out[0] : 0;
}

// The Polish letter of a byte of code page cp, or -1.
int LetterIndex(int cp, unsigned char byte) {
  // Bytes below 0x80 are ASCII and need no look-up.
  if (byte < 0x80) return -1;
  char16_t wide[2] = {};
  if (trubek_Convert(LibraryPage(cp), trubek::kUtf16, &byte, 1, wide, sizeof wide) != 2) return -1;
  for (int i = 0; i < 18; ++i)
    if (kPolish[i] == wide[0]) return i;
  return -1;
}

}  // namespace

char* strn0cpy(char* destination, const char* source, size_t length) {
  size_t n = 0;
  while (n < length && source[n]) {
    destination[n] = source[n];
    ++n;
  }
  // Fills up to and including destination[length], so the buffer needs length + 1 bytes. "ab" with
  // length 5 writes 2 letters and 4 zeros.
  std::memset(destination + n, 0, length - n + 1);
  return destination;
}

char* strplcpy(char* destination, const char* source, int fromCodePage, int toCodePage) {
  const int from = fromCodePage & 0xFF, to = toCodePage & 0xFF;
  // Only the low byte of each page number counts. Target 0 means unaccented letters; equal or
  // out-of-range pages give a plain copy.
  const bool convert = from != to && from >= 1 && from <= 4 && to >= 0 && to <= 4;
  size_t i = 0;
  for (; source[i]; ++i) {
    const unsigned char b = static_cast<unsigned char>(source[i]);
    const int letter = convert ? LetterIndex(from, b) : -1;
    // Bytes that are not one of the 18 letters pass unchanged. Each byte is read before its own
    // position is written, so source and destination may be the same buffer.
    if (letter < 0)
      destination[i] = static_cast<char>(b);
    else
      destination[i] = to == 0 ? kPlain[letter] : static_cast<char>(LetterByte(to, letter));
  }
  destination[i] = 0;
  return destination;
}

char16_t* strinsW(char16_t* text, char16_t character) {
  size_t n = 0;
  while (text[n]) ++n;
  // The ranges overlap, so memmove is needed; n + 1 takes the terminating zero along. The buffer
  // must have room for one more character.
  std::memmove(text + 1, text, (n + 1) * sizeof(char16_t));
  text[0] = character;
  return text;
}

char16_t* del_double_spacesW(char16_t* text) {
  size_t out = 0;
  for (size_t in = 0; text[in]; ++in) {
    // Compares with the last character kept, so a run of any length leaves one blank, also at the
    // start. out never overtakes in, which makes the work in place possible.
    if (text[in] == u' ' && out > 0 && text[out - 1] == u' ') continue;
    text[out++] = text[in];
  }
  text[out] = 0;
  return text;
}

size_t Utf8CutLength(std::string_view text, size_t bytes) {
  if (text.size() <= bytes) return text.size();
  // text[n] is the first byte left out. Cutting "aą" (61 C4 85) at 2 finds 85, a continuation
  // byte, and steps back to 1.
  size_t n = bytes;
  // Step back over continuation bytes to the start of the cut character.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

void CopyCut(char* field, size_t size, std::string_view text) {
  if (size == 0) return;
  // One byte is reserved for the terminating zero, and the rest of the field is zeroed too.
  const size_t n = Utf8CutLength(text, size - 1);
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, size - n);
}

std::u16string Utf16Of(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the number of continuation bytes; a stray continuation byte or
    // one from 0xF8 up gives -1.
    const int more = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (more < 0) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // Keeps the lead byte's payload: mask 0x1F, 0x0F or 0x07 for 1, 2 or 3 following bytes.
    char32_t c = more == 0 ? b : b & (0x3F >> more);
    bool ok = true;
    for (int k = 1; k <= more; ++k) {
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms (C0 80 would decode to 0), surrogates and values above U+10FFFF.
    if (ok && (c < kLeast[more] || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF)) ok = false;
    if (!ok) {
      out.push_back(0xFFFD);
      // Skips one byte only, so the following bytes are examined afresh; a cut-off E2 82 yields
      // two U+FFFD.
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    i += more + 1;
  }
  return out;
}

std::string Utf8Of(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    // Only a high surrogate followed directly by a low one forms a pair; one standing alone
    // becomes U+FFFD below.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      // ą, U+0105, becomes C4 85: the upper bits go to the lead byte, the low six to the
      // continuation byte.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace display
