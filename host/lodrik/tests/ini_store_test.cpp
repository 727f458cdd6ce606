// The host's INI store: keys read and written with the host's formats,
// the rest of the file kept, and writers of several stations.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "host/lodrik/files/store.h"
#include "host/lodrik/tests/store_fixture.h"
#include "host/lodrik/tests/host_calls.h"

namespace {

int Store(int mode, const char* section, const char* key, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = host::IniStoreCallV(mode, section, key, format, ap);
  va_end(ap);
  return r;
}

int File(const char* file, int op, const char* section, const char* key, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = host::IniFileCallV(file, op, section, key, format, ap);
  va_end(ap);
  return r;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

using IniStore = HostDataFolder;

TEST_F(IniStore, WriteKeepsOtherKeysAndComments) {
  WriteText(Path("Lodrik.INI"),
            "; Settings of the demo restaurant\r\n[Gastro]\r\nSkalaZdjec=50\r\n\r\n[Mesora]\r\n# station\r\nStanowisko1=26.12.18,08:00:00\r\n");
  ASSERT_EQ(Store(9, "gastro", "FolderZdjec", "%s", "OBRAZY"), 0);
  ASSERT_EQ(Store(9, "Gastro", "SKALAZDJEC", "%hd", 75), 0);
  ASSERT_EQ(Store(9, "CallerID", "Port", "%d", 3), 0);
  EXPECT_EQ(ReadText(Path("Lodrik.INI")),
            "; Settings of the demo restaurant\r\n[Gastro]\r\nSKALAZDJEC=75\r\nFolderZdjec=OBRAZY\r\n\r\n[Mesora]\r\n"
            "# station\r\nStanowisko1=26.12.18,08:00:00\r\n\r\n[CallerID]\r\nPort=3\r\n");
  ASSERT_EQ(Store(4, "Gastro", "FolderZdjec", nullptr), 0);
  EXPECT_EQ(Store(4, "Gastro", "FolderZdjec", nullptr), 1);
  EXPECT_EQ(ReadText(Path("Lodrik.INI")).find("FolderZdjec"), std::string::npos);
}

TEST_F(IniStore, ReadsWithTheHostsFormats) {
  ASSERT_EQ(Store(9, "Gastro", "UserProgram", "%s,%d", "C:\\Moje programy\\zmien.exe", 2), 0);
  ASSERT_EQ(Store(9, "Gastro", "Kod", "%I64d,%ld", INT64_C(12345678901), -5), 0);
  char program[101] = "";
  int16_t flags = 0;
  EXPECT_EQ(Store(8, "Gastro", "UserProgram", "%*s,%hd", 101, program, &flags), 0);
  EXPECT_STREQ(program, "C:\\Moje programy\\zmien.exe");
  EXPECT_EQ(flags, 2);
  int64_t code = 0;
  int32_t small = 0;
  EXPECT_EQ(Store(1, "Gastro", "Kod", "%I64d,%ld", &code, &small), 0);
  EXPECT_EQ(code, INT64_C(12345678901));
  EXPECT_EQ(small, -5);

  // Blanks around '=' and the value are not part of it; names match in any
  // case. A key with fewer values than the format (written by an older
  // version) fills the values it has and leaves the others.
  WriteText(Path("Lodrik.INI"), "[GASTRO]\n  OpcjeCzytnika = 7, 8 \n");
  int16_t r[3] = {-1, -1, 1000};
  EXPECT_EQ(Store(8, "Gastro", "opcjeczytnika", "%hd,%hd,%hd", &r[0], &r[1], &r[2]), 0);
  EXPECT_EQ(r[0], 7);
  EXPECT_EQ(r[1], 8);
  EXPECT_EQ(r[2], 1000);
}

TEST_F(IniStore, AFailedReadLeavesTheValues) {
  ASSERT_EQ(Store(9, "Gastro", "Tekst", "%s", "abc"), 0);
  char text[8] = "stare";
  int32_t number = 41;
  EXPECT_NE(Store(8, "Gastro", "Brak", "%*s", 8, text) & 0xFFFF, 0);   // missing key
  EXPECT_NE(Store(8, "Inna", "Tekst", "%*s", 8, text) & 0xFFFF, 0);    // missing section
  EXPECT_NE(Store(8, "Gastro", "Tekst", "%d", &number) & 0xFFFF, 0);   // not a number
  EXPECT_STREQ(text, "stare");
  EXPECT_EQ(number, 41);
  // Numbers beyond what the values hold are not read either.
  WriteText(Path("Lodrik.INI"), "[Gastro]\nKwota=1e999\nLiczba=99999999999\n");
  double amount = 2.5;
  EXPECT_NE(Store(8, "Gastro", "Kwota", "%lf", &amount) & 0xFFFF, 0);
  EXPECT_NE(Store(8, "Gastro", "Liczba", "%ld", &number) & 0xFFFF, 0);
  EXPECT_EQ(amount, 2.5);
  EXPECT_EQ(number, 41);
}

TEST_F(IniStore, OpenedSectionAndItsKeys) {
  // A section the store does not hold yet opens; its keys fail one by one
  // and leave the values as they were.
  ASSERT_EQ(Store(5, "Gastro", nullptr, nullptr), 0);
  int16_t kept = 7;
  EXPECT_NE(Store(8, "", "SkalaZdjec", "%hd", &kept) & 0xFFFF, 0);
  EXPECT_EQ(kept, 7);
  EXPECT_EQ(Store(6, "Gastro", nullptr, nullptr), 0);
  ASSERT_EQ(Store(9, "Gastro", "SkalaZdjec", "%d", 50), 0);
  ASSERT_EQ(Store(5, "Gastro", nullptr, nullptr), 0);
  int16_t scale = 0;
  EXPECT_EQ(Store(8, "", "SkalaZdjec", "%hd", &scale), 0);
  EXPECT_EQ(scale, 50);
  EXPECT_EQ(Store(9, nullptr, "OpcjeOgolne", "%hd,%hd", 1, 2), 0);
  EXPECT_EQ(Store(6, "Gastro", nullptr, nullptr), 0);
  EXPECT_NE(Store(8, "", "SkalaZdjec", "%hd", &scale), 0);  // no section open any more
  EXPECT_NE(Store(6, "Gastro", nullptr, nullptr), 0);
  EXPECT_NE(ReadText(Path("Lodrik.INI")).find("OpcjeOgolne=1,2"), std::string::npos);
}

// Files from other editors: a bare "\r" ends a line as "\n" does, one
// line may end "\r\r\n", and a header left open ("[G") is no section.
// Every key reads as written and a write moves none of them.
TEST_F(IniStore, OddLineEndsLoseNoKeys) {
  WriteText(Path("Lodrik.INI"), "\n[G\n[Mesora]\r\nStanowisko1=08:00\r\r\nStanowisko2=09:00\r[Gastro]\rSkala=5\r");
  auto read = [](const char* section, const char* key) {
    char v[32] = "";
    return Store(8, section, key, "%*s", 32, v) == 0 ? std::string(v) : std::string("-");
  };
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(read("Mesora", "Stanowisko1"), "08:00") << pass;
    EXPECT_EQ(read("Mesora", "Stanowisko2"), "09:00") << pass;
    EXPECT_EQ(read("Gastro", "Skala"), "5") << pass;
    EXPECT_EQ(read("Mesora", "Skala"), "-") << pass;
    ASSERT_EQ(Store(9, "Gastro", "FuzzKey", "%s", "nowy"), 0);
    EXPECT_EQ(read("Gastro", "FuzzKey"), "nowy") << pass;
  }
  EXPECT_EQ(ReadText(Path("Lodrik.INI")),
            "\n[G\n[Mesora]\nStanowisko1=08:00\n\nStanowisko2=09:00\n[Gastro]\nSkala=5\nFuzzKey=nowy\n");
}

TEST_F(IniStore, BadNamesAndValuesAreRefusedAndChangeNothing) {
  ASSERT_EQ(Store(9, "Gastro", "A", "%d", 1), 0);
  const std::string before = ReadText(Path("Lodrik.INI"));
  EXPECT_NE(Store(9, "Gastro", "B", "%s", "one\nC=2"), 0);
  EXPECT_NE(Store(9, "Gas]tro", "B", "%d", 1), 0);
  EXPECT_NE(Store(9, "Gastro", "B=C", "%d", 1), 0);
  EXPECT_NE(Store(3, "Gastro", "B", "%d", 1), 0);
  EXPECT_EQ(ReadText(Path("Lodrik.INI")), before);
}

TEST_F(IniStore, FilesNamedByTheCaller) {
  // A bare name is a file of the data folder; a full path is that file.
  ASSERT_EQ(File("wyrazy.ini", 9, "Grupa1", "Wyraz1", "%s", "bez cebuli"), 0);
  EXPECT_NE(ReadText(Path("wyrazy.ini")).find("Wyraz1=bez cebuli"), std::string::npos);
  const std::string full = Path("export.ini");
  ASSERT_EQ(File(full.c_str(), 0x2809, "Kelner", "Typ", "%d", 2), 0);
  int32_t type = 0;
  EXPECT_EQ(File(full.c_str(), 0x2808, "Kelner", "Typ", "%d", &type), 0);
  EXPECT_EQ(type, 2);
  // Relative names never lead out of the data folder.
  EXPECT_NE(File("../poza.ini", 9, "S", "K", "%d", 1), 0);
  EXPECT_NE(File("a/../../poza.ini", 9, "S", "K", "%d", 1), 0);
  EXPECT_FALSE(std::filesystem::exists(folder_.parent_path() / "poza.ini"));
  EXPECT_EQ(lodrik::ResolveIniPath("sub/../x.ini"), Path("x.ini"));
}

TEST_F(IniStore, SeesWritesOfAnotherStation) {
  ASSERT_EQ(Store(9, "Gastro", "SkalaZdjec", "%d", 50), 0);
  int32_t v = 0;
  ASSERT_EQ(Store(8, "Gastro", "SkalaZdjec", "%d", &v), 0);
  ASSERT_TRUE(RunProcesses(1, [](int) { return Store(9, "Gastro", "SkalaZdjec", "%d", 60); }));
  ASSERT_EQ(Store(8, "Gastro", "SkalaZdjec", "%d", &v), 0);
  EXPECT_EQ(v, 60);
}

TEST_F(IniStore, WritersOfSeveralStationsLoseNoKeys) {
  constexpr int kStations = 4, kKeys = 40;
  ASSERT_TRUE(RunProcesses(kStations, [](int station) {
    for (int k = 0; k < kKeys; ++k) {
      std::string key = "S" + std::to_string(station) + "K" + std::to_string(k);
      if (Store(9, "Gastro", key.c_str(), "%d", station * 1000 + k) != 0) return 1;
    }
    return 0;
  }));
  for (int s = 0; s < kStations; ++s)
    for (int k = 0; k < kKeys; ++k) {
      std::string key = "S" + std::to_string(s) + "K" + std::to_string(k);
      int32_t v = -1;
      ASSERT_EQ(Store(8, "Gastro", key.c_str(), "%d", &v), 0) << key;
      EXPECT_EQ(v, s * 1000 + k);
    }
}

}  // namespace
