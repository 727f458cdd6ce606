/*
 * Checks the host's path, clock, file and station name functions through their exported symbols,
 * so that the exports themselves are tested along with the behaviour. Each symbol is declared with
 * the type of the host function behind it and called through a constant pointer. The fixture gives
 * each test a new temporary data folder by changing the shared settings, and puts the old value
 * back afterwards. Tests that need a known time fix the host's clock, which the fixture releases.
 * Sizes are probed on both sides of the limit, since the terminator has to fit too.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/lodrik/core/clock.h"
#include "host/lodrik/core/lodrik.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/mazovia.h"

// The host's functions as the plug-ins reach them: by their exports.
#define HOST_EXPORT_OF(ordinal, name) extern "C" decltype(lodrik::name) lodrik_ord_##ordinal;
// The type is taken from the host function by decltype, so a changed signature is followed here
// and the calls below stop compiling if they no longer match.
HOST_EXPORT_OF(40025, HostBuildDataPath)
HOST_EXPORT_OF(52644, HostNowDateTime)
HOST_EXPORT_OF(52534, HostOpenFileNarrow)
HOST_EXPORT_OF(52305, HostCloseFile)
HOST_EXPORT_OF(40147, HostRenameFile)
HOST_EXPORT_OF(40709, HostFileNameText)
HOST_EXPORT_OF(60300, HostOpenFileWide)
HOST_EXPORT_OF(60301, HostFindExtension)
HOST_EXPORT_OF(60302, HostBackupStamp)
HOST_EXPORT_OF(60110, HostGetComputerName)

namespace lodrik {
namespace {

constexpr auto* CallHostBuildDataPath = &lodrik_ord_40025;
constexpr auto* CallHostNowDateTime = &lodrik_ord_52644;
constexpr auto* CallHostOpenFileNarrow = &lodrik_ord_52534;
constexpr auto* CallHostCloseFile = &lodrik_ord_52305;
constexpr auto* CallHostRenameFile = &lodrik_ord_40147;
constexpr auto* CallHostFileNameText = &lodrik_ord_40709;
constexpr auto* CallHostOpenFileWide = &lodrik_ord_60300;
constexpr auto* CallHostFindExtension = &lodrik_ord_60301;
constexpr auto* CallHostBackupStamp = &lodrik_ord_60302;
constexpr auto* CallHostComputerNameWide = &lodrik_ord_60110;

// Widens byte by byte, which is right for ASCII only; a letter such as Ó would come out as two
// wrong characters.
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

class HostFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's name over the X's, so the pattern has to be a writable array and
    // not a literal.
    char pattern[] = "/tmp/lodrik-files-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    saved_ = Settings().dataFolder;
    Settings().dataFolder = folder_.string();
  }
  // The clock is released after every test, whether it was fixed or not. The error code overload
  // keeps a failed removal from throwing.
  void TearDown() override {
    Settings().dataFolder = saved_;
    Clock::Release();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  std::filesystem::path folder_;
  std::string saved_;
};

// Backslashes become slashes, kind 23 leads into LOG, and a null name gives the folder itself. A
// name that climbs out with "..", an absolute path and the unknown kind 5 are refused with -1.
TEST_F(HostFiles, DataPathsStayInsideTheirFolder) {
  char16_t out[260];
  struct Case {
    int kind;
    const char* name;
    std::string expected;  // empty: refused
  };
  const std::string f = folder_.string();
  const Case cases[] = {
      {0, "WTYCZKI\\MESORA", f + "/WTYCZKI/MESORA"},
      {0, nullptr, f},
      {23, "MESORA.LOG", f + "/LOG/MESORA.LOG"},
      {0, "ZAMÓWIENIA"_mz, f + "/ZAMÓWIENIA"},
      {0, "..\\x", ""},
      {0, "a/../../x", ""},
      {0, "/etc/passwd", ""},
      {5, "x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(none)");
    const int n = CallHostBuildDataPath(out, 260, c.kind, c.name);
    if (c.expected.empty()) {
      EXPECT_EQ(n, -1);
      continue;
    }
    ASSERT_GT(n, 0);
    // The answer counts UTF-16 units without the terminator, so the text is n * 2 bytes long. It
    // is compared as UTF-8, which also shows that the Mazovia name was converted.
    EXPECT_EQ(ConvertText(5, 6, std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(n) * 2)),
              c.expected);
  }
  // Nothing in the test makes this folder, so asking for a path in LOG has to create it.
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "LOG"));
  // The terminator must fit as well.
  const int length = static_cast<int>(f.size() + std::string("/LOG/MESORA.LOG").size());
  EXPECT_EQ(CallHostBuildDataPath(out, length, 23, "MESORA.LOG"), -1);
  EXPECT_EQ(CallHostBuildDataPath(out, length + 1, 23, "MESORA.LOG"), length);
}

TEST_F(HostFiles, DateTimeTextsAndBackupStampFollowTheClock) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // UTC is set first, so the expected texts do not depend on the machine's time zone.
  Clock::Fix(1715941815);  // 2024-05-17 10:30:15
  char date[16], time[16];
  // With 36 the year has four digits and the time has seconds; with 0 both are short.
  EXPECT_EQ(CallHostNowDateTime(date, sizeof date, time, sizeof time, 36), 0);
  EXPECT_STREQ(date, "2024-05-17");
  EXPECT_STREQ(time, "10:30:15");
  EXPECT_EQ(CallHostNowDateTime(date, sizeof date, time, sizeof time, 0), 0);
  EXPECT_STREQ(date, "24-05-17");
  EXPECT_STREQ(time, "10:30");
  // "2024-05-17" has ten characters and needs eleven with its terminator, so a size of 10 is
  // refused.
  EXPECT_EQ(CallHostNowDateTime(date, 10, time, sizeof time, 36), -1);
  char16_t stamp[51];
  // The stamp is 20 characters long, so it fits in 51 but not in 20, where the terminator has no
  // room.
  EXPECT_EQ(CallHostBackupStamp(stamp, 51), 20);
  EXPECT_EQ(std::u16string(stamp), u"_20240517_103015.LOG");
  EXPECT_EQ(CallHostBackupStamp(stamp, 20), -1);
}

// Without an extension the answer is the length of the whole text, the place where one could be
// appended: 11 for "/a.b/MESORA", whose only dot is in the folder. A dot that begins the file name
// does not count either, so "/a/.hidden" gives 10.
TEST(HostFindExtension, FindsTheLastDotOfTheFileName) {
  EXPECT_EQ(CallHostFindExtension(u"/a/MESORA.LOG"), 9);
  EXPECT_EQ(CallHostFindExtension(u"/a.b/MESORA"), 11);
  EXPECT_EQ(CallHostFindExtension(u"/a/x.tar.gz"), 8);
  EXPECT_EQ(CallHostFindExtension(u"/a/.hidden"), 10);
  EXPECT_EQ(CallHostFindExtension(u""), 0);
}

TEST_F(HostFiles, RenameNeverReplacesAFile) {
  const auto a = folder_ / "a.log", b = folder_ / "b.log";
  std::ofstream(a) << "a";
  std::ofstream(b) << "b";
  // The target exists, so the call fails and the source must stay. Once the target is removed, the
  // same call succeeds.
  EXPECT_EQ(CallHostRenameFile(Wide(a.string()).c_str(), Wide(b.string()).c_str()), -1);
  EXPECT_TRUE(std::filesystem::exists(a));
  std::filesystem::remove(b);
  EXPECT_EQ(CallHostRenameFile(Wide(a.string()).c_str(), Wide(b.string()).c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(a));
}

TEST_F(HostFiles, ExclusiveOpensExcludeOthers) {
  const std::string path = (folder_ / "x.txt").string();
  // 64 opens a file shared and 16 exclusively. Two shared handles live side by side and keep an
  // exclusive one out, and an exclusive handle keeps a shared one out. Each refusal is a null
  // handle, as is a path in a folder that does not exist.
  FILE* shared1 = CallHostOpenFileNarrow(path.c_str(), "wt", 64, 0, -1);
  ASSERT_NE(shared1, nullptr);
  FILE* shared2 = CallHostOpenFileWide(Wide(path).c_str(), "a", 64, 0, -1);
  ASSERT_NE(shared2, nullptr);
  EXPECT_EQ(CallHostOpenFileNarrow(path.c_str(), "rb", 16, 0, -1), nullptr);
  EXPECT_EQ(CallHostCloseFile(shared1), 0);
  EXPECT_EQ(CallHostCloseFile(shared2), 0);
  FILE* alone = CallHostOpenFileNarrow(path.c_str(), "rb+", 16, 0, -1);
  ASSERT_NE(alone, nullptr);
  EXPECT_EQ(CallHostOpenFileNarrow(path.c_str(), "rb", 64, 0, -1), nullptr);
  EXPECT_EQ(CallHostCloseFile(alone), 0);
  EXPECT_EQ(CallHostOpenFileNarrow((folder_ / "none" / "x").string().c_str(), "rb", 64, 0, -1), nullptr);
}

// Null and empty names both give the placeholder, so the result can be printed without a check.
TEST(HostFileNameText, NamesAFileOrSaysThereIsNone) {
  EXPECT_STREQ(CallHostFileNameText(nullptr), "<?filename?>");
  EXPECT_STREQ(CallHostFileNameText(""), "<?filename?>");
  EXPECT_STREQ(CallHostFileNameText("/d/ZAMÓW.GAS"), "/d/ZAMÓW.GAS"_mz);
}

TEST(HostComputerName, AnswersTheStationName) {
  const std::string saved = Settings().computerName;
  Settings().computerName = "KASA-1";
  char16_t out[16];
  EXPECT_EQ(CallHostComputerNameWide(out, 16), 6);
  EXPECT_EQ(std::u16string(out), u"KASA-1");
  // "KASA-1" needs seven places with its terminator. A refusal is 0 here, unlike the -1 of the
  // path and time functions.
  EXPECT_EQ(CallHostComputerNameWide(out, 6), 0);  // too small: nothing
  Settings().computerName = saved;
}

}  // namespace
}  // namespace lodrik
