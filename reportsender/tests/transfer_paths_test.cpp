// Path and wildcard helpers and the event log of the sender.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "event_log.h"
#include "transfer_paths.h"

namespace reportsender {
namespace {

namespace fs = std::filesystem;

TEST(TransferPaths, JoinsAndWildcards) {
  EXPECT_EQ(JoinRemotePath("a.txt", "/!exc/"), "/!exc/a.txt");
  EXPECT_EQ(JoinRemotePath("a.txt", "/!exc"), "/!exc/a.txt");
  EXPECT_EQ(JoinRemotePath("/a.txt", "/!exc/"), "/!exc/a.txt");
  EXPECT_EQ(JoinRemotePath("a.txt", ""), "a.txt");
  EXPECT_EQ(JoinPathSlash("", "a"), "a");
  EXPECT_EQ(JoinPathSlash("x/", "a"), "x/a");
  EXPECT_EQ(LastPathPart("C:\\x\\WYJATKI.TXT"), "WYJATKI.TXT");
  EXPECT_EQ(HasWildcard("a?b*"), 3u);
  EXPECT_FALSE(HasWildcard("ab"));
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.TXT", "a.txt", true}, {"a?c", "abc", true},     {"a?c", "ac", false},   {"*b*c", "abxc", true},
      {"*", "", true},          {"abc", "ABC", true},     {"abc", "abcd", false}, {"*.txt", "a.txt.bak", false},
      {"a*", "a", true},        {"?", "", false},         {"*b*", "abc", true},   {"x*b*c", "abxc", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(TransferPaths, FoldersAreMadeWithTheirParents) {
  const fs::path base = fs::temp_directory_path() / ("reportsender_folders_" + std::to_string(getpid()));
  fs::remove_all(base);
  fs::create_directories(base);
  EXPECT_EQ(MakeFolders((base / "a" / "b").string() + "/"), 0);
  EXPECT_EQ(MakeFolders((base / "a" / "b").string()), 1);
  EXPECT_EQ(MakeFileFolders((base / "c" / "plik.txt").string()), 0);
  EXPECT_TRUE(fs::is_directory(base / "c"));
  EXPECT_EQ(MakeFileFolders("plik.txt"), -1);
  EXPECT_EQ(MakeFolders(std::string(261, 'x')), -1);
  std::ofstream(base / "plik") << "x";
  EXPECT_EQ(MakeFolders((base / "plik" / "d").string()), -1);
  fs::remove_all(base);
}

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(EventLog, EntriesAreUtf16WithTheirTimeAndRotate) {
  TransferEvent e{2, "Pomyślnie"};
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 9;
  t.tm_mday = 19;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 3;
  t.tm_isdst = -1;
  e.time = std::mktime(&t);
  EXPECT_EQ(FormatEventLogEntry(e), "---  9:05:03  ---  ---\nPomyślnie");
  EXPECT_EQ(FormatEventLogEntry(e, 6), "---  ");
  e.text = std::string(5000, 'x');
  EXPECT_EQ(FormatEventLogEntry(e).size(), 4095u);
  e.text = "ł";

  const fs::path program = fs::temp_directory_path() / ("reportsender_log_" + std::to_string(getpid()));
  fs::remove_all(program);
  fs::create_directories(program);
  std::vector<TransferEvent> list;
  RecordEvent(&list, e, program.string());
  EXPECT_EQ(list.size(), 1u);
  EXPECT_FALSE(fs::exists(program / "!zdarzenia")) << "no log file: nothing is made";

  fs::create_directories(program / "!zdarzenia");
  std::ofstream(program / kEventLogName).close();
  RecordEvent(nullptr, e, program.string());
  const std::string bytes = Read(program / kEventLogName);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2)) << "an empty log starts with the byte-order mark";
  EXPECT_NE(bytes.find(std::string("\r\0\n\0\x42\x01\r\0\n\0", 10)), std::string::npos) << "CR LF line ends around the text";

  // Past the limit: the log becomes the old generation and starts anew.
  std::ofstream(program / kOldEventLogName) << "starszy";
  std::ofstream(program / kEventLogName, std::ios::app) << std::string(kEventLogLimit, 'x');
  RecordEvent(nullptr, e, program.string());
  EXPECT_EQ(fs::file_size(program / kOldEventLogName), static_cast<uintmax_t>(kEventLogLimit) + bytes.size());
  EXPECT_EQ(Read(program / kEventLogName).substr(0, 2), std::string("\xFF\xFE", 2));
  fs::remove_all(program);
}

}  // namespace
}  // namespace reportsender
