// Reading the report server's address.
#include "server_address.h"

namespace reportsender {

// Parses the report server's address out of a text and judges by age whether a kept address may
// still be used. One position moves forward through scheme, credentials, host and port, and the
// first part that does not hold ends the parse with none.
std::optional<ServerAddress> ParseAddressLine(const std::string& whole, std::size_t maxPassword) {
  const std::string text = whole.substr(0, 1024);
  std::size_t at = text.find("Adres:");
  if (at == std::string::npos) return std::nullopt;
  at = text.find_first_not_of(' ', at + 6);
  if (at == std::string::npos) return std::nullopt;
  ServerAddress a;
  const std::size_t colon = text.find(':', at);
  if (colon == std::string::npos) return std::nullopt;
  const std::string first = text.substr(at, colon - at);
  // Without a known scheme the position stays put: in "Adres: h:21" the colon just found is found
  // again below as the end of the host.
  if (first == "ftp" || first == "http" || first == "https") {
    if (text.compare(colon, 3, "://") != 0) return std::nullopt;
    a.scheme = first;
    at = colon + 3;
    const std::size_t lineEnd = text.find_first_of("\r\n", at);
    const std::size_t atSign = text.find('@', at);
    // An '@' beyond the end of this line does not belong to the address.
    if (atSign != std::string::npos && (lineEnd == std::string::npos || atSign < lineEnd)) {
      const std::string credentials = text.substr(at, atSign - at);
      const std::size_t split = credentials.find(':');
      a.user = credentials.substr(0, split);
      a.password = split == std::string::npos ? std::string() : credentials.substr(split + 1);
      if (a.user.size() > 100 || a.password.size() > maxPassword) return std::nullopt;
      at = atSign + 1;
    }
  }
  const std::size_t hostEnd = text.find(':', at);
  if (hostEnd == std::string::npos) return std::nullopt;
  a.host = text.substr(at, hostEnd - at);
  if (a.host.empty() || a.host.size() >= 260 || a.host.find_first_of(" \r\n") != std::string::npos) return std::nullopt;
  std::size_t p = hostEnd + 1;
  // Digits stop being taken once the value passes 65534, so it cannot overflow: 999999 stops at
  // 99999 and is refused by the range check.
  long port = 0;
  const std::size_t digits = p;
  while (p < text.size() && text[p] >= '0' && text[p] <= '9' && port <= 65534) port = port * 10 + (text[p++] - '0');
  if (p == digits || port < 1 || port > 65534) return std::nullopt;
  if (p < text.size() && text[p] != '\n' && text[p] != '\r' && text[p] != ' ') return std::nullopt;
  a.port = static_cast<int>(port);
  return a;
}

bool AddressFileIsFresh(long long writtenSeconds, long long nowSeconds) {
  return nowSeconds - writtenSeconds <= 7LL * 24 * 3600;
}

}  // namespace reportsender
