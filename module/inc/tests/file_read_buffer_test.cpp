#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "module/inc/buffered_register_file.h"
#include "module/inc/file_read_buffer.h"

namespace {

using mesora::BufferedRegisterFile;
using mesora::FileReadBuffer;

constexpr int kRecord = 260;

// A deallocator that spoils what it frees and counts: a stream still using
// the block reads the spoilt bytes.
int g_frees = 0;
long g_blockSize = 0;
void PoisoningFree(void* block) {
  std::memset(block, 0xDD, static_cast<size_t>(g_blockSize));
  ++g_frees;
  std::free(block);
}

FILE* TenRecords() {
  FILE* f = std::tmpfile();
  if (!f) return nullptr;
  char rec[kRecord];
  for (int i = 0; i < 10; ++i) {
    std::memset(rec, 'a' + i, sizeof rec);
    if (std::fwrite(rec, 1, sizeof rec, f) != sizeof rec) return f;
  }
  std::rewind(f);
  return f;
}

TEST(FileReadBuffer, HoldsTheLargestWholeNumberOfRecordsWithinTheLimit) {
  struct Case {
    int count, size, limit;
    long bytes;
  } cases[] = {
      {10, 260, 0, 2600},                // small register: all of it
      {30000, 266, 0, 19710L * 266},     // 5,242,860: whole records within 5 MiB
      {0x500000 / 260, 260, 0, (0x500000 / 260) * 260L},
      {1, 0x500000 + 1, 0, 0},           // not even one record fits
      {0, 260, 0, 0},                    // empty register: no buffer
      {-1, 260, 0, 0},
      {100, 106, 1000, 9 * 106},         // a limit of the caller's
  };
  for (const Case& c : cases)
    EXPECT_EQ(FileReadBuffer::BufferSize(c.count, c.size, c.limit), c.bytes) << c.count << " x " << c.size;
  EXPECT_EQ(FileReadBuffer::BufferSize(30000, 266, 0), 5242860);

  // Nothing attached for an empty register: Reapply answers 0.
  FileReadBuffer none;
  FILE* g = std::tmpfile();
  ASSERT_NE(g, nullptr);
  none.Attach(g, 0, kRecord, 0);
  EXPECT_EQ(none.Block(), nullptr);
  EXPECT_EQ(none.Reapply(g, kRecord), 0);
  std::fclose(g);
}

// The stream reads ahead into the block: what it holds after the first
// records must stay valid for the rest of the pass and for whatever the
// file is used for until it is closed; the block is freed after that.
TEST(FileReadBuffer, TheBlockOutlivesEveryReadOfTheOpenFile) {
  g_frees = 0;
  g_blockSize = 10 * kRecord;
  char rec[kRecord];
  {
    BufferedRegisterFile file(TenRecords(), &PoisoningFree);
    ASSERT_TRUE(file);
    file.ReadAhead(10, kRecord);
    ASSERT_NE(file.Buffer().Block(), nullptr);
    EXPECT_EQ(file.Buffer().Size(), 10 * kRecord);
    for (int i = 0; i < 5; ++i) {
      ASSERT_EQ(std::fread(rec, 1, sizeof rec, file.get()), sizeof rec);
      EXPECT_EQ(rec[0], 'a' + i);
    }
    for (int i = 5; i < 10; ++i) {
      ASSERT_EQ(std::fread(rec, 1, sizeof rec, file.get()), sizeof rec);
      EXPECT_EQ(rec[kRecord - 1], 'a' + i) << "record " << i;
    }
    // A second pass over the open file (a later write looks for its record).
    std::rewind(file.get());
    ASSERT_EQ(std::fread(rec, 1, sizeof rec, file.get()), sizeof rec);
    EXPECT_EQ(rec[100], 'a');
    EXPECT_EQ(g_frees, 0) << "the block was freed while the file was open";
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(g_frees, 1);
    EXPECT_FALSE(file);
  }
  EXPECT_EQ(g_frees, 1);

  // Left to the destructor: closed, then freed, once.
  g_frees = 0;
  {
    BufferedRegisterFile file(TenRecords(), &PoisoningFree);
    file.ReadAhead(10, kRecord);
    ASSERT_EQ(std::fread(rec, 1, sizeof rec, file.get()), sizeof rec);
  }
  EXPECT_EQ(g_frees, 1);
}

}  // namespace
