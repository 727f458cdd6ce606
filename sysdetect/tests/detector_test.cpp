// The system detector over injected facts: the names of the tables, the
// fallback form, the version from the system library and the caches.
#include <sys/utsname.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "detector.h"
#include "platform/library.h"
#include "system_facts.h"

namespace halbrek {
namespace {

// Checks the detector against facts given as text, then against the machine it runs on, and last
// through the built shared library. Tests with given facts parse them into an object and put it in
// with SetSystemFacts, which also clears the caches, so nothing computed earlier leaks in. Those
// objects are locals, so they have to be taken out again before a later test asks for an answer;
// the fixture's TearDown does that. Tests of the running system take their expected values from
// uname and from a shell's reading of os-release.
uint64_t Version(uint64_t major, uint64_t minor, uint64_t build) { return major << 48 | minor << 32 | build << 16; }

// Facts from text that count what was asked.
class CountedFacts : public TextFacts {
 public:
  // A text that does not parse fails the test at once, so a typing error in the facts is not taken
  // for an absent fact.
  explicit CountedFacts(const std::string& text) { EXPECT_TRUE(Parse(text)) << text; }
  bool Wow64(int* flag) override {
    ++asked;
    return TextFacts::Wow64(flag);
  }
  bool ShortVersion(uint32_t* answer) override {
    ++asked;
    return TextFacts::ShortVersion(answer);
  }
  bool Kernel32Path(std::string* path) override {
    ++asked;
    return TextFacts::Kernel32Path(path);
  }
  bool CurrentBuildText(std::string* text) override {
    ++asked;
    return TextFacts::CurrentBuildText(text);
  }
  // Counts four of the facts; requests for the file version and the reported record go straight to
  // TextFacts and are not counted.
  int asked = 0;
};

class Detector : public ::testing::Test {
 protected:
  // Runs after the test's local facts are gone, and drops the pointer to them before another test
  // can use it.
  void TearDown() override { SetSystemFacts(nullptr); }
  // Gives the name for one set of facts; size may be smaller than the real buffer to test the cut,
  // but must not be above 128.
  std::string Name(const std::string& facts, uint64_t version, int server, int servicePack, int size = 128) {
    CountedFacts f(facts);
    SetSystemFacts(&f);
    char out[128];
    // Filled with a letter, so that a missing terminator shows up as a wrong length in the strlen
    // check below.
    std::memset(out, 'x', sizeof out);
    const int length = GetWindowsName(out, size, version, server, servicePack);
    // f dies at the end of this method, so it is taken out first.
    SetSystemFacts(nullptr);
    EXPECT_EQ(length, static_cast<int>(std::strlen(out)));
    return out;
  }
};

TEST_F(Detector, NamesTheSystem) {
  const std::string ws10 = "reported=10.0.19045\nproducttype=1\n";
  struct Case {
    const char* facts;
    uint64_t version;
    int server, servicePack;
    const char* name;
  } cases[] = {
      {"reported=10.0.19045\nproducttype=1", ~uint64_t{0}, -1, -1, "Windows 10 (22H2)"},
      {"reported=10.0.22631\nproducttype=1", ~uint64_t{0}, -1, -1, "Windows 11 (23H2)"},
      {"reported=10.0.22000\nproducttype=1", ~uint64_t{0}, -1, -1, "Windows 11 (21H2)"},
      {"reported=10.0.17763\nproducttype=3", ~uint64_t{0}, -1, -1, "Windows Server 2019"},
      {"reported=10.0.20348\nproducttype=3", ~uint64_t{0}, -1, -1, "Windows Server 2022 (21H2)"},
      {"reported=10.0.14393\nproducttype=2", ~uint64_t{0}, -1, -1, "Windows Server 2016 (1607)"},
      {"reported=6.1.7601\nproducttype=1\nservicepack=1", ~uint64_t{0}, -1, -1, "Windows 7 (SP1)"},
      {"reported=5.2.3790\nproducttype=3\nr2=1", ~uint64_t{0}, -1, -1, "Windows Server 2003 R2"},
      {"reported=6.4.9841\nproducttype=3", Version(6, 4, 9841), -1, -1, "Windows 6.4 build 9841 (serwerowy)"},
      {"reported=6.10.9200\nproducttype=1", Version(6, 10, 9200), -1, -1, "Windows 6.a build 9200"},
      {"reported=10.0.19045", Version(10, 0, 19045), 0, 0, "Windows 10"},
      {"", Version(6, 1, 7601), 1, 0, "Windows Server 2008 R2"},
      // No record: server and service pack stay unknown, no build part.
      {"", ~uint64_t{0}, -1, -1, "Windows 0.0"},
  };
  // A version of all ones has bit 63 set and selects the reported record; the others name the
  // version directly. Server and service pack of -1 are taken from the record, while 0 and 0 also
  // switch off the release, hence the plain "Windows 10".
  for (const Case& c : cases) EXPECT_EQ(Name(c.facts, c.version, c.server, c.servicePack), c.name) << c.facts;
  // 11 bytes hold ten characters and the terminator, which cuts off " (22H2)".
  EXPECT_EQ(Name(ws10, ~uint64_t{0}, -1, -1, 11), "Windows 10") << "cut to the buffer";
}

TEST_F(Detector, BadBuffersAreLeftAlone) {
  CountedFacts f("reported=10.0.19045");
  SetSystemFacts(&f);
  char out[4] = "abc";
  // The arguments are refused before the first byte is written, so the buffer keeps its text even
  // though a good call would empty it at once.
  EXPECT_EQ(GetWindowsName(nullptr, 100, ~uint64_t{0}, -1, -1), 0);
  EXPECT_EQ(GetWindowsName(out, 0, ~uint64_t{0}, -1, -1), 0);
  EXPECT_EQ(GetWindowsName(out, -5, ~uint64_t{0}, -1, -1), 0);
  EXPECT_STREQ(out, "abc");
}

TEST_F(Detector, TheSystemLibrarysVersionWhenItDiffers) {
  struct Case {
    const char* facts;
    uint64_t expected;
  } cases[] = {
      {"kernel32=C:\\W\\kernel32.dll\nfileversion=10.0.19041.3570\nreported=6.2.9200\ncurrentbuild=19045",
       (Version(10, 0, 19045) | 3570)},
      {"kernel32=C:\\W\\kernel32.dll\nfileversion=10.0.19041.3570\nreported=6.2.9200\ncurrentbuild=19x45",
       (Version(10, 0, 19041) | 3570)},
      {"kernel32=C:\\W\\kernel32.dll\nfileversion=10.0.19041.3570\nreported=6.2.9200\ncurrentbuild=99999999999",
       (Version(10, 0, 19041) | 3570)},
      {"kernel32=C:\\W\\kernel32.dll\nfileversion=10.0.19041.1\nreported=10.0.19045", 0},
      {"kernel32=C:\\W\\kernel32.dll\nreported=6.2.9200", 0},
      {"fileversion=10.0.19041.1\nreported=6.2.9200", 0},
  };
  // A registry build replaces the file's 19041 only when it reads as a number up to 65535; "19x45"
  // and the overlong one leave it. Equal major and minor, or a missing path or file version, give
  // 0.
  for (const Case& c : cases) {
    CountedFacts f(c.facts);
    SetSystemFacts(&f);
    EXPECT_EQ(DetectWindowsVersionKernel32(), c.expected) << c.facts;
  }
  // The builds differ here, but only major and minor are compared, so the library has nothing to
  // add and the answer is 0.
  CountedFacts same("kernel32=k\nfileversion=10.0.19041.1\nreported=10.0.19045");
  SetSystemFacts(&same);
  char out[32] = "x";
  EXPECT_EQ(GetWindowsName(out, sizeof out, 0, -1, -1), 0) << "version 0 with nothing to tell";
  // The buffer is emptied before the version is looked up, so the old "x" is gone although the
  // call returns 0.
  EXPECT_STREQ(out, "");
}

TEST_F(Detector, EachAnswerIsComputedOnce) {
  CountedFacts f("wow64=1\nshortversion=0x23F00206\nkernel32=k\nfileversion=10.0.1.2\nreported=6.2.9200\ncurrentbuild=19045");
  SetSystemFacts(&f);
  // The second and third rounds must be answered from the caches alone.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(DetectWindows64Bit(), 1);
    EXPECT_EQ(DetectWindowsVersion(), 0x23F00602);
    // 19045 from the registry replaces the file's build 1, while the revision 2 stays in the low
    // 16 bits.
    EXPECT_EQ(DetectWindowsVersionKernel32(), Version(10, 0, 19045) | 2);
  }
  // Three rounds without caches would ask twelve times.
  EXPECT_EQ(f.asked, 4) << "the flag, the short version, the path and the build, once each";
}

TEST_F(Detector, WithNoFactsNothingIsKnown) {
  CountedFacts none("");
  // Each failed read becomes 0, which is an answer like any other and is cached as such.
  SetSystemFacts(&none);
  EXPECT_EQ(DetectWindows64Bit(), 0);
  EXPECT_EQ(DetectWindowsVersion(), 0);
  EXPECT_EQ(DetectWindowsVersionKernel32(), 0u);
  char out[16] = "x";
  EXPECT_EQ(GetWindowsName(out, sizeof out, 0, -1, -1), 0);
}

TEST_F(Detector, AWindows10FactsFileNamesItsSystem) {
  std::ifstream in(std::string(MESORA_SOURCE_DIR) + "/sysdetect/tests/windows-10-22h2-facts.txt");
  std::stringstream text;
  text << in.rdbuf();
  CountedFacts f(text.str());
  SetSystemFacts(&f);
  char out[64];
  EXPECT_EQ(DetectWindows64Bit(), 1);
  EXPECT_EQ(DetectWindowsVersion(), 0x23F00602);
  // Version 0 goes through the library's version, which gives a name only if it differs from the
  // reported one in major or minor; the file's facts have to differ in that way.
  EXPECT_GT(GetWindowsName(out, sizeof out, 0, -1, -1), 0);
  EXPECT_STREQ(out, "Windows 10 (22H2)") << "the system library's version, with the registry's build";
}

// What the shell and uname tell of this machine, to check the detector by.
struct ThisMachine {
  unsigned major = 0, minor = 0, patch = 0;
  bool kernel64 = false;
  std::string prettyName, versionId;
};
// Lets a shell source os-release, so that quotes and escapes are resolved independently of
// OsReleaseValue, the code being checked.
ThisMachine LookAtThisMachine() {
  ThisMachine m;
  struct utsname u {};
  EXPECT_EQ(::uname(&u), 0);
  // Numbers missing from the release keep their initial 0, as they do in KernelRelease.
  std::sscanf(u.release, "%u.%u.%u", &m.major, &m.minor, &m.patch);
  m.kernel64 = std::string(u.machine).find("64") != std::string::npos || std::string(u.machine) == "s390x";
  // Returns the command's output without trailing newlines, or an empty string when the command
  // cannot be started.
  auto shell = [](const char* command) {
    std::string out;
    if (FILE* p = ::popen(command, "r")) {
      char buf[512];
      while (std::fgets(buf, sizeof buf, p)) out += buf;
      ::pclose(p);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  };
  m.prettyName = shell("sh -c '. /etc/os-release && printf %s \"$PRETTY_NAME\"' 2>/dev/null");
  m.versionId = shell("sh -c '. /etc/os-release && printf %s \"$VERSION_ID\"' 2>/dev/null");
  return m;
}

TEST_F(Detector, TheRunningSystemAnswersWithoutAFactsFile) {
  if (!std::filesystem::exists("/etc/os-release")) GTEST_SKIP() << "no /etc/os-release";
  const ThisMachine m = LookAtThisMachine();
  ASSERT_GT(m.major, 0u);
  SetSystemFacts(nullptr);  // the default: HALBREK_TEST_FACTS is not set here
  EXPECT_EQ(DetectWindows64Bit(), sizeof(void*) == 4 && m.kernel64 ? 1 : 0);
  // Compared as unsigned, with the patch cut to 15 bits just as ShortVersion cuts it.
  EXPECT_EQ(static_cast<uint32_t>(DetectWindowsVersion()), (m.major << 8 | m.minor) | (m.patch & 0x7FFF) << 16);
  unsigned idMajor = 0, idMinor = 0;
  const int parts = std::sscanf(m.versionId.c_str(), "%u.%u", &idMajor, &idMinor);
  // When the two agree the detector answers 0 by design, so there is no version to compare.
  if (parts >= 1 && !(idMajor == m.major && idMinor == m.minor))
    EXPECT_EQ(DetectWindowsVersionKernel32(), Version(idMajor, idMinor, 0)) << m.versionId;
  char out[256];
  // Version 0 takes the system's own name here, before the table or the library's version is
  // considered.
  EXPECT_EQ(GetWindowsName(out, sizeof out, 0, -1, -1), static_cast<int>(m.prettyName.size()));
  EXPECT_EQ(std::string(out), m.prettyName);
  // Cut to the buffer; a version the caller gives is named by the table.
  EXPECT_EQ(GetWindowsName(out, 7, ~uint64_t{0}, -1, -1), 6);
  EXPECT_EQ(std::string(out), m.prettyName.substr(0, 6));
  // Bit 63 is clear in this version, so the own name is passed over and the table answers.
  EXPECT_EQ(GetWindowsName(out, sizeof out, Version(6, 1, 7601), 0, 1), 15);
  EXPECT_STREQ(out, "Windows 7 (SP1)");
}

TEST(RunningSystemFacts, OsReleaseValuesAndAMissingFile) {
  // The process id keeps test runs at the same time from writing to one file.
  const std::string file = (std::filesystem::temp_directory_path() / ("os-release-" + std::to_string(::getpid()))).string();
  // Covers the three ways to write a value: double quotes with an escape, single quotes, and no
  // quotes. The temporary stream closes at the end of the statement, so the text is on disk before
  // it is read.
  std::ofstream(file) << "NAME=\"Przyk\\\"lad\"\nVERSION_ID='24.04.1'\nPRETTY_NAME=Plain Name\n";
  RunningSystemFacts facts(file);
  std::string path, name;
  ASSERT_TRUE(facts.Kernel32Path(&path));
  uint64_t version = 0;
  ASSERT_TRUE(facts.FileVersion(path, &version));
  EXPECT_EQ(version, Version(24, 4, 1));
  ASSERT_TRUE(facts.SystemName(&name));
  EXPECT_EQ(name, "Plain Name");
  EXPECT_EQ(OsReleaseValue("NAME=\"Przyk\\\"lad\"\n", "NAME"), "Przyk\"lad");
  // The facts read the file again on each call, so the same object sees the new content. It has no
  // version and neither of the two names, and both calls fail.
  std::ofstream(file, std::ios::trunc) << "ID=debian\n";
  EXPECT_FALSE(facts.FileVersion(path, &version));
  EXPECT_FALSE(facts.SystemName(&name));
  std::filesystem::remove(file);
  RunningSystemFacts missing(file);
  EXPECT_FALSE(missing.Kernel32Path(&path));
}

TEST(SystemFactsText, BadLinesAreRefusedByNumber) {
  // In order: above the limit, a part too few, a part above 65535, not a number, an unknown name,
  // no equals sign, and a negative number.
  const char* bad[] = {"wow64=2", "reported=10.0", "fileversion=1.2.3.70000", "producttype=x", "colour=blue",
                       "reported", "shortversion=-1"};
  for (const char* text : bad) {
    TextFacts f;
    int line = 0;
    // The comment line in front shows that skipped lines are counted too, which makes the bad line
    // number 2.
    EXPECT_FALSE(f.Parse(std::string("# facts\n") + text, &line)) << text;
    EXPECT_EQ(line, 2) << text;
  }
}

// The library as the host loads it: the demo's facts file through the
// setting, the answers by ordinal and by name alike.
TEST(SystemDetectorLibrary, AnswersFromTheFactsFile) {
  const std::string facts = (std::filesystem::temp_directory_path() / ("halbrek_" + std::to_string(::getpid()))).string();
  {
    // The inner block closes the stream, so the facts are written out before the library reads
    // them.
    std::ofstream out(facts);
    out << "reported=10.0.22631\nproducttype=1\nwow64=1\n";
  }
  ::setenv("HALBREK_TEST_FACTS", facts.c_str(), 1);
  // The setting has to be in place before the first call into the library, because the default
  // facts are chosen only once.
  platform::LibraryHandle lib = platform::OpenLibrary(std::string(MESORA_BIN_DIR) + "/libhalbrek.so", "halbrek");
  ASSERT_NE(lib, nullptr) << platform::LastLibraryError();
  using NameFn = int (*)(char*, int, uint64_t, int, int);
  auto byOrdinal = reinterpret_cast<NameFn>(platform::GetProcAddress(lib, 4u));
  auto byName = reinterpret_cast<NameFn>(platform::GetProcAddress(lib, "getWindowsName"));
  ASSERT_NE(byOrdinal, nullptr);
  ASSERT_NE(byName, nullptr);
  char a[64], b[64];
  // These facts give no library path, so version 0 would yield no name; all ones reads the
  // reported record. 17 is the length of "Windows 11 (23H2)".
  EXPECT_EQ(byOrdinal(a, sizeof a, ~uint64_t{0}, -1, -1), 17);
  EXPECT_STREQ(a, "Windows 11 (23H2)");
  EXPECT_EQ(byName(b, sizeof b, ~uint64_t{0}, -1, -1), 17);
  auto wow = reinterpret_cast<int (*)()>(platform::GetProcAddress(lib, "detectWindows64BIT"));
  ASSERT_NE(wow, nullptr);
  EXPECT_EQ(wow(), 1);
  platform::CloseLibrary(lib);
  ::unsetenv("HALBREK_TEST_FACTS");
  std::filesystem::remove(facts);
}

// The library as the host loads it, without a facts file: this machine.
TEST(SystemDetectorLibrary, AnswersThisMachineWithoutAFactsFile) {
  if (!std::filesystem::exists("/etc/os-release")) GTEST_SKIP() << "no /etc/os-release";
  const ThisMachine m = LookAtThisMachine();
  // A copy of its own: the statics of the earlier load may stay.
  const std::string copy = (std::filesystem::temp_directory_path() / ("halbrek-" + std::to_string(::getpid()) + ".so")).string();
  // Copying under a name with the process id also keeps parallel runs apart.
  std::filesystem::copy_file(std::string(MESORA_BIN_DIR) + "/libhalbrek.so", copy,
                             std::filesystem::copy_options::overwrite_existing);
  platform::LibraryHandle lib = platform::OpenLibrary(copy, "halbrek");
  ASSERT_NE(lib, nullptr) << platform::LastLibraryError();
  auto version = reinterpret_cast<int (*)()>(platform::GetProcAddress(lib, 2u));
  auto name = reinterpret_cast<int (*)(char*, int, uint64_t, int, int)>(platform::GetProcAddress(lib, "getWindowsName"));
  ASSERT_NE(version, nullptr);
  ASSERT_NE(name, nullptr);
  // Masks off the patch in the high word and leaves major and minor.
  EXPECT_EQ(version() & 0xFFFF, static_cast<int>(m.major << 8 | m.minor));
  char out[256];
  EXPECT_GT(name(out, sizeof out, 0, -1, -1), 0);
  EXPECT_EQ(std::string(out), m.prettyName);
  platform::CloseLibrary(lib);
  // The copy is removed only after the library is closed.
  std::filesystem::remove(copy);
}

}  // namespace
}  // namespace halbrek
