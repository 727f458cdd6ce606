/*
 * Checks the module log from the text of one line up to several processes writing at once. Most
 * tests write through the ModuleLog functions and read the files back from the fixture's temporary
 * folder; the size and move tests call AppendToLogFile on a log of their own, where every byte can
 * be counted. Its result is the size of the file after the line, or -1 on failure. The counter of
 * the handheld service, the data folder and the clock are shared state, so a test that changes one
 * has to set it back.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/core/registers.h"
#include "module/core/settings_store.h"
#include "module/core/tests/log_fixture.h"

namespace mesora::test {
namespace {

using ModuleLog = DataFolderTest;

// Widens byte by byte, which is right for ASCII only; a UTF-8 path would come out wrong.
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The line ends are dropped, and a last line without one still counts, so tests that care about
// the end look at the raw text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

TEST_F(ModuleLog, LineHasDateTimePrefixAndArrivesAsUtf8) {
  ModuleLogF("%s %d", "Zażółć gęślą jaźń"_mz, 5);
  const std::string text = Read(LogFile());
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{4}-\d\d-\d\d__\d\d:\d\d:\d\d: Zażółć gęślą jaźń 5\n)")))
      << text;
}

TEST_F(ModuleLog, LongLineIsCutAndStillEnded) {
  // 5,000 letters are more than a whole line may hold; the second line shows that the cut one was
  // still closed.
  ModuleLogF("%s", std::string(5000, 'a').c_str());
  ModuleLogF("next");
  const std::string text = Read(LogFile());
  const size_t end = text.find('\n');
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(end + 1, static_cast<size_t>(kLogLineBytes));  // the line end is the 4,096th byte
  EXPECT_EQ(text.substr(end - 3, 4), "aaa\n");
  EXPECT_TRUE(text.ends_with(": next\n"));
}

TEST_F(ModuleLog, HandheldServiceWritesItsOwnLog) {
  ModuleLogF("normal");
  // The counter alone redirects the log: the same call writes to PONDREL.LOG while it is 1 and to
  // MESORA.LOG again once it is 0.
  HandheldServiceCounter() = 1;
  ModuleLogF("pad");
  HandheldServiceCounter() = 0;
  ModuleLogF("normal again");
  const std::string normal = Read(LogFile()), pad = Read(LogFile("PONDREL.LOG"));
  EXPECT_EQ(Lines(normal).size(), 2u);
  EXPECT_EQ(normal.find("pad"), std::string::npos);
  ASSERT_EQ(Lines(pad).size(), 1u);
  EXPECT_TRUE(pad.ends_with(": pad\n"));
}

TEST_F(ModuleLog, FileStepLines) {
  const std::string pc = std::string("PC=") + GetCachedComputerName() + ": ";
  ASSERT_FALSE(std::string(GetCachedComputerName()).empty());
  EXPECT_LE(std::strlen(GetCachedComputerName()), 15u);
  // A true result gives the mark + and UDANE, a false one X and NIEUDANE. ModuleLogStepF also
  // takes the mark itself: 'X' reads like false, while '!' is a remark and gets no result word.
  ModuleLogLine("CKelner::OtworzPlikTabeliKelner", "otwarcie", "KEL.UNR", true);
  ModuleLogLine("CKelner::OtworzPlikTabeliKelner", "otwarcie pliku indeksów do"_mz, "KEL.UNR", false);
  ModuleLogSeek("CKelner::WczytajKelnerow", 17, "KEL.UNR", false);
  ModuleLogRealloc("CKelner::WczytajKelnerow", "tab", 1278u, true);
  ModuleLogStepF("CZamowienie::Zapisz", true, "zapis pliku '%s'", "Z7.GAS");
  ModuleLogStepF("CZamowienie::Zapisz", 'X', "za_fseek(%d,'%s')", 3, "R.UNR");
  ModuleLogStepF("CZamowienie::Zapisz", '!', "otwarty plik innego zamowienia %d", 7);
  const auto lines = Lines(Read(LogFile()));
  const char* expected[] = {
      "+ CKelner::OtworzPlikTabeliKelner otwarcie 'KEL.UNR' - UDANE",
      "X CKelner::OtworzPlikTabeliKelner otwarcie pliku indeksów do 'KEL.UNR' - NIEUDANE",
      "X CKelner::WczytajKelnerow od_fseek(17,'KEL.UNR') - NIEUDANE",
      "+ CKelner::WczytajKelnerow safe_realloc(&tab,1278) - UDANE",
      "+ CZamowienie::Zapisz zapis pliku 'Z7.GAS' - UDANE",
      "X CZamowienie::Zapisz za_fseek(3,'R.UNR') - NIEUDANE",
      "! CZamowienie::Zapisz otwarty plik innego zamowienia 7",
  };
  ASSERT_EQ(lines.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i)
    EXPECT_TRUE(lines[i].ends_with(": " + pc + expected[i])) << lines[i];
}

TEST_F(ModuleLog, RotatesAtExactlyTenMebibytes) {
  struct Case {
    long before;
    bool movedAside;
  };
  // The line adds 10 bytes. From 11 below the limit the file ends one byte short of it and stays;
  // from 10 below it reaches the limit exactly and is moved.
  for (const Case& c : {Case{kLogRotateBytes - 11, false}, Case{kLogRotateBytes - 10, true}}) {
    SCOPED_TRACE(c.before);
    const auto dir = folder_ / std::to_string(c.before);
    std::filesystem::create_directories(dir);
    const auto log = dir / "TEST.LOG";
    { std::ofstream(log, std::ios::binary).put('x'); }
    // Extends the one-byte file with zeros, so a log of nearly full size needs no real writing.
    // The file must exist first.
    std::filesystem::resize_file(log, static_cast<uintmax_t>(c.before));
    const std::u16string path = Wide(log.string());
    // Nine bytes and the line end.
    const int size = AppendToLogFile(6, 1, path.c_str(), "123456789");
    // The size counts the new line and is returned even when the file has just been moved aside.
    EXPECT_EQ(size, static_cast<int>(c.before + 10));
    EXPECT_EQ(std::filesystem::exists(log), !c.movedAside);
    std::vector<std::filesystem::path> aside;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path() != log) aside.push_back(e.path());
    if (!c.movedAside) {
      EXPECT_TRUE(aside.empty());
      continue;
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(std::regex_match(aside[0].filename().string(), std::regex(R"(TEST_\d{8}_\d{6}\.LOG)")))
        << aside[0];
    // The move comes after the write, so the line that filled the log is in the old file, not in
    // the new one.
    EXPECT_EQ(std::filesystem::file_size(aside[0]), static_cast<uintmax_t>(kLogRotateBytes));
    // The next line starts a new log.
    EXPECT_EQ(AppendToLogFile(6, 1, path.c_str(), "new"), 4);
  }
}

TEST_F(ModuleLog, FailedMoveKeepsTheLogAndIsTriedAgain) {
  const auto log = folder_ / "TEST.LOG";
  const std::u16string path = Wide(log.string());
  // The stamp is the whole tail of the back-up name, from the underscore to the extension, so
  // "TEST" and the stamp give the name a move would use in this second.
  auto stampNow = [] {
    char16_t stamp[51];
    EXPECT_GT(HostBackupStamp(stamp, 51), 0);
    return std::string(stamp, stamp + std::char_traits<char16_t>::length(stamp));
  };
  // The back-up name is taken already, so the move fails (retried when the
  // second changed under the test).
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::filesystem::remove(log);
    { std::ofstream(log, std::ios::binary).put('x'); }
    // "abc" and its line end are 4 bytes, which bring the file exactly to the limit and set off
    // the move.
    std::filesystem::resize_file(log, static_cast<uintmax_t>(kLogRotateBytes - 4));
    const std::string stamp = stampNow();
    const auto taken = folder_ / ("TEST" + stamp);
    { std::ofstream(taken) << "older"; }
    const int result = AppendToLogFile(6, 1, path.c_str(), "abc");
    // In a new second the move may have used a free name, so the result proves nothing and the
    // attempt is repeated.
    if (stampNow() != stamp) {
      std::filesystem::remove(taken);
      continue;
    }
    // -1 stands for the failed move only: the size below shows that the line itself was written.
    EXPECT_EQ(result, -1);
    EXPECT_EQ(std::filesystem::file_size(log), static_cast<uintmax_t>(kLogRotateBytes));
    EXPECT_EQ(Read(taken), "older");
    std::filesystem::remove(taken);
    // With the name free again, the next line goes in at 4 bytes past the limit and the move is
    // made up for.
    EXPECT_EQ(AppendToLogFile(6, 1, path.c_str(), "abc"), static_cast<int>(kLogRotateBytes + 4));
    EXPECT_FALSE(std::filesystem::exists(log));
    return;
  }
  GTEST_SKIP() << "the clock kept crossing seconds";
}

TEST_F(ModuleLog, AppendRefusesMissingPathsAndUnknownCodePages) {
  EXPECT_EQ(AppendToLogFile(1, 1, nullptr, "x"), -1);
  EXPECT_EQ(AppendToLogFile(1, 1, u"", "x"), -1);
  // A missing folder is not created for the log.
  EXPECT_EQ(AppendToLogFile(1, 1, Wide((folder_ / "no" / "such.log").string()).c_str(), "x"), -1);
  const std::u16string path = Wide((folder_ / "cp.log").string());
  // The code page is refused before the file is opened, so no empty log is left behind.
  EXPECT_EQ(AppendToLogFile(77, 1, path.c_str(), "x"), -1);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "cp.log"));
  // Code page 6 text is written unchanged, without a line end when bit 0 is clear.
  EXPECT_EQ(AppendToLogFile(6, 0, path.c_str(), "ż"), 2);
  EXPECT_EQ(Read(folder_ / "cp.log"), "ż");
}

TEST_F(ModuleLog, PathThatCannotBeBuiltTurnsLoggingOff) {
  // A data folder whose log path is longer than the host's 260 characters.
  const auto deep = folder_ / std::string(250, 'd');
  // The folder's 23 characters, a slash and 250 letters make 274, past the limit before the log's
  // own name is added. The single name stays below the usual 255 bytes, so the folder itself can
  // be made.
  std::filesystem::create_directories(deep);
  HostTestSetDataFolder(deep.c_str());
  ReopenLogPaths();
  ModuleLogF("lost");
  HostTestSetDataFolder(folder_.c_str());
  // A good data folder is not enough: logging stays off until ReopenLogPaths builds the paths
  // anew.
  ModuleLogF("still off");
  EXPECT_FALSE(std::filesystem::exists(deep / "LOG" / "MESORA.LOG"));
  EXPECT_FALSE(std::filesystem::exists(LogFile()));
  ReopenLogPaths();
  ModuleLogF("on again");
  EXPECT_TRUE(Read(LogFile()).ends_with(": on again\n"));
}

// The log stays open between lines; a file moved aside or removed by
// another process is followed by a new one under the log's name.
TEST_F(ModuleLog, LinesGoToTheFileUnderTheLogsNameAfterAMoveOrRemoval) {
  ModuleLogF("first");
  const auto moved = folder_ / "moved.log";
  // A rename leaves an open file attached to its new name, so a writer that did not check would go
  // on filling moved.log.
  std::filesystem::rename(LogFile(), moved);
  ModuleLogF("after move");
  std::filesystem::remove(LogFile());
  ModuleLogF("after removal");
  ModuleLogF("next");
  EXPECT_EQ(Lines(Read(moved)).size(), 1u);
  const auto lines = Lines(Read(LogFile()));
  // The line "after move" went away with the removed file, so two of the four are left here.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with(": after removal"));
  EXPECT_TRUE(lines[1].ends_with(": next"));
}

// Processes appending to one log: every line whole, each process's lines
// in the order written, also while one of them moves the log aside.
TEST_F(ModuleLog, ProcessesAppendWholeLinesInOrder) {
  constexpr int kProcesses = 4, kLines = 300;
  // Written before the fork, so the log has been in use in the parent when the children start.
  ModuleLogF("start");
  const auto aside = folder_ / "aside.log";
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit and never returns into the test, whose TearDown would delete
    // the folder under the other processes.
    if (pid == 0) {
      const std::string body(500 + p * 200, static_cast<char>('a' + p));
      for (int i = 0; i < kLines; ++i) {
        ModuleLogF("P%d L%d %s", p, i, body.c_str());
        if (p == 0 && i == kLines / 2) std::filesystem::rename(LogFile(), aside);
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<int> next(kProcesses, 0);
  size_t count = 0;
  for (const auto& file : {aside, LogFile()}) {
    // Starts over for each file: the numbers of a process must rise within one file, and the count
    // at the end covers both together.
    std::vector<int> seen(kProcesses, -1);
    for (const auto& line : Lines(Read(file))) {
      if (line.ends_with(": start")) continue;
      int p = -1, i = -1, used = 0;
      const size_t at = line.find(": P");
      ASSERT_NE(at, std::string::npos) << line.substr(0, 80);
      // %n stores how many characters were read and is not counted in the result, so 2 means both
      // numbers were found. The body starts at that offset.
      ASSERT_EQ(std::sscanf(line.c_str() + at, ": P%d L%d %n", &p, &i, &used), 2) << line.substr(0, 80);
      ASSERT_TRUE(p >= 0 && p < kProcesses);
      // Each process has its own letter and length, such as 700 times b for process 1, so a cut or
      // mixed line cannot match.
      EXPECT_EQ(line.substr(at + static_cast<size_t>(used)), std::string(500 + p * 200, static_cast<char>('a' + p)));
      EXPECT_GT(i, seen[p]) << "out of order in " << file;
      seen[p] = i;
      ++count;
    }
  }
  EXPECT_EQ(count, static_cast<size_t>(kProcesses * kLines));
}

TEST_F(ModuleLog, ConcurrentWritersLoseAndMixNoLine) {
  // The longest body is 1000 + 7 * 300 = 3,100 letters, which stays below the cut at 4,096 bytes
  // even with the prefix.
  constexpr int kThreads = 8, kLines = 150;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      // Long lines, of another length and letter for each writer.
      const std::string body(1000 + t * 300, static_cast<char>('a' + t));
      for (int i = 0; i < kLines; ++i) ModuleLogF("T%d L%d %s", t, i, body.c_str());
    });
  for (auto& th : threads) th.join();
  const auto lines = Lines(Read(LogFile()));
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  std::set<std::pair<int, int>> seen;
  for (const auto& line : lines) {
    const size_t at = line.find(": T");
    ASSERT_NE(at, std::string::npos) << line.substr(0, 80);
    int t = -1, i = -1, used = 0;
    ASSERT_EQ(std::sscanf(line.c_str() + at, ": T%d L%d %n", &t, &i, &used), 2) << line.substr(0, 80);
    ASSERT_TRUE(t >= 0 && t < kThreads);
    EXPECT_EQ(line.substr(at + static_cast<size_t>(used)), std::string(1000 + t * 300, static_cast<char>('a' + t)));
    // The insert fails on a repeated pair; with the line count above, this shows that no line was
    // written twice in place of a lost one.
    EXPECT_TRUE(seen.insert({t, i}).second);
  }
}

TEST_F(ModuleLog, KeepsABoundedNumberOfOldLogsAndNeverGrowsPastItsLargestSize) {
  // The test's limits: two old logs are kept, and a log may grow to 11 MB.
  ASSERT_EQ(IniFileCall(2, "Gastro", "LogStarych", "%d", 2) & 0xFFFF, 0);
  ASSERT_EQ(IniFileCall(2, "Gastro", "LogMaksMB", "%d", 11) & 0xFFFF, 0);
  ReopenLogPaths();
  // With the clock fixed, the second in the back-up names changes only where the test advances it.
  HostTestFixClock(1766570000);
  const auto log = folder_ / "TEST.LOG";
  const std::u16string path = Wide(log.string());
  auto oldLogs = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder_))
      if (e.path().filename().string().rfind("TEST_", 0) == 0) names.push_back(e.path().filename().string());
    // Digits sort before letters, so the stamped names come first, oldest at the front, and
    // TEST_notes.LOG comes last.
    std::sort(names.begin(), names.end());
    return names;
  };
  // A log of someone else's name beside it stays.
  { std::ofstream(folder_ / "TEST_notes.LOG") << "mine"; }
  // Five turns, a second apart: the two newest stay.
  for (int turn = 0; turn < 5; ++turn) {
    // Without the step of a second, the back-up name of the turn before would be taken and the
    // move would fail.
    if (turn > 0) HostTestAdvanceClock(1000);
    { std::ofstream(log, std::ios::binary).put('x'); }
    std::filesystem::resize_file(log, static_cast<uintmax_t>(kLogRotateBytes - 4));
    EXPECT_EQ(AppendToLogFile(6, 1, path.c_str(), "abc"), static_cast<int>(kLogRotateBytes));
    EXPECT_FALSE(std::filesystem::exists(log));
  }
  const std::vector<std::string> kept = oldLogs();
  ASSERT_EQ(kept.size(), 3u);  // two moved aside and the other name
  EXPECT_EQ(kept.back(), "TEST_notes.LOG");
  EXPECT_LT(kept[0], kept[1]);
  // Within one second the log cannot be moved aside again (the name is
  // taken): it grows to its largest size and no further.
  { std::ofstream(log, std::ios::binary).put('x'); }
  std::filesystem::resize_file(log, static_cast<uintmax_t>(kLogRotateBytes - 4));
  EXPECT_EQ(AppendToLogFile(6, 1, path.c_str(), "abc"), -1);
  const std::string line(4000, 'l');
  int dropped = 0;
  // Between 10 and 11 MiB there is room for 262 lines of 4,001 bytes, so 400 tries run well past
  // the largest size.
  for (int i = 0; i < 400; ++i) dropped += AppendToLogFile(6, 1, path.c_str(), line.c_str()) == -1;
  EXPECT_LE(std::filesystem::file_size(log), static_cast<uintmax_t>(11 * 1024 * 1024));
  EXPECT_GT(dropped, 100);
  // A second later the next line that fits ends it and moves it aside.
  HostTestAdvanceClock(1000);
  // The long lines leave 314 bytes free, too few for another of them but enough for these 4.
  EXPECT_GT(AppendToLogFile(6, 1, path.c_str(), "new"), static_cast<int>(kLogRotateBytes));
  EXPECT_FALSE(std::filesystem::exists(log));
  EXPECT_EQ(AppendToLogFile(6, 1, path.c_str(), "new"), 4);
  // Still three names: the log just moved aside has pushed out the oldest one.
  EXPECT_EQ(oldLogs().size(), 3u);
  HostTestReleaseClock(0);
}

}  // namespace
}  // namespace mesora::test
