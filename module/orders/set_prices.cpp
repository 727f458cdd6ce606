// Prices of sets from their component lines: the catalogue prices and
// values of a set's components on an order, and the price of a set whose
// components the guest chooses.
#include <cmath>

#include "module/inc/trace.h"
#include "module/orders/sets.h"
#include "module/orders/zamowienie.h"
#include "module/products/product_catalogue.h"

namespace mesora {
namespace {

bool IsComponentLine(const OrderItemRecord& l) {
  return (l.Status & (kItemSetComponent | kItemSetMain)) == kItemSetComponent && !(l.Status & kItemCancelled);
}

}  // namespace

double SumSetLinePrices(const OrderItemRecord* lines, int count, int setNumber, int priceIndex, int skip,
                        CTowaryGastro* catalogue) {
  MESORA_TRACE(-320601);
  if (!lines || !catalogue || priceIndex < 0 || priceIndex > 9) return 0;
  double value = 0;
  int seen = 0;
  for (int i = 0; i < count; ++i) {
    const OrderItemRecord& l = lines[i];
    if (l.NrZestawu != setNumber || !IsComponentLine(l)) continue;
    if (skip > 0 && ++seen <= skip) continue;
    if (const ProductEntry* p = catalogue->FindProduct(l.Identyfikator, l.NrMag)) value += p->pricesB[priceIndex];
  }
  return value;
}

double SumSetComponentValues(const OrderItemRecord* lines, unsigned count, int setNumber) {
  MESORA_TRACE(-320602);
  double value = 0;
  for (unsigned i = count; lines && i-- > 0;)
    if (lines[i].NrZestawu == setNumber && IsComponentLine(lines[i])) value += lines[i].WartoscBrutto;
  return value;
}

}  // namespace mesora
