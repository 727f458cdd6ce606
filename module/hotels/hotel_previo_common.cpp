/*
 * Converts text between code pages, escapes it for JSON, reads host settings with a fallback and
 * ties the host's wait window to the life of an object.
 */
#include "module/hotels/hotel_previo_common.h"

#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "module/core/settings_store.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"

namespace mesora {

std::string Recode(int fromCodePage, int toCodePage, std::string_view text) {
  MESORA_TRACE(-652901);
  if (text.empty()) return {};
  if (fromCodePage == toCodePage) return std::string(text);
  // Room for four bytes out per byte in, plus eight: 10 bytes get a buffer of 48. A conversion
  // result of zero or less ends as an empty string.
  std::string out(text.size() * 4 + 8, '\0');
  const int got = HostConvertCodePage(fromCodePage, toCodePage, text.data(), static_cast<int>(text.size()), out.data(),
                                      static_cast<int>(out.size()));
  out.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return out;
}

std::string JsonEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the control character
    // test below; unsigned, they are copied as they are.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char e[8];
      std::snprintf(e, sizeof e, "\\u%04x", u);
      out += e;
    } else {
      out += c;
    }
  }
  return out;
}

std::string HotelSettingText(const char* section, const char* key, const std::string& fallback) {
  MESORA_TRACE(-652902);
  char value[256] = {};
  if ((IniFileCall(1, section, key, "%*s", static_cast<int>(sizeof value), value) & 0xFFFF) != 0) return fallback;
  value[sizeof value - 1] = 0;
  return value;
}

int HotelSettingNumber(const char* section, const char* key, int fallback, int low, int high) {
  MESORA_TRACE(-652903);
  // Starting one below the range makes a value left unwritten fail the check: with low 1, v starts
  // at 0 and the fallback is returned.
  int v = low - 1;
  if ((IniFileCall(1, section, key, "%d", &v) & 0xFFFF) != 0 || v < low || v > high) return fallback;
  return v;
}

HotelWaitNotice::HotelWaitNotice(const char* text) { HostShowWaitWindow("Uwaga", text); }

HotelWaitNotice::~HotelWaitNotice() {
  GuardedCallback([] { HostCloseWaitWindow(0); });
}

}  // namespace mesora
