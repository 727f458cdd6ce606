#pragma once
// The address service's request: which report server to use. Its host is
// a setting with no default and must be https (the answer holds an FTP
// account); the two access codes are settings with the service's defaults
// and never go into a log.
#include <optional>
#include <string>

namespace reportsender {

struct LookupSettings {
  std::string serviceUrl;     // [BRELLIK_LOOKUP_URL] "https://host[:port]", no default
  std::string nip = "482065";  // [BRELLIK_NIP] six digits
  std::string ser = "qpomxe47";  // [BRELLIK_SER] eight letters or digits
};

// The settings from the environment, over the defaults.
LookupSettings LookupSettingsFromEnvironment();

// "<service>/serwisant/wybierz.php?wybierz&nip=<nip>&ser=<ser>"; none when
// the service is not https, or a code is not of its form.
std::optional<std::string> LookupUrl(const LookupSettings& settings);

// The URL of a download whose "-u" value is a path on the service's host.
std::optional<std::string> ServicePathUrl(const LookupSettings& settings, const std::string& path);

}  // namespace reportsender
