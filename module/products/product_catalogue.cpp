#include "module/products/product_catalogue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/safefile.h"
#include "module/core/log.h"
#include "module/core/register_read.h"
#include "module/core/registers.h"
#include "module/core/settings_store.h"
#include "module/inc/trace.h"
#include "module/printer_settings/printers.h"
#include "module/products/happy_hours.h"
#include "module/products/named_parameters.h"
#include "module/products/options.h"

namespace mesora {

namespace {

constexpr int kWarehouseRegister = 48;
constexpr int kProductRegister = 49;

template <class T>
T At(const uint8_t* r, int offset) {
  T v;
  std::memcpy(&v, r + offset, sizeof v);
  return v;
}

// The lines of the place after a list's next entry, asked for writing: the
// group's next product comes many records later, its stores then find
// their lines at hand instead of each waiting for its own.
void PrefetchNextPlace(GrowableArray<ProductEntry>& list) {
  if (list.size() + 1 >= list.capacity()) return;
  const char* next = reinterpret_cast<const char*>(list.NextPlace() + 1);
  for (size_t at = 0; at < sizeof(ProductEntry) + 63; at += 64) {
#if defined(__x86_64__)
    asm volatile("prefetchw %0" : : "m"(*(next + at)));
#else
    __builtin_prefetch(next + at, 1, 3);
#endif
  }
}

}  // namespace

int GroupSlotOf(int group) { return ((group % kGroupCount) + kGroupCount) % kGroupCount; }

namespace {

// The host's bounded copy: at most max characters up to the first zero,
// then a zero.
void CopyText(char* to, const uint8_t* from, int max) {
  const size_t n = strnlen(reinterpret_cast<const char*>(from), static_cast<size_t>(max));
  std::memcpy(to, from, n);
  to[n] = 0;
}

}  // namespace

void FillProductEntry(ProductEntry* e, short warehouse, const uint8_t* r) {
  namespace hp = host_product;
  // Cleared from a cleared entry (a copy in wide moves, where a fill of
  // this size goes by the slow string instruction).
  static const ProductEntry kCleared = [] {
    ProductEntry c;
    std::memset(&c, 0, sizeof c);
    return c;
  }();
  std::memcpy(e, &kCleared, sizeof *e);
  CopyText(e->symbol, r + hp::kSymbol, 16);
  CopyText(e->code, r + hp::kCode, 16);
  CopyText(e->name, r + hp::kName, 120);
  CopyText(e->unit, r + hp::kUnit, 5);
  CopyText(e->classification, r + hp::kClassification, 14);
  for (int i = 0; i < 10; ++i) {
    e->pricesB[i] = e->listPrices[i] = At<double>(r, hp::kPricesB + 8 * i);
    e->pricesA[i] = At<double>(r, hp::kPricesA + 8 * i);
  }
  e->purchasePrice = At<double>(r, hp::kPurchasePrice);
  e->vat = At<int16_t>(r, hp::kVat);
  e->productId = At<int16_t>(r, hp::kProductId);
  e->stock = At<int32_t>(r, hp::kStock);
  e->warehouse = warehouse;
  e->group = At<int16_t>(r, hp::kGroup);
  e->category = At<int16_t>(r, hp::kCategory);
  e->priceFlags = HostProductPriceFlags(At<int32_t>(r, hp::kFlagWord), e->group);
  std::memcpy(e->hostBlock, r + hp::kHostBlock, sizeof e->hostBlock);
  e->classificationClass = HostProductClassCode(At<int32_t>(r, hp::kClassValue), e->group);
  e->handheldTma = At<int16_t>(r, hp::kTma);
  e->handheldTan = At<int32_t>(r, hp::kTan);
  e->hostValue1 = At<int32_t>(r, hp::kHostValue1);
  e->hostValue2 = At<int32_t>(r, hp::kHostValue2);
  e->minimumPerOrder = At<int32_t>(r, hp::kMinimum);
  e->maximumPerOrder = At<int32_t>(r, hp::kMaximum);
}

void MakeProductEntry(ProductEntry* e, short warehouse, const void* hostRecord) {
  MESORA_TRACE(-2161);
  FillProductEntry(e, warehouse, static_cast<const uint8_t*>(hostRecord));
}

// ---- warehouses -------------------------------------------------------------

CSpisMag::CSpisMag() {
  MESORA_TRACE(-2162);
  warehouseTable_ = HostGetRegisterDescriptor(kWarehouseRegister);
  if (warehouseTable_) warehouseRecord_ = HostInitRegisterBuffer(warehouseTable_, 255);
}

bool CSpisMag::LoadWarehouses() {
  MESORA_TRACE(-2163);
  if (!warehouseTable_ || !warehouseRecord_) return true;
  char name[300] = {};
  if (!HostBuildRegisterFileName(3, name, "MMM", ".UNR", 117)) return true;
  SAFEFILE file;
  int32_t count = 0;
  OpenRegisterFile(&file, 3, name, warehouseTable_, &count);
  if (!file.IsOpen()) return true;
  std::memset(names_, 0, sizeof names_);
  std::memset(exists_, 0, sizeof exists_);
  for (int32_t i = 0; i < count; ++i) {
    if (od_fseek(file.Get(), i, nullptr, warehouseTable_, nullptr) <= 0) {
      // Warehouses missing from the list would drop their products from
      // the menu unseen: no warehouse is known, read again next time.
      std::memset(names_, 0, sizeof names_);
      std::memset(exists_, 0, sizeof exists_);
      FILE* data = file.Detach();
      HostCloseRegisterFiles(0, nullptr, &data, nullptr);
      ReportUnreadRegister("CSpisMag::LoadWarehouses", name);
      return false;
    }
    const auto* r = static_cast<const uint8_t*>(warehouseRecord_);
    const int16_t inUse = At<int16_t>(r, 214), number = At<int16_t>(r, 2);
    if (inUse == 0 || number < 0 || number >= kWarehouseCount) continue;
    HostCopyText(names_[number], reinterpret_cast<const char*>(r + 4), 16);
    exists_[number] = 1;
  }
  FILE* data = file.Detach();
  HostCloseRegisterFiles(0, nullptr, &data, nullptr);
  loaded_ = 1;
  return true;
}

const char* CSpisMag::WarehouseName(int warehouse) {
  if (!loaded_) LoadWarehouses();
  return warehouse >= 0 && warehouse < kWarehouseCount ? names_[warehouse] : "";
}

int CSpisMag::CountWarehouses() {
  if (!loaded_) LoadWarehouses();
  int n = 0;
  for (int e : exists_) n += e != 0;
  return n;
}

bool CSpisMag::Exists(int warehouse) {
  if (!loaded_) LoadWarehouses();
  return warehouse >= 0 && warehouse < kWarehouseCount && exists_[warehouse];
}

// ---- the catalogue ----------------------------------------------------------

CTowaryGastro::CTowaryGastro() : CTowaryGastro(ReadCatalogueSettings()) {}

CTowaryGastro::CTowaryGastro(const CatalogueSettings& settings) : settings_(settings), groups(settings) {
  MESORA_TRACE(-2164);
  productTable_ = HostGetRegisterDescriptor(kProductRegister);
  if (productTable_) productRecord_ = HostInitRegisterBuffer(productTable_, 255);
  SetFilter(nullptr, nullptr, nullptr);
}

CTowaryGastro::~CTowaryGastro() = default;

void CTowaryGastro::Empty() {
  CodesChanged();
  // The lists keep their blocks for the next load.
  for (EntryList& g : groups_) {
    g.entries.Clear();
    g.sortIndex.Clear();
  }
  specials_.entries.Clear();
  specials_.sortIndex.Clear();
  sets_.Clear();
}

void CTowaryGastro::SetFilter(const short* warehouseFlags, const short* groupFlags, const char* categoryBitmap) {
  MESORA_TRACE(-2165);
  filterWarehouses_ = warehouseFlags;
  filterGroups_ = groupFlags;
  filterCategories_ = categoryBitmap;
  needsLoading_ = 1;
}

int CTowaryGastro::ProductTotal() const {
  int n = 0;
  for (int g = 1; g < kGroupSlots; ++g) n += groups_[g].count();
  // Group 0 holds its own products and, in the selling modes, copies.
  for (const ProductEntry& e : groups_[0].entries) n += GroupSlotOf(e.group) == 0;
  return n;
}

void ApplyProductOptions(ProductEntry* e, const ProductOptionRecord& o) {
  e->flags = static_cast<uint16_t>(o.flags & kStoredProductFlags);
  e->printers = o.printers;
  e->type = o.type;
  e->availability = o.availability;
  e->maxComponents = o.maxComponents;
  e->freeComponents = o.freeComponents;
  e->nextGroup = o.nextGroup;
  e->afterChoice = o.afterChoice;
  e->colour = o.colour;
  e->defaultDiscount = o.defaultDiscount;
  if (e->printers)
    e->flags |= kHasPrinters;
  else
    e->flags &= static_cast<uint16_t>(~kHasPrinters);
}

void AddForcedPrinters(ProductEntry* e, const LocalPrinterRecord* printers, int warehouse, int group) {
  for (int n = 0; n < kPrinterCount; ++n) {
    const LocalPrinterRecord& p = printers[n];
    if ((p.roles & kPrinterActive) && (p.forcedRange & 1) && p.warehouseFlags[warehouse] && p.groupFlags[group]) {
      e->printers = static_cast<uint16_t>(e->printers | (1 << n));
      e->flags |= kHasPrinters;
    }
  }
}

int CTowaryGastro::LoadRestaurantRecords(CNoweOpcjeTowarow& options, CNoweZestawyTowarow& setReader) {
  MESORA_TRACE(-281075);
  MigrateNamedParameters();
  // A register of options, sets or barcodes read only in part would turn
  // add-ons into ordinary articles and lose sets and codes unseen: the
  // catalogue is not loaded then.
  auto loadWhole = [](auto& reader, const char* routine) {
    if (reader.Open() != 0) return 0;
    const int loaded = reader.LoadAll();
    if (loaded == reader.kUnread) ReportUnreadRegister(routine, reader.FileName());
    reader.Close();
    return loaded;
  };
  if (const int r = loadWhole(options, "CNoweOpcjeTowarow::LoadAll"); r != 0) return r;
  options.Sort();
  if (const int r = loadWhole(setReader, "CNoweZestawyTowarow::LoadAll"); r != 0) return r;
  setReader.Sort();
  if (const int r = loadWhole(barcodes_, "CBarkody::LoadAll"); r != 0) return r;
  barcodes_.Sort(settings_.barcodeOrder);
  return 0;
}

int CTowaryGastro::LoadCatalogue(int mode, GrowableArray<EntryPlace>* groupZeroOrder) {
  MESORA_TRACE(-2166);
  std::unique_ptr<CHappyDialog> happy;
  const bool happyMode = mode == 0 || mode == 2;
  if (groupZeroOrder) groupZeroOrder->Clear();
  if (!needsLoading_ && !groupZeroOrder) {
    if (mode == 1 || mode == 3) {
      if (loadedMode_ == mode) return 0;
    } else {
      happy = std::make_unique<CHappyDialog>();
      happy->LoadProductMaps();
      happy->SetActive(happy->ActiveMask());
      if (happy->Active() == happyMask_ && loadedMode_ == mode) return 0;
    }
  }
  // Working objects.
  CNoweOpcjeTowarow options;
  if (!happy) {
    happy = std::make_unique<CHappyDialog>();
    if (happyMode) {
      happy->LoadProductMaps();
      happy->SetActive(happy->ActiveMask());
    }
  }
  CNoweZestawyTowarow setReader;
  happyMask_ = happy->Active();
  loadedMode_ = mode;
  needsLoading_ = 1;

  // Warehouse mask.
  std::memset(warehouseMask_, 0, sizeof warehouseMask_);
  if (filterWarehouses_) {
    for (int w = 0; w < kWarehouseCount; ++w) warehouseMask_[w] = filterWarehouses_[w] ? '1' : '0';
  } else {
    // The host reads "%*s" with the buffer's size: 101 keeps warehouse 99.
    IniFileCall(1, "Gastro", "Magazyny", "%*s", 101, warehouseMask_);
  }
  for (int w = 0; w < kWarehouseCount; ++w)
    if (warehouseMask_[w] && warehouseMask_[w] != '0') warehouseMask_[w] = '1';
  if (!LoadWarehouses()) {
    Empty();
    return -1;
  }
  for (int w = 0; w < kWarehouseCount; ++w)
    if (!exists_[w]) warehouseMask_[w] = '0';
    else if (!warehouseMask_[w]) warehouseMask_[w] = '0';

  // Printer settings.
  LocalPrinterRecord printers[kPrinterCount] = {};
  if (mode != 1)
    for (int n = 0; n < kPrinterCount; ++n) GetLocalPrinterSettings(&printers[n], n, nullptr);

  Empty();

  if (const int r = LoadRestaurantRecords(options, setReader); r != 0) return r;
  ProductKeyCursor optionOf(options.Records(), options.Count());
  ProductKeyCursor setOf(setReader.Records(), setReader.Count());

  namespace hp = host_product;
  int result = 0;
  const NameCase recase(settings_.letterCase);
  // Without an active happy hour no product's prices change.
  const bool happyOn = happyMode && happy->Active() != 0;
  // The entry just counted in group g taken into group 0: a product of
  // group 0 is there already, another group's article is copied there
  // (asked for group 0's order, its place is told instead); false when
  // memory ran out.
  const bool copies = mode != 1 && mode != 2 && !settings_.NoGroupZeroCopies();
  const bool makeCopies = copies && !groupZeroOrder;
  GrowableArray<ProductEntry>& zero = groups_[0].entries;
  auto inGroupZero = [&](int g) {
    const EntryList& list = groups_[g];
    if (groupZeroOrder) return groupZeroOrder->Append({g, list.count() - 1}, kEntryGrowth);
    return g == 0 || zero.Append(list.entries[static_cast<size_t>(list.count() - 1)], kEntryGrowth);
  };
  for (int w = 0; w < kWarehouseCount && result == 0; ++w) {
    if (warehouseMask_[w] != '1') continue;
    char file[300] = {};
    void* scan = nullptr;
    if (productTable_ && productRecord_ && HostBuildRegisterFileName(w, file, "MMM", ".MGR", 103))
      scan = HostOpenRegisterScan(file, productTable_, 4);
    if (!scan) {
      ModuleLogLine("LoadCatalogue", "HostOpenRegisterScan", HostFileNameText(file), false);
      result = -1;
      break;
    }
    // The kitchen printers forced on each group slot of the warehouse, as
    // AddForcedPrinters adds them.
    uint16_t forced[kGroupSlots] = {};
    if (mode != 1)
      for (int n = 0; n < kPrinterCount; ++n) {
        const LocalPrinterRecord& p = printers[n];
        if (!(p.roles & kPrinterActive) || !(p.forcedRange & 1) || !p.warehouseFlags[w]) continue;
        for (int g = 0; g < kGroupSlots; ++g)
          if (p.groupFlags[g]) forced[g] = static_cast<uint16_t>(forced[g] | (1 << n));
      }
    // Each product, seen in place in the scan's read-ahead: made into its
    // entry at the end of its group's array; false ends the load (memory).
    auto take = [&](const uint8_t* r) {
      const int16_t id = At<int16_t>(r, hp::kProductId);
      if (id == 0) return true;
      const int g = GroupSlotOf(At<int16_t>(r, hp::kGroup));
      if (filterGroups_ && !filterGroups_[g]) return true;
      if (filterCategories_) {
        const int bit = At<int16_t>(r, hp::kCategory) + 32768;
        if ((filterCategories_[bit / 8] >> (bit % 8)) & 1) return true;
      }
      EntryList& list = groups_[g];
      // Room first: the appends below, but for group 0's copy, cannot fail then.
      if (!list.entries.MakeRoom(kEntryGrowth) || !specials_.entries.MakeRoom(kEntryGrowth) ||
          !sets_.MakeRoom(kSetGrowth) || (groupZeroOrder && !groupZeroOrder->MakeRoom(kEntryGrowth)))
        return false;
      // Made in place, counted in the group only where it belongs there.
      ProductEntry* e = list.entries.NextPlace();
      PrefetchNextPlace(list.entries);
      // And the place of group 0's next copy, written a product later.
      if (makeCopies && g != 0) PrefetchNextPlace(zero);
      FillProductEntry(e, static_cast<short>(w), r);
      recase(e->name);
      if (const ProductOptionRecord* o = optionOf.Find(static_cast<short>(w), id)) ApplyProductOptions(e, *o);
      const uint32_t flagWord = At<uint32_t>(r, hp::kFlagWord);
      if (flagWord & (hp::kFrozen1 | hp::kFrozen2)) e->flags |= kDiscountsLocked;
      if (happyOn && happy->ApplyToProduct(e, mode == 2)) {
        e->flags |= kDiscountsLocked;
        e->promotionMarks |= 1;
      }
      if (mode == 1) {
        e->flags |= kLoadedForDialog;
      } else {
        if (forced[g]) {
          e->printers = static_cast<uint16_t>(e->printers | forced[g]);
          e->flags |= kHasPrinters;
        }
        if (e->availability == 1 || (flagWord & hp::kNotForSale)) return true;
      }
      if (const ProductSetRecord* s = setOf.Find(static_cast<short>(w), id)) sets_.Append(*s, kSetGrowth);
      if (mode == 1) {
        list.entries.Count();
        return g != 0 || inGroupZero(0);
      }
      if (e->type == 5 || e->type == 6)
        for (int i = 0; i < 10; ++i) e->pricesA[i] = e->pricesB[i] = e->listPrices[i] = 0;
      if (IsAddOnType(e->type)) {
        specials_.entries.Append(*e, kEntryGrowth);
        // Also an article of its group, not copied into group 0.
        if (e->type == 3) {
          e->type = 0;
          list.entries.Count();
          return g != 0 || inGroupZero(0);
        }
        return true;
      }
      list.entries.Count();
      return (g != 0 && !copies) || inGroupZero(g);
    };
    constexpr int32_t kViewed = 128;
    const void* seen[kViewed];
    const void* last = nullptr;
    int32_t step = 0;
    while (result == 0 && (step = HostViewScanRecords(scan, seen, kViewed)) > 0) {
      for (int32_t k = 0; k < step; ++k)
        if (!take(static_cast<const uint8_t*>(seen[k]))) {
          result = 1;
          break;
        }
      last = seen[step - 1];
    }
    // The table's current record holds the last product read, as after a
    // scan record by record.
    if (last && productTable_->recordSize > 0)
      std::memcpy(productRecord_, last, static_cast<size_t>(productTable_->recordSize));
    HostCloseRegisterScan(scan);
    if (result == 0 && step < 0) {
      // A product file read only in part: the menu would lack products.
      ReportUnreadRegister("LoadCatalogue", file);
      result = -1;
    }
  }
  if (result < 0) {
    Empty();
    if (groupZeroOrder) groupZeroOrder->Clear();
  }
  if (result != 0) return result;

  if (mode == 0 || mode == 3) {
    int counts[kGroupCount];
    for (int g = 0; g < kGroupCount; ++g) counts[g] = GroupCount(g);
    if (groupZeroOrder) counts[0] = static_cast<int>(groupZeroOrder->size());
    groups.Reload(counts, 0);
  }
  needsLoading_ = groupZeroOrder ? 1 : 0;
  if (!promotions_) promotions_ = std::make_unique<CPromocjeWPamieci>();
  promotions_->Load(0);
  return 0;
}

// ---- lookups ----------------------------------------------------------------

ProductEntry* CTowaryGastro::FindProduct(short productId, short warehouse) {
  MESORA_TRACE(-2171);
  return ProductByKey(productId, warehouse);
}

// The add-on list's entry of the product, else the first in the groups'
// display order.
ProductEntry* CTowaryGastro::ProductByKey(short productId, short warehouse) {
  const Hits hits = KeyHits(productId, warehouse);
  auto same = [&](const CodeHit& h) { return IsKey(EntryAt(h), productId, warehouse); };
  const CodeHit* h = FirstInList(hits, -1, same);
  if (!h) h = FirstInDisplayOrder(hits, -1, same);
  return h ? EntryAt(*h) : nullptr;
}

ProductEntry* CTowaryGastro::FindSpecial(short productId, short warehouse) {
  MESORA_TRACE(-2172);
  auto same = [&](const CodeHit& h) { return IsKey(EntryAt(h), productId, warehouse); };
  const CodeHit* h = FirstInList(KeyHits(productId, warehouse), -1, same);
  return h ? EntryAt(*h) : nullptr;
}

ProductEntry* CTowaryGastro::FindInGroup(int group, short productId, short warehouse) {
  MESORA_TRACE(-2173);
  // Any group but -1 is that group alone; -1 the groups in display order.
  if (group != -1 && (group < 0 || group >= kGroupSlots)) return nullptr;
  const Hits hits = KeyHits(productId, warehouse);
  auto same = [&](const CodeHit& h) { return IsKey(EntryAt(h), productId, warehouse); };
  const CodeHit* h = group != -1 ? FirstInList(hits, group, same) : FirstInDisplayOrder(hits, -1, same);
  return h ? EntryAt(*h) : nullptr;
}

int CTowaryGastro::CompareEntries(int mode, const ProductEntry* list, int a, int b) {
  const ProductEntry& x = list[a];
  const ProductEntry& y = list[b];
  switch (mode) {
    case 1:
      return HostCompareTexts(x.name, y.name);
    case 2:
      return HostCompareTexts(x.symbol, y.symbol);
    case 3: {
      const int64_t p = LeadingNumber(x.symbol), q = LeadingNumber(y.symbol);
      return p < q ? -1 : p > q;
    }
    case 4:
      return y.colour - x.colour;
    default:
      return 0;
  }
}

int CTowaryGastro::CompareGroupEntries(const int* a, const int* b) {
  if (currentGroup_ < 0 || currentGroup_ >= kGroupSlots) return 0;
  return CompareEntries(settings_.productOrder, groups_[currentGroup_].entries.data(), *a, *b);
}

int CTowaryGastro::CompareCatalogueEntries(const int* a, const int* b) {
  return CompareEntries(settings_.addOnOrder, specials_.entries.data(), *a, *b);
}

namespace {
// Sorts a list's positions with one of the catalogue's comparators.
class PositionSorter : public CSortSearchBase {
 public:
  PositionSorter(CTowaryGastro* owner, bool specials) : owner_(owner), specials_(specials) {}
  int CompareSort(const void* a, const void* b) override {
    int x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return specials_ ? owner_->CompareCatalogueEntries(&x, &y) : owner_->CompareGroupEntries(&x, &y);
  }

 private:
  CTowaryGastro* owner_;
  bool specials_;
};

// A list without an index gets one in array order.
bool MakeIndex(EntryList& l) {
  if (!l.sortIndex.empty()) return true;
  if (!l.sortIndex.Reserve(l.entries.size())) return false;
  for (int i = 0; i < l.count(); ++i) l.sortIndex.Append(i, 1);
  return true;
}
}  // namespace

void CTowaryGastro::SortGroupEntries(int group) {
  MESORA_TRACE(-2174);
  if (group < 0 || group >= kGroupSlots) return;
  EntryList& l = groups_[group];
  if (!MakeIndex(l)) return;
  currentGroup_ = group;
  if (settings_.productOrder != 0) PositionSorter(this, false).Sort(l.sortIndex.data(), l.count(), sizeof(int));
}

void CTowaryGastro::SortSpecialEntries() {
  MESORA_TRACE(-2175);
  if (!MakeIndex(specials_)) return;
  if (settings_.addOnOrder != 0)
    PositionSorter(this, true).Sort(specials_.sortIndex.data(), specials_.count(), sizeof(int));
}

int CTowaryGastro::GroupSortedIndex(int index, int group) {
  MESORA_TRACE(-2176);
  if (group < 0 || group >= kGroupSlots) return 0;
  EntryList& l = groups_[group];
  if (l.sortIndex.empty()) SortGroupEntries(group);
  if (index < 0 || index >= static_cast<int>(l.sortIndex.size())) return 0;
  return l.sortIndex[index];
}

ProductEntry* CTowaryGastro::EntryOfGroup(int index, int group) {
  MESORA_TRACE(-2177);
  if (group < 0 || group >= kGroupSlots) return nullptr;
  EntryList& l = groups_[group];
  if (l.entries.empty() || index < 0) return nullptr;
  if (index >= l.count()) index = l.count() - 1;
  return &l.entries[GroupSortedIndex(index, group)];
}

void CTowaryGastro::GroupEntriesInOrder(int group, std::vector<const ProductEntry*>* out) {
  MESORA_TRACE(-2186);
  out->clear();
  if (group < 0 || group >= kGroupSlots) return;
  EntryList& l = groups_[group];
  if (l.entries.empty()) return;
  GroupSortedIndex(0, group);  // sorts the group first, as EntryOfGroup does
  const int sorted = static_cast<int>(l.sortIndex.size());
  out->resize(static_cast<size_t>(l.count()));
  for (int i = 0; i < l.count(); ++i) (*out)[static_cast<size_t>(i)] = &l.entries[i < sorted ? l.sortIndex[i] : 0];
}

int CTowaryGastro::IndexInGroup(int group, short productId, short warehouse) {
  MESORA_TRACE(-2178);
  if (group < 0 || group >= kGroupSlots) return -1;
  EntryList& l = groups_[group];
  for (int i = 0; i < l.count(); ++i) {
    const ProductEntry& e = l.entries[GroupSortedIndex(i, group)];
    if (e.productId == productId && e.warehouse == warehouse) return i;
  }
  return -1;
}

ProductEntry* CTowaryGastro::SpecialEntryAt(int index) {
  MESORA_TRACE(-2179);
  if (specials_.entries.empty() || index < 0) return nullptr;
  if (index >= specials_.count()) index = specials_.count() - 1;
  if (specials_.sortIndex.empty()) SortSpecialEntries();
  return &specials_.entries[specials_.sortIndex.empty() ? index : specials_.sortIndex[index]];
}

namespace {
uint32_t KeyOf(short productId, short warehouse) {
  return uint32_t(uint16_t(warehouse)) << 16 | uint16_t(productId);
}
uint64_t CodeKey(const std::string& folded) { return CodeHash(folded); }
}  // namespace

void CTowaryGastro::IndexEntries(bool byPlu) {
  MESORA_TRACE(-2190);
  std::vector<std::pair<uint64_t, CodeHit>> codes, keys;
  auto add = [&](int list, const EntryList& l) {
    for (int i = 0; i < l.count(); ++i) {
      const ProductEntry& e = l.entries[i];
      codes.push_back({CodeKey(FoldedText(byPlu ? e.code : e.symbol, sizeof e.code)), {list, i}});
      keys.push_back({KeyOf(e.productId, e.warehouse), {list, i}});
    }
  };
  for (int g = 0; g < kGroupSlots; ++g) add(g, groups_[g]);
  add(-1, specials_);
  codeIndex_.Build(std::move(codes));
  keyIndex_.Build(std::move(keys));
  lastKeyValid_ = false;
  indexBuilt_ = true;
  codeIndexByPlu_ = byPlu;
}

CTowaryGastro::Hits CTowaryGastro::KeyHits(short productId, short warehouse) {
  if (!indexBuilt_) IndexEntries(settings_.FindByPlu());
  const uint32_t key = KeyOf(productId, warehouse);
  if (!lastKeyValid_ || lastKey_ != key) {
    lastKeyHits_ = keyIndex_.Find(key);
    lastKey_ = key;
    lastKeyValid_ = true;
  }
  return lastKeyHits_;
}

template <class Keep>
const CTowaryGastro::CodeHit* CTowaryGastro::FirstInList(Hits hits, int list, Keep keep) {
  for (const CodeHit& h : hits)
    if (h.list == list && keep(h)) return &h;
  return nullptr;
}

template <class Keep>
const CTowaryGastro::CodeHit* CTowaryGastro::FirstInDisplayOrder(Hits hits, int skip, Keep keep) {
  if (!positionsBuilt_ || groupsVersion_ != groups.OrderVersion()) {
    std::fill(std::begin(displayPosition_), std::end(displayPosition_), kNotShown);
    for (int i = groups.Count() - 1; i >= 0; --i) {
      const int g = groups.GroupAt(i);
      if (g >= 0 && g < kGroupSlots) displayPosition_[g] = i;
    }
    groupsVersion_ = groups.OrderVersion();
    positionsBuilt_ = true;
  }
  // The earliest candidate, then the next earliest while keep() refuses.
  std::vector<const CodeHit*> refused;
  for (;;) {
    const CodeHit* best = nullptr;
    for (const CodeHit& h : hits)
      if (h.list >= 0 && h.list != skip && displayPosition_[h.list] != kNotShown &&
          (!best || displayPosition_[h.list] < displayPosition_[best->list]) &&
          std::find(refused.begin(), refused.end(), &h) == refused.end())
        best = &h;
    if (!best || keep(*best)) return best;
    refused.push_back(best);
  }
}

// The entry the walk in the order of FindByCode meets first.
ProductEntry* CTowaryGastro::FirstByCode(int group, const char* code, uint64_t hash) {
  const bool byPlu = codeIndexByPlu_;
  auto same = [&](const CodeHit& h) {
    const ProductEntry* e = EntryAt(h);
    return HostCompareTexts(byPlu ? e->code : e->symbol, code) == 0;
  };
  const Hits hits = codeIndex_.Find(hash);
  if (hits.empty()) return nullptr;
  if (group >= 0 && group < kGroupSlots)
    if (const CodeHit* h = FirstInList(hits, group, same)) return EntryAt(*h);
  if (const CodeHit* h = FirstInDisplayOrder(hits, group, same)) return EntryAt(*h);
  if (const CodeHit* h = FirstInList(hits, -1, same)) return EntryAt(*h);
  return nullptr;
}

ProductEntry* CTowaryGastro::FindByCode(int group, const char* code) {
  MESORA_TRACE(-2180);
  foundByBarcode_ = 0;
  if (!code) code = "";
  const bool byPlu = settings_.FindByPlu();
  if (!indexBuilt_ || codeIndexByPlu_ != byPlu) IndexEntries(byPlu);
  // The product codes and the barcodes file a code under the same hash:
  // both indexes are asked to load it at once.
  const uint64_t hash = CodeKey(FoldedText(code));
  codeIndex_.Prefetch(hash);
  barcodes_.PrefetchCode(hash);
  if (ProductEntry* e = FirstByCode(group, code, hash)) return e;
  if (const BarcodeRecord* b = barcodes_.FindByCodeText(code, hash)) {
    foundByBarcode_ = 1;
    return ProductByKey(b->productId, b->warehouse);
  }
  return nullptr;
}

ProductSetRecord* CTowaryGastro::FindSet(short productId, short warehouse) {
  MESORA_TRACE(-2181);
  for (ProductSetRecord& s : sets_)
    if (s.productId == productId && s.warehouse == warehouse) return &s;
  return nullptr;
}

int CTowaryGastro::StoreSetRecord(const ProductSetRecord& record) {
  MESORA_TRACE(-2184);
  if (ProductSetRecord* s = FindSet(record.productId, record.warehouse)) {
    *s = record;
    return 0;
  }
  return sets_.Append(record, kSetGrowth) ? 0 : -1;
}

namespace {
SetComponentPriceFn g_setPrices = nullptr;
}  // namespace

SetComponentPriceFn& SetComponentPriceSummer() { return g_setPrices; }

void CTowaryGastro::UpdateSetPrices(ProductEntry* set) {
  MESORA_TRACE(-2185);
  if (!set) return;
  const ProductSetRecord* record = FindSet(set->productId, set->warehouse);
  if (record && g_setPrices) g_setPrices(this, record, set);
}

int CTowaryGastro::AddToGroup(const ProductEntry* entry, int group, int noSort) {
  MESORA_TRACE(-2182);
  if (!entry || group < 0 || group >= kGroupSlots) return -1;
  EntryList& l = groups_[group];
  if (!MakeIndex(l) || !l.sortIndex.Reserve(l.entries.size() + 1) || !l.entries.Append(*entry, 10)) return -1;
  CodesChanged();
  const int position = l.count() - 1;
  l.sortIndex.Append(position, 1);
  if (noSort) return position;
  l.sortIndex.Clear();
  SortGroupEntries(group);
  for (int i = 0; i < static_cast<int>(l.sortIndex.size()); ++i)
    if (l.sortIndex[i] == position) return i;
  return 0;
}

int CTowaryGastro::RemoveFromGroup(int index, int group) {
  MESORA_TRACE(-2183);
  if (group < 0 || group >= kGroupSlots) return 0;
  const int p = GroupSortedIndex(index, group);
  EntryList& l = groups_[group];
  if (p < l.count()) {
    l.sortIndex.Clear();
    l.entries.Erase(static_cast<size_t>(p));
    CodesChanged();
    SortGroupEntries(group);
  }
  return index > 0 ? index - 1 : 0;
}

}  // namespace mesora
