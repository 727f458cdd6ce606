#pragma once
// A large stdio buffer given to an open register data file for reading it
// in file order: open the file, Attach, read, close the file, Release.
//
// The block belongs to the stream until the stream is closed. A stream
// given a caller's buffer keeps it for good: glibc ignores a later
// setvbuf with a null buffer while it has one, so the block can never be
// taken back from an open file. BufferedRegisterFile
// (module/inc/buffered_register_file.h) keeps the order right.
#include <cstdio>
#include <cstdlib>

#include "module/inc/trace.h"

namespace mesora {

class FileReadBuffer {
 public:
  // Default limit of a buffer: 5 MiB.
  static constexpr int kDefaultLimit = 0x500000;
  // How the block is given back (std::free; tests watch it).
  using BlockFree = void (*)(void*);

  explicit FileReadBuffer(BlockFree blockFree = &std::free) : free_(blockFree) {}
  ~FileReadBuffer() { Release(); }
  FileReadBuffer(const FileReadBuffer&) = delete;
  FileReadBuffer& operator=(const FileReadBuffer&) = delete;

  // The buffer size for count records of recordSize bytes within limit
  // bytes (0 = 5 MiB): the largest whole number of records, never more than
  // count; 0 for an empty register.
  static long BufferSize(int count, int recordSize, int limit) {
    MESORA_TRACE(-611801);
    if (limit <= 0) limit = kDefaultLimit;
    if (count <= 0 || recordSize <= 0) return 0;
    long records = limit / recordSize;
    if (records > count) records = count;
    return records * static_cast<long>(recordSize);
  }

  // Gives the file a buffer of BufferSize bytes with full buffering. When
  // the block cannot be had the file keeps its own buffering; a file that
  // has its block already keeps it.
  void Attach(FILE* file, int count, int recordSize, int limit) {
    MESORA_TRACE(-611802);
    if (!file || block_) return;
    const long size = BufferSize(count, recordSize, limit);
    if (size <= 0) return;
    char* block = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
    if (!block) return;
    if (std::setvbuf(file, block, _IOFBF, static_cast<size_t>(size)) != 0) {
      free_(block);
      return;
    }
    block_ = block;
    size_ = size;
  }

  // Asks for full buffering of one record with the run time's own buffer;
  // the stream's answer, or 0 when no block is attached. The stream may
  // go on using the block (glibc does): it is still freed only after the
  // file is closed.
  int Reapply(FILE* file, int recordSize) {
    MESORA_TRACE(-611803);
    if (!block_ || !file) return 0;
    return std::setvbuf(file, nullptr, _IOFBF, recordSize > 0 ? static_cast<size_t>(recordSize) : BUFSIZ);
  }

  // Frees the block. Only once the file it was given to is closed.
  void Release() {
    MESORA_TRACE(-611804);
    if (block_) free_(block_);
    block_ = nullptr;
    size_ = 0;
  }

  char* Block() const { return block_; }
  long Size() const { return size_; }

 private:
  BlockFree free_;
  char* block_ = nullptr;
  long size_ = 0;
};

}  // namespace mesora
