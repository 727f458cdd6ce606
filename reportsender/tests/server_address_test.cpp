// The "Adres:" line of the address service and of the kept address file.
#include <gtest/gtest.h>

#include <string>

#include "server_address.h"

namespace reportsender {
namespace {

TEST(ServerAddressLine, ReadsSchemeAccountHostAndPort) {
  struct Case {
    std::string text;
    const char *scheme, *user, *password, *host;
    int port;
  } cases[] = {
      {"Adres: ftp://jan:tajne@127.0.0.1:2121\r\n", "ftp", "jan", "tajne", "127.0.0.1", 2121},
      {"<html>\nAdres:   127.0.0.1:21 koniec", "ftp", "ftp", "ftp", "127.0.0.1", 21},
      {"Adres: https://jan@host.example:443\n", "https", "jan", "", "host.example", 443},
      {"Adres: ftp://host.example:65534", "ftp", "ftp", "ftp", "host.example", 65534},
      {"Adres: ftp://a:b:c@h:1\nAdres: ftp://x@y:2", "ftp", "a", "b:c", "h", 1},
  };
  for (const Case& c : cases) {
    const auto a = ParseAddressLine(c.text);
    ASSERT_TRUE(a) << c.text;
    EXPECT_EQ(a->scheme, c.scheme) << c.text;
    EXPECT_EQ(a->user, c.user) << c.text;
    EXPECT_EQ(a->password, c.password) << c.text;
    EXPECT_EQ(a->host, c.host) << c.text;
    EXPECT_EQ(a->port, c.port) << c.text;
  }
}

TEST(ServerAddressLine, RefusesWhatDoesNotHold) {
  const std::string bad[] = {
      "ftp://jan:tajne@127.0.0.1:2121",  // no "Adres:"
      "Adres: ftp://h:0",
      "Adres: ftp://h:70000",
      "Adres: ftp://h:99999999999999999999",
      "Adres: ftp://h:21x",
      "Adres: ftp://h",
      "Adres: ftp:/h:21",
      "Adres: ftp://" + std::string(260, 'h') + ":21",
      "Adres: ftp://" + std::string(101, 'u') + ":p@h:21",
      "Adres: ftp://u:" + std::string(101, 'p') + "@h:21",
      std::string(1020, ' ') + "Adres: h:21",  // past the first 1,024 bytes
      "Adres:",
  };
  for (const std::string& text : bad) EXPECT_FALSE(ParseAddressLine(text)) << text.substr(0, 60);
  EXPECT_TRUE(ParseAddressLine("Adres: ftp://" + std::string(259, 'h') + ":21"));
}

TEST(ServerAddressFile, IsTrustedForSevenDays) {
  const long long day = 24 * 3600, now = 1'800'000'000;
  EXPECT_TRUE(AddressFileIsFresh(now - 3 * day, now));
  EXPECT_TRUE(AddressFileIsFresh(now - 7 * day, now));
  EXPECT_FALSE(AddressFileIsFresh(now - 7 * day - 1, now));
}

}  // namespace
}  // namespace reportsender
