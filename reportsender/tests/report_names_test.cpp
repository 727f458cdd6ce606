// The sender's size texts, report names and the names servers give.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "report_names.h"

namespace reportsender {
namespace {

TEST(SizeText, TheUnitFollowsTheTotal) {
  struct Case {
    int64_t total, done;
    const char* text;
  } cases[] = {
      {0, 9999, "9999 B"},
      {0, 10000, "9 kB"},
      {20000000, 10485760, "10 z 19 MB"},
      {10238976, 0, "0 z 9999 kB"},
      {10238977, 0, "0 z 9 MB"},
      {9999, 20000, "20000 z 9999 B"},
      {int64_t{5} << 30, int64_t{3} << 30, "3072 z 5120 MB"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatSizeText(c.total, c.done), c.text) << c.total << " " << c.done;
}

TEST(RemoteReportName, IsTheNameOptionOrTheTime) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 9;
  tm.tm_mday = 19;
  tm.tm_hour = 14;
  tm.tm_min = 3;
  tm.tm_sec = 22;
  const std::time_t now = ::timegm(&tm);
  struct Case {
    const char* option;
    const char* name;
  } cases[] = {
      {"ab-cd", "abcd.txt"},
      {"1234567890123456", "1234567890123456.txt"},
      {"12345678901234567890", "2026-10-19=14-03-22.txt"},
      {"", "2026-10-19=14-03-22.txt"},
      {"---", "2026-10-19=14-03-22.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeRemoteReportName(c.option, now), c.name) << c.option;
  ::unsetenv("TZ");
  ::tzset();
}

TEST(ContentDisposition, KeepsOnlyAFileNameInTheLocalFolder) {
  struct Case {
    const char* header;
    const char* name;
  } cases[] = {
      {"attachment; filename=\"raport.txt\"", "raport.txt"},
      {"attachment; filename=raport.txt", "raport.txt"},
      {"attachment; filename=\"../../Lodrikw.EXE\"", "Lodrikw.EXE"},
      {"attachment; filename=\"C:\\Windows\\x.dll\"", "x.dll"},
      {"attachment; filename=\"..\"", ""},
      {"attachment; filename=\"a\nb\"", ""},
      {"attachment", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ContentDispositionFileName(c.header), c.name) << c.header;
  EXPECT_EQ(ContentDispositionFileName("filename=\"" + std::string(3000, 'n') + "\"").size(), 2023u);
  EXPECT_EQ(ReplaceLastPart("/data/in/WYJATKI.TXT", "raport.txt"), "/data/in/raport.txt");
  EXPECT_EQ(ReplaceLastPart("C:\\in\\old.txt", "raport.txt"), "C:\\in\\raport.txt");
  EXPECT_EQ(ReplaceLastPart("old.txt", "raport.txt"), "raport.txt");
}

}  // namespace
}  // namespace reportsender
