#pragma once
// MemTabFile: the host's memory table of one register's records. It holds
// a whole file's records in memory: read from a register file (Open), or
// built record by record (Add) and then written as the new content of a
// register file (WriteFile: the file is written aside and renamed over the
// old one, so the old content stays whole until the new one is complete).
// A host class, linked from the host core library.
#include <cstddef>
#include <cstdint>

#include "hostapi/register_descriptor.h"

class __attribute__((visibility("default"))) MemTabFile {
 public:
  // Room for `capacity` records of the descriptor's size (grown by Add).
  MemTabFile(RegisterDescriptor* descriptor, int32_t capacity);
  ~MemTabFile();
  MemTabFile(const MemTabFile&) = delete;
  MemTabFile& operator=(const MemTabFile&) = delete;

  // False when the memory could not be had.
  bool Ok() const { return ok_; }
  // Reads every record of the register file: the record count, -1 on failure.
  int32_t Open(const char* fileName);
  // Record i into out (null: the descriptor's current record): 1 read, 0 not.
  int ReadRecord(int32_t i, void* out);
  // Forgets the records.
  void Close();
  // Appends one record: 1, or 0 when the memory runs out.
  int Add(const void* record);
  int32_t Count() const { return count_; }
  // The records' bytes (Count() x record size).
  size_t ImageSize() const;
  // Makes the records the whole content of the register file (sums of the
  // register's summed fields, index 1..n): 1 written, 0 failed with the
  // stored file unchanged.
  int WriteFile(const char* fileName);

 private:
  RegisterDescriptor* descriptor_ = nullptr;
  char* records_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  bool ok_ = false;
};
