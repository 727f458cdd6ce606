/*
 * Decodes one line from a modem or phone into a call record. DecodeModemCallerId clears the record
 * and sends a "+CLIP:" line to DecodeClip and other lines to DecodeMessage, which turns
 * hexadecimal text into bytes, walks the type, length and data of each parameter and lets
 * ApplyParameter fill the fields. The country code is the only state kept between calls; a mutex
 * guards it, and the decoder works on a copy.
 */
#include "module/callerid/modem_decoder.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "hostapi/mazovia.h"
#include "module/callerid/call_log.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

std::mutex g_codeMutex;
std::string g_countryCode = "48";

constexpr size_t kMaxBytes = 256;

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Appends to the text field, cut so that the field keeps its terminator.
void AppendText(CallRecord* call, const std::string& more) {
  const std::string now = FieldText(call->text);
  PutText(call->text, (now + more).c_str());
}

// A parameter's data as a text (a zero byte ends it).
std::string DataText(const unsigned char* data, size_t n) {
  std::string text(reinterpret_cast<const char*>(data), n);
  return std::string(text.c_str());
}

const char* ForwardingReason(int value) {
  switch (value) {
    case 1: return "tel. zajęty"_mz;
    case 2: return "brak odebrania tel."_mz;
    case 3: return "bezwarunkowe"_mz;
    case 4: return "po alarmie"_mz;
    case 5: return "pilne"_mz;
    case 6: return "niemożliwe osiągnięcie tel. kom."_mz;
    default: return "";
  }
}

const char* LineType(int value) {
  switch (value) {
    case 3: return "TRANSGROUPE VPN";
    case 4: return "KOMÓRKOWY"_mz;
    case 5: return "TRANSGROUPE KOMÓRKOWY"_mz;
    case 11: return "TEL. PRIORYTETOWY";
    case 12: return "DATA CALL";
    case 13: return "TEST CALL";
    case 15: return "BUDKA TELEFONICZNA";
    default: return "NIEZNANY";
  }
}

int DecodeClip(const char* line, CallRecord* out) {
  const char* quote = std::strchr(line, '"');
  // Without a quote the number starts behind the six characters of "+CLIP:", which the caller has
  // already matched.
  const char* start = quote ? quote + 1 : line + 6;
  std::string number(start, strnlen(start, 39));
  // A closing quote ends the number; without one the first comma does.
  const size_t cut = number.find(std::strchr(number.c_str(), '"') ? '"' : ',');
  if (cut != std::string::npos) number.resize(cut);
  number = Trimmed(number);
  // With the code "48", "+48601234567" becomes "601234567", while "+4915" stays as it is; an empty
  // code removes nothing.
  if (!number.empty() && number[0] == '+') {
    const std::string code = CallerIdCountryCode();
    if (!code.empty() && number.compare(1, code.size(), code) == 0) number.erase(0, 1 + code.size());
  }
  StampCallRecord(out);
  // An empty number still makes a call: for +CLIP: "",128 the text carries 128, the value behind
  // the first comma, or 0 when there is no comma.
  if (number.empty()) {
    const char* comma = std::strchr(line, ',');
    const int type = comma ? std::atoi(comma + 1) : 0;
    number = TextPrintf("Nr niedostępny (%d)"_mz, type);
  }
  PutText(out->number, number.c_str());
  return 1;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void ApplyParameter(int type, const unsigned char* data, size_t n, CallRecord* out) {
  const int value = n > 0 ? data[0] : 0;
  switch (type) {
    case 0x02: PutText(out->number, DataText(data, n).c_str()); break;
    case 0x03: PutText(out->extra, DataText(data, n).c_str()); break;
    case 0x04:
      if (value == 'O') PutText(out->number, "Nr niedostępny"_mz);
      if (value == 'P') PutText(out->number, "Nr zastrzeżony"_mz);
      break;
    case 0x07: PutText(out->text, DataText(data, n).c_str()); break;
    case 0x08:
      if (value == 'O') PutText(out->text, "Nazwa rozmówcy niedostępna"_mz);
      if (value == 'P') PutText(out->text, "Nazwa rozmówcy zastrzeżona"_mz);
      break;
    // Added to the text, while 0x07 and 0x08 replace it, so the order of the parameters in the
    // message shapes the result.
    case 0x12: AppendText(out, TextPrintf("Rozmowa przekierowna z telefonu:%s", DataText(data, n).c_str())); break;
    case 0x15:
      if (value != 0) AppendText(out, std::string("\tPrzyczyna przekierowania: ") + ForwardingReason(value));
      break;
    case 0x16:
      // An empty parameter counts as 0 and is named like an unknown type; the value 10 adds
      // nothing.
      if (value != 10) AppendText(out, std::string("\tTyp telefonu: ") + LineType(value));
      break;
    default: break;
  }
}

int DecodeMessage(const char* line, CallRecord* out) {
  // The message runs from the line's first '8' (the type 0x80); what
  // stands before it ("NMBR = ") is the modem's own.
  const char* eight = std::strchr(line, '8');
  if (!eight) return 0;
  const std::string hex = Trimmed(eight);
  unsigned char bytes[kMaxBytes];
  size_t count = 0;
  for (size_t i = 0; i + 1 < hex.size() && count < kMaxBytes; i += 2) {
    const int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
    // One character that is no hexadecimal digit refuses the whole line, so other modem text with
    // an '8' in it does not become a call.
    if (hi < 0 || lo < 0) return 0;
    bytes[count++] = static_cast<unsigned char>(hi * 16 + lo);
  }
  if (count < 2 || bytes[0] != 0x80) return 0;
  const size_t length = bytes[1];
  if (length == 0) return 0;
  StampCallRecord(out);
  // No parameter with data fits in 1 or 2 bytes, yet the message counts as a call, with nothing
  // but its stamp.
  if (length <= 2) return 1;
  // For "80050203353031" the length is 5; at 2 stands type 0x02 with 3 bytes, "501", which becomes
  // the number, and at moves to 7, past the length.
  for (size_t at = 2; at < length && at + 1 < count;) {
    const int type = bytes[at];
    const size_t n = bytes[at + 1];
    // Checked against the bytes received, not the stated length, so no parameter is read beyond
    // them; those before the cut one are kept.
    if (at + 2 + n > count) break;  // cut message
    ApplyParameter(type, bytes + at + 2, n, out);
    at += 2 + n;
  }
  return 1;
}

}  // namespace

// Keeps the first four digits and skips other characters: "+48" gives "48". Null or a text without
// digits leaves the code empty.
void SetCallerIdCountryCode(const char* digits) {
  std::lock_guard lock(g_codeMutex);
  g_countryCode.clear();
  for (const char* p = digits ? digits : ""; *p && g_countryCode.size() < 4; ++p)
    if (std::isdigit(static_cast<unsigned char>(*p))) g_countryCode += *p;
}

std::string CallerIdCountryCode() {
  std::lock_guard lock(g_codeMutex);
  return g_countryCode;
}

int DecodeModemCallerId(const char* line, CallRecord* out) {
  MESORA_TRACE(-931020);
  if (!out) return 0;
  std::memset(out, 0, sizeof *out);
  if (!line) return 0;
  if (strncasecmp(line, "+CLIP:", 6) == 0) return DecodeClip(line, out);
  const int found = DecodeMessage(line, out);
  if (!found) std::memset(out, 0, sizeof *out);
  return found;
}

}  // namespace mesora
