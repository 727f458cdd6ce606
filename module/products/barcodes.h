#pragma once
// CBarkody: the host's barcodes of products (register 154) in memory, so
// that a scanned code becomes a product and a product's codes can be listed.
#include "module/products/product_records.h"
#include "module/products/record_reader.h"

namespace mesora {

class CBarkody : public RegisterRecordArray<BarcodeRecord> {
 public:
  static constexpr int kMaxCollected = 200;
  CBarkody();
  int Open();
  // kLoaded, kUnread or kNoMemory (then nothing is loaded).
  int LoadAll();
  void Sort(int order);
  int CompareSort(const void* a, const void* b) override;
  int CompareSearch(const void* key, const void* record) override;
  BarcodeRecord* FindFirst(short warehouse, short productId);
  BarcodeRecord* FindNext();
  BarcodeRecord* FindByCodeText(const char* code);
  int CollectCodes(short warehouse, short productId, const ProductEntry* entry);

  BarcodeRecord* LastFound() { return found_; }
  void SetLastFound(BarcodeRecord* record) { found_ = record; }
  BarcodeRecord* Collected(int i) { return i >= 0 && i < collectedCount_ ? collected_[i] : nullptr; }
  int CollectedCount() const { return collectedCount_; }

 private:
  BarcodeRecord* found_ = nullptr;
  RegisterDescriptor* table_ = nullptr;
  int position_ = -1;
  short findWarehouse_ = 0, findProduct_ = 0;
  int order_ = 0;
  BarcodeRecord* collected_[kMaxCollected] = {};
  int collectedCount_ = 0;
  short collectedWarehouse_ = 0, collectedProduct_ = 0;
  const ProductEntry* collectedEntry_ = nullptr;
};

// A text's leading decimal number (sign allowed), 0 when there is none.
int64_t LeadingNumber(const char* text);

}  // namespace mesora
