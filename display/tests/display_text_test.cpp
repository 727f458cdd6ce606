/*
 * Checks the display's text helpers and the file open that waits while another holder locks the
 * file. The text tests run the functions on small buffers and compare the resulting bytes. The
 * SharedOpen tests work in a folder of their own and on a counter instead of the real clock, so a
 * wait of a second takes no real time. That counter lives in the fixture, so SetUp must install
 * the clock before the first open and TearDown must take it out again.
 */
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "display_text.h"
#include "platform/shared_open.h"

using namespace display;

TEST(DisplayText, Strn0cpyEndsWithZeroAtLength) {
  char out[8];
  // With the buffer full of 'x' there is no stray zero, so "abcde" can match only if the function
  // wrote the terminator at out[5] itself.
  std::memset(out, 'x', sizeof out);
  strn0cpy(out, "abcdefgh", 5);
  EXPECT_STREQ(out, "abcde");
  strn0cpy(out, "ab", 5);
  EXPECT_STREQ(out, "ab");
}

TEST(DisplayText, StrplcpyConvertsPolishLettersBetweenCodePages) {
  struct Case {
    const char* in;
    int from, to;
    const char* out;
  } cases[] = {
      {"\x86", 1, 3, "\xB9"},                   // ą Mazovia -> 1250
      {"\x86", 1, 1, "\x86"},                   // same page: unchanged
      {"\x86\x8F\x9C", 1, 0, "aAL"},            // to plain letters
      {"\xB9\xA5", 3, 2, "\xA5\xA4"},           // ą Ą 1250 -> 852
      {"\xA5\xA4", 2, 4, "\xB1\xA1"},           // 852 -> 8859-2
      {"\xE9", 1, 3, "\xE9"},                   // not a Polish letter of Mazovia (é): unchanged
      {"abc", 0, 1, "abc"},                     // from plain: nothing to change
      {"\x86", 0x101, 0x203, "\xB9"},           // only the low byte counts
      {"\x86", 1, 9, "\x86"},                   // unknown page: unchanged
  };
  // In the row with 0x101 and 0x203 the low bytes are 1 and 3, so it must give the same byte as
  // the first row.
  for (const Case& c : cases) {
    char out[16];
    strplcpy(out, c.in, c.from, c.to);
    EXPECT_STREQ(out, c.out) << c.from << "->" << c.to;
  }
}

TEST(DisplayText, WideEdits) {
  char16_t text[16] = u"a  b   c ";
  EXPECT_EQ(std::u16string(del_double_spacesW(text)), u"a b c ");
  char16_t ins[8] = u"bc";
  EXPECT_EQ(std::u16string(strinsW(ins, u'a')), u"abc");
}

TEST(DisplayText, CutsKeepWholeCharacters) {
  const std::string s = "aż";  // 'ż' is two bytes
  // Byte 0 is 'a' and bytes 1 and 2 are 'ż', so a limit of 2 would split the letter and the cut
  // falls back to 1.
  EXPECT_EQ(Utf8CutLength(s, 2), 1u);
  EXPECT_EQ(Utf8CutLength(s, 3), 3u);
  char field[3];
  CopyCut(field, sizeof field, s);
  EXPECT_STREQ(field, "a");
}

class SharedOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("display_open_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    // The sleep hook moves now_ forward by the time asked for, so the deadline comes after a fixed
    // number of tries.
    platform::SetShareOpenClock({[this] { return now_; }, [this](int ms) { now_ += static_cast<uint64_t>(ms); }});
  }
  void TearDown() override {
    // The hooks hold this fixture's address, so they must go before the fixture does.
    platform::SetShareOpenClock({});
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
  uint64_t now_ = 1000;
};

TEST_F(SharedOpen, MissingFileIsCreatedWithWriteModeOnlyWhenAsked) {
  const std::string path = (dir_ / "new.txt").string();
  EXPECT_EQ(platform::OpenSharedWaiting(path, "r+", platform::kShareDenyNone, false, 1000), nullptr);
  EXPECT_FALSE(std::filesystem::exists(path));
  FILE* f = platform::OpenSharedWaiting(path, "r+", platform::kShareDenyNone, true, 1000);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fputs("x", f), 1);  // w+ writes and reads
  std::fclose(f);
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(SharedOpen, LockedFileRetriesUntilTheDeadlineUnderDenyNoneOnly) {
  const std::string path = (dir_ / "held.txt").string();
  std::fclose(std::fopen(path.c_str(), "w"));
  FILE* holder = platform::OpenShared(path, "r", platform::kShareDenyReadWrite);
  ASSERT_NE(holder, nullptr);
  int tries = 0;
  EXPECT_EQ(platform::OpenSharedWaiting(path, "r", platform::kShareDenyNone, false, 1000, &tries), nullptr);
  EXPECT_EQ(tries, 5);  // the first open and four retries 250 ms apart
  // The tries fall at 1000, 1250, 1500, 1750 and 2000, the last one on the deadline itself.
  EXPECT_EQ(now_, 2000u);
  EXPECT_EQ(platform::OpenSharedWaiting(path, "r", platform::kShareDenyWrite, false, 1000, &tries), nullptr);
  EXPECT_EQ(tries, 1);  // access denied without deny-none: at once
  std::fclose(holder);
  FILE* f = platform::OpenSharedWaiting(path, "r", platform::kShareDenyNone, false, 1000, &tries);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
}
