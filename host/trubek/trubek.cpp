/*
 * Converts text between code pages and writes or reads backslash escapes. A conversion goes
 * through code points: Decode turns the input into them, and trubek_Convert encodes them for the
 * target page, using the same 128-entry tables in both directions for the single-byte pages. Bytes
 * below 0x80 are the same in each single-byte page, so control codes pass unchanged. Functions
 * that write to a caller's buffer end the text with a zero and answer -1 when it does not fit.
 */
#include "hostapi/trubek.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "hostapi/codepage_tables.h"

namespace {

const char16_t* TableOf(int cp) {
  if (cp == trubek::kMazovia) return codepages::kMazovia;
  if (cp == trubek::kWindows1250) return codepages::kWindows1250;
  if (cp == trubek::kLatin2) return codepages::kLatin2;
  if (cp == trubek::kIso88592) return codepages::kIso88592;
  return nullptr;
}

// Any number let through that is neither kUtf8 nor kUtf16 is looked up with TableOf and used
// without a null check, so a page added here needs its table there too.
bool Known(int cp) { return cp == 1 || cp == 3 || cp == 5 || cp == 6 || cp == 852 || cp == 28592; }

// Decodes the input into code points.
std::u32string Decode(int cp, const void* in, int inBytes) {
  std::u32string out;
  if (cp == trubek::kUtf16) {
    const auto* s = static_cast<const char16_t*>(in);
    size_t n = 0;
    if (inBytes < 0) {
      while (s[n]) ++n;
    } else {
      // The length is in bytes; an odd last byte is dropped.
      n = static_cast<size_t>(inBytes) / 2;
    }
    for (size_t i = 0; i < n; ++i) {
      char32_t c = s[i];
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. A half
        // without its partner goes on as it stands.
        c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
        ++i;
      }
      out.push_back(c);
    }
    return out;
  }
  const auto* s = static_cast<const unsigned char*>(in);
  size_t n = inBytes < 0 ? std::strlen(reinterpret_cast<const char*>(s)) : static_cast<size_t>(inBytes);
  if (cp == trubek::kUtf8) {
    for (size_t i = 0; i < n;) {
      unsigned char b = s[i];
      // The count of continuation bytes, read from the lead byte's top bits; -1 marks a byte that
      // cannot start a character, such as a stray 0x8A.
      int more = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
      if (more < 0) { out.push_back(U'?'); ++i; continue; }
      // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three further
      // bytes. For C5 82 that is 5, then (5 << 6) | 2 = U+0142.
      char32_t c = more == 0 ? b : b & (0x3F >> more);
      bool ok = true;
      for (int k = 1; k <= more; ++k) {
        if (i + k >= n || (s[i + k] & 0xC0) != 0x80) { ok = false; break; }
        c = (c << 6) | (s[i + k] & 0x3F);
      }
      // A longer form than the character needs (C0 8A for a line feed), a
      // surrogate or a value past U+10FFFF is no character: text checked
      // byte by byte must not turn into another text here.
      static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
      if (ok && (c < kLeast[more] || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF)) ok = false;
      // Only the lead byte is skipped, so the bytes after it are tried afresh and C0 8A becomes
      // two question marks.
      if (!ok) { out.push_back(U'?'); ++i; continue; }
      out.push_back(c);
      i += more + 1;
    }
    return out;
  }
  const char16_t* t = TableOf(cp);
  for (size_t i = 0; i < n; ++i) out.push_back(s[i] < 0x80 ? s[i] : t[s[i] - 0x80]);
  return out;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int trubek_Convert(int fromCodePage, int toCodePage,
                                                                     const void* in, int inBytes,
                                                                     void* out, int outBytes) {
  if (!Known(fromCodePage) || !Known(toCodePage) || !out || outBytes <= 0) return -1;
  const int unit = toCodePage == trubek::kUtf16 ? 2 : 1;
  if (outBytes < unit) return -1;
  // A null input counts as empty text: the output gets just its terminator and the result is 0.
  std::u32string cps = in ? Decode(fromCodePage, in, inBytes) : std::u32string();
  std::string bytes;
  if (toCodePage == trubek::kUtf16) {
    for (char32_t c : cps) {
      if (c >= 0x10000) {
        c -= 0x10000;
        char16_t hi = char16_t(0xD800 + (c >> 10)), lo = char16_t(0xDC00 + (c & 0x3FF));
        bytes.append(reinterpret_cast<const char*>(&hi), 2).append(reinterpret_cast<const char*>(&lo), 2);
      } else {
        char16_t u = char16_t(c);
        bytes.append(reinterpret_cast<const char*>(&u), 2);
      }
    }
  } else if (toCodePage == trubek::kUtf8) {
    for (char32_t c : cps) {
      if (c < 0x80) bytes.push_back(char(c));
      else if (c < 0x800) { bytes.push_back(char(0xC0 | (c >> 6))); bytes.push_back(char(0x80 | (c & 0x3F))); }
      else if (c < 0x10000) {
        bytes.push_back(char(0xE0 | (c >> 12))); bytes.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        bytes.push_back(char(0x80 | (c & 0x3F)));
      } else {
        bytes.push_back(char(0xF0 | (c >> 18))); bytes.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        bytes.push_back(char(0x80 | ((c >> 6) & 0x3F))); bytes.push_back(char(0x80 | (c & 0x3F)));
      }
    }
  } else {
    const char16_t* t = TableOf(toCodePage);
    for (char32_t c : cps) {
      if (c < 0x80) { bytes.push_back(char(c)); continue; }
      char found = '?';
      // The table is searched backwards, from character to byte: a match at index 0x12 gives byte
      // 0x92. Characters the page lacks keep the '?'.
      for (int b = 0; b < 128; ++b)
        if (t[b] == c) { found = char(0x80 + b); break; }
      bytes.push_back(found);
    }
  }
  // Room for the terminator, two bytes for UTF-16 and one otherwise, is set aside first. With 4
  // bytes for "abcdef" in a single-byte page, "abc" and a zero are written and the answer is -1.
  // For UTF-16 the cut is rounded down to whole two-byte units.
  const size_t room = static_cast<size_t>(outBytes - unit);
  const bool fits = bytes.size() <= room;
  size_t n = fits ? bytes.size() : room - room % unit;
  std::memcpy(out, bytes.data(), n);
  std::memset(static_cast<char*>(out) + n, 0, unit);
  return fits ? static_cast<int>(n) : -1;
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Works in place: an escape is never shorter than the byte it gives, so the write position cannot
// overtake the read position. Returns the new length.
extern "C" __attribute__((visibility("default"))) int remove_all_escapes(char* text) {
  if (!text) return 0;
  size_t out = 0;
  for (size_t i = 0; text[i]; ++i) {
    const char c = text[i] == '\\' ? text[i + 1] : 0;
    char put = text[i];
    switch (c) {
      case 'n': put = '\n'; ++i; break;
      case 'r': put = '\r'; ++i; break;
      case 't': put = '\t'; ++i; break;
      case '\\': put = '\\'; ++i; break;
      case '"': put = '"'; ++i; break;
      case 'x':
        // The second digit is read only if the first is one, so the text's ending zero stops the
        // look ahead. "\x41" gives 4 * 16 + 1 = 'A'; "\x4" at the end stays as written, like any
        // unknown escape.
        if (HexValue(text[i + 2]) >= 0 && HexValue(text[i + 3]) >= 0) {
          put = static_cast<char>(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]));
          i += 3;
        }
        break;
      default: break;
    }
    text[out++] = put;
  }
  text[out] = 0;
  return static_cast<int>(out);
}

extern "C" __attribute__((visibility("default"))) int apply_all_escapes(const char* text, char* out,
                                                                        int outBytes) {
  static const char kHex[] = "0123456789ABCDEF";
  if (!out || outBytes <= 0) return -1;
  size_t n = 0;
  const size_t room = static_cast<size_t>(outBytes - 1);
  for (const char* p = text ? text : ""; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    char esc[4];
    size_t len = 2;
    esc[0] = '\\';
    switch (c) {
      case '\n': esc[1] = 'n'; break;
      case '\r': esc[1] = 'r'; break;
      case '\t': esc[1] = 't'; break;
      case '\\': esc[1] = '\\'; break;
      case '"': esc[1] = '"'; break;
      default:
        // Other control characters become four characters, as 0x1F becomes "\x1F". Bytes from 0x80
        // up pass unchanged, so UTF-8 letters stay readable.
        if (c < 0x20 || c == 0x7F) {
          esc[1] = 'x';
          esc[2] = kHex[c >> 4];
          esc[3] = kHex[c & 15];
          len = 4;
        } else {
          esc[0] = static_cast<char>(c);
          len = 1;
        }
    }
    // An escape is written whole or not at all: "ab" and a line feed need 4 characters, so a
    // 4-byte buffer is left with "ab" and the answer is -1.
    if (n + len > room) {
      out[n] = 0;
      return -1;
    }
    std::memcpy(out + n, esc, len);
    n += len;
  }
  out[n] = 0;
  return static_cast<int>(n);
}
