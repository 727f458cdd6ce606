// The module's settings calls against the stand-in host: the host's INI
// store and INI files named by the module, with the host's formats, and the
// host's clock as the module's tests drive it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "hostapi/host_slots.h"
#include "module/core/settings_store.h"

namespace {

using mesora::IniFileCall;
using mesora::IniFileValueF;
using mesora::IniValueF;

class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    static int n = 0;
    folder_ = std::filesystem::temp_directory_path() /
              ("mesora-settings-" + std::to_string(getpid()) + "-" + std::to_string(++n));
    std::filesystem::create_directories(folder_);
    HostTestSetDataFolder(folder_.c_str());
  }
  void TearDown() override {
    HostTestReleaseClock(0);
    std::filesystem::remove_all(folder_);
  }
  std::string Text(const std::string& name) const {
    std::ifstream in(folder_ / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path folder_;
};

TEST_F(SettingsStore, GastroKeysWithTheHostsFormats) {
  // An opened section, keys written and read back in the host's meanings.
  // A section not there yet opens; its keys fail one by one.
  ASSERT_EQ(IniFileCall(5, "Gastro", nullptr, nullptr) & 0xFFFF, 0);
  int16_t none = 3;
  EXPECT_NE(IniFileCall(8, "Gastro", "SkalaZdjec", "%hd", &none) & 0xFFFF, 0);
  EXPECT_EQ(none, 3);
  ASSERT_EQ(IniFileCall(6, "Gastro", nullptr, nullptr) & 0xFFFF, 0);
  ASSERT_EQ(IniFileCall(9, "Gastro", "ZamTrybDodatkow", "%ld", static_cast<int32_t>(-2)) & 0xFFFF, 0);
  ASSERT_EQ(IniFileCall(9, "Gastro", "UserProgram", "%s,%d", "C:\\Program Files\\zmiana.exe", 1) & 0xFFFF, 0);
  ASSERT_EQ(IniFileCall(9, "Gastro", "Kod", "%I64d", INT64_C(-8000000000)) & 0xFFFF, 0);
  ASSERT_EQ(IniFileCall(5, "Gastro", nullptr, nullptr) & 0xFFFF, 0);
  struct {
    int32_t mode;
    int32_t guard;
  } add{0, 0x11223344};
  char program[101];
  int16_t flags = 0;
  int64_t code = 0;
  EXPECT_EQ(IniFileCall(8, "Gastro", "ZamTrybDodatkow", "%ld", &add.mode) & 0xFFFF, 0);
  EXPECT_EQ(IniFileCall(8, "Gastro", "UserProgram", "%*s,%hd", 101, program, &flags) & 0xFFFF, 0);
  EXPECT_EQ(IniFileCall(8, "Gastro", "Kod", "%I64d", &code) & 0xFFFF, 0);
  EXPECT_EQ(IniFileCall(6, "Gastro", nullptr, nullptr) & 0xFFFF, 0);
  EXPECT_EQ(add.mode, -2);
  EXPECT_EQ(add.guard, 0x11223344);
  EXPECT_STREQ(program, "C:\\Program Files\\zmiana.exe");
  EXPECT_EQ(flags, 1);
  EXPECT_EQ(code, INT64_C(-8000000000));
  EXPECT_NE(Text("Lodrik.INI").find("[Gastro]\nZamTrybDodatkow=-2\n"), std::string::npos);

  // A missing key leaves the destination as it was.
  char folder[260] = "OBRAZY";
  EXPECT_NE(IniFileCall(8, "Gastro", "FolderZdjec", "%*s", 259, folder) & 0xFFFF, 0);
  EXPECT_STREQ(folder, "OBRAZY");
  // Mode 1 and 2: single keys without an opened section.
  ASSERT_EQ(IniFileCall(2, "RaportKasjerow", "NrStanowiska", "%hd", static_cast<int16_t>(3)) & 0xFFFF, 0);
  int32_t station = 0;
  EXPECT_EQ(IniFileCall(1, "RaportKasjerow", "NrStanowiska", "%d", &station) & 0xFFFF, 0);
  EXPECT_EQ(station, 3);
}

TEST_F(SettingsStore, FilesNamedByTheModule) {
  // The station's shift start in the host's own INI file, by its full path.
  const std::string ini = (std::filesystem::path(HostIniFolder()) / "Lodrik.INI").string();
  ASSERT_EQ(IniFileValueF(ini.c_str(), 10249, "Mesora", "Stanowisko2", "%s,%s", "26.12.18", "08:15:00") & 0xFFFF, 0);
  char date[9] = "", time[9] = "";
  EXPECT_EQ(IniFileValueF(ini.c_str(), 10248, "Mesora", "Stanowisko2", "%8s,%8s", date, time) & 0xFFFF, 0);
  EXPECT_STREQ(date, "26.12.18");
  EXPECT_STREQ(time, "08:15:00");
  std::strcpy(date, "-");
  EXPECT_NE(IniFileValueF(ini.c_str(), 10248, "Mesora", "Stanowisko1", "%8s,%8s", date, time) & 0xFFFF, 0);
  EXPECT_STREQ(date, "-");

  // A printer layout under a bare name: open the section, write, read, delete, close.
  ASSERT_EQ(IniValueF("DrukKuch.ini", 0x1009, "Drukarka0", "NaglowekKuch", "\"%s\"", "Kuchnia, stolik %s\\n") & 0xFFFF, 0);
  ASSERT_EQ(IniValueF("DrukKuch.ini", 0x1005, "Drukarka0", nullptr, nullptr) & 0xFFFF, 0);
  char header[401] = "";
  EXPECT_EQ(IniValueF("DrukKuch.ini", 0x1008, nullptr, "NaglowekKuch", "%400s", header) & 0xFFFF, 0);
  EXPECT_STREQ(header, "Kuchnia, stolik %s\\n");
  EXPECT_EQ(IniValueF("DrukKuch.ini", 0x1004, nullptr, "NaglowekKuch", nullptr) & 0xFFFF, 0);
  EXPECT_EQ(IniValueF("DrukKuch.ini", 0x1006, "Drukarka0", nullptr, nullptr) & 0xFFFF, 0);
  EXPECT_EQ(Text("DrukKuch.ini"), "[Drukarka0]\n");
  // A relative name never leaves the data folder.
  EXPECT_NE(IniValueF("../DrukKuch.ini", 0x1009, "Drukarka0", "X", "%d", 1) & 0xFFFF, 0);
}

TEST_F(SettingsStore, TheHostsClockFixedAndAdvanced) {
  ASSERT_EQ(HostTestFixClockAt("26.12.18", "23:59:30"), 0);
  char date[9], time[9];
  EXPECT_STREQ(HostTodayDate(date), "26.12.18");
  EXPECT_STREQ(HostCurrentTime(time), "23:59:30");
  HostTestAdvanceClock(45 * 1000);
  EXPECT_STREQ(HostTodayDate(date), "26.12.19");
  EXPECT_STREQ(HostCurrentTime(time), "00:00:15");
  EXPECT_EQ(HostDateTimeDiff("26.12.18", nullptr, "23:59:30", nullptr), 45);
  EXPECT_EQ(HostCompareDates(date, "26.12.18"), 1);
  EXPECT_EQ(HostWeekday(nullptr), 5);  // 2026-12-19 is a Saturday
}

}  // namespace
