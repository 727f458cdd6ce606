#include "module/floor/file_read_buffer.h"

#include <cstdlib>

#include "module/inc/trace.h"

namespace mesora {

FileReadBuffer::~FileReadBuffer() {
  // A block still attached to an open file must outlive the file's use of
  // it; the owner calls Reapply and Release before that. Freed here only
  // when nothing else did.
  std::free(block_);
}

long FileReadBuffer::BufferSize(int count, int recordSize, int limit) {
  MESORA_TRACE(-611801);
  if (limit <= 0) limit = kDefaultLimit;
  if (count <= 0 || recordSize <= 0) return 0;
  long records = limit / recordSize;
  if (records > count) records = count;
  return records * static_cast<long>(recordSize);
}

void FileReadBuffer::Attach(FILE* file, int count, int recordSize, int limit) {
  MESORA_TRACE(-611802);
  if (!file) return;
  const long size = BufferSize(count, recordSize, limit);
  if (size <= 0) return;
  char* block = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
  if (!block) return;
  if (std::setvbuf(file, block, _IOFBF, static_cast<size_t>(size)) != 0) {
    std::free(block);
    return;
  }
  std::free(block_);
  block_ = block;
  size_ = size;
}

int FileReadBuffer::Reapply(FILE* file, int recordSize) {
  MESORA_TRACE(-611803);
  if (!block_ || !file) return 0;
  // A stream keeps a buffer it was given when asked for one of its own
  // (the C library only allocates when it has none): it is made to drop
  // the block first, which is freed after this.
  std::setvbuf(file, nullptr, _IONBF, 0);
  return std::setvbuf(file, nullptr, _IOFBF, recordSize > 0 ? static_cast<size_t>(recordSize) : BUFSIZ);
}

void FileReadBuffer::Release() {
  MESORA_TRACE(-611804);
  std::free(block_);
  block_ = nullptr;
  size_ = 0;
}

}  // namespace mesora
