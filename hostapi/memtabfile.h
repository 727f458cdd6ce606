#pragma once
// MemTabFile: the host's table of records held in memory, in two uses.
// - A memory table of one register's records: built record by record (Add)
//   or read from a register file (Open(fileName)), then written as the new
//   content of a register file (WriteFile: written aside and renamed over
//   the old one, so the old content stays whole until the new one is).
// - A cached table file of the host (MemTabFile(tableFile)): Open(&count)
//   reads the whole table; ReadRecord(i, descriptor, buffer) copies record i.
// A host class, linked from the host core library.
#include <cstddef>
#include <cstdint>

#include "hostapi/register_descriptor.h"

class __attribute__((visibility("default"))) MemTabFile {
 public:
  // A memory table with room for `capacity` records of the descriptor's size
  // (grown by Add).
  MemTabFile(RegisterDescriptor* descriptor, int32_t capacity);
  // The cached table file of that number.
  explicit MemTabFile(int tableFile);
  virtual ~MemTabFile();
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

  // The cached table file: 0 when the table was read (recordCount set; a
  // missing table is empty and counts as read), -1 otherwise.
  int Open(int32_t* recordCount);
  // 1 when record i was copied (the common part of the two record sizes,
  // the rest cleared), 0 when there is no such record.
  int ReadRecord(int32_t record, RegisterDescriptor* descriptor, void* buffer);
  int TableFile() const { return tableFile_; }

 private:
  RegisterDescriptor* descriptor_ = nullptr;
  char* records_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  bool ok_ = false;

  int tableFile_ = -1;
  int32_t tableRecordSize_ = 0;
  int32_t tableCount_ = 0;
  char* tableData_ = nullptr;
};
