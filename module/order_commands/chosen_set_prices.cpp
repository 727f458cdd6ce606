// The order window's price of a set whose components the guest chooses.
#include "module/order_window/window_sets.h"

#include "module/inc/trace.h"
#include "module/orders/sets.h"
#include "module/order_window/zamowienie2.h"
#include "module/products/product_catalogue.h"

namespace mesora {

// Prices a set by adding to its catalogue price what the chosen components cost beyond the set's
// own. Returns 0 once a line took the price or when a special price list governs the set, which is
// then left alone, and -1 for bad arguments or no matching line.
int PriceSetFromChosenComponents(OrderItemRecord* main, OrderItemRecord* lines, int count, int level,
                                 CZamowienie2& window) {
  MESORA_TRACE(-320603);
  if (!main || level < 0 || level > 9) return -1;
  if (main->ZnacznikiCennika & kItemSpecialPriceList) return 0;
  CTowaryGastro* catalogue = window.catalogue;
  const int freeCount = main->DarmoweSkladniki;
  // A: the set's own components at the level, as the catalogue prices them.
  double own = 0;
  // Without a catalogue or a set definition this stays 0, and the whole chosen sum counts as
  // surplus.
  if (catalogue) {
    ProductEntry blank{};
    blank.productId = main->Identyfikator;
    blank.warehouse = main->NrMag;
    blank.freeComponents = static_cast<int16_t>(freeCount);
    if (catalogue->FindSet(blank.productId, blank.warehouse)) {
      catalogue->UpdateSetPrices(&blank);
      own = blank.pricesB[level];
    }
  }
  // B: the components chosen in the window's current list.
  const int list = window.currentList;
  const double chosen = list >= 0 && list < kOrderLists
                            ? SumSetLinePrices(window.lists[list], window.counts[list], main->NrZestawu, level,
                                               freeCount, catalogue)
                            : 0;
  const ProductEntry* product = catalogue ? catalogue->FindProduct(main->Identyfikator, main->NrMag) : nullptr;
  double price = product ? product->pricesB[level] : main->CenaBrutto;
  // Cheaper choices give nothing back: at a price of 20 with own 15, chosen 18 makes 23 and chosen
  // 12 leaves 20.
  if (chosen - own > 0) price += chosen - own;
  main->CenaBrutto = price;
  // The first main line with the same set and product numbers takes the price.
  for (int i = 0; lines && i < count; ++i) {
    OrderItemRecord& l = lines[i];
    if (l.NrZestawu != main->NrZestawu || l.NrTowaru != main->NrTowaru || !(l.Status & kItemSetMain)) continue;
    l.CenaBrutto = price;
    l.CenaBezRabatu = price;
    if (l.Rabat != 0) RecalcOrderItem(&l, 1);
    return 0;
  }
  return -1;
}

}  // namespace mesora
