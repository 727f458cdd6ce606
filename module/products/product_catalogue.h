#pragma once
// The restaurant's in-memory product catalogue: the warehouse list
// (CSpisMag) and the catalogue (CTowaryGastro) with its groups, add-on
// list, set list and barcodes, its loading and its lookups.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "hostapi/promotions.h"
#include "hostapi/register_descriptor.h"
#include "module/inc/growable_array.h"
#include "module/products/barcodes.h"
#include "module/products/event_dialog.h"
#include "module/products/catalogue_settings.h"
#include "module/products/flat_index.h"
#include "module/products/groups.h"
#include "module/products/product_records.h"

namespace mesora {

struct OrderItemRecord;
struct LocalPrinterRecord;
class CNoweOpcjeTowarow;
class CNoweZestawyTowarow;

inline constexpr int kWarehouseCount = 100;
inline constexpr int kGroupSlots = 451;
inline constexpr int kEntryGrowth = 3000;
inline constexpr int kSetGrowth = 100;

// Fills an entry from the host's product record (1,024 bytes).
void MakeProductEntry(ProductEntry* entry, short warehouse, const void* hostRecord);
// The same without a trace frame of its own, for the loops of a load.
void FillProductEntry(ProductEntry* entry, short warehouse, const uint8_t* hostRecord);

// The restaurant's options of a product put on its entry (flags, printers,
// type, availability, components, colour, discount).
void ApplyProductOptions(ProductEntry* entry, const ProductOptionRecord& options);
// The kitchen printers (of the 12 given) forced on the entry's warehouse
// and group slot added to the entry.
void AddForcedPrinters(ProductEntry* entry, const LocalPrinterRecord* printers, int warehouse, int group);

// The slot a host group number is filed under: its remainder by 450,
// also for a negative number (-25 is filed under 425).
int GroupSlotOf(int group);

// The threads a load reads the warehouses' product files with, in
// stretches (at most 4 are used; 1: the scan record by record alone).
unsigned& CatalogueLoadThreads();

// An event's catalogue holds the event's prices at price level 1 only.
inline constexpr int kEventCatalogueLevel = 0;

class CTowaryGastro;
// Adds the prices of a set's components into the set's prices A and B
// (the order engine's SumSetComponentPrices); null until the order
// engine sets it, and a set then keeps its prices.
using SetComponentPriceFn = void (*)(CTowaryGastro* catalogue, const ProductSetRecord* record, ProductEntry* set);
SetComponentPriceFn& SetComponentPriceSummer();

class CSpisMag {
 public:
  CSpisMag();
  virtual ~CSpisMag() = default;
  // False when the register could not be read to its end (nothing is
  // known then; the user is told).
  bool LoadWarehouses();
  const char* WarehouseName(int warehouse);
  int CountWarehouses();
  bool Exists(int warehouse);

 protected:
  RegisterDescriptor* warehouseTable_ = nullptr;
  void* warehouseRecord_ = nullptr;
  char names_[kWarehouseCount][17] = {};
  int loaded_ = 0;
  int exists_[kWarehouseCount] = {};
};

struct EntryList {
  GrowableArray<ProductEntry> entries;
  // Positions of the entries in display order; empty until sorted.
  GrowableArray<int> sortIndex;
  int count() const { return static_cast<int>(entries.size()); }
};

// Where an entry is: its group slot and its position in the group's array.
struct EntryPlace {
  int group;
  int index;
};

class CTowaryGastro : public CSpisMag {
 public:
  CTowaryGastro();
  // With the settings given (tests, or a caller that read them already).
  explicit CTowaryGastro(const CatalogueSettings& settings);
  ~CTowaryGastro() override;
  CTowaryGastro(const CTowaryGastro&) = delete;
  CTowaryGastro& operator=(const CTowaryGastro&) = delete;

  // Loading. In the selling modes 0 and 3 group 0 holds its own products
  // and a copy of every other group's article that is no add-on as well,
  // all in the files' order (unless the settings leave the copies out).
  // With groupZeroOrder given, the copies are not made (for a reader that
  // walks group 0 only to take each product once, in its order): it gets
  // group 0's entries as the load would have made them, each as the place
  // of its product, and the catalogue is marked for loading again after
  // it (a load without the copies is never kept as the mode's).
  int LoadCatalogue(int mode, GrowableArray<EntryPlace>* groupZeroOrder = nullptr);
  // The catalogue of an event's plan (event_catalogue.cpp): only the
  // event's products at its prices, with what is still to be served of
  // the plan as stock when the order's lists 0-2 are given (null: none),
  // the re-order copies in group 448 and what the plan no longer offers
  // in group 449. 0 loaded; 1 when eventId is 0, the event's products
  // cannot be loaded, it has none or memory ran out (the catalogue is
  // then empty and marked for loading).
  int LoadEventCatalogue(int eventId, const OrderItemRecord* const orderLists[3], const int orderCounts[3]);
  // The host's events and the chosen event's products.
  CImprezaMesoraDialog events;
  void SetFilter(const short* warehouseFlags, const short* groupFlags, const char* categoryBitmap);
  void SetNeedsLoading() { needsLoading_ = 1; }
  int NeedsLoading() const { return needsLoading_; }

  // Lookups. Products by key and by code are found through indexes of the
  // lists (built on first use after the lists changed) with the answers of
  // a walk over the lists in the order each lookup names.
  ProductEntry* FindProduct(short productId, short warehouse);
  ProductEntry* FindSpecial(short productId, short warehouse);
  ProductEntry* FindInGroup(int group, short productId, short warehouse);
  ProductEntry* EntryOfGroup(int index, int group);
  // Every entry of the group in display order, as EntryOfGroup gives each
  // (out is cleared first).
  void GroupEntriesInOrder(int group, std::vector<const ProductEntry*>* out);
  int GroupSortedIndex(int index, int group);
  void SortGroupEntries(int group);
  int IndexInGroup(int group, short productId, short warehouse);
  ProductEntry* SpecialEntryAt(int index);
  void SortSpecialEntries();
  int CompareCatalogueEntries(const int* a, const int* b);
  int CompareGroupEntries(const int* a, const int* b);
  // The first product whose symbol (its PLU code with that option on)
  // equals the code under the host's comparison, in the group given, then
  // the groups in display order, then the add-ons; else the product of the
  // first barcode with that code (FoundByBarcode then 1). Through an index
  // of the codes built on first use after the lists changed.
  ProductEntry* FindByCode(int group, const char* code);
  // Drops the indexes: for a caller that changed an entry's key, symbol or
  // code in place (the catalogue's own changes drop them).
  void CodesChanged() {
    codeIndex_.Clear();
    keyIndex_.Clear();
    lastKeyValid_ = false;
    indexBuilt_ = false;
  }
  ProductSetRecord* FindSet(short productId, short warehouse);
  int AddToGroup(const ProductEntry* entry, int group, int noSort);
  int RemoveFromGroup(int index, int group);

  // Replaces the set list's record of the same product, or appends it;
  // -1 when the list cannot grow.
  int StoreSetRecord(const ProductSetRecord& record);

  // Sets priced from their components.
  void UpdateSetPrices(ProductEntry* set);

  // What the catalogue holds.
  int GroupCount(int group) const { return group >= 0 && group < kGroupSlots ? groups_[group].count() : 0; }
  ProductEntry* GroupEntries(int group) {
    return group >= 0 && group < kGroupSlots ? groups_[group].entries.data() : nullptr;
  }
  // The entry at position i of the group's array (a slot of the groups,
  // i < GroupCount), read only.
  const ProductEntry& ListedEntry(int group, int i) const {
    return groups_[group].entries[static_cast<size_t>(i)];
  }
  const ProductEntry& ListedEntry(const EntryPlace& place) const { return ListedEntry(place.group, place.index); }
  int SpecialCount() const { return specials_.count(); }
  ProductEntry* SpecialEntries() { return specials_.entries.data(); }
  int SetCount() const { return static_cast<int>(sets_.size()); }
  ProductSetRecord* SetRecords() { return sets_.data(); }
  int FoundByBarcode() const { return foundByBarcode_; }
  // The chosen barcode (a package the waiter picked) and the flag that the
  // next line takes its code; null and 0 clear both.
  void SetChosenBarcode(BarcodeRecord* code, int found) {
    barcodes_.SetLastFound(code);
    foundByBarcode_ = found;
  }
  CBarkody& Barcodes() { return barcodes_; }
  CGrupyTowaroweDlaGastro& Groups() { return groups; }
  CPromocjeWPamieci* Promotions() { return promotions_.get(); }
  CatalogueSettings& Settings() { return settings_; }
  const char* WarehouseMask() const { return warehouseMask_; }
  int LoadedMode() const { return loadedMode_; }
  int HappyMask() const { return happyMask_; }
  int ProductTotal() const;

 private:
  // Where an entry with a code is: its group slot (-1: the add-on list)
  // and its position there; the hits of a code in list order.
  struct CodeHit {
    int list;
    int index;
  };
  using Hits = std::span<const CodeHit>;
  void IndexEntries(bool byPlu);
  Hits KeyHits(short productId, short warehouse);
  // The first hit in a list that keep() takes, and the first in the
  // groups' display order (a group left out: `skip`).
  template <class Keep>
  static const CodeHit* FirstInList(Hits hits, int list, Keep keep);
  template <class Keep>
  const CodeHit* FirstInDisplayOrder(Hits hits, int skip, Keep keep);
  ProductEntry* FirstByCode(int group, const char* code, uint64_t hash);
  ProductEntry* ProductByKey(short productId, short warehouse);
  ProductEntry* EntryAt(const CodeHit& hit) {
    return hit.list < 0 ? &specials_.entries[hit.index] : &groups_[hit.list].entries[hit.index];
  }
  const ProductEntry& EntryAt(const CodeHit& hit) const {
    return hit.list < 0 ? specials_.entries[hit.index] : groups_[hit.list].entries[hit.index];
  }
  bool IsKey(const ProductEntry* e, short productId, short warehouse) const {
    return e->productId == productId && e->warehouse == warehouse;
  }

  void Empty();
  // Options (converted first), sets and barcodes read whole and sorted:
  // 0, else the readers' failure.
  int LoadRestaurantRecords(CNoweOpcjeTowarow& options, CNoweZestawyTowarow& setReader);
  int CompareEntries(int mode, const ProductEntry* list, int a, int b);
  void SortIndex(EntryList& list, int mode);

  char warehouseMask_[kWarehouseCount + 1] = {};
  int currentGroup_ = 0;
  int needsLoading_ = 1;
  int happyMask_ = 0;
  int loadedMode_ = -1;
  CatalogueSettings settings_;

 public:
  CGrupyTowaroweDlaGastro groups;

 private:
  RegisterDescriptor* productTable_ = nullptr;
  void* productRecord_ = nullptr;
  CBarkody barcodes_;
  int foundByBarcode_ = 0;
  EntryList groups_[kGroupSlots];
  EntryList specials_;
  GrowableArray<ProductSetRecord> sets_;
  std::unique_ptr<CPromocjeWPamieci> promotions_;
  const short* filterWarehouses_ = nullptr;
  const short* filterGroups_ = nullptr;
  const char* filterCategories_ = nullptr;
  // Entries by the hash of their folded code, and by product key.
  FlatIndex<CodeHit> codeIndex_;
  FlatIndex<CodeHit> keyIndex_;
  bool indexBuilt_ = false;
  bool codeIndexByPlu_ = false;
  // The key looked up last (a product lookup may ask for it twice).
  uint32_t lastKey_ = 0;
  bool lastKeyValid_ = false;
  Hits lastKeyHits_;
  // First display position of each group slot (kNotShown: none), for the
  // display order of groupsVersion_.
  static constexpr int kNotShown = 1 << 30;
  int displayPosition_[kGroupSlots] = {};
  unsigned groupsVersion_ = 0;
  bool positionsBuilt_ = false;
};

}  // namespace mesora
