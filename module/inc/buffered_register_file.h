#pragma once
// An open register data file together with the read-ahead block it may be
// given: the file is closed through the host (which also forgets its
// place in the file) and only then is the block freed, so the stream never
// reads into freed memory.
#include <cstdint>
#include <cstdio>

#include "hostapi/host_slots.h"
#include "module/inc/file_read_buffer.h"
#include "module/inc/host_edge.h"

namespace mesora {

class BufferedRegisterFile {
 public:
  BufferedRegisterFile() = default;
  explicit BufferedRegisterFile(FILE* file, FileReadBuffer::BlockFree blockFree = &std::free)
      : file_(file), buffer_(blockFree) {}
  ~BufferedRegisterFile() { GuardedCallback([&] { Close(); }); }
  BufferedRegisterFile(const BufferedRegisterFile&) = delete;
  BufferedRegisterFile& operator=(const BufferedRegisterFile&) = delete;

  FILE* get() const { return file_; }
  explicit operator bool() const { return file_ != nullptr; }
  // Closes what is held and takes the file.
  void Reset(FILE* file) {
    Close();
    file_ = file;
  }

  // A read-ahead of whole records (limit 0 = 5 MiB) for reading in file
  // order; it stays with the file until the file is closed.
  void ReadAhead(int32_t count, int recordSize, int limit = 0) {
    buffer_.Attach(file_, count, recordSize, limit);
  }

  // Closes the data file (with the register's index file and index table
  // when given: the table is freed), then frees the read-ahead. The
  // number of files that failed to close.
  int Close(int32_t** indexTable = nullptr, FILE** indexFile = nullptr) {
    int failures = 0;
    if (file_ || (indexFile && *indexFile) || (indexTable && *indexTable))
      failures = HostCloseRegisterFiles(indexTable ? 1 : 0, indexTable, &file_, indexFile);
    file_ = nullptr;
    buffer_.Release();
    return failures;
  }

  const FileReadBuffer& Buffer() const { return buffer_; }

 private:
  FILE* file_ = nullptr;
  FileReadBuffer buffer_;
};

}  // namespace mesora
