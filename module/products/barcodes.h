#pragma once
// CBarkody: the host's barcodes of products (register 154) in memory, so
// that a scanned code becomes a product and a product's codes can be listed.
#include <cstdint>
#include <functional>
#include <string>

#include "module/products/flat_index.h"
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
  // Whether a record read from the register is loaded (a product's and in
  // use), its texts ended and its price flag set.
  static bool KeepLoaded(BarcodeRecord& record);
  void Sort(int order);
  int CompareSort(const void* a, const void* b) override;
  int CompareSearch(const void* key, const void* record) override;
  BarcodeRecord* FindFirst(short warehouse, short productId);
  BarcodeRecord* FindNext();
  // The first record (in array order) whose code equals the text under the
  // host's comparison of texts, through an index of the codes built on
  // first use after the array changed.
  BarcodeRecord* FindByCodeText(const char* code);
  // The same, given the hash of the folded code (CodeHash), after
  // PrefetchCode of that hash began loading what the lookup reads first.
  BarcodeRecord* FindByCodeText(const char* code, uint64_t hash);
  void PrefetchCode(uint64_t hash);
  // Drops the index of the codes: for a caller that changed a record's code
  // in the array (loading and sorting drop it themselves).
  void CodesChanged() {
    codeIndex_.Clear();
    indexed_ = nullptr;
  }
  int CollectCodes(short warehouse, short productId, const ProductEntry* entry);

  BarcodeRecord* LastFound() { return found_; }
  void SetLastFound(BarcodeRecord* record) { found_ = record; }
  BarcodeRecord* Collected(int i) { return i >= 0 && i < collectedCount_ ? collected_[i] : nullptr; }
  int CollectedCount() const { return collectedCount_; }

 private:
  void IndexCodes();

  BarcodeRecord* found_ = nullptr;
  // Positions by the hash of their folded code, built for the array at
  // indexed_ with indexedCount_ records.
  FlatIndex<int> codeIndex_;
  const BarcodeRecord* indexed_ = nullptr;
  int indexedCount_ = 0;
  RegisterDescriptor* table_ = nullptr;
  int position_ = -1;
  short findWarehouse_ = 0, findProduct_ = 0;
  int order_ = 0;
  BarcodeRecord* collected_[kMaxCollected] = {};
  int collectedCount_ = 0;
  short collectedWarehouse_ = 0, collectedProduct_ = 0;
  const ProductEntry* collectedEntry_ = nullptr;
};

// A text as the host's comparison of texts sees it: two texts compare
// equal exactly when their folded forms are the same. At most maxLength
// characters are taken.
std::string FoldedText(const char* text, size_t maxLength = std::string::npos);

// The hash the code indexes file a text under: of its folded form.
inline uint64_t CodeHash(const std::string& folded) { return std::hash<std::string>{}(folded); }

// A text's leading decimal number (sign allowed), 0 when there is none.
int64_t LeadingNumber(const char* text);

}  // namespace mesora
