// The address service's request.
#include "address_lookup.h"

#include <cctype>
#include <cstdlib>

namespace reportsender {
namespace {

bool AllOf(const std::string& text, std::size_t length, int (*isKind)(int)) {
  // The length is tested first, so an empty or overlong code fails before its characters are
  // looked at.
  if (text.size() != length) return false;
  // As unsigned char a byte of 0x80 or more stays positive; isdigit and isalnum are undefined for
  // other negative values than EOF.
  for (unsigned char c : text)
    if (!isKind(c)) return false;
  return true;
}

// "https://" and a host with no path, query or blanks.
std::optional<std::string> ServiceBase(const std::string& url) {
  if (url.rfind("https://", 0) != 0) return std::nullopt;
  std::string base = url;
  while (base.size() > 8 && base.back() == '/') base.pop_back();
  const std::string host = base.substr(8);
  if (host.empty() || host.find_first_of("/?#@ \t\r\n") != std::string::npos) return std::nullopt;
  return base;
}

}  // namespace

LookupSettings LookupSettingsFromEnvironment() {
  LookupSettings s;
  if (const char* v = std::getenv("BRELLIK_LOOKUP_URL")) s.serviceUrl = v;
  // An empty variable keeps the default code, while an empty service URL is taken over and then
  // refused by ServiceBase.
  if (const char* v = std::getenv("BRELLIK_NIP"); v && *v) s.nip = v;
  if (const char* v = std::getenv("BRELLIK_SER"); v && *v) s.ser = v;
  return s;
}

std::optional<std::string> LookupUrl(const LookupSettings& s) {
  const auto base = ServiceBase(s.serviceUrl);
  if (!base || !AllOf(s.nip, 6, &isdigit) || !AllOf(s.ser, 8, &isalnum)) return std::nullopt;
  return *base + "/serwisant/wybierz.php?wybierz&nip=" + s.nip + "&ser=" + s.ser;
}

std::optional<std::string> ServicePathUrl(const LookupSettings& s, const std::string& path) {
  const auto base = ServiceBase(s.serviceUrl);
  // Without the leading '/' the path would run on into the host name.
  if (!base || path.empty() || path[0] != '/' || path.find_first_of(" \t\r\n") != std::string::npos) return std::nullopt;
  return *base + path;
}

}  // namespace reportsender
