#pragma once
// A register read whole into a sorted array of its records: the common part
// of the option, set and barcode readers. Records are read through the
// register's index (list positions); the first two bytes of each loaded
// copy become its position, so a write goes back to the same record.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/register_descriptor.h"
#include "hostapi/safefile.h"
#include "hostapi/sortsearch.h"
#include "module/core/registers.h"
#include "module/inc/growable_array.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"

namespace mesora {

template <class Record>
class RegisterRecordArray : public CSortSearchBase {
 public:
  // markNumbers: the first two bytes of each loaded copy become its
  // position (option and set records; not barcodes, whose code starts there).
  RegisterRecordArray(int growth, bool markNumbers = true) : growth_(growth), markNumbers_(markNumbers) {}
  ~RegisterRecordArray() override { GuardedCallback([&] { Close(); }); }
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

  // Answers of LoadWith and LoadScanned.
  static constexpr int kLoaded = 0;
  static constexpr int kUnread = -1;    // a read failed before the end
  static constexpr int kNoMemory = 1;   // the array could not grow
  // Reads records 0 .. count-1; keep() says which are loaded. A register
  // not read to its end, or not held whole, loads nothing: a record missing
  // from the array would be taken as one that does not exist.
  template <class Keep>
  int LoadWith(Keep keep) {
    return LoadThrough([this](int32_t i, Record& r) { return od_fseek(data_, i, indexTable_, descriptor_, &r) > 0; },
                       keep);
  }
  // The same from one scan of the whole file in large reads, the records
  // then taken in index order. For registers whose records need no
  // conversion of an older length: the scan gives the common part of the
  // stored and the current length, the rest cleared.
  template <class Keep>
  int LoadScanned(Keep keep) {
    MESORA_TRACE(-2195);
    records_.Clear();
    if (!data_ || !descriptor_) return kLoaded;
    if (!descriptor_->currentRecord) return kUnread;
    // An index that lists the records in file order (the usual one): the
    // records are taken as the scan gives them, with nothing kept aside.
    bool inFileOrder = true;
    for (int32_t i = 0; indexTable_ && i < recordCount_ && inFileOrder; ++i) inFileOrder = indexTable_[i] == i + 1;
    GrowableArray<Record> stored;
    if (!inFileOrder && recordCount_ > 0 && !stored.Reserve(size_t(recordCount_))) return kNoMemory;
    if (inFileOrder && recordCount_ > 0) records_.Reserve(size_t(recordCount_));
    int32_t scanned = 0;
    bool taken = true;  // every record scanned in file order was taken
    const size_t size = std::min(sizeof(Record), static_cast<size_t>(descriptor_->recordSize > 0 ? descriptor_->recordSize
                                                                                              : int32_t(sizeof(Record))));
    {
      // The scan reads into the current record: it is given back as it was,
      // and the scan closed, on every way out.
      struct Scan {
        void* handle;
        void* record;
        char kept[sizeof(Record)];
        size_t size;
        ~Scan() {
          GuardedCallback([&] {
            if (handle) HostCloseRegisterScan(handle);
          });
          std::memcpy(record, kept, size);
        }
      } scan{nullptr, descriptor_->currentRecord, {}, size};
      std::memcpy(scan.kept, scan.record, size);
      scan.handle = HostOpenRegisterScan(fileName_, descriptor_, 4);
      if (!scan.handle) return kUnread;
      // Many records per call, seen in the scan's read-ahead.
      constexpr int32_t kViewed = 256;
      const void* seen[kViewed];
      int32_t step;
      while ((step = HostViewScanRecords(scan.handle, seen, kViewed)) > 0) {
        for (int32_t k = 0; k < step; ++k) {
          Record r{};
          std::memcpy(&r, seen[k], size);
          if (inFileOrder) {
            // Records added since the register was opened are not taken.
            if (scanned < recordCount_ && taken) taken = Take(scanned, r, keep);
            ++scanned;
            continue;
          }
          if (!stored.Append(r, size_t(growth_))) return kNoMemory;
        }
      }
      if (step < 0 || (inFileOrder && !taken)) {
        records_.Free();
        return step < 0 ? kUnread : kNoMemory;
      }
    }
    if (inFileOrder) {
      if (scanned >= recordCount_) return kLoaded;
      records_.Free();
      return kUnread;
    }
    return LoadThrough(
        [&](int32_t i, Record& r) {
          const int32_t p = indexTable_ ? indexTable_[i] - 1 : i;
          if (p < 0 || static_cast<size_t>(p) >= stored.size()) return false;
          r = stored[static_cast<size_t>(p)];
          return true;
        },
        keep);
  }
  // Records 0 .. count-1 as read() gives them; keep() says which are
  // loaded. Nothing is loaded when a read or the array's growth fails.
  template <class Read, class Keep>
  int LoadThrough(Read read, Keep keep) {
    // The block of an earlier load is used again; room for every record is
    // asked for at once (and, when that much is not to be had, the array
    // grows in its steps as the kept records come).
    records_.Clear();
    if (!data_ || !descriptor_) return kLoaded;
    if (recordCount_ > 0) records_.Reserve(size_t(recordCount_));
    Record r;
    for (int32_t i = 0; i < recordCount_; ++i) {
      if (!read(i, r)) {
        records_.Free();
        return kUnread;
      }
      if (!Take(i, r, keep)) {
        records_.Free();
        return kNoMemory;
      }
    }
    return kLoaded;
  }
  // Record i of the list into the array when keep() takes it (marked with
  // its position); false when the array could not grow.
  template <class Keep>
  bool Take(int32_t i, Record& r, Keep keep) {
    if (!keep(r)) return true;
    if (markNumbers_) {
      const uint16_t marker = static_cast<uint16_t>(i);
      std::memcpy(&r, &marker, 2);
    }
    return records_.Append(r, size_t(growth_));
  }
  // Records already in order (a register kept sorted) are left as they
  // are: the stable sort would not move them either.
  void SortRecords() {
    const char* base = reinterpret_cast<const char*>(records_.data());
    for (int i = 1; i < Count(); ++i)
      if (CompareSort(base + size_t(i) * sizeof(Record), base + size_t(i - 1) * sizeof(Record)) < 0) {
        Sort(records_.data(), Count(), sizeof(Record));
        return;
      }
  }
  Record* SearchRecord(const Record& key) {
    return Count() ? static_cast<Record*>(Search(&key, records_.data(), Count(), sizeof(Record))) : nullptr;
  }

  Record* Records() { return records_.data(); }
  int Count() const { return static_cast<int>(records_.size()); }
  FILE* DataFile() { return data_; }
  FILE* IndexFile() { return index_; }
  int32_t*& IndexTable() { return indexTable_; }
  int32_t& RecordCount() { return recordCount_; }
  RegisterDescriptor* Descriptor() { return descriptor_; }
  const char* FileName() const { return fileName_; }
  int RegisterType() const { return registerType_; }

 protected:
  GrowableArray<Record> records_;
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

// Finds records of an array sorted by CompareProductKey (options, sets):
// the first record of a key, the one the readers' binary search finds,
// looked for from where the last lookup ended, so that lookups in the
// order of the products' numbers each take a few steps near the last.
template <class Record>
class ProductKeyCursor {
 public:
  ProductKeyCursor(Record* records, int count) : records_(records), count_(count > 0 ? size_t(count) : 0) {}
  Record* Find(short warehouse, short productId) {
    // Record i lies below the key.
    auto below = [&](size_t i) {
      return CompareProductKey(productId, warehouse, records_[i].productId, records_[i].warehouse) > 0;
    };
    // The answer lies in [lo, hi], hi being count_ or a record not below
    // the key: found by steps doubling away from the last answer.
    size_t lo = 0, hi = std::min(hint_, count_);
    if (hi < count_ && below(hi)) {
      lo = hi + 1;
      for (size_t step = 1;; step *= 2) {
        const size_t probe = hi + step;
        if (probe >= count_) {
          hi = count_;
          break;
        }
        if (!below(probe)) {
          hi = probe;
          break;
        }
        lo = probe + 1;
      }
    } else {
      for (size_t step = 1; hi > 0; step *= 2) {
        const size_t probe = hi > step ? hi - step : 0;
        if (below(probe)) {
          lo = probe + 1;
          break;
        }
        hi = probe;
      }
      if (hi == 0) lo = 0;
    }
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      if (below(mid))
        lo = mid + 1;
      else
        hi = mid;
    }
    hint_ = lo;
    return lo < count_ && records_[lo].productId == productId && records_[lo].warehouse == warehouse ? &records_[lo]
                                                                                                     : nullptr;
  }

 private:
  Record* records_;
  size_t count_;
  size_t hint_ = 0;
};

}  // namespace mesora
