// The host's file services of the exchange folder: names listed by mask without regard
// to case, moves that replace or keep a target, and zip archives written
// whole or not at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"

namespace mesora {
namespace {

namespace fs = std::filesystem;

// Runs the host's file services on a real temporary folder, made anew for each test and removed
// afterwards. Tests fill it with Put, call one service and then look at the disk as well as at the
// return value, since a failed move or archive must also leave the right files behind. List turns
// the service's packed name list into strings for comparison.
class ExchangeFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/lodrik-exchange-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  void Put(const std::string& name, const std::string& text) const {
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the service runs.
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }
  std::vector<std::string> List(const char* mask) const {
    std::vector<char> out(4096);
    const int need = HostListFolderFiles(folder_.c_str(), mask, out.data(), static_cast<int>(out.size()));
    std::vector<std::string> names;
    if (need < 0) return {"(unreadable)"};
    // Names lie one after another, each ended by a zero, and an empty name ends the list. The
    // zero-filled buffer also ends an empty one.
    for (const char* p = out.data(); *p; p += std::strlen(p) + 1) names.emplace_back(p);
    return names;
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  fs::path folder_;
};

TEST_F(ExchangeFolder, ListsPlainFilesByMaskWithoutCase) {
  Put("02_KOMENDY.PAL", "x");
  Put("03_komendy.pal", "x");
  Put("3_komendy.pal", "x");
  Put("a.pal", "x");
  // A folder whose name fits both masks, to show that folders are left out.
  fs::create_directories(folder_ / "01_komendy.pal");
  Put("\xC5\xBCur.pal", "x");  // UTF-8 "żur": held by the module's code page
  EXPECT_EQ(List("??_komendy.pal"), (std::vector<std::string>{"02_KOMENDY.PAL", "03_komendy.pal"}));
  EXPECT_EQ(List("*.pal").size(), 5u);
  char small[4];
  // "a.pal" takes 5 bytes, its zero 1 and the zero ending the list 1, so 7, although the buffer
  // holds 4.
  EXPECT_EQ(HostListFolderFiles(folder_.c_str(), "a.*", small, sizeof small), 7) << "the size a list needs";
  EXPECT_EQ(HostListFolderFiles((folder_ / "none").c_str(), "*", small, sizeof small), -1);
}

TEST_F(ExchangeFolder, MovesReplaceOnlyWhenAsked) {
  Put("a.txt", "new");
  Put("b.txt", "old");
  EXPECT_EQ(HostMoveFileNarrow(Path("a.txt").c_str(), Path("b.txt").c_str(), 0), -1);
  EXPECT_TRUE(fs::exists(folder_ / "a.txt"));
  EXPECT_EQ(HostMoveFileNarrow(Path("a.txt").c_str(), Path("b.txt").c_str(), 1), 0);
  std::ifstream in(folder_ / "b.txt");
  std::string text;
  in >> text;
  EXPECT_EQ(text, "new");
  EXPECT_EQ(HostMoveFileNarrow(Path("missing").c_str(), Path("c.txt").c_str(), 1), -1);
  // The backslash counts as a folder separator, and both levels are made in one call.
  EXPECT_EQ(HostMakeFolderNarrow(Path("x\\y").c_str()), 0);
  EXPECT_TRUE(fs::is_directory(folder_ / "x" / "y"));
  // Removing a file that is not there counts as success, unlike moving one.
  EXPECT_EQ(HostRemoveFileNarrow(Path("missing").c_str()), 0);
}

TEST_F(ExchangeFolder, ZipsWholeOrNothing) {
  fs::create_directories(folder_ / "02");
  Put("02/02_produkty.txt", "IDE1\r\n");
  Put("02/info.txt", "");
  const char* names[] = {"02_produkty.txt", "info.txt", nullptr};
  const std::string archive = Path("02_paczka.zip");
  ASSERT_EQ(HostZipFiles(archive.c_str(), Path("02").c_str(), names), 0);
  // A separate tool lists the archive, so the format is checked by something other than the code
  // that wrote it.
  const std::string list = "unzip -Z1 '" + archive + "' > '" + Path("list") + "' 2>&1";
  ASSERT_EQ(std::system(list.c_str()), 0);
  std::ifstream in(folder_ / "list");
  std::string a, b;
  in >> a >> b;
  EXPECT_EQ(a + " " + b, "02_produkty.txt info.txt");

  // The first name exists and the second does not, so the failure concerns an archive that had
  // something to pack.
  const char* missing[] = {"02_produkty.txt", "brak.txt", nullptr};
  EXPECT_NE(HostZipFiles(Path("x.zip").c_str(), Path("02").c_str(), missing), 0);
  EXPECT_FALSE(fs::exists(folder_ / "x.zip")) << "no half archive";
  const char* none[] = {nullptr};
  EXPECT_EQ(HostZipFiles(Path("empty.zip").c_str(), Path("02").c_str(), none), 0);
  // 22 bytes is a zip's end record alone: an empty list still gives a valid archive.
  EXPECT_EQ(fs::file_size(folder_ / "empty.zip"), 22u);
}

}  // namespace
}  // namespace mesora
