#include "module/products/product_catalogue.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/safefile.h"
#include "module/core/binding.h"
#include "module/core/log.h"
#include "module/core/register_read.h"
#include "module/core/registers.h"
#include "module/core/settings_store.h"
#include "module/inc/batch_crew.h"
#include "module/inc/trace.h"
#include "module/printer_settings/printers.h"
#include "module/products/happy_hours.h"
#include "module/products/named_parameters.h"
#include "module/products/options.h"

#include <sys/stat.h>

namespace mesora {

namespace {

constexpr int kWarehouseRegister = 48;
constexpr int kProductRegister = 49;
// The catalogue's load reads a warehouse's products in stretches of this
// many records, with this many threads at most.
constexpr int32_t kStretchRecords = 512;
constexpr unsigned kLoadThreads = 8;

template <class T>
T At(const uint8_t* r, int offset) {
  T v;
  std::memcpy(&v, r + offset, sizeof v);
  return v;
}

// The lines of an entry's place asked for writing.
void PrefetchForWriting(const ProductEntry* place) {
  const char* at = reinterpret_cast<const char*>(place);
  for (size_t k = 0; k < sizeof(ProductEntry) + 63; k += 64) {
#if defined(__x86_64__)
    asm volatile("prefetchw %0" : : "m"(*(at + k)));
#else
    __builtin_prefetch(at + k, 1, 3);
#endif
  }
}

}  // namespace

unsigned& CatalogueLoadThreads() {
  static unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kLoadThreads);
  return threads;
}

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
  // Each register's records are sorted beside the next one's read (a
  // sort left running by a failed read is waited for as it ends).
  auto aside = [](auto sort) {
    try {
      return std::async(std::launch::async, sort);
    } catch (const std::system_error&) {
      sort();
      return std::future<void>();
    }
  };
  if (const int r = loadWhole(options, "CNoweOpcjeTowarow::LoadAll"); r != 0) return r;
  std::future<void> optionsSorted = aside([&options] { options.Sort(); });
  if (const int r = loadWhole(setReader, "CNoweZestawyTowarow::LoadAll"); r != 0) return r;
  std::future<void> setsSorted = aside([&setReader] { setReader.Sort(); });
  if (const int r = loadWhole(barcodes_, "CBarkody::LoadAll"); r != 0) return r;
  barcodes_.Sort(settings_.barcodeOrder);
  for (std::future<void>* sorted : {&optionsSorted, &setsSorted})
    if (sorted->valid()) sorted->get();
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
  // Group 0 holds a product of its own, and in the selling modes a copy
  // of another group's article (asked for group 0's order, its place is
  // told instead).
  const bool copies = mode != 1 && mode != 2 && !settings_.NoGroupZeroCopies();
  GrowableArray<ProductEntry>& zero = groups_[0].entries;
  // What a product read makes: nothing (no number, filtered out), an
  // entry made for the happy hour's notice only (not on sale), or an
  // entry at its places: its group's array, the add-on list, group 0's
  // copy (asked for group 0's order, its place told instead), with its
  // set taken. The options' type and availability decide (the fill
  // leaves both cleared).
  struct Plan {
    bool made = false, noticeOnly = false;
    bool inGroup = false, special = false, copy = false;
    int group = 0;
    const ProductOptionRecord* option = nullptr;
    const ProductSetRecord* set = nullptr;
  };
  using OptionCursor = decltype(optionOf);
  using SetCursor = decltype(setOf);
  auto planOf = [&](const uint8_t* r, short w, OptionCursor& optionsOf, SetCursor& setsOf) {
    Plan p;
    const int16_t id = At<int16_t>(r, hp::kProductId);
    if (id == 0) return p;
    const int g = GroupSlotOf(At<int16_t>(r, hp::kGroup));
    if (filterGroups_ && !filterGroups_[g]) return p;
    if (filterCategories_) {
      const int bit = At<int16_t>(r, hp::kCategory) + 32768;
      if ((filterCategories_[bit / 8] >> (bit % 8)) & 1) return p;
    }
    p.group = g;
    p.option = optionsOf.Find(w, id);
    const int type = p.option ? p.option->type : 0, availability = p.option ? p.option->availability : 0;
    if (mode != 1 && (availability == 1 || (At<uint32_t>(r, hp::kFlagWord) & hp::kNotForSale))) {
      p.noticeOnly = true;
      return p;
    }
    p.made = true;
    p.set = setsOf.Find(w, id);
    if (mode != 1 && IsAddOnType(type)) {
      // A type 3 add-on is also an article of its group, not copied into group 0.
      p.special = true;
      p.inGroup = type == 3;
      return p;
    }
    p.inGroup = true;
    p.copy = copies && g != 0;
    return p;
  };
  // The entry of a product as its warehouse and options make it.
  auto fill = [&](ProductEntry* e, const uint8_t* r, short w, const Plan& p, const uint16_t* forced) {
    FillProductEntry(e, w, r);
    recase(e->name);
    if (p.option) ApplyProductOptions(e, *p.option);
    if (At<uint32_t>(r, hp::kFlagWord) & (hp::kFrozen1 | hp::kFrozen2)) e->flags |= kDiscountsLocked;
    if (happyOn && happy->ApplyToProduct(e, mode == 2)) {
      e->flags |= kDiscountsLocked;
      e->promotionMarks |= 1;
    }
    if (mode == 1) {
      e->flags |= kLoadedForDialog;
      return;
    }
    if (forced[p.group]) {
      e->printers = static_cast<uint16_t>(e->printers | forced[p.group]);
      e->flags |= kHasPrinters;
    }
    if (!p.made) return;
    if (e->type == 5 || e->type == 6)
      for (int i = 0; i < 10; ++i) e->pricesA[i] = e->pricesB[i] = e->listPrices[i] = 0;
  };
  // The made entry e put at its other places: the add-on list's entry
  // keeps type 3, the group's is an ordinary article.
  auto spread = [&](ProductEntry* e, ProductEntry* special, ProductEntry* inGroup, ProductEntry* copy) {
    if (special && special != e) std::memcpy(special, e, sizeof *e);
    if (inGroup) {
      if (inGroup != e) std::memcpy(inGroup, e, sizeof *e);
      if (special) inGroup->type = 0;
    }
    if (copy) std::memcpy(copy, inGroup, sizeof *copy);
  };
  auto prefetchPlaces = [](ProductEntry* a, ProductEntry* b, ProductEntry* c) {
    if (a) PrefetchForWriting(a);
    if (b) PrefetchForWriting(b);
    if (c) PrefetchForWriting(c);
  };
  // The crew, made once the files' stretches are told: no more threads
  // than stretches, and none (the scan reads) where they are one in all.
  std::unique_ptr<BatchCrew> crew;
  const unsigned threads = happyOn ? 1 : std::min(CatalogueLoadThreads(), kLoadThreads);

  // The products of the warehouses read in stretches of their files by
  // the crew, each thread through a reader of its own. A first reading
  // counts the places of every warehouse's stretches and takes their
  // sets, so that each list grows once for all the warehouses; then, a
  // warehouse at a time, a second reading makes its entries straight at
  // their places. A warehouse whose file cannot be read so (a record
  // unreadable or of another length, no room, the file changed between
  // the readings) is read by the scan, record by record, with the lists
  // as they were.
  struct StretchPart {
    int32_t records = 0;
    bool failed = false;
    std::vector<int> counts;  // places of each group slot, of the add-on list, of group 0's order
    std::vector<int> next;    // the next place of each, while made
    std::vector<ProductSetRecord> sets;
  };
  // A warehouse's file as the counting reading left it: its stretches
  // are parts [first, first + stretches), those up to `used` hold records.
  struct CountedFile {
    std::unique_ptr<FILE, int (*)(FILE*)> file{nullptr, &std::fclose};
    size_t first = 0, stretches = 0, used = 0;
    int32_t total = 0;
    bool counted = false;
  };
  constexpr int kSpecialSlot = kGroupSlots, kOrderSlot = kGroupSlots + 1;
  // Asked for group 0's order, the copies are not made: their places
  // in group 0 are told among its own entries'.
  const bool ordered = groupZeroOrder != nullptr;
  auto inOrder = [&](const Plan& p) { return ordered && p.inGroup && (p.group == 0 || p.copy); };
  std::vector<StretchPart> parts;
  std::vector<CountedFile> counted;
  EntryList* lists[kGroupSlots + 1];
  for (int g = 0; g <= kGroupSlots; ++g) lists[g] = g == kSpecialSlot ? &specials_ : &groups_[g];
  auto beginOf = [](size_t s) { return static_cast<int32_t>(s * kStretchRecords); };
  // Records [begin, end) of a file given to take in order: the end
  // reached, short at the file's end; -1 when a record cannot be read.
  auto view = [&](FILE* f, int32_t begin, int32_t end, auto&& take) -> int32_t {
    constexpr int32_t kBatch = 512;
    const void* seen[kBatch];
    for (int32_t i = begin; i < end;) {
      const int32_t have = HostViewRegisterStretch(f, i, std::min(kBatch, end - i), productTable_, seen);
      if (have == 0) return i;
      if (have < 0) return -1;
      for (int32_t k = 0; k < have; ++k) take(static_cast<const uint8_t*>(seen[k]));
      i += have;
    }
    return end;
  };
  // Every thread of the crew takes parts [first, first + count) until
  // none is left: read(part, its warehouse, the stretch's first record).
  std::vector<short> warehouseOf;  // the warehouse of each part
  auto eachStretch = [&](size_t first, size_t count, auto&& read) {
    std::atomic<size_t> taken{0};
    crew->Run(crew->Size(), [&](size_t, size_t) {
      for (size_t s; (s = taken.fetch_add(1)) < count;) {
        const size_t at = first + s;
        const short w = warehouseOf[at];
        read(parts[at], w, beginOf(at - counted[static_cast<size_t>(w)].first));
      }
    });
  };
  // The places and sets of a counted warehouse's stretches added to added[] and *sets.
  auto addCounts = [&](const CountedFile& c, size_t* added, size_t* sets) {
    for (size_t s = 0; s < c.used; ++s) {
      const StretchPart& part = parts[c.first + s];
      for (int g = 0; g <= kOrderSlot; ++g) added[g] += static_cast<size_t>(part.counts[static_cast<size_t>(g)]);
      *sets += part.sets.size();
    }
  };
  auto countInStretches = [&] {
    const int32_t size = productTable_ && productRecord_ ? productTable_->recordSize : 0;
    if (size <= 0) return;
    counted.resize(kWarehouseCount);
    for (int w = 0; w < kWarehouseCount; ++w) {
      if (warehouseMask_[w] != '1') continue;
      char file[300] = {};
      if (!HostBuildRegisterFileName(w, file, "MMM", ".MGR", 103)) continue;
      FILE* f = std::fopen(file, "rb");
      if (!f) continue;
      CountedFile& c = counted[static_cast<size_t>(w)];
      c.file.reset(f);
      try {
        const void* probe[1];
        if (HostViewRegisterStretch(f, 0, 0, productTable_, probe) != 0) continue;
      } catch (const UnboundHostFunction&) {
        counted.clear();
        return;
      }
      struct stat st {};
      if (fstat(fileno(f), &st) != 0 || st.st_size < 0) continue;
      // Each record takes two copies of itself at least.
      const size_t most = static_cast<size_t>(st.st_size) / (2 * static_cast<size_t>(size));
      c.first = warehouseOf.size();
      c.stretches = most / kStretchRecords + 1;
      warehouseOf.insert(warehouseOf.end(), c.stretches, static_cast<short>(w));
    }
    if (warehouseOf.size() < 2) {
      counted.clear();
      return;
    }
    try {
      crew = std::make_unique<BatchCrew>(static_cast<unsigned>(std::min<size_t>(threads, warehouseOf.size())) - 1);
      parts.resize(warehouseOf.size());
      eachStretch(0, parts.size(), [&](StretchPart& part, short wh, int32_t begin) {
        part.counts.assign(kOrderSlot + 1, 0);
        part.sets.clear();
        part.failed = false;
        OptionCursor options = optionOf;
        SetCursor sets = setOf;
        const int32_t reached =
            view(counted[static_cast<size_t>(wh)].file.get(), begin, begin + kStretchRecords, [&](const uint8_t* r) {
              const Plan p = planOf(r, wh, options, sets);
              if (!p.made) return;
              if (p.set) part.sets.push_back(*p.set);
              if (p.special) ++part.counts[kSpecialSlot];
              if (p.inGroup) ++part.counts[static_cast<size_t>(p.group)];
              if (p.copy && !ordered) ++part.counts[0];
              if (inOrder(p)) ++part.counts[kOrderSlot];
            });
        part.failed = reached < 0;
        part.records = reached < 0 ? 0 : reached - begin;
      });
    } catch (const std::bad_alloc&) {
      counted.clear();
      return;
    }
    // A warehouse's stretches end at its file's end, each whole before it.
    size_t added[kOrderSlot + 1] = {}, setsAdded = 0;
    for (CountedFile& c : counted) {
      if (!c.stretches) continue;
      bool whole = true;
      for (size_t s = 0; s < c.stretches && whole; ++s) {
        const StretchPart& part = parts[c.first + s];
        if (part.failed || (part.records > 0 && c.total != beginOf(s))) whole = false;
        c.total += part.records;
        if (part.records > 0) c.used = s + 1;
      }
      if (!whole) continue;
      c.counted = true;
      addCounts(c, added, &setsAdded);
    }
    // Room for the places of every warehouse counted: without it, the
    // scan reads them all.
    for (int g = 0; g <= kGroupSlots; ++g)
      if (added[g] && !lists[g]->entries.Reserve(lists[g]->entries.size() + added[g])) counted.clear();
    if (setsAdded && !sets_.Reserve(sets_.size() + setsAdded)) counted.clear();
    if (ordered && added[kOrderSlot] && !groupZeroOrder->Reserve(groupZeroOrder->size() + added[kOrderSlot]))
      counted.clear();
  };
  // A warehouse counted made at the lists' ends: false, with the lists as
  // they were, where it cannot be.
  auto makeInStretches = [&](short wh, const uint16_t* forced) -> bool {
    if (static_cast<size_t>(wh) >= counted.size() || !counted[static_cast<size_t>(wh)].counted) return false;
    CountedFile& c = counted[static_cast<size_t>(wh)];
    FILE* f = c.file.get();
    size_t before[kOrderSlot + 1], added[kOrderSlot + 1] = {};
    size_t setsAdded = 0;
    for (int g = 0; g <= kGroupSlots; ++g) before[g] = lists[g]->entries.size();
    before[kOrderSlot] = ordered ? groupZeroOrder->size() : 0;
    addCounts(c, added, &setsAdded);
    const size_t setsBefore = sets_.size();
    for (int g = 0; g <= kGroupSlots; ++g)
      if (added[g] && !lists[g]->entries.Reserve(before[g] + added[g])) return false;
    if (setsAdded && !sets_.Reserve(setsBefore + setsAdded)) return false;
    if (ordered && added[kOrderSlot] && !groupZeroOrder->Reserve(before[kOrderSlot] + added[kOrderSlot])) return false;
    for (size_t s = 0, at[kOrderSlot + 1] = {}; s < c.used; ++s) {
      StretchPart& part = parts[c.first + s];
      part.next.resize(kOrderSlot + 1);
      for (int g = 0; g <= kOrderSlot; ++g) {
        part.next[static_cast<size_t>(g)] = static_cast<int>(before[g] + at[g]);
        at[g] += static_cast<size_t>(part.counts[static_cast<size_t>(g)]);
      }
      for (const ProductSetRecord& r : part.sets) sets_.Append(r, kSetGrowth);
    }
    for (int g = 0; g <= kGroupSlots; ++g) lists[g]->entries.Count(added[g]);
    if (ordered) groupZeroOrder->Count(added[kOrderSlot]);
    std::atomic<bool> changed{false};
    eachStretch(c.first, c.used, [&](StretchPart& part, short, int32_t begin) {
      if (part.records == 0) return;
      OptionCursor options = optionOf;
      SetCursor sets = setOf;
      std::vector<int> end(part.next);
      for (size_t g = 0; g < end.size(); ++g) end[g] += part.counts[g];
      auto placeIn = [&](int slot) -> ProductEntry* {
        int& n = part.next[static_cast<size_t>(slot)];
        if (n >= end[static_cast<size_t>(slot)]) return nullptr;
        ProductEntry* e = &lists[slot]->entries[static_cast<size_t>(n++)];
        // The slot's next place comes many records later: asked for now.
        if (n < end[static_cast<size_t>(slot)]) PrefetchForWriting(e + 1);
        return e;
      };
      bool fits = true;
      const int32_t reached = view(f, begin, begin + part.records, [&](const uint8_t* r) {
        const Plan p = planOf(r, wh, options, sets);
        if (!p.made || !fits) return;
        ProductEntry* special = p.special ? placeIn(kSpecialSlot) : nullptr;
        ProductEntry* inGroup = p.inGroup ? placeIn(p.group) : nullptr;
        ProductEntry* copy = p.copy && !ordered ? placeIn(0) : nullptr;
        if ((p.special && !special) || (p.inGroup && !inGroup) || (p.copy && !ordered && !copy)) {
          fits = false;
          return;
        }
        if (inOrder(p)) {
          int& n = part.next[kOrderSlot];
          if (n >= end[kOrderSlot]) {
            fits = false;
            return;
          }
          (*groupZeroOrder)[static_cast<size_t>(n++)] =
              EntryPlace{p.group, static_cast<int>(inGroup - lists[p.group]->entries.data())};
        }
        ProductEntry* e = inGroup ? inGroup : special;
        fill(e, r, wh, p, forced);
        spread(e, special, inGroup, copy);
      });
      if (!fits || reached != begin + part.records || part.next != end) changed = true;
    });
    // The table's current record holds the last product read, as after a
    // scan record by record.
    const int32_t total = c.total;
    if (!changed && total > 0 &&
        view(f, total - 1, total, [&](const uint8_t* r) {
          std::memcpy(productRecord_, r, static_cast<size_t>(productTable_->recordSize));
        }) != total)
      changed = true;
    if (changed) {
      for (int g = 0; g <= kGroupSlots; ++g) lists[g]->entries.Truncate(before[g]);
      sets_.Truncate(setsBefore);
      if (ordered) groupZeroOrder->Truncate(before[kOrderSlot]);
      return false;
    }
    return true;
  };
  if (threads > 1) try {
      countInStretches();
    } catch (const std::bad_alloc&) {
      counted.clear();
    }

  // A product read and its places (-1: none).
  struct PlacedProduct {
    const uint8_t* record;
    Plan plan;
    int at, special, copy;
  };
  std::vector<PlacedProduct> placed;
  placed.reserve(128);
  constexpr size_t kAhead = 3;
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
    const short wh = static_cast<short>(w);
    if (crew && makeInStretches(wh, forced)) {
      HostCloseRegisterScan(scan);
      continue;
    }
    // Each product seen in place in the scan's read-ahead is placed first,
    // in file order, then the places of the records seen are made into
    // entries before the scan's next call; false ends the load (memory).
    auto place = [&](const uint8_t* r) {
      const Plan p = planOf(r, wh, optionOf, setOf);
      if (!p.made && !p.noticeOnly) return true;
      EntryList& list = groups_[p.group];
      // Room first: the places below, but for group 0's copy, cannot fail then.
      if (!list.entries.MakeRoom(kEntryGrowth) || !specials_.entries.MakeRoom(kEntryGrowth) ||
          !sets_.MakeRoom(kSetGrowth) || (groupZeroOrder && !groupZeroOrder->MakeRoom(kEntryGrowth)))
        return false;
      PlacedProduct& q = placed.emplace_back(PlacedProduct{r, p, -1, -1, -1});
      if (p.noticeOnly) return true;
      if (p.set) sets_.Append(*p.set, kSetGrowth);
      if (p.special) {
        q.special = specials_.count();
        specials_.entries.Count();
      }
      if (!p.inGroup) return true;
      q.at = list.count();
      list.entries.Count();
      if (groupZeroOrder) {
        if (p.group == 0 || p.copy) groupZeroOrder->Append({p.group, q.at}, kEntryGrowth);
        return true;
      }
      if (!p.copy) return true;
      if (!zero.MakeRoom(kEntryGrowth)) return false;
      q.copy = groups_[0].count();
      zero.Count();
      return true;
    };
    auto places = [&](const PlacedProduct& q, ProductEntry** special, ProductEntry** inGroup, ProductEntry** copy) {
      *special = q.special >= 0 ? &specials_.entries[static_cast<size_t>(q.special)] : nullptr;
      *inGroup = q.at >= 0 ? &groups_[q.plan.group].entries[static_cast<size_t>(q.at)] : nullptr;
      *copy = q.copy >= 0 ? &zero[static_cast<size_t>(q.copy)] : nullptr;
    };
    auto makePlaced = [&] {
      ProductEntry scratch;
      for (size_t i = 0; i < placed.size(); ++i) {
        ProductEntry *special, *inGroup, *copy;
        if (i + kAhead < placed.size()) {
          places(placed[i + kAhead], &special, &inGroup, &copy);
          prefetchPlaces(special, inGroup, copy);
        }
        places(placed[i], &special, &inGroup, &copy);
        ProductEntry* e = inGroup ? inGroup : special ? special : &scratch;
        fill(e, placed[i].record, wh, placed[i].plan, forced);
        if (placed[i].plan.made) spread(e, special, inGroup, copy);
      }
      placed.clear();
    };
    constexpr int32_t kViewed = 128;
    const void* seen[kViewed];
    const void* last = nullptr;
    int32_t step = 0;
    while (result == 0 && (step = HostViewScanRecords(scan, seen, kViewed)) > 0) {
      for (int32_t k = 0; k < step; ++k)
        if (!place(static_cast<const uint8_t*>(seen[k]))) {
          result = 1;
          break;
        }
      makePlaced();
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
