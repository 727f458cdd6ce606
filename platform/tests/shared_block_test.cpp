// Named shared blocks between processes: the creator holds the block, a
// second process sees its data, and a holder killed outright frees it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/shared_block.h"

namespace {

using platform::SharedBlock;

// The blocks of these tests live in a folder of their own.
class SharedBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("blocks-" + std::to_string(getpid()));
    setenv("ORVANTA_BLOCKS", folder_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("ORVANTA_BLOCKS");
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
};

std::string UniqueName(const char* what) { return std::string("test-") + what + "-" + std::to_string(getpid()); }

// Forks a child that creates the block with `words` and waits to be killed.
pid_t HoldInChild(const std::string& name, int32_t word0) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    const int32_t words[2] = {word0, static_cast<int32_t>(getpid())};
    SharedBlock::State how;
    auto b = SharedBlock::Open(name, words, sizeof words, &how);
    const char answer = how == SharedBlock::State::Created ? 'C' : 'F';
    if (write(ready[1], &answer, 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(ready[1]);
  char answer = 0;
  if (read(ready[0], &answer, 1) != 1 || answer != 'C') {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(ready[0]);
    return -1;
  }
  close(ready[0]);
  return pid;
}

TEST_F(SharedBlockTest, SecondProcessSeesTheHolderAndTakesOverAfterItIsKilled) {
  const std::string name = UniqueName("takeover");
  const pid_t holder = HoldInChild(name, 4711);
  ASSERT_GT(holder, 0);

  const int32_t mine[2] = {1, 2};
  SharedBlock::State how;
  auto seen = SharedBlock::Open(name, mine, sizeof mine, &how);
  ASSERT_EQ(how, SharedBlock::State::Existed);
  ASSERT_TRUE(seen);
  EXPECT_FALSE(seen->Held());
  EXPECT_EQ(seen->HolderPid(), holder);
  int32_t words[2];
  std::memcpy(words, seen->Data(), sizeof words);
  EXPECT_EQ(words[0], 4711);
  EXPECT_EQ(words[1], holder);
  seen.reset();

  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);

  auto mineNow = SharedBlock::Open(name, mine, sizeof mine, &how);
  ASSERT_EQ(how, SharedBlock::State::Created);
  EXPECT_TRUE(mineNow->Held());
  std::memcpy(words, mineNow->Data(), sizeof words);
  EXPECT_EQ(words[0], 1);
  EXPECT_EQ(words[1], 2);

  // A second open in the holding process is refused, and the hold stays.
  auto again = SharedBlock::Open(name, mine, sizeof mine, &how);
  EXPECT_EQ(how, SharedBlock::State::Failed);
  EXPECT_FALSE(again);
  EXPECT_TRUE(mineNow->Held());
}

TEST_F(SharedBlockTest, ClosedBlockIsFreeAgainAndLongNamesWork) {
  const std::string name = UniqueName("close") + std::string(300, 'X') + "/with/slashes";
  const int32_t first = 7, second = 8;
  SharedBlock::State how;
  auto b = SharedBlock::Open(name, &first, sizeof first, &how);
  ASSERT_EQ(how, SharedBlock::State::Created);
  b.reset();
  b = SharedBlock::Open(name, &second, sizeof second, &how);
  ASSERT_EQ(how, SharedBlock::State::Created);
  int32_t v;
  std::memcpy(&v, b->Data(), sizeof v);
  EXPECT_EQ(v, 8);
}

}  // namespace
