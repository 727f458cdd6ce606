#pragma once
// MemTabFile: the host's cached table file. Open reads the whole table
// into memory and gives its record count; ReadRecord copies record i into
// the buffer given (or the descriptor's current record). A host class,
// linked from the host core library.
#include <cstdint>

struct RegisterDescriptor;

class __attribute__((visibility("default"))) MemTabFile {
 public:
  explicit MemTabFile(int tableFile);
  virtual ~MemTabFile();
  MemTabFile(const MemTabFile&) = delete;
  MemTabFile& operator=(const MemTabFile&) = delete;

  // 0 when the table was read (recordCount set; a missing table is empty
  // and counts as read), -1 otherwise.
  int Open(int32_t* recordCount);
  // 1 when record i was copied (the common part of the two record sizes,
  // the rest cleared), 0 when there is no such record.
  int ReadRecord(int32_t record, RegisterDescriptor* descriptor, void* buffer);
  void Close();
  int TableFile() const { return tableFile_; }

 private:
  int tableFile_;
  int32_t recordSize_ = 0;
  int32_t count_ = 0;
  char* data_ = nullptr;
};
