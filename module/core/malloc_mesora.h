#pragma once
// CMallocMesora: a growable array of fixed-size records whose size is
// chosen at run time, in one heap block (the growable array's), grown by a
// step of records when full. Records are copied in by value.
#include <cstdint>
#include <cstring>

#include "module/inc/growable_array.h"

namespace mesora {

class CMallocMesora {
 public:
  CMallocMesora() = default;
  CMallocMesora(int recordSize, int growBy) { Init(recordSize, growBy); }
  CMallocMesora(const CMallocMesora&) = delete;
  CMallocMesora& operator=(const CMallocMesora&) = delete;

  // Empties the array and sets the record size (bytes) and growth step
  // (records, at least 1).
  void Init(int recordSize, int growBy) {
    Free();
    recordSize_ = recordSize > 0 ? recordSize : 0;
    growBy_ = growBy > 0 ? growBy : 1;
  }
  // 0 added, 1 the array cannot grow (unchanged), 2 no storage (no record
  // size) or no record given.
  int Append(const void* record) {
    if (!record || recordSize_ <= 0) return 2;
    if (count_ == capacity_) {
      const int64_t grown = int64_t(capacity_) + growBy_;
      if (grown > INT32_MAX / recordSize_ || !block_.Reserve(size_t(grown) * size_t(recordSize_))) return 1;
      capacity_ = int(grown);
    }
    std::memcpy(block_.data() + size_t(count_) * size_t(recordSize_), record, size_t(recordSize_));
    ++count_;
    return 0;
  }
  int Count() const { return count_; }
  int Capacity() const { return capacity_; }
  int RecordSize() const { return recordSize_; }
  // Record n, or the last one for n = -1; null when there is no such record.
  void* Item(int n) {
    if (n == -1) n = count_ - 1;
    if (n < 0 || n >= count_) return nullptr;
    return block_.data() + size_t(n) * size_t(recordSize_);
  }
  const void* Item(int n) const { return const_cast<CMallocMesora*>(this)->Item(n); }
  // The block of all records (null when empty).
  void* Data() { return count_ ? block_.data() : nullptr; }
  // No records and no block; the record size and step stay.
  void Free() {
    block_.Free();
    capacity_ = count_ = 0;
  }

 private:
  int capacity_ = 0;
  int count_ = 0;
  int recordSize_ = 0;
  int growBy_ = 1;
  GrowableArray<uint8_t> block_;
};

}  // namespace mesora
