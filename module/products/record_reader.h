#pragma once
// A register read whole into a sorted array of its records: the common part
// of the option, set and barcode readers. Records are read through the
// register's index (list positions); the first two bytes of each loaded
// copy become its position, so a write goes back to the same record.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/register_descriptor.h"
#include "hostapi/safefile.h"
#include "hostapi/sortsearch.h"
#include "module/core/registers.h"

namespace mesora {

template <class Record>
class RegisterRecordArray : public CSortSearchBase {
 public:
  // markNumbers: the first two bytes of each loaded copy become its
  // position (option and set records; not barcodes, whose code starts there).
  RegisterRecordArray(int growth, bool markNumbers = true) : growth_(growth), markNumbers_(markNumbers) {}
  ~RegisterRecordArray() override {
    Close();
    std::free(records_);
  }
  RegisterRecordArray(const RegisterRecordArray&) = delete;
  RegisterRecordArray& operator=(const RegisterRecordArray&) = delete;

  // Opens the data file and index of a register (name from the host for
  // the type, or the name given); 0 when both are open, 1 otherwise.
  int OpenRegister(int registerType, RegisterDescriptor* descriptor, const char* fileName) {
    Close();
    descriptor_ = descriptor;
    if (!descriptor_) return 1;
    HostInitRegisterBuffer(descriptor_, 106);
    if (fileName) {
      std::snprintf(fileName_, sizeof fileName_, "%s", fileName);
    } else {
      RegisterDescriptor* ignored = nullptr;
      fileName_[0] = 0;
      if (!HostOpenRegister(registerType, &ignored, fileName_, 0) || !*fileName_) return 1;
    }
    registerType_ = registerType;
    SAFEFILE data, index;
    OpenRegisterFile(&data, registerType, fileName_, descriptor_, &recordCount_);
    if (data.IsOpen()) OpenIndexFile(fileName_, &index, nullptr, recordCount_, &indexTable_, 0);
    data_ = data.Detach();
    index_ = index.Detach();
    if (data_ && index_) return 0;
    Close();
    return 1;
  }
  void Close() {
    if (data_ || index_ || indexTable_) HostCloseRegisterFiles(1, &indexTable_, &data_, &index_);
  }
  bool IsOpen() const { return data_ != nullptr; }

  // Reads records 0 .. count-1, stopping at the first failed read; keep()
  // says which are loaded. A failed growth stops reading.
  template <class Keep>
  void LoadWith(Keep keep) {
    LoadThrough([this](int32_t i, Record& r) { return od_fseek(data_, i, indexTable_, descriptor_, &r) > 0; }, keep);
  }
  // The same from one scan of the whole file in large reads, the records
  // then taken in index order. For registers whose records need no
  // conversion of an older length: the scan gives the common part of the
  // stored and the current length, the rest cleared.
  template <class Keep>
  void LoadScanned(Keep keep) {
    std::vector<Record> stored;
    if (data_ && descriptor_ && descriptor_->currentRecord) {
      const size_t size = std::min(sizeof(Record), static_cast<size_t>(descriptor_->recordSize > 0 ? descriptor_->recordSize
                                                                                                : int32_t(sizeof(Record))));
      // The scan reads into the current record: kept as it was.
      std::vector<char> current(size);
      std::memcpy(current.data(), descriptor_->currentRecord, size);
      if (void* scan = HostOpenRegisterScan(fileName_, descriptor_, 4)) {
        stored.reserve(static_cast<size_t>(recordCount_ > 0 ? recordCount_ : 0));
        while (HostNextRegisterRecord(scan) == 1) {
          Record r{};
          std::memcpy(&r, descriptor_->currentRecord, size);
          stored.push_back(r);
        }
        HostCloseRegisterScan(scan);
      }
      std::memcpy(descriptor_->currentRecord, current.data(), size);
    }
    LoadThrough(
        [&](int32_t i, Record& r) {
          const int32_t p = indexTable_ ? indexTable_[i] - 1 : i;
          if (p < 0 || static_cast<size_t>(p) >= stored.size()) return false;
          r = stored[static_cast<size_t>(p)];
          return true;
        },
        keep);
  }
  // Records 0 .. count-1 as read() gives them, stopping at the first it
  // cannot give; keep() says which are loaded. A failed growth stops.
  template <class Read, class Keep>
  void LoadThrough(Read read, Keep keep) {
    std::free(records_);
    records_ = nullptr;
    count_ = capacity_ = 0;
    if (!data_ || !descriptor_) return;
    Record r;
    for (int32_t i = 0; i < recordCount_; ++i) {
      if (!read(i, r)) break;
      if (!keep(r)) continue;
      if (count_ == capacity_) {
        void* grown = std::realloc(records_, sizeof(Record) * static_cast<size_t>(capacity_ + growth_));
        if (!grown) break;
        records_ = static_cast<Record*>(grown);
        capacity_ += growth_;
      }
      if (markNumbers_) {
        const uint16_t marker = static_cast<uint16_t>(i);
        std::memcpy(&r, &marker, 2);
      }
      records_[count_++] = r;
    }
  }
  void SortRecords() { Sort(records_, count_, sizeof(Record)); }
  Record* SearchRecord(const Record& key) {
    return count_ ? static_cast<Record*>(Search(&key, records_, count_, sizeof(Record))) : nullptr;
  }

  Record* Records() { return records_; }
  int Count() const { return count_; }
  FILE* DataFile() { return data_; }
  FILE* IndexFile() { return index_; }
  int32_t*& IndexTable() { return indexTable_; }
  int32_t& RecordCount() { return recordCount_; }
  RegisterDescriptor* Descriptor() { return descriptor_; }
  const char* FileName() const { return fileName_; }
  int RegisterType() const { return registerType_; }

 protected:
  Record* records_ = nullptr;
  int count_ = 0;
  int capacity_ = 0;
  int growth_;
  bool markNumbers_;
  FILE* data_ = nullptr;
  FILE* index_ = nullptr;
  int32_t* indexTable_ = nullptr;
  int32_t recordCount_ = 0;
  RegisterDescriptor* descriptor_ = nullptr;
  char fileName_[300] = {};
  int registerType_ = 0;
};

// Product id, then warehouse: the order of option, set and barcode records.
inline int CompareProductKey(int16_t idA, int16_t warehouseA, int16_t idB, int16_t warehouseB) {
  if (idA != idB) return idA - idB;
  return warehouseA - warehouseB;
}

}  // namespace mesora
