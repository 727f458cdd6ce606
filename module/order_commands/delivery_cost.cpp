// The delivery-cost line of a delivery order and the fixed-cost lines an
// order must carry when it is finished.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/core/register_catalogue.h"
#include "module/delivery/na_wynos.h"
#include "module/inc/money.h"
#include "module/inc/trace.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {
namespace {

// Searches lists 0 to 2 in order and returns the first match, or null. The pointer leads into the
// list itself, so writes change the order directly.
OrderItemRecord* FindCostLine(CZamowienie& z, int product, int warehouse) {
  for (int list = 0; list < 3; ++list)
    for (int i = 0; i < z.counts[list] && z.lists[list]; ++i) {
      OrderItemRecord& l = z.lists[list][i];
      if (l.Identyfikator == product && l.NrMag == warehouse) return &l;
    }
  return nullptr;
}

// A new line of the product with quantity 1 at its first price level, made
// by the order engine in the current line record (no stock check) and
// appended to the current list (the zone's cost replaces the price when
// given). 1 when the engine refuses the line or the list cannot grow.
int AddCostLine(CZamowienie2& z, ProductEntry& p, const double* zoneCost) {
  if (z.PrepareLineFromProduct(&p, 1000, 0, 0) != 0) return 1;
  RegisterDescriptor* d = ModuleDescriptor(1270);
  auto* l = d ? static_cast<OrderItemRecord*>(d->currentRecord) : nullptr;
  if (!l) return 1;
  if (zoneCost) {
    // The zone's price belongs to no price level, so the level mask is cleared before the line is
    // recalculated.
    l->CenaBrutto = l->CenaBezRabatu = *zoneCost;
    l->NrCeny = 0;
  }
  RecalcOrderItem(l, 0);
  return z.InsertItem(-1, l) < 0 ? 1 : 0;
}

ProductEntry* FindCostProduct(CTowaryGastro* catalogue, int product, int warehouse) {
  if (!catalogue) return nullptr;
  const auto id = static_cast<short>(product);
  const auto mag = static_cast<short>(warehouse);
  if (ProductEntry* p = catalogue->FindProduct(id, mag)) return p;
  return catalogue->FindInGroup(0, id, mag);  // group 0 holds a copy of every product
}

}  // namespace

// Returns 0 when the cost line was repriced, added, or not needed because delivery is free, and 1
// when it could not be made. Zone 0 means no zone, and the product's own catalogue price applies.
int CZamowienie2::AddDeliveryCostByZone(int zone, int free) {
  MESORA_TRACE(-311301);
  CKlasaNaWynos delivery;
  const int product = opcje.Data().deliveryProduct;
  const int warehouse = opcje.Data().deliveryWarehouse;
  if (!delivery.Bound() || product == 0) return 1;
  const DeliveryZoneRecord* found = nullptr;
  if (zone != 0) {
    delivery.LoadDeliveryZones();
    found = delivery.FindZone(zone);
    if (!found) {
      ShowMessageBox("Uwaga"_mz,
                     "Nie można znaleźć strefy o podanym numerze\nKoszt dostawy nie zostanie dodany do zamówienia."_mz,
                     0x3C008);
      return 1;
    }
  }
  const double threshold = opcje.Data().global.deliveryCostThreshold;
  if (std::fabs(threshold) >= kZero) {
    double sum = 0;
    for (int list = 0; list < 3; ++list)
      for (int i = 0; i < counts[list] && lists[list]; ++i) {
        const OrderItemRecord& l = lists[list][i];
        // The cost line is left out of the sum, or the fee could make itself free: goods of 95 and
        // a fee of 10 would pass a threshold of 100.
        if (l.Identyfikator == product && l.NrMag == warehouse) continue;
        sum += l.WartoscBrutto;
      }
    // The sum must exceed the threshold: with 100, a sum of 120 is free and exactly 100 still
    // pays. The caller's own free request is not withdrawn below it.
    if (sum - threshold > kZero) free = 1;
  }
  ProductEntry* entry = FindCostProduct(catalogue, product, warehouse);
  // An existing line is repriced instead of a second one being added, so the command can be
  // repeated. When free, the line stays with price 0.
  if (OrderItemRecord* line = FindCostLine(*this, product, warehouse)) {
    if (free) {
      line->CenaBezRabatu = line->CenaBrutto = 0;
    } else if (found) {
      line->CenaBezRabatu = line->CenaBrutto = found->deliveryCost;
    } else if (entry) {
      line->CenaBrutto = entry->pricesB[0];
      line->CenaBezRabatu = entry->listPrices[0];
    }
    line->NrCeny = 0;
    RecalcOrderItem(line, 0);
    return 0;
  }
  if (free) return 0;
  // The entry is needed even when the zone sets the price, because the line is built from the
  // product.
  if (!entry) {
    ShowMessageBox("Uwaga"_mz,
                   "Zdefiniowany towar będący kosztem dostawy nie został odnaleziony\nw liście dostępnych towarów i "
                   "nie będzie dopisany do rachunku."_mz,
                   0x3C008);
    return 1;
  }
  const double cost = found ? found->deliveryCost : 0;
  return AddCostLine(*this, *entry, found ? &cost : nullptr);
}

// Returns 0 when the order is in step or the cost is free and has no line, 1 when the catalogue
// lacks the product, 2 when none is given, 3 when adding failed, and 4 when an existing line's
// value changed.
int CZamowienie2::EnsureFixedCostItem(int product, int warehouse, int free) {
  MESORA_TRACE(-311302);
  if (product == 0) return 2;
  ProductEntry* entry = FindCostProduct(catalogue, product, warehouse);
  if (OrderItemRecord* line = FindCostLine(*this, product, warehouse)) {
    const double before = line->WartoscBrutto;
    if (free) {
      line->CenaBezRabatu = line->CenaBrutto = 0;
    } else if (entry) {
      line->CenaBrutto = entry->pricesB[0];
      line->CenaBezRabatu = entry->listPrices[0];
    }
    // Quantities are in thousandths, so this puts the line back to one piece whatever was there
    // before.
    line->Ilosc = 1000;
    line->NrCeny = 0;
    RecalcOrderItem(line, 0);
    // The value is compared with the one read before repricing, so a changed quantity is noticed
    // as well as a changed price.
    return std::fabs(line->WartoscBrutto - before) >= kZero ? 4 : 0;
  }
  if (free) return 0;
  if (!entry) return 1;
  return AddCostLine(*this, *entry, nullptr) == 0 ? 0 : 3;
}

}  // namespace mesora
