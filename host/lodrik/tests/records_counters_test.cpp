// Configuration records and counters shared by the stations.
#include <gtest/gtest.h>
#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <set>
#include <vector>

#include "host/lodrik/tests/store_fixture.h"
#include "host/lodrik/tests/host_calls.h"

namespace {

using host::LockConfigRecord;
using host::NextNumber;
using host::ReadWriteConfigRecord;
using host::UnlockConfigRecord;

using ConfigRecords = HostDataFolder;

TEST_F(ConfigRecords, PersistAndReadAsZerosWhenNeverWritten) {
  std::array<unsigned char, 922> rec;
  rec.fill(0xEE);
  // The 0xEE fill proves that the call itself clears the buffer, although it answers 0 for a
  // record never written.
  EXPECT_EQ(ReadWriteConfigRecord(-1, 183, rec.data(), 922), 0);
  EXPECT_TRUE(std::all_of(rec.begin(), rec.end(), [](unsigned char b) { return b == 0; }));
  for (size_t i = 0; i < rec.size(); ++i) rec[i] = static_cast<unsigned char>(i * 7);
  ASSERT_EQ(ReadWriteConfigRecord(1, 183, rec.data(), 922), 922);
  std::array<unsigned char, 922> back{};
  ASSERT_EQ(ReadWriteConfigRecord(-1, 183, back.data(), 922), 922);
  EXPECT_EQ(back, rec);
  // Another record is another block; a shorter write keeps the bytes beyond it.
  std::array<unsigned char, 10> other{};
  EXPECT_EQ(ReadWriteConfigRecord(-1, 190, other.data(), 10), 0);
  // Only bytes 0 to 3 change. Byte 4 must still be 28 (4 * 7) and byte 921 must be 47 (6447 modulo
  // 256), so a short write neither cuts nor clears the record.
  unsigned char head[4] = {1, 2, 3, 4};
  ASSERT_EQ(ReadWriteConfigRecord(1, 183, head, 4), 4);
  ASSERT_EQ(ReadWriteConfigRecord(-1, 183, back.data(), 922), 922);
  EXPECT_EQ(back[0], 1);
  EXPECT_EQ(back[4], rec[4]);
  EXPECT_EQ(back[921], rec[921]);
  // Bad calls are refused.
  EXPECT_LT(ReadWriteConfigRecord(1, -3, head, 4), 0);
  EXPECT_LT(ReadWriteConfigRecord(1, 183, nullptr, 4), 0);
  EXPECT_LT(ReadWriteConfigRecord(0, 183, head, 4), 0);
  EXPECT_LT(UnlockConfigRecord(183), 0);  // not held
}

// The writer fills the whole block with one letter per round, so a read holding two different
// letters caught a write halfway.
TEST_F(ConfigRecords, ReaderNeverSeesHalfOfAConcurrentWrite) {
  constexpr int kSize = 64 * 1024;
  std::vector<unsigned char> block(kSize, 'A');
  // Written before the fork so that even the reader's first read finds a record of full size.
  ASSERT_EQ(ReadWriteConfigRecord(1, 500, block.data(), kSize), kSize);
  pid_t writer = fork();
  if (writer == 0) {
    std::vector<unsigned char> b(kSize);
    for (int i = 0; i < 300; ++i) {
      std::fill(b.begin(), b.end(), static_cast<unsigned char>('A' + i % 26));
      if (ReadWriteConfigRecord(1, 500, b.data(), kSize) != kSize) _exit(1);
    }
    // Leaves without running the test framework's exit code or flushing stream buffers inherited
    // from the parent.
    _exit(0);
  }
  int mixed = 0, reads = 0;
  std::vector<unsigned char> got(kSize);
  // With WNOHANG, waitpid answers 0 while the writer runs, so reading goes on until it has ended.
  for (int status = 0; waitpid(writer, &status, WNOHANG) == 0; ++reads) {
    ASSERT_EQ(ReadWriteConfigRecord(-1, 500, got.data(), kSize), kSize);
    if (std::any_of(got.begin(), got.end(), [&](unsigned char c) { return c != got[0]; })) ++mixed;
  }
  EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
}

TEST_F(ConfigRecords, LockedReadChangeWriteLosesNoStationsChange) {
  constexpr int kStations = 4, kRounds = 50;
  ASSERT_TRUE(RunProcesses(kStations, [](int) {
    for (int i = 0; i < kRounds; ++i) {
      // The lock must cover read, change and write together. Otherwise two stations could both
      // read 5 and both store 6, and one change would be lost.
      if (LockConfigRecord(183) != 0) return 1;
      unsigned char rec[922];
      ReadWriteConfigRecord(-1, 183, rec, sizeof rec);
      uint16_t counter;
      // The counter sits at the odd offset 11, so it is copied out and back rather than accessed
      // through a cast pointer.
      std::memcpy(&counter, rec + 11, 2);
      ++counter;
      std::memcpy(rec + 11, &counter, 2);
      // The hold nests: the write takes it once more.
      if (ReadWriteConfigRecord(1, 183, rec, sizeof rec) != 922) return 2;
      if (UnlockConfigRecord(183) != 0) return 3;
    }
    return 0;
  }));
  unsigned char rec[922];
  ASSERT_EQ(ReadWriteConfigRecord(-1, 183, rec, sizeof rec), 922);
  uint16_t counter;
  std::memcpy(&counter, rec + 11, 2);
  // 4 stations times 50 rounds gives 200; the count starts from the zeros of a record never
  // written.
  EXPECT_EQ(counter, kStations * kRounds);
}

using Counters = HostDataFolder;

// Each counter runs on its own: drawing from 4 between two draws from 24 does not disturb 24.
// SetCounter stores the last number used, so 1000 makes the next draw 1001.
TEST_F(Counters, NumbersRunFromOneAndPersist) {
  EXPECT_EQ(NextNumber(24), 1);
  EXPECT_EQ(NextNumber(24), 2);
  EXPECT_EQ(NextNumber(4), 1);
  EXPECT_EQ(NextNumber(24), 3);
  EXPECT_EQ(NextNumber(9999), 1);
  EXPECT_EQ(host::SetCounter(24, 1000), 0);
  EXPECT_EQ(NextNumber(24), 1001);
  EXPECT_EQ(NextNumber(-1), -1);
  EXPECT_EQ(NextNumber(70000), -1);
  // A used-up counter refuses rather than hand out a number again.
  ASSERT_EQ(host::SetCounter(69, INT32_MAX), 0);
  // Asked twice to show that the refusal leaves the counter used up instead of wrapping round.
  EXPECT_EQ(NextNumber(69), -1);
  EXPECT_EQ(NextNumber(69), -1);
}

TEST_F(Counters, StationsDrawingAtOnceNeverGetTheSameNumber) {
  constexpr int kStations = 4, kDraws = 150;
  const std::string out = Path("drawn");
  ASSERT_TRUE(RunProcesses(kStations, [&](int station) {
    // Each station writes a file of its own, and the stream's destructor flushes it when the
    // lambda returns.
    std::ofstream f(out + std::to_string(station));
    for (int i = 0; i < kDraws; ++i) {
      int n = NextNumber(24);
      if (n <= 0) return 1;
      f << n << '\n';
    }
    return 0;
  }));
  std::set<int> all;
  size_t total = 0;
  for (int s = 0; s < kStations; ++s) {
    std::ifstream f(out + std::to_string(s));
    // The set drops repeats while total counts every number read, so equal sizes mean no number
    // was drawn twice.
    for (int n; f >> n; ++total) all.insert(n);
  }
  EXPECT_EQ(total, static_cast<size_t>(kStations * kDraws));
  EXPECT_EQ(all.size(), total);
  EXPECT_EQ(*all.begin(), 1);
  // 600 distinct numbers with least 1 and greatest 600 leave no gap, so the next draw must be 601.
  EXPECT_EQ(*all.rbegin(), kStations * kDraws);
  EXPECT_EQ(NextNumber(24), kStations * kDraws + 1);
}

}  // namespace
