// From a product entry to an order line; the component sum behind
// CTowaryGastro::UpdateSetPrices.
#include "module/products/order_line.h"

#include <cstring>

#include "hostapi/host_slots.h"
#include "module/inc/trace.h"

namespace mesora {

void CopyProductEntryToRecord(OrderItemRecord* line, const ProductEntry* entry) {
  MESORA_TRACE(-2960);
  if (!line || !entry) return;
  OrderItemRecord& l = *line;
  const ProductEntry& e = *entry;
  HostCopyText(l.Nazwa, e.name, 120);
  PutText(l.Symbol, e.symbol);
  HostCopyText(l.Jm, e.unit, 5);
  HostCopyText(l.PKWIU, e.classification, 14);
  PutText(l.Plu, e.code);
  l.NrMag = e.warehouse;
  l.Grupa = e.group;
  l.Kategoria = static_cast<uint16_t>(e.category);
  l.Vat = static_cast<uint16_t>(e.vat);
  l.Drukarki = e.printers;
  l.FlagiTow = static_cast<int16_t>(e.flags);
  l.TypTow = e.type;
  l.MaxSkladnikow = static_cast<uint16_t>(e.maxComponents);
  l.DarmoweSkladniki = static_cast<uint16_t>(e.freeComponents);
  l.Status3 = e.priceFlags;
  l.Rabat = e.defaultDiscount;
  l.KlasaGtu = static_cast<uint32_t>(e.classificationClass);
  l.WartoscHosta1 = static_cast<uint32_t>(e.hostValue1);
  l.WartoscHosta2 = static_cast<uint32_t>(e.hostValue2);
  // Built from nothing, so no earlier Status bit survives: an entry with kHasPrinters and
  // kSoldByWeight, not an add-on, gives kItemKitchen | 0x0020.
  uint16_t status = (e.flags & kHasPrinters) ? kItemKitchen : kItemNoPreparation;
  if (e.flags & kPriceByHand) status |= 0x0010;
  if (e.flags & kSoldByWeight) status |= 0x0020;
  if (e.flags & kWeightConfirmation) status |= 0x1000;
  if (e.flags & kAddOnsMandatory) status |= 0x0400;
  if (IsAddOnType(e.type)) status |= kItemAddOn;
  l.Status = status;
  // Added to what Status2 already holds, unlike Status above.
  if (e.promotionMarks & 1) l.Status2 |= 0x2000;
}

int SumSetComponentPrices(const ProductSetRecord* record, ProductEntry* set, CTowaryGastro* catalogue) {
  MESORA_TRACE(-2961);
  if (!record || !set || !catalogue) return 0;
  // A set of type 18 keeps its own price as the base: 10 with counted components of 4 and 5 gives
  // 19, where another type gives 9.
  if (set->type != 18) {
    for (int k = 0; k < 10; ++k) set->pricesA[k] = set->pricesB[k] = 0;
  }
  int counted = 0;
  int missing = 0;
  for (const ComponentSlot& slot : record->slots) {
    // Skipped before counting, so empty and optional slots use up none of the free allowance.
    if (slot.productId == 0 || (slot.flags & kComponentOptional)) continue;
    ++counted;
    // Slot order decides which are free: with freeComponents 2 and prices 3, 4 and 5, only the 5
    // is added. Free ones are not looked up, so they cannot count as missing.
    if (set->freeComponents != 0 && counted <= set->freeComponents) continue;
    const ProductEntry* c = catalogue->FindProduct(slot.productId, slot.warehouse);
    if (!c) {
      ++missing;
      continue;
    }
    for (int k = 0; k < 10; ++k) {
      set->pricesA[k] += c->pricesA[k];
      set->pricesB[k] += c->pricesB[k];
    }
  }
  // Components that were found stay summed in the set even when this is negative.
  return -missing;
}

namespace {
// Adapts the argument order to the catalogue's callback and drops the count of missing components.
void SumForCatalogue(CTowaryGastro* catalogue, const ProductSetRecord* record, ProductEntry* set) {
  SumSetComponentPrices(record, set, catalogue);
}
// The catalogue prices its component sets with the order engine's sum.
[[maybe_unused]] const bool g_summerSet = (SetComponentPriceSummer() = &SumForCatalogue, true);
}  // namespace

}  // namespace mesora
