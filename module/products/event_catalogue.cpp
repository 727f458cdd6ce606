// The catalogue of an event (banquet): the event's planned products at its
// prices, with the quantity still to be served as their stock; the order
// engine's agreement check; the parties of the manager's tools.
#include "module/products/event_catalogue.h"

#include <algorithm>
#include <bitset>
#include <climits>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/core/register_read.h"
#include "module/inc/order_records.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/printer_settings/printers.h"
#include "module/products/event_dialog.h"
#include "module/products/options.h"
#include "module/products/product_catalogue.h"

namespace mesora {
namespace {

constexpr int kProductRegister = 49;
// What the event's plan no longer offers (served, or not planned).
constexpr int kEventLeftoverGroup = 449;
constexpr double kZero = 0.00001;

bool SamePrice(double a, double b) { return std::fabs(a - b) < kZero; }

uint32_t Key(int warehouse, int productId) {
  return (static_cast<uint32_t>(warehouse & 0xFFFF) << 16) | static_cast<uint16_t>(productId);
}

void OnlyLevelOne(ProductEntry* e, double gross, double net) {
  for (int i = 0; i < 10; ++i) e->pricesA[i] = e->pricesB[i] = e->listPrices[i] = 0;
  e->pricesB[kEventCatalogueLevel] = e->listPrices[kEventCatalogueLevel] = gross;
  e->pricesA[kEventCatalogueLevel] = net;
}

}  // namespace

bool IsEventProduct(const HostEventProductRecord& planned, short warehouse, short productId) {
  if (planned.productId == 0 || planned.productId < -32768 || planned.productId > 65535) return false;
  return planned.warehouse == warehouse && static_cast<uint16_t>(planned.productId) == static_cast<uint16_t>(productId);
}

int EventAgreedQuantity(int eventId, short warehouse, short productId, double price, int* agreed) {
  MESORA_TRACE(-281076);
  if (agreed) *agreed = 0;
  CImprezaMesoraDialog events;
  if (events.LoadEventProducts(eventId) != 0) return 1;
  int64_t sum = 0;
  for (int i = 0; i < events.ProductCount(); ++i) {
    const HostEventProductRecord& p = events.Products()[i];
    if (IsEventProduct(p, warehouse, productId) && SamePrice(p.price, price)) sum += p.quantity;
  }
  if (agreed) *agreed = static_cast<int>(std::min<int64_t>(sum, INT32_MAX));
  return 0;
}

int CTowaryGastro::LoadEventCatalogue(int eventId, const OrderItemRecord* const orderLists[3],
                                      const int orderCounts[3]) {
  MESORA_TRACE(-281077);
  if (eventId == 0) return 1;
  // The ordinary catalogue is gone from here on: the next ordinary load
  // reads it again whatever happens.
  needsLoading_ = 1;
  loadedMode_ = -1;
  struct Release {
    CImprezaMesoraDialog& events;
    ~Release() { events.FreeProducts(); }
  } release{events};
  if (events.LoadEventProducts(eventId) != 0 || events.ProductCount() == 0) return 1;
  const HostEventProductRecord* planned = events.Products();
  const int plannedCount = events.ProductCount();

  CNoweOpcjeTowarow options;
  CNoweZestawyTowarow setReader;
  if (!LoadWarehouses()) return 1;
  LocalPrinterRecord printers[kPrinterCount] = {};
  for (int n = 0; n < kPrinterCount; ++n) GetLocalPrinterSettings(&printers[n], n, nullptr);
  Empty();
  auto failed = [&] {
    Empty();
    return 1;
  };
  if (LoadRestaurantRecords(options, setReader) != 0) return failed();
  ProductKeyCursor optionOf(options.Records(), options.Count());
  ProductKeyCursor setOf(setReader.Records(), setReader.Count());

  // The plan's records of each product, in the plan's order.
  std::unordered_map<uint32_t, std::vector<int>> recordsOf;
  // The product numbers of the plan in any warehouse: most products of a
  // warehouse are not, and need no look-up.
  std::bitset<65536> plannedNumber;
  bool warehouseUsed[kWarehouseCount] = {};
  for (int i = 0; i < plannedCount; ++i) {
    const HostEventProductRecord& p = planned[i];
    if (p.productId == 0 || p.warehouse < 0 || p.warehouse >= kWarehouseCount) continue;
    if (!IsEventProduct(p, static_cast<short>(p.warehouse), static_cast<short>(p.productId))) continue;
    warehouseUsed[p.warehouse] = true;
    recordsOf[Key(p.warehouse, p.productId)].push_back(i);
    plannedNumber.set(static_cast<uint16_t>(p.productId));
  }
  // Ordered so far of the product at the price, re-orders apart.
  auto ordered = [&](int warehouse, short productId, double price) {
    int64_t sum = 0;
    for (int l = 0; l < 3; ++l)
      for (int i = 0; orderLists[l] && i < orderCounts[l]; ++i) {
        const OrderItemRecord& x = orderLists[l][i];
        if (x.NrMag == warehouse && x.Identyfikator == productId && SamePrice(x.CenaBrutto, price) &&
            !(x.FlagiTow & kEventReorderCopy))
          sum += x.Ilosc;
      }
    return sum;
  };
  const bool withOrder = orderLists && orderCounts;

  namespace hp = host_product;
  const NameCase recase(settings_.letterCase);
  for (int w = 0; w < kWarehouseCount; ++w) {
    if (!warehouseUsed[w]) continue;
    char file[300] = {};
    void* scan = nullptr;
    if (productTable_ && productRecord_ && HostBuildRegisterFileName(w, file, "MMM", ".MGR", 103))
      scan = HostOpenRegisterScan(file, productTable_, 4);
    if (!scan) continue;
    // The products seen where the scan read them, many per call (no copy
    // into the record).
    constexpr int32_t kViewed = 128;
    const void* seen[kViewed];
    int32_t step = 0, given = 0, next = 0;
    bool full = false;
    for (;;) {
      if (next == given) {
        if ((step = HostViewScanRecords(scan, seen, kViewed)) <= 0) break;
        given = step;
        next = 0;
      }
      const auto* r = static_cast<const uint8_t*>(seen[next++]);
      int16_t id;
      int16_t group;
      std::memcpy(&id, r + hp::kProductId, sizeof id);
      std::memcpy(&group, r + hp::kGroup, sizeof group);
      if (id == 0) continue;
      const int g = GroupSlotOf(group);
      const auto found = plannedNumber.test(static_cast<uint16_t>(id)) ? recordsOf.find(Key(w, id)) : recordsOf.end();
      const std::vector<int> none;
      const std::vector<int>& mine = found == recordsOf.end() ? none : found->second;
      const bool inPlan = !mine.empty();
      const ProductOptionRecord* option = optionOf.Find(static_cast<short>(w), id);
      const ProductSetRecord* set = setOf.Find(static_cast<short>(w), id);
      if (set && !sets_.Append(*set, kSetGrowth)) {
        full = true;
        break;
      }
      // Records of the plan at one price make one entry with their summed
      // quantity; a product outside the plan is made once, at its own
      // prices, for group 449.
      for (size_t k = 0; k < (inPlan ? mine.size() : 1); ++k) {
        const HostEventProductRecord* e = inPlan ? &planned[mine[k]] : nullptr;
        int64_t plannedQuantity = 0;
        bool repeated = false;
        for (size_t j = 0; e && j < mine.size(); ++j) {
          const HostEventProductRecord& other = planned[mine[j]];
          if (!SamePrice(other.price, e->price)) continue;
          if (j < k) repeated = true;
          plannedQuantity += other.quantity;
        }
        if (repeated) continue;
        const int64_t served = e && withOrder ? ordered(w, id, e->price) : 0;
        const bool fullyServed = withOrder && served >= plannedQuantity;
        EntryList& list = groups_[g];
        if (!list.entries.MakeRoom(kEntryGrowth) || !specials_.entries.MakeRoom(kEntryGrowth) ||
            !groups_[kReorderGroup].entries.MakeRoom(kEntryGrowth) ||
            !groups_[kEventLeftoverGroup].entries.MakeRoom(kEntryGrowth)) {
          full = true;
          break;
        }
        // The entry of the product at the plan's price and quantity; an
        // add-on also among the specials.
        auto make = [&](ProductEntry* entry, int64_t left) {
          FillProductEntry(entry, static_cast<short>(w), r);
          recase(entry->name);
          if (e) OnlyLevelOne(entry, e->price, e->netPrice);
          if (option) ApplyProductOptions(entry, *option);
          entry->flags |= kDiscountsLocked;
          entry->flags &= static_cast<uint16_t>(~kPriceByHand);
          entry->stock = static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(left, INT32_MAX), INT32_MIN));
          AddForcedPrinters(entry, printers, w, g);
          if (entry->type == 5 || entry->type == 6) OnlyLevelOne(entry, 0, 0);
          if (IsAddOnType(entry->type)) {
            specials_.entries.Append(*entry, kEntryGrowth);
            if (entry->type == 3) entry->type = 0;
          }
        };
        if (!e) {
          // Outside the plan (most of a warehouse): made in place among
          // the leftovers, where alone it goes.
          EntryList& leftovers = groups_[kEventLeftoverGroup];
          make(leftovers.entries.NextPlace(), 0);
          leftovers.entries.Count();
          continue;
        }
        ProductEntry entry;
        make(&entry, plannedQuantity - served);
        if (e->reorderKind == 2) {
          ProductEntry reorder = entry;
          OnlyLevelOne(&reorder, e->reorderPrice, e->reorderNetPrice);
          reorder.flags |= kEventReorderCopy;
          reorder.stock = 1000;
          groups_[kReorderGroup].entries.Append(reorder, kEntryGrowth);
        }
        if (fullyServed) groups_[kEventLeftoverGroup].entries.Append(entry, kEntryGrowth);
        if (!fullyServed && plannedQuantity != 0) list.entries.Append(entry, kEntryGrowth);
      }
      if (full) break;
    }
    HostCloseRegisterScan(scan);
    if (full) return failed();
    if (step < 0) {
      // A product file read only in part would offer part of the plan.
      ReportUnreadRegister("LoadEventCatalogue", file);
      return failed();
    }
  }
  int counts[kGroupCount];
  for (int g = 0; g < kGroupCount; ++g) counts[g] = groups_[g].count();
  groups.Reload(counts, 1);
  return 0;
}

bool ChoosePartyFromCatalogue(PartyEvent* out) {
  MESORA_TRACE(-281078);
  CImprezaMesoraDialog events;
  if (events.LoadEvents(0) < 0) {
    ShowMessageBox("Uwaga", "Nie można odczytać listy imprez."_mz, 0x3C008);
    return false;
  }
  if (events.ChooseEvent(0) == 0) return false;
  const HostEventRecord* e = events.ChosenEvent();
  if (!e || !out) return false;
  out->id = e->id;
  out->status = e->status;
  out->table = e->table;
  PutText(out->name, FieldText(e->name).c_str());
  return true;
}

bool SetPartyStatusInCatalogue(int32_t id, int16_t status) {
  MESORA_TRACE(-281079);
  CImprezaMesoraDialog events;
  if (events.SetEventStatus(id, status) == 0) return true;
  ShowMessageBox("Uwaga", "Nie można zapisać stanu imprezy."_mz, 0x3C008);
  return false;
}

}  // namespace mesora
