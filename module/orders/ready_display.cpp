// The ready-order display: its address and port from the station's
// settings and the order number sent to it.
#include "module/orders/ready_display.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "module/core/settings_store.h"
#include "module/core/udp.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

// Four dotted numbers 0-255 and nothing else.
bool IsDottedAddress(const char* text) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  char rest = 0;
  if (std::sscanf(text, "%3u.%3u.%3u.%3u%c", &a, &b, &c, &d, &rest) != 4) return false;
  // %u skips leading blanks and takes a sign, so the first character must be a digit itself.
  return a < 256 && b < 256 && c < 256 && d < 256 && std::isdigit(static_cast<unsigned char>(text[0]));
}

}  // namespace

ReadyDisplaySettings ReadyDisplayTarget() {
  MESORA_TRACE(-63505);
  ReadyDisplaySettings settings;
  // Read into a separate buffer, so a failed read or malformed text leaves the default address in
  // settings.
  char address[sizeof settings.address] = {};
  if ((IniFileCall(1, "Gastro", "MesoraTvAdres", "%*s", static_cast<int>(sizeof address), address) & 0xFFFF) == 0 &&
      IsDottedAddress(address))
    std::memcpy(settings.address, address, sizeof address);
  int port = 0;
  if ((IniFileCall(1, "Gastro", "MesoraTvPort", "%d", &port) & 0xFFFF) == 0 && port > 0 && port <= 65535)
    settings.port = port;
  return settings;
}

int SendOrderNumberToTv(int orderNumber) {
  MESORA_TRACE(-6238);
  char text[16];
  // Padded to at least four digits: 7 gives "#0007\r", 12345 gives "#12345\r".
  std::snprintf(text, sizeof text, "#%04d\r", orderNumber);
  const ReadyDisplaySettings to = ReadyDisplayTarget();
  int sent = 0;
  // A failed send does not stop the remaining ones, so the answer ranges from 0 to 3.
  for (int i = 0; i < 3; ++i)
    if (SendUdpDatagram(text, to.address, 1, to.port, 0) == 0) ++sent;
  return sent;
}

std::string ReadyNumberText(int orderNumber) {
  char text[16];
  const int n = std::snprintf(text, sizeof text, "#%04d\r", orderNumber);
  // The clamp turns a negative snprintf result into an empty string and caps the length at 15.
  return std::string(text, static_cast<size_t>(std::max(0, std::min<int>(n, sizeof text - 1))));
}

int ReadyNumberDatagram(int orderNumber) {
  MESORA_TRACE(-41800);
  const std::string text = ReadyNumberText(orderNumber);
  const ReadyDisplaySettings& to = ReadyDisplayTarget();
  return SendUdpDatagram(text.c_str(), to.address, 1, to.port, static_cast<int>(text.size()));
}

}  // namespace mesora
