// The monitor's options file, data-folder paths, switches and log.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "monitor_files.h"
#include "monitor_switches.h"

namespace schedulemonitor {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder that serves both as the program folder, holding OPCJE.TXT, and
// as the log folder. The tests write raw bytes there and check the path, switch or log text that
// comes back.
class MonitorFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep parallel runs and neighbouring tests apart.
    dir_ = fs::temp_directory_path() /
           ("schedulemonitor_" + std::to_string(getpid()) + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    SetMonitorLogFolder(dir_.string());
  }
  void TearDown() override {
    // The log folder is set back before the directory goes, so later tests do not log into a
    // removed path.
    SetMonitorLogFolder(".");
    fs::remove_all(dir_);
  }
  // Binary, so that byte order marks and zero bytes reach the file unchanged; each call replaces
  // the former contents.
  void Options(const std::string& bytes) { std::ofstream(dir_ / "OPCJE.TXT", std::ios::binary) << bytes; }
  std::string PathOf(const std::string& name) {
    std::string path;
    EXPECT_TRUE(DataFolderFilePath(dir_.string(), name, &path));
    return path;
  }
  fs::path dir_;
};

std::string Utf16le(const std::string& ascii) {
  std::string out;
  // Low byte first, then a zero high byte, which is right for ASCII only: "-k" becomes 2D 00 6B
  // 00.
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

TEST_F(MonitorFolder, TheDataFolderComesFromTheOptionsFileInItsEncoding) {
  const std::string here = dir_.string() + "/_pd_.blk";
  EXPECT_EQ(PathOf("_pd_.blk"), here) << "no options file";
  const Scramble scramble;
  // The first row shows that the switch is case-sensitive. An empty value gives the bare file
  // name, while a missing switch or an overlong encoded value falls back to the program folder.
  const struct {
    const char* what;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"-k= after -K=", "-K=/zle -k=/srv/dane -x", "/srv/dane/hrm.log"},
      {"quoted after =", "-k=\"/srv/moje dane\" -x", "/srv/moje dane/hrm.log"},
      {"quote before -", "\"-k=/srv/moje dane\" -x", "/srv/moje dane/hrm.log"},
      {"folder with its separator", "-k=/srv/dane/", "/srv/dane/hrm.log"},
      {"empty value", "-k= -x", "hrm.log"},
      {"no switch", "-x -y", dir_.string() + "/hrm.log"},
      {"UTF-8 mark", "\xEF\xBB\xBF-k=/srv/żółw", "/srv/żółw/hrm.log"},
      {"UTF-16LE mark", "\xFF\xFE" + Utf16le("-k=/srv/a"), "/srv/a/hrm.log"},
      {"UTF-16LE, no mark", Utf16le("-k=/srv/b -x"), "/srv/b/hrm.log"},
      {"code page 1250", "-k=/srv/\xBF\xF3\xB3w", "/srv/żółw/hrm.log"},
      {"encoded", "-k=" + EncodeFolderValue("/srv/ukryte", scramble), "/srv/ukryte/hrm.log"},
      {"encoded, too long", "-k=" + EncodeFolderValue(std::string(300, 'a'), scramble), dir_.string() + "/hrm.log"},
  };
  for (const auto& c : cases) {
    Options(c.bytes);
    EXPECT_EQ(PathOf("hrm.log"), c.expected) << c.what;
  }
  // A separator on both sides of the joint still leaves a single one.
  EXPECT_EQ(JoinFolderFile("a\\", "\\b"), "a\\b");
  EXPECT_EQ(DecodeFolderValue(EncodeFolderValue("/x/ż", scramble), scramble), "/x/ż");
  Scramble other;
  // One flipped bit must change the result, which shows that decoding depends on the key.
  other.key[0] ^= 1;
  EXPECT_NE(DecodeFolderValue(EncodeFolderValue("/x/abc", scramble), other), "/x/abc");
  EXPECT_FALSE(DecodeFolderValue(":" + std::string(6000, 'A'), scramble)) << "past 3,999 bytes";
}

TEST(MonitorSwitchesTest, DelaysServiceAndWhatIsPassedOn) {
  std::string error;
  auto s = ParseMonitorSwitches("-emu -gui \"opcje.txt\" -x -czekaj=1440", &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->delaySeconds, 1440u);
  // "-emu" and "-gui" lose their words but keep their hyphens. The quoted name goes completely,
  // leaving its two surrounding spaces, which the split below treats as one gap.
  EXPECT_EQ(s->passOn, "- -  -X ") << "capitals, only the words taken out, a quoted one with its quotes";
  EXPECT_EQ(SplitArguments(s->passOn), (std::vector<std::string>{"-", "-", "-X"}));
  // Over the limit, trailing letter, further text after the number, no number, and a negative one.
  for (const char* bad : {"-CZEKAJ=1441", "-CZEKAJ=5x", "-CZEKAJ=10 -A", "-CZEKAJ=", "-CZEKAJ=-1"}) {
    EXPECT_FALSE(ParseMonitorSwitches(bad, &error)) << bad;
    EXPECT_NE(error.find("powinno być między 0 a 1440"), std::string::npos);
  }
  EXPECT_EQ(ParseMonitorSwitches("-CZEKAJ=010", &error)->delaySeconds, 8u) << "a leading 0 is octal";
  EXPECT_EQ(ParseMonitorSwitches("-CZEKAJ=0x1F", &error)->delaySeconds, 31u);
  EXPECT_TRUE(ParseMonitorSwitches("-USLUGA", &error)->service);
  EXPECT_TRUE(ParseMonitorSwitches("-USLUGA -X", &error)->service);
  // Unlike the delay switch, which was accepted in small letters above, this one and -KONIEC need
  // capitals; -USLUGA must also end at a space or at the end of the line.
  EXPECT_FALSE(ParseMonitorSwitches("-usluga", &error)->service);
  EXPECT_FALSE(ParseMonitorSwitches("-USLUGAX", &error)->service);
  EXPECT_TRUE(ParseMonitorSwitches("a -KONIEC", &error)->stop);
  EXPECT_FALSE(ParseMonitorSwitches("-koniec", &error)->stop);
  // The tail runs from -s, in capitals, and is cut after 31 characters.
  EXPECT_EQ(ParseMonitorSwitches("-x -s Kasa numer jeden i jeszcze dalej", &error)->tipTail,
            "-S KASA NUMER JEDEN I JESZCZE D");
  EXPECT_EQ(SplitArguments("a \"b c\" d"), (std::vector<std::string>{"a", "b c", "d"}));
}

TEST_F(MonitorFolder, TheLogStartsWithItsMarkAndRotates) {
  WriteMonitorLog("pierwszy\ndrugi", dir_.string());
  std::ifstream in(dir_ / "LOGS" / "Cadwick1.LOG", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string log = s.str();
  EXPECT_EQ(log.rfind("\xEF\xBB\xBF", 0), 0u);
  EXPECT_NE(log.find(" @"), std::string::npos);
  // The 17 bytes are 8 + 2 + 5 + 2: each text line, the inner one included, ends in CR LF.
  EXPECT_EQ(log.substr(log.size() - 17), "pierwszy\r\ndrugi\r\n");
  // The padding comes on top of the first entry, so the file exceeds 0xA00000 bytes and the next
  // write moves it to Cadwick2.LOG before starting anew.
  std::ofstream(dir_ / "LOGS" / "Cadwick1.LOG", std::ios::app) << std::string(0xA00000, 'x');
  WriteMonitorLog("nowy", dir_.string());
  EXPECT_GT(fs::file_size(dir_ / "LOGS" / "Cadwick2.LOG"), 0xA00000u);
  EXPECT_LT(fs::file_size(dir_ / "LOGS" / "Cadwick1.LOG"), 200u);
  WriteMonitorLog(std::string(5000, 'y'), dir_.string());
  // Under 400 bytes there is room for two entry headings but not for the 5000 letters.
  EXPECT_LT(fs::file_size(dir_ / "LOGS" / "Cadwick1.LOG"), 400u) << "an overlong text is left out, its entry kept";
}

}  // namespace
}  // namespace schedulemonitor
