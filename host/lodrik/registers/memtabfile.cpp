// The host class MemTabFile: a memory table of register records (read from
// and written to a register file whole) and a table file of the host read
// into memory.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/lodrik/registers/registers.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/memtabfile.h"

// Unusable arguments return before anything is allocated. A capacity of 0 becomes 1 because Add
// grows by doubling, and 0 doubled would stay 0.
MemTabFile::MemTabFile(RegisterDescriptor* descriptor, int32_t capacity) : descriptor_(descriptor) {
  if (!descriptor || descriptor->recordSize == 0 || capacity < 0) return;
  capacity_ = capacity > 0 ? capacity : 1;
  records_ = static_cast<char*>(std::calloc(static_cast<size_t>(capacity_), descriptor->recordSize));
  ok_ = records_ != nullptr;
  if (!ok_) capacity_ = 0;
}

MemTabFile::~MemTabFile() {
  std::free(records_);
  std::free(tableData_);
}

// Counts the records in use, not the room allocated: 3 records of 100 bytes give 300 even when
// there is space for 4.
size_t MemTabFile::ImageSize() const {
  return descriptor_ ? static_cast<size_t>(count_) * descriptor_->recordSize : 0;
}

int MemTabFile::Add(const void* record) {
  if (!ok_ || !record) return 0;
  const size_t size = descriptor_->recordSize;
  if (count_ == capacity_) {
    const int32_t grown = capacity_ * 2;
    auto* more = static_cast<char*>(std::realloc(records_, static_cast<size_t>(grown) * size));
    // A failed realloc leaves the old block valid, so the pointer and capacity change after
    // success and the table keeps its records.
    if (!more) return 0;
    records_ = more;
    capacity_ = grown;
  }
  std::memcpy(records_ + static_cast<size_t>(count_) * size, record, size);
  ++count_;
  return 1;
}

// Replaces the table's records with those of a register file and answers their number. One record
// that cannot be read or added empties the table and gives -1, so a partly loaded table is not
// left behind.
int32_t MemTabFile::Open(const char* fileName) {
  if (!ok_) return -1;
  count_ = 0;
  int32_t n = 0;
  FILE* f = lodrik::HostOpenRegisterFile(0, fileName, descriptor_, &n);
  if (!f) return -1;
  std::vector<char> one(descriptor_->recordSize);
  int32_t result = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (lodrik::od_fseek(f, i, nullptr, descriptor_, one.data()) != 1 || !Add(one.data())) {
      result = -1;
      break;
    }
  }
  std::fclose(f);
  if (result < 0) count_ = 0;
  return result < 0 ? -1 : count_;
}

// With no buffer given, the record goes to the descriptor's current record; 0 means a bad index or
// nowhere to copy to.
int MemTabFile::ReadRecord(int32_t i, void* out) {
  if (!ok_ || i < 0 || i >= count_) return 0;
  void* to = out ? out : descriptor_->currentRecord;
  if (!to) return 0;
  std::memcpy(to, records_ + static_cast<size_t>(i) * descriptor_->recordSize, descriptor_->recordSize);
  return 1;
}

// The record block keeps its memory and capacity, so Add can fill it again; the loaded table file
// is freed.
void MemTabFile::Close() {
  count_ = 0;
  std::free(tableData_);
  tableData_ = nullptr;
  tableCount_ = 0;
}

int MemTabFile::WriteFile(const char* fileName) {
  if (!ok_ || lodrik::reg::InjectedFailure(2)) return 0;
  return lodrik::HostWriteRegisterFile(fileName, descriptor_, records_, count_) ? 1 : 0;
}

namespace {
// Table files of the host and the registers that hold them.
int RegisterOfTableFile(int tableFile) { return tableFile == 433 ? 227 : tableFile; }
}  // namespace

// Keeps the number alone; the data is loaded by the Open that takes a record count.
MemTabFile::MemTabFile(int tableFile) : tableFile_(tableFile) {}

// Loads the whole table file into one block. The previous data goes first, so a failed open leaves
// no old records readable. A file that does not exist yet is success with zero records.
int MemTabFile::Open(int32_t* recordCount) {
  std::free(tableData_);
  tableData_ = nullptr;
  tableCount_ = 0;
  if (recordCount) *recordCount = 0;
  const int type = RegisterOfTableFile(tableFile_);
  RegisterDescriptor* d = nullptr;
  char name[300] = {};
  if (!lodrik::HostOpenRegister(type, &d, name, 0) || !*name) return -1;
  if (!std::filesystem::exists(name)) return 0;  // no table yet: empty
  void* scan = lodrik::HostOpenRegisterScan(name, d, 4);
  if (!scan) return -1;
  tableRecordSize_ = d && d->recordSize ? d->recordSize : 0;
  std::vector<char> all;
  int32_t n = 0;
  int r;
  while ((r = lodrik::HostNextRegisterRecord(scan)) == 1) {
    // Each scan step leaves its record in the descriptor's current record, so it is copied out
    // before the next step overwrites it.
    all.insert(all.end(), static_cast<char*>(d->currentRecord), static_cast<char*>(d->currentRecord) + tableRecordSize_);
    ++n;
  }
  lodrik::HostCloseRegisterScan(scan);
  // The loop ends on 0 as well as on an error; a negative result discards what was gathered.
  if (r < 0) return -1;
  // The extra byte keeps the request above zero, so for an empty table too a null means that
  // memory ran out.
  tableData_ = static_cast<char*>(std::malloc(all.size() + 1));
  if (!tableData_) return -1;
  if (!all.empty()) std::memcpy(tableData_, all.data(), all.size());
  tableCount_ = n;
  if (recordCount) *recordCount = n;
  return 0;
}

int MemTabFile::ReadRecord(int32_t record, RegisterDescriptor* descriptor, void* buffer) {
  if (!tableData_ || record < 0 || record >= tableCount_) return 0;
  void* out = buffer ? buffer : descriptor ? lodrik::HostInitRegisterBuffer(descriptor, 106) : nullptr;
  if (!out) return 0;
  // The caller's record size may differ from the stored one. With 404 bytes stored, a 500-byte
  // descriptor gets 404 and 96 zeros, and a 300-byte one gets the first 300. The buffer must hold
  // the size wanted.
  const int32_t want = descriptor && descriptor->recordSize ? descriptor->recordSize : tableRecordSize_;
  std::memset(out, 0, static_cast<size_t>(want));
  std::memcpy(out, tableData_ + size_t(record) * size_t(tableRecordSize_), static_cast<size_t>(std::min(want, tableRecordSize_)));
  return 1;
}
