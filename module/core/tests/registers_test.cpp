/*
 * Drives the register helpers against real files in a temporary folder, then checks the cached
 * computer name. Records are appended with Nowy_rekord and read back through the index table, so
 * the later steps of a test depend on the files its earlier steps made. Two tests fork: one to see
 * a lock from another process, the other to start where no computer name has been taken yet. The
 * children report by exit code, since a gtest failure recorded in a forked child never reaches the
 * parent.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/registers.h"
#include "module/core/registers.h"

namespace {

namespace fs = std::filesystem;
using namespace mesora;

class ModuleRegisters : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so the template has to be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/module_registers_XXXXXX";
    folder_ = mkdtemp(tmpl);
    HostTestSetDataFolder(folder_.c_str());
    HostTestSetComputerName("KASA1");
    desc_.registerId = 1291;
    desc_.recordSize = 16;
    ASSERT_NE(HostBuildRegisterFileName(1291, name_, "MMM", ".UNR", 'U'), nullptr);
  }
  void TearDown() override {
    HostTestSetDataFolder(".");
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  std::string folder_;
  char name_[260] = {};
  RegisterDescriptor desc_;
};

TEST_F(ModuleRegisters, OpensDataAndIndexFilesWithTheirCountAndTable) {
  SAFEFILE data;
  // Starts at -1 so that the 0 expected below can only have been written by the call.
  int32_t count = -1;
  OpenRegisterFile(&data, 1291, name_, &desc_, &count);
  ASSERT_TRUE(data.IsOpen()) << "a missing register is made empty";
  EXPECT_EQ(count, 0);
  char rec[16] = "first";
  ASSERT_EQ(Nowy_rekord(data.Get(), nullptr, nullptr, nullptr, nullptr, 1291, &desc_, rec, -2), 0);
  std::strcpy(rec, "second");
  ASSERT_EQ(Nowy_rekord(data.Get(), nullptr, nullptr, nullptr, nullptr, 1291, &desc_, rec, -2), 0);

  SAFEFILE again, index;
  OpenRegisterFileEx(&again, 1291, name_, &desc_, &count);
  EXPECT_EQ(count, 2);
  int32_t* table = nullptr;
  OpenIndexFile(name_, &index, nullptr, count, &table, 0);
  ASSERT_TRUE(index.IsOpen());
  ASSERT_NE(table, nullptr);
  // The table holds record numbers counted from 1, while od_fseek below takes a position counted
  // from 0: position 1 holds record 2, "second".
  EXPECT_EQ(table[0], 1);
  EXPECT_EQ(table[1], 2);
  char got[16] = {};
  EXPECT_EQ(od_fseek(again.Get(), 1, table, &desc_, got), 1);
  EXPECT_STREQ(got, "second");
  // HostCloseRegisterFiles closes the raw handles itself, so they are first taken out of their
  // SAFEFILE holders.
  FILE* d = again.Detach();
  FILE* i = index.Detach();
  EXPECT_EQ(HostCloseRegisterFiles(1, &table, &d, &i), 0);
  EXPECT_EQ(table, nullptr);

  // Without a record size the host cannot make the file: nothing is held.
  RegisterDescriptor unknown;
  char other[260];
  ASSERT_NE(HostBuildRegisterFileName(1292, other, "MMM", ".UNR", 'U'), nullptr);
  SAFEFILE none;
  count = 5;
  OpenRegisterFile(&none, 1292, other, &unknown, &count);
  EXPECT_FALSE(none.IsOpen());
  EXPECT_EQ(count, 0);
  SAFEFILE noIndex;
  table = nullptr;
  OpenIndexFile(other, &noIndex, nullptr, 0, &table, 0);
  EXPECT_FALSE(noIndex.IsOpen());
}

TEST_F(ModuleRegisters, AnotherStationsLockNamesItsComputer) {
  SAFEFILE data;
  int32_t count = 0;
  OpenRegisterFile(&data, 1291, name_, &desc_, &count);
  char rec[16] = "bill";
  ASSERT_EQ(Nowy_rekord(data.Get(), nullptr, nullptr, nullptr, nullptr, 1291, &desc_, rec, -2), 0);
  char computer[hostapi::kHolderComputerSize], user[hostapi::kHolderUserSize];
  ASSERT_EQ(HostTryLockRecord(data.Get(), 0, computer, user), 0);
  const std::string name = name_;
  pid_t pid = fork();
  if (pid == 0) {
    HostTestSetComputerName("BAR2");
    FILE* f = std::fopen(name.c_str(), "rb+");
    char c[16], u[32];
    const int r = HostTryLockRecord(f, 0, c, u);
    // _exit leaves at once; returning from the test body would run TearDown in the child and
    // delete the folder the parent still uses.
    _exit(r > 0 && std::strcmp(c, "KASA1") == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(HostRecordLock(data.Get(), 0, -1), 1);
}

// The check of a process that has not taken the name yet; its exit code
// tells what went wrong.
int CheckFirstComputerName() {
  HostTestSetComputerName("KASA-ŻÓŁĆ-1234567890");
  std::vector<std::thread> threads;
  // Sized before the threads start, so each one writes its own slot and the vector never moves.
  std::vector<const char*> seen(8);
  for (int t = 0; t < 8; ++t) threads.emplace_back([&, t] { seen[t] = GetCachedComputerName(); });
  for (auto& t : threads) t.join();
  for (const char* s : seen)
    if (s != seen[0]) return 1;
  // The name has 20 characters and keeps 15, counted in the code page. Cutting the UTF-8 form at
  // 15 bytes would stop at "-1", as the four Polish letters take two bytes each.
  if (std::string(seen[0]) != "KASA-ŻÓŁĆ-12345"_mz) return 2;
  HostTestSetComputerName("OTHER");
  if (std::string(GetCachedComputerName()) != "KASA-ŻÓŁĆ-12345"_mz) return 3;
  return 0;
}

constexpr const char* kFreshProcess = "MESORA_TEST_FRESH_COMPUTER_NAME";

TEST(ComputerName, TakenOnceCutTo15CharactersInTheModulesCodePage) {
  // In the child the variable is set, so the check runs and leaves here instead of forking again.
  if (std::getenv(kFreshProcess)) _exit(CheckFirstComputerName());
  // The name is taken once per process, and other tests of this process
  // may have taken it already: the check runs in a fresh run of this
  // program with this test only.
  pid_t pid = fork();
  if (pid == 0) {
    setenv(kFreshProcess, "1", 1);
    // (By its own name: under valgrind /proc/self/exe is valgrind.)
    execl(program_invocation_name, program_invocation_name, "--gtest_filter=ComputerName.TakenOnce*",
          static_cast<char*>(nullptr));
    // Reached only when execl fails; 127 stays apart from the codes 1 to 3 of the check.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
