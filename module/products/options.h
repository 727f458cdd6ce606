#pragma once
// The readers of the restaurant's option register (1866) and set register
// (1867): each loads its register into a sorted array and finds a
// product's record by binary search.
#include "module/products/product_records.h"
#include "module/products/record_reader.h"

namespace mesora {

class CNoweOpcjeTowarow : public RegisterRecordArray<ProductOptionRecord> {
 public:
  CNoweOpcjeTowarow() : RegisterRecordArray(3000) {}
  int Open();
  // kLoaded, kUnread or kNoMemory (then nothing is loaded).
  int LoadAll();
  void Sort() { SortRecords(); }
  ProductOptionRecord* Find(short warehouse, short productId);
  int CompareSort(const void* a, const void* b) override;
  ProductOptionRecord* LastFound() { return found_; }

 private:
  ProductOptionRecord* found_ = nullptr;
  ProductOptionRecord key_{};
};

class CNoweZestawyTowarow : public RegisterRecordArray<ProductSetRecord> {
 public:
  CNoweZestawyTowarow() : RegisterRecordArray(100) {}
  int Open();
  // kLoaded, kUnread or kNoMemory (then nothing is loaded).
  int LoadAll();
  void Sort() { SortRecords(); }
  ProductSetRecord* Find(short warehouse, short productId);
  int CompareSort(const void* a, const void* b) override;

 private:
  ProductSetRecord* found_ = nullptr;
  ProductSetRecord key_{};
};

}  // namespace mesora
