// The address service's request and its settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "address_lookup.h"

namespace reportsender {
namespace {

// Checks the URLs built from the lookup settings, the settings that are refused, and the reading
// of settings from the environment. Each row of refused settings differs from a usable set in one
// respect, so a failing row points at the rule that broke.
TEST(AddressLookup, AsksTheConfiguredServiceOverHttps) {
  LookupSettings s;
  EXPECT_FALSE(LookupUrl(s)) << "no service is built in";
  s.serviceUrl = "https://127.0.0.1:8443/";
  // The service URL ends in a slash, yet the result has a single one before the path.
  EXPECT_EQ(LookupUrl(s), "https://127.0.0.1:8443/serwisant/wybierz.php?wybierz&nip=482065&ser=qpomxe47");
  EXPECT_EQ(ServicePathUrl(s, "/komunikaty.txt"), "https://127.0.0.1:8443/komunikaty.txt");
  struct Bad {
    const char *url, *nip, *ser;
  } bad[] = {
      {"http://127.0.0.1", "482065", "qpomxe47"},   {"https://", "482065", "qpomxe47"},
      {"https://h/path", "482065", "qpomxe47"},     {"https://u@h", "482065", "qpomxe47"},
      {"https://h", "48206", "qpomxe47"},           {"https://h", "48206x", "qpomxe47"},
      {"https://h", "482065", "qpomxe4"},           {"https://h", "482065", "qpom&e47"},
  };
  for (const Bad& b : bad) EXPECT_FALSE(LookupUrl({b.url, b.nip, b.ser})) << b.url << " " << b.nip << " " << b.ser;
  EXPECT_FALSE(ServicePathUrl(s, "komunikaty.txt"));
}

TEST(AddressLookup, SettingsComeFromTheEnvironment) {
  ::setenv("BRELLIK_LOOKUP_URL", "https://serwis.example", 1);
  ::setenv("BRELLIK_NIP", "123456", 1);
  ::unsetenv("BRELLIK_SER");
  const LookupSettings s = LookupSettingsFromEnvironment();
  ::unsetenv("BRELLIK_LOOKUP_URL");
  ::unsetenv("BRELLIK_NIP");
  // BRELLIK_SER was unset, so the last value shows the default staying in place. The settings were
  // read before the other two variables were cleared.
  EXPECT_EQ(LookupUrl(s), "https://serwis.example/serwisant/wybierz.php?wybierz&nip=123456&ser=qpomxe47");
}

}  // namespace
}  // namespace reportsender
