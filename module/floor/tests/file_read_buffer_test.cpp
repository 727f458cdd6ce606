#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "module/floor/file_read_buffer.h"

namespace {

using mesora::FileReadBuffer;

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
}

TEST(FileReadBuffer, AttachesReadsAndGivesTheBlockBack) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  char rec[260];
  for (int i = 0; i < 10; ++i) {
    std::memset(rec, 'a' + i, sizeof rec);
    ASSERT_EQ(std::fwrite(rec, 1, sizeof rec, f), sizeof rec);
  }
  std::rewind(f);
  FileReadBuffer b;
  b.Attach(f, 10, 260, 0);
  ASSERT_NE(b.Block(), nullptr);
  EXPECT_EQ(b.Size(), 2600);
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(std::fread(rec, 1, sizeof rec, f), sizeof rec);
    EXPECT_EQ(rec[0], 'a' + i);
  }
  EXPECT_EQ(b.Reapply(f, 260), 0);
  b.Release();
  EXPECT_EQ(b.Block(), nullptr);
  // The file goes on working with its own buffer.
  std::rewind(f);
  ASSERT_EQ(std::fread(rec, 1, sizeof rec, f), sizeof rec);
  EXPECT_EQ(rec[0], 'a');
  std::fclose(f);

  // Nothing attached for an empty register: Reapply answers 0.
  FileReadBuffer none;
  FILE* g = std::tmpfile();
  none.Attach(g, 0, 260, 0);
  EXPECT_EQ(none.Block(), nullptr);
  EXPECT_EQ(none.Reapply(g, 260), 0);
  std::fclose(g);
}

}  // namespace
