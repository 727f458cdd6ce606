/*
 * Loads the host's barcode register into one array and answers which record has a scanned code and
 * which codes a product has. Code lookups use an index from the hash of the folded text to array
 * positions, rebuilt on demand when the array's address or count differs from those noted. Product
 * lookups scan the array with a cursor that FindFirst sets and FindNext advances. Both hand out
 * pointers into the array, which go stale once it is loaded or sorted again.
 */
#include "module/products/barcodes.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "module/inc/trace.h"

namespace mesora {

namespace {
constexpr int kBarcodeTable = 117;
constexpr int kBarcodeRegister = 154;
}  // namespace

std::string FoldedText(const char* text, size_t maxLength) {
  // strnlen bounds the copy, so a fixed-size field may lack a terminator; null gives an empty
  // text.
  std::string folded(text ? text : "", text ? strnlen(text, maxLength) : 0);
  HostFoldCase(folded.data());
  return folded;
}

// Spaces and one sign are taken, then digits up to the first other character: " -12ab" gives -12.
int64_t LeadingNumber(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (*p == ' ') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  // Unsigned, so that a digit run too long for 64 bits wraps instead of overflowing a signed type.
  uint64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) v = v * 10 + static_cast<uint64_t>(*p - '0');
  return negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
}

CBarkody::CBarkody() : RegisterRecordArray(100, false) {
  MESORA_TRACE(-2131);
  table_ = HostGetRegisterDescriptor(kBarcodeTable);
  if (table_) HostInitRegisterBuffer(table_, 255);
}

int CBarkody::Open() {
  MESORA_TRACE(-2132);
  if (!table_) return 1;
  return OpenRegister(kBarcodeRegister, table_, nullptr);
}

bool CBarkody::KeepLoaded(BarcodeRecord& r) {
  if (r.productId == 0 || (r.flags & 0x0002)) return false;
  r.code[sizeof r.code - 1] = 0;
  r.description[sizeof r.description - 1] = 0;
  // Bit 0x8000 is derived from the price, replacing whatever the register held there.
  if (std::fabs(r.price) >= 0.00001)
    r.flags |= 0x8000;
  else
    r.flags &= static_cast<uint16_t>(~0x8000);
  return true;
}

int CBarkody::LoadAll() {
  MESORA_TRACE(-2133);
  // These refer to positions in the old array, so they are dropped before the load replaces it.
  found_ = nullptr;
  position_ = -1;
  collectedCount_ = 0;
  CodesChanged();
  return LoadScanned(&CBarkody::KeepLoaded);
}

void CBarkody::Sort(int order) {
  MESORA_TRACE(-2134);
  // CompareSort reads order_, so it must be set before sorting.
  order_ = order;
  SortRecords();
  CodesChanged();
}

int CBarkody::CompareSort(const void* a, const void* b) {
  BarcodeRecord x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  // Product and warehouse decide first, which keeps a product's codes together; order_ only ranks
  // them among themselves. Mode 3 compares by value, so code 9 comes before 10.
  if (int c = CompareProductKey(x.productId, x.warehouse, y.productId, y.warehouse)) return c;
  switch (order_) {
    case 0:
      return x.multiplier < y.multiplier ? -1 : x.multiplier > y.multiplier;
    case 1:
      return HostCompareTexts(x.description, y.description);
    case 2:
      return HostCompareTexts(x.code, y.code);
    case 3: {
      const int64_t p = LeadingNumber(x.code), q = LeadingNumber(y.code);
      return p < q ? -1 : p > q;
    }
    default:
      return 0;
  }
}

int CBarkody::CompareSearch(const void* key, const void* record) {
  BarcodeRecord x, y;
  std::memcpy(&x, key, sizeof x);
  std::memcpy(&y, record, sizeof y);
  return CompareProductKey(x.productId, x.warehouse, y.productId, y.warehouse);
}

BarcodeRecord* CBarkody::FindFirst(short warehouse, short productId) {
  MESORA_TRACE(-2135);
  findWarehouse_ = warehouse;
  findProduct_ = productId;
  for (int i = 0; i < Count(); ++i)
    if (records_[i].warehouse == warehouse && records_[i].productId == productId) {
      position_ = i;
      return &records_[i];
    }
  return nullptr;
}

BarcodeRecord* CBarkody::FindNext() {
  MESORA_TRACE(-2136);
  if (position_ < 0) return nullptr;
  for (int i = position_ + 1; i < Count(); ++i)
    if (records_[i].warehouse == findWarehouse_ && records_[i].productId == findProduct_) {
      position_ = i;
      return &records_[i];
    }
  return nullptr;
}

void CBarkody::IndexCodes() {
  MESORA_TRACE(-2139);
  std::vector<std::pair<uint64_t, int>> codes;
  codes.reserve(records_.size());
  for (int i = 0; i < Count(); ++i)
    codes.push_back({CodeHash(FoldedText(records_[i].code, sizeof records_[i].code)), i});
  codeIndex_.Build(std::move(codes));
  indexed_ = records_.data();
  indexedCount_ = Count();
}

BarcodeRecord* CBarkody::FindByCodeText(const char* code) {
  MESORA_TRACE(-2137);
  if (!code) code = "";
  return FindByCodeText(code, CodeHash(FoldedText(code)));
}

void CBarkody::PrefetchCode(uint64_t hash) {
  if (Count() == 0) return;
  // After a change in place the address and count still match, which is why CodesChanged sets
  // indexed_ to null to force the rebuild.
  if (indexed_ != records_.data() || indexedCount_ != Count()) IndexCodes();
  codeIndex_.Prefetch(hash);
}

BarcodeRecord* CBarkody::FindByCodeText(const char* code, uint64_t hash) {
  MESORA_TRACE(-2140);
  if (!code) code = "";
  if (Count() == 0) return nullptr;
  if (indexed_ != records_.data() || indexedCount_ != Count()) IndexCodes();
  // Positions in array order; a code of the same hash is passed over.
  for (const int i : codeIndex_.Find(hash))
    if (HostCompareTexts(records_[i].code, code) == 0) {
      found_ = &records_[i];
      return found_;
    }
  return nullptr;
}

int CBarkody::CollectCodes(short warehouse, short productId, const ProductEntry* entry) {
  MESORA_TRACE(-2138);
  collectedCount_ = 0;
  collectedWarehouse_ = warehouse;
  collectedProduct_ = productId;
  collectedEntry_ = entry;
  // Uses the shared FindFirst/FindNext cursor, so a caller's own walk with FindNext does not
  // survive this call.
  for (BarcodeRecord* r = FindFirst(warehouse, productId); r && collectedCount_ < kMaxCollected; r = FindNext())
    collected_[collectedCount_++] = r;
  return collectedCount_;
}

}  // namespace mesora
