#pragma once
// A large stdio buffer given to an open register data file for one pass of
// sequential reading: open the file, Attach, read in file order, Reapply,
// Release, close the file.
#include <cstdio>

namespace mesora {

class FileReadBuffer {
 public:
  // Default limit of a buffer: 5 MiB.
  static constexpr int kDefaultLimit = 0x500000;

  FileReadBuffer() = default;
  ~FileReadBuffer();
  FileReadBuffer(const FileReadBuffer&) = delete;
  FileReadBuffer& operator=(const FileReadBuffer&) = delete;

  // The buffer size for count records of recordSize bytes within limit
  // bytes (0 = 5 MiB): the largest whole number of records, never more than
  // count; 0 for an empty register.
  static long BufferSize(int count, int recordSize, int limit);

  // Gives the file a buffer of BufferSize bytes with full buffering. When
  // the block cannot be had the file keeps its own buffering.
  void Attach(FILE* file, int count, int recordSize, int limit);
  // Switches the file back to a buffer of one record of the run time's
  // own, so that the block can be freed while the file stays open. The
  // stream-buffer call's answer, or 0 when no block is attached.
  int Reapply(FILE* file, int recordSize);
  // Frees the block (after Reapply).
  void Release();

  char* Block() const { return block_; }
  long Size() const { return size_; }

 private:
  char* block_ = nullptr;
  long size_ = 0;
};

}  // namespace mesora
