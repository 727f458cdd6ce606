// The sender's command line.
#include <gtest/gtest.h>

#include <string>

#include "sender_options.h"

namespace reportsender {
namespace {

TEST(SenderOptions, TakesEachOptionWithItsValue) {
  struct Case {
    const char* line;
    const char *local, *folder, *name, *url;
    bool download;
  } cases[] = {
      {"", "/opt/o/WYJATKI.TXT", "/!exc/", "", "", false},
      {"-n ab-cd", "/opt/o/WYJATKI.TXT", "/!exc/", "ab-cd", "", false},
      {"-L \"moje raporty/r.txt\" -R /inne/", "/opt/o/moje raporty/r.txt", "/inne/", "", "", false},
      {"-l C:\\r.txt", "C:\\r.txt", "/!exc/", "", "", false},
      {"-u /komunikaty.txt", "/opt/o/KOMUNIKATY.TXT", "/!exc/", "", "/komunikaty.txt", true},
      {"-u http://127.0.0.1/k.txt -l /tmp/k.txt", "/tmp/k.txt", "/!exc/", "", "http://127.0.0.1/k.txt", true},
      {"-n -l x", "/opt/o/x", "/!exc/", "", "", false},
      {"-n", "/opt/o/WYJATKI.TXT", "/!exc/", "", "", false},
  };
  for (const Case& c : cases) {
    const auto o = ParseSenderOptions(c.line, "/opt/o/");
    ASSERT_TRUE(o) << c.line;
    EXPECT_EQ(o->localFile, c.local) << c.line;
    EXPECT_EQ(o->remoteFolder, c.folder) << c.line;
    EXPECT_EQ(o->remoteName, c.name) << c.line;
    EXPECT_EQ(o->url, c.url) << c.line;
    EXPECT_EQ(o->download, c.download) << c.line;
  }
}

TEST(SenderOptions, RefusesWhatIsLeftOrTooLong) {
  const std::string bad[] = {
      "stray", "-n x stray", "-x 1", "--l x", "-l " + std::string(261, 'a'), "-n " + std::string(101, 'n'),
      "-u " + std::string(1025, 'u'),
  };
  for (const std::string& line : bad) EXPECT_FALSE(ParseSenderOptions(line, "/opt/o/")) << line.substr(0, 40);
  EXPECT_TRUE(ParseSenderOptions("-n " + std::string(100, 'n'), "/opt/o/"));
}

}  // namespace
}  // namespace reportsender
