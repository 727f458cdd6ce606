// The host's printing helpers: escape text, template fields, plain letters.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/devices/fiscal_shared.h"
#include "host/lodrik/files/store.h"
#include "hostapi/codepage_tables.h"
#include "hostapi/lodrik_exports.h"

namespace lodrik {

namespace {

int Nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// strtol(p, end, 10), with a run of a few digits read straight.
long Number(const char* p, const char** end) {
  long n = 0;
  const char* q = p;
  while (*q >= '0' && *q <= '9' && q - p < 18) n = n * 10 + (*q++ - '0');
  if (q > p && !(*q >= '0' && *q <= '9')) {
    *end = q;
    return n;
  }
  char* e = nullptr;
  n = std::strtol(p, &e, 10);
  *end = e;
  return n;
}

// The filled text, made within the buffer's size: what goes past the last
// byte before the zero is counted, not kept.
struct FilledText {
  char* data;
  size_t room;    // bytes that may be kept (the buffer's size less its zero)
  size_t length;  // bytes made, kept or not
  void Append(const char* p, size_t n) {
    if (length < room) std::memcpy(data + length, p, std::min(n, room - length));
    length += n;
  }
  void Spaces(size_t n) {
    if (length < room) std::memset(data + length, ' ', std::min(n, room - length));
    length += n;
  }
  size_t Kept() const { return std::min(length, room); }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Number over [p, e) where it is a run of at most 18 digits followed by
// no digit: strtol's value without a copy of the text.
bool ShortNumber(const char* p, const char* e, long* n, const char** end) {
  long v = 0;
  const char* q = p;
  while (q < e && IsDigit(*q) && q - p < 18) v = v * 10 + (*q++ - '0');
  if (q == p || (q < e && IsDigit(*q))) return false;
  *n = v;
  *end = q;
  return true;
}

// The width and the alignment of the parameter text after the name (its
// leading comma included).
void Shape(std::string_view parameters, long* width, long* alignment) {
  const char* const e = parameters.data() + parameters.size();
  const char* end = nullptr;
  *alignment = 0;
  if (ShortNumber(parameters.data() + 1, e, width, &end)) {
    if (end == e || *end != ',') return;
    if (ShortNumber(end + 1, e, alignment, &end)) return;
  }
  // Anything else as strtol reads it, from a copy that ends at the field's end.
  char text[64];
  std::string copy;
  const char* p;
  if (parameters.size() < sizeof text) {
    std::memcpy(text, parameters.data(), parameters.size());
    text[parameters.size()] = 0;
    p = text + 1;
  } else {
    copy.assign(parameters);
    p = copy.c_str() + 1;
  }
  *width = Number(p, &end);
  *alignment = 0;
  if (end && *end == ',') *alignment = Number(end + 1, &end);
}

// Appends the value shaped by the parameter text between the name and the
// end; a width is taken at most as the buffer's size (the result is cut to
// it).
void AppendShaped(FilledText* out, std::string_view value, std::string_view parameters, size_t limit) {
  if (parameters.empty() || parameters[0] != ',') return out->Append(value.data(), value.size());
  long width, alignment;
  Shape(parameters, &width, &alignment);
  if (width <= 0) return out->Append(value.data(), value.size());
  const size_t w = std::min(static_cast<size_t>(width), limit);
  if (value.size() >= w) return out->Append(value.data(), w);
  const size_t pad = w - value.size();
  const size_t before = alignment == 1 ? pad : alignment == 2 ? pad / 2 : 0;
  out->Spaces(before);
  out->Append(value.data(), value.size());
  out->Spaces(pad - before);
}

// The width and alignment of a buffer that holds one field alone, as a
// template's pieces are filled: "<fieldStart>" with parameters then
// "<fieldEnd>" and the buffer's end. Answers false for any other buffer
// (or parameters other than a width and an alignment of plain digits); the
// general fill then does it.
bool LoneFieldShape(const char* buffer, const char* fieldStart, const char* fieldEnd, size_t limit, long* width,
                    long* alignment) {
  size_t after = 0;
  for (; fieldStart[after]; ++after)
    if (after >= limit || buffer[after] != fieldStart[after]) return false;
  if (after >= limit || IsNameChar(buffer[after])) return false;
  // The parameters run to the first end, "]$" (another end: the general
  // fill); none holds a '$'.
  if (fieldEnd[0] != ']' || fieldEnd[1] != '$' || fieldEnd[2]) return false;
  size_t close = after;
  for (;; ++close) {
    if (close + 2 >= limit) return false;
    const char c = buffer[close];
    if (c == ']' && buffer[close + 1] == '$') break;
    if (!c || c == '$') return false;
  }
  const size_t rest = close + 2;
  if (buffer[rest]) return false;
  *width = 0;
  *alignment = 0;
  if (close > after && buffer[after] == ',') {
    const char* end = nullptr;
    const char* const e = buffer + close;
    if (!ShortNumber(buffer + after + 1, e, width, &end)) return false;
    if (end != e && *end == ',' && !ShortNumber(end + 1, e, alignment, &end)) return false;
  }
  return true;
}

// The few bytes of a template's piece copied without a call: two words
// that overlap for a text of up to sixteen bytes.
inline void CopyBytes(char* to, const char* from, size_t n) {
  if (n > 16) return void(std::memcpy(to, from, n));
  if (n >= 8) {
    uint64_t first, last;
    std::memcpy(&first, from, 8);
    std::memcpy(&last, from + n - 8, 8);
    std::memcpy(to, &first, 8);
    std::memcpy(to + n - 8, &last, 8);
  } else if (n >= 4) {
    uint32_t first, last;
    std::memcpy(&first, from, 4);
    std::memcpy(&last, from + n - 4, 4);
    std::memcpy(to, &first, 4);
    std::memcpy(to + n - 4, &last, 4);
  } else {
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

// n spaces: sixteen at a time (the last sixteen overlapping) up to a width
// of a line, memset past it, fewer in two overlapping words.
inline void PutSpaces(char* to, size_t n) {
  static constexpr char kSpaces[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                       ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  if (n > 64) return void(std::memset(to, ' ', n));
  if (n >= 16) {
    for (size_t i = 0; i + 16 < n; i += 16) std::memcpy(to + i, kSpaces, 16);
    std::memcpy(to + n - 16, kSpaces, 16);
  } else if (n >= 8) {
    std::memcpy(to, kSpaces, 8);
    std::memcpy(to + n - 8, kSpaces, 8);
  } else if (n >= 4) {
    std::memcpy(to, kSpaces, 4);
    std::memcpy(to + n - 4, kSpaces, 4);
  } else {
    for (size_t i = 0; i < n; ++i) to[i] = ' ';
  }
}

// The value shaped into out, cut to the buffer's size less its zero: the
// value alone, its beginning, or the value within spaces to the width
// (the spaces laid over the whole width, the value over them). The bytes
// written (no zero after them); *result the fill's answer.
[[gnu::always_inline]] inline size_t PutShaped(char* out, const char* value, size_t valueLength, long width,
                                               long alignment, size_t limit, int* result) {
  size_t length = valueLength, before = 0;
  if (width > 0) {
    length = std::min(static_cast<size_t>(width), limit);
    const size_t pad = length > valueLength ? length - valueLength : 0;
    before = alignment == 1 ? pad : alignment == 2 ? pad / 2 : 0;
  }
  const size_t kept = std::min(length, limit - 1);
  const size_t from = std::min(before, kept), shown = std::min(valueLength, kept - from);
  if (shown < kept) PutSpaces(out, kept);
  CopyBytes(out + from, value, shown);
  *result = length >= limit ? -1 : 1;
  return kept;
}

// The bytes PutShaped writes.
inline size_t ShapedLength(size_t valueLength, long width, size_t limit) {
  return std::min(width > 0 ? std::min(static_cast<size_t>(width), limit) : valueLength, limit - 1);
}

// A buffer that holds one field alone filled in place. Answers false,
// touching nothing, for any other buffer (or a value within the buffer);
// the general fill then does it.
bool FillLoneField(char* buffer, const char* value, const char* fieldStart, const char* fieldEnd, size_t limit,
                   int* result, size_t* filledLength) {
  long width, alignment;
  if (!LoneFieldShape(buffer, fieldStart, fieldEnd, limit, &width, &alignment)) return false;
  const size_t valueLength = std::strlen(value);
  const auto from = reinterpret_cast<uintptr_t>(value), at = reinterpret_cast<uintptr_t>(buffer);
  if (from + valueLength >= at && from < at + limit) return false;
  const size_t kept = PutShaped(buffer, value, valueLength, width, alignment, limit, result);
  buffer[kept] = 0;
  *filledLength = kept;  // the value holds no zero byte
  return true;
}

}  // namespace

int HostResolveEscapes(char* text) {
  if (!text) return 0;
  char* out = text;
  for (const char* p = text; *p;) {
    if (p[0] == '\\' && p[1] == 'n') {
      *out++ = '\n';
      p += 2;
    } else if (p[0] == '\\' && p[1] == 'x' && Nibble(p[2]) >= 0 && Nibble(p[3]) >= 0) {
      *out++ = static_cast<char>(Nibble(p[2]) * 16 + Nibble(p[3]));
      p += 4;
    } else {
      *out++ = *p++;
    }
  }
  const int length = static_cast<int>(out - text);
  *out = 0;
  return length;
}

namespace {

// HostFillTemplateField, with the length of the buffer's text after it
// (its bytes before the zero within the size; 0 without a buffer).
int FillField(char* buffer, const char* value, const char* fieldStart, const char* fieldEnd, int size,
              size_t* length) {
  *length = 0;
  if (!buffer || size <= 0) return 0;
  const size_t limit = static_cast<size_t>(size);
  if (!fieldStart || !*fieldStart || !fieldEnd || !*fieldEnd) {
    *length = strnlen(buffer, limit);
    return 0;
  }
  if (int filled; FillLoneField(buffer, value ? value : "", fieldStart, fieldEnd, limit, &filled, length))
    return filled;
  const std::string_view text(buffer, strnlen(buffer, limit));
  const std::string_view start(fieldStart), end(fieldEnd), v(value ? value : "");
  *length = text.size();
  size_t found = text.find(start);
  if (found == std::string_view::npos && text.size() < limit) return 0;  // nothing to fill: the buffer stands as it is
  // The text is made beside the buffer (on the stack for the sizes the
  // templates use) and copied back.
  char local[4096];
  char* made = local;
  if (limit > sizeof local) {
    thread_local std::vector<char> large;
    if (large.size() < limit) large.resize(limit);
    made = large.data();
  }
  FilledText out{made, limit - 1, 0};
  int filled = 0;
  size_t at = 0;
  for (; found != std::string_view::npos; found = text.find(start, at)) {
    const size_t after = found + start.size();
    const size_t close = text.find(end, after);
    // The name goes on: another field with this beginning; or not one
    // field: an end of another.
    if (close == std::string_view::npos || (after < text.size() && IsNameChar(text[after])) ||
        text.substr(after, close - after).find("$[") != std::string_view::npos) {
      out.Append(text.data() + at, after - at);
      at = after;
      continue;
    }
    out.Append(text.data() + at, found - at);
    AppendShaped(&out, v, text.substr(after, close - after), limit);
    at = close + end.size();
    ++filled;
  }
  out.Append(text.data() + at, text.size() - at);
  const size_t n = out.Kept();
  std::memcpy(buffer, made, n);
  buffer[n] = 0;
  *length = strnlen(buffer, n);
  return out.length >= limit ? -1 : filled;
}

}  // namespace

int HostFillTemplateField(char* buffer, const char* value, const char* fieldStart, const char* fieldEnd, int size) {
  size_t length;
  return FillField(buffer, value, fieldStart, fieldEnd, size, &length);
}

namespace {

// A field's shape as HostTemplateFieldShape answers it: the width, taken
// at most as the buffer's size, times four, plus the alignment that counts
// (1 right, 2 centred, 0 any other); so a size up to this one.
constexpr int kLargestShapedSize = (INT32_MAX - 3) / 4;

}  // namespace

int HostTemplateFieldShape(const char* field, const char* fieldStart, const char* fieldEnd, int size) {
  if (!field || !fieldStart || !*fieldStart || !fieldEnd || !*fieldEnd || size <= 0 || size > kLargestShapedSize) return -1;
  // The buffer the single call would be given: the field alone, cut to it.
  const size_t limit = static_cast<size_t>(size);
  std::vector<char> buffer(limit);
  const size_t n = strnlen(field, limit - 1);
  std::memcpy(buffer.data(), field, n);
  buffer[n] = 0;
  long width, alignment;
  if (!LoneFieldShape(buffer.data(), fieldStart, fieldEnd, limit, &width, &alignment)) return -1;
  const long w = width > 0 ? std::min(width, static_cast<long>(limit)) : 0;
  return static_cast<int>(w * 4 + (alignment == 1 ? 1 : alignment == 2 ? 2 : 0));
}

int HostFillTemplateLine(int count, const HostTemplateLinePiece* pieces, const char* fieldEnd, int size, char* out,
                         int room, int* lengths) {
  if (count < 0 || (count > 0 && (!pieces || !lengths)) || !out || room < 0 || size <= 0) return -1;
  const size_t limit = static_cast<size_t>(size), space = static_cast<size_t>(room);
  const auto outFrom = reinterpret_cast<uintptr_t>(out), outTo = outFrom + space;
  size_t at = 0;
  for (int i = 0; i < count; ++i) {
    const HostTemplateLinePiece& piece = pieces[i];
    size_t n;
    if (!piece.fieldStart) {
      n = piece.text && piece.textLength > 0 ? static_cast<size_t>(piece.textLength) : 0;
      if (n > space - at) return -1;
      CopyBytes(out + at, piece.text, n);
    } else {
      const char* value = piece.value ? piece.value : "";
      const size_t valueLength = piece.valueLength >= 0 ? static_cast<size_t>(piece.valueLength) : std::strlen(value);
      const auto from = reinterpret_cast<uintptr_t>(value);
      if (from < outTo && from + valueLength > outFrom) return -1;
      if (piece.shape >= 0) {
        const long width = piece.shape >> 2, alignment = piece.shape & 3;
        if (ShapedLength(valueLength, width, limit) > space - at) return -1;
        int result;
        n = PutShaped(out + at, value, valueLength, width, alignment, limit, &result);
      } else {
        // The general fill, in a buffer holding the field's text alone.
        thread_local std::vector<char> buffer;
        if (buffer.size() < limit) buffer.resize(limit);
        const size_t t = piece.text ? strnlen(piece.text, limit - 1) : 0;
        if (t) std::memcpy(buffer.data(), piece.text, t);
        buffer[t] = 0;
        FillField(buffer.data(), value, piece.fieldStart, fieldEnd, size, &n);
        if (n > space - at) return -1;
        std::memcpy(out + at, buffer.data(), n);
      }
    }
    lengths[i] = static_cast<int>(n);
    at += n;
  }
  return static_cast<int>(at);
}

int HostPlainLetter(int character, int, int) {
  const int c = character & 0xFF;
  if (c < 0x80) return c;
  static const char16_t kBase[][2] = {
      {u'ą', u'a'}, {u'ć', u'c'}, {u'ę', u'e'}, {u'ł', u'l'}, {u'ń', u'n'}, {u'ó', u'o'}, {u'ś', u's'},
      {u'ź', u'z'}, {u'ż', u'z'}, {u'Ą', u'A'}, {u'Ć', u'C'}, {u'Ę', u'E'}, {u'Ł', u'L'}, {u'Ń', u'N'},
      {u'Ó', u'O'}, {u'Ś', u'S'}, {u'Ź', u'Z'}, {u'Ż', u'Z'},
  };
  const char16_t u = codepages::kMazovia[c - 0x80];
  for (const auto& pair : kBase)
    if (pair[0] == u) return pair[1];
  return c;
}

}  // namespace lodrik

namespace lodrik {

const char* ClosedDocumentKindName(int kind);  // document_fiscalising.cpp
int EventFieldText(char* out, const void* value, int format);  // events_host.cpp

double HostCurrencyRate() {
  const char* rate = std::getenv("ORVANTA_CURRENCY_RATE");
  return rate ? std::strtod(rate, nullptr) : 0.0;
}

int HostFormatFieldValue(char* out, int, const void* value, int format) {
  if (!out) return -1;
  out[0] = 0;
  if (format == 153 && value) {
    // Format 153: an open order's status word, one letter a flag as the
    // status dialog marks them.
    static const char kLetters[] = "PGK!iRFDWQXSZVFCE";
    uint32_t flags;
    std::memcpy(&flags, value, 4);
    int n = 0;
    for (int bit = 0; bit < 17; ++bit)
      if (flags & (1u << bit)) out[n++] = kLetters[bit];
    out[n] = 0;
    return n;
  }
  if ((format == 205 || format == 207) && value) return EventFieldText(out, value, format);
  if (format == 103 && value) {
    // Format 103: a product category's name. The stand-in host keeps no
    // names of its own for the categories: each is named by its number.
    int16_t category;
    std::memcpy(&category, value, 2);
    return std::snprintf(out, 32, "Kategoria %d", category);
  }
  if (format == 227 && value) {
    // Value table 227 ("stan"): a reservation's status.
    static const char* const kStates[] = {"", "nowa", "potwierdzona", "zrealizowana", "anulowana"};
    int16_t state;
    std::memcpy(&state, value, 2);
    const std::string text = state >= 1 && state <= 4 ? std::string(kStates[state]) : std::to_string(state);
    std::snprintf(out, 64, "%s", text.c_str());
    return static_cast<int>(text.size());
  }
  if (format == 83 && value) {
    // Format 83: the VAT rate text of a VAT code.
    int16_t code;
    std::memcpy(&code, value, 2);
    if (code == 8) {
      std::strcpy(out, "zw");
    } else if (code >= 0 && code <= 3) {
      char rate[32];
      std::snprintf(rate, sizeof rate, "%.2f", HostVatRate(code));
      std::string text = rate;
      while (text.back() == '0') text.pop_back();
      if (text.back() == '.') text.pop_back();
      std::strcpy(out, text.c_str());
    }
    return static_cast<int>(std::strlen(out));
  }
  if ((format != 151 && format != 152) || !value) return -1;
  int16_t word;
  std::memcpy(&word, value, 2);
  // Format 152: the document kind of a closed record.
  std::string text = format == 152 ? ClosedDocumentKindName(word) : "";
  auto add = [&](const char* form) {
    if (!text.empty()) text += ", ";
    text += form;
  };
  const int low = format == 152 ? 0 : word & 0x1F;
  if (format == 152) word = 0;
  static const struct { int form; const char* name; } kForms[] = {
      {1, "Gotówka"}, {2, "Przelew"}, {12, "Karta"}, {13, "Bon"}};
  for (const auto& f : kForms)
    if (low == f.form) add(f.name);
  if (word & 0x20) add("Gotówka");
  if (word & 0x40) add("Karta");
  if (word & 0x80) add("Bon");
  if (word & 0x100) add("Czek");
  if (word & 0x400) add("Przelew");
  // The module's code page.
  char converted[256];
  const int n = HostConvertCodePage(6, 1, text.c_str(), -1, converted, sizeof converted);
  std::strcpy(out, n >= 0 ? converted : text.c_str());
  return static_cast<int>(std::strlen(out));
}

}  // namespace lodrik

namespace lodrik {

namespace {
std::mutex g_fiscalMutex;
std::string g_fiscalLog;
}  // namespace

// The kitchen print-outs of printers of a fiscal model: a non-fiscal
// print-out on the host's fiscal printer. Without one nothing can print
// them, which is a failure.
int HostFiscalPrintTextFile(int model, const char* path, int width, int a, int b, int c) {
  auto text = path ? ReadWholeFile(path) : std::nullopt;
  if (!text) return -1;
  {
    std::lock_guard lock(g_fiscalMutex);
    g_fiscalLog += Format("file %d %d %d %d %d:", model, width, a, b, c) + *text + ";";
  }
  if (!HostFiscalPrinterDefined(0)) {
    fiscal::SetLastError("Drukarka fiskalna nie jest skonfigurowana");
    return 1;
  }
  return HostFiscalPrintText(0, path, width, a, b, c);
}

// The line records of the older fiscal families: 125 bytes each (an int32,
// then up to 121 bytes of text whose lines end in CR), a record marked -1
// ends the table. The lines print as one non-fiscal print-out.
int HostFiscalPrintTextRecords(const void* records, int a, int b) {
  if (!records) return -1;
  std::string joined;
  std::vector<std::string> lines;
  size_t width = 1;
  for (const char* r = static_cast<const char*>(records);; r += 125) {
    int32_t mark;
    std::memcpy(&mark, r, 4);
    if (mark == -1) break;
    const std::string text(r + 4, strnlen(r + 4, 121));
    if (!joined.empty()) joined += "|";
    joined += text;
    std::string line;
    for (char ch : text) {
      if (ch == '\r' || ch == '\n') {
        if (ch == '\r') lines.push_back(line), width = std::max(width, line.size());
        line.clear();
      } else {
        line += ch;
      }
    }
    if (!line.empty()) lines.push_back(line), width = std::max(width, line.size());
  }
  {
    std::lock_guard lock(g_fiscalMutex);
    g_fiscalLog += "records:" + joined + ";";
  }
  if (!HostFiscalPrinterDefined(0)) {
    fiscal::SetLastError("Drukarka fiskalna nie jest skonfigurowana");
    return 1;
  }
  return fiscal::PrintTextLines(0, lines, static_cast<int>(std::min<size_t>(width, 511)), a, b, 0) ? 0 : 1;
}

const char* HostTestFiscalLog(int clear) {
  std::lock_guard lock(g_fiscalMutex);
  static thread_local std::string copy;
  copy = g_fiscalLog;
  if (clear) g_fiscalLog.clear();
  return copy.c_str();
}

}  // namespace lodrik

namespace lodrik {

namespace {
std::string g_company = "Restauracja";
bool g_hasCompany = true;
bool g_failFiscalCash = false;
}  // namespace

int HostFiscalCashInOut(const void* record) {
  if (!record) return -1;
  std::lock_guard lock(g_fiscalMutex);
  if (g_failFiscalCash) {
    g_failFiscalCash = false;
    return -1;
  }
  int32_t out;
  double amount;
  char text[52] = {};
  std::memcpy(&out, record, 4);
  std::memcpy(&amount, static_cast<const char*>(record) + 4, 8);
  std::memcpy(text, static_cast<const char*>(record) + 21, 51);
  g_fiscalLog += Format("cash %s %.2f %s;", out ? "out" : "in", amount / 10000.0, text);
  // The station's fiscal printer, when it has one, registers the movement.
  if (HostFiscalPrinterDefined(0) && HostFiscalCash(0, out, amount) != 0) return -1;
  return 0;
}

const char* HostCompanyHeaderText(int width) {
  static thread_local std::string laid;
  if (!g_hasCompany) return nullptr;
  laid.clear();
  const size_t w = width > 0 ? static_cast<size_t>(width) : 30;
  std::string line;
  for (char c : g_company + "\n") {
    if (c == '\n' || line.size() == w) {
      laid += line + "\n";
      line.clear();
      if (c == '\n') continue;
    }
    line += c;
  }
  if (!laid.empty()) laid.pop_back();
  return laid.c_str();
}

void HostTestSetCompanyHeader(const char* text) {
  g_hasCompany = text != nullptr;
  g_company = text ? text : "";
}

void HostTestFailFiscalCash(int fail) {
  std::lock_guard lock(g_fiscalMutex);
  g_failFiscalCash = fail != 0;
}

}  // namespace lodrik
