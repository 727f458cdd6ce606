// Sets in an order: a set entering the current list as its main line and
// components (or, for an auxiliary set, as plain lines), the numbering of
// set lines, and the pricing of a set by its components.
#include "module/orders/sets.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/core/register_catalogue.h"
#include "module/inc/money.h"
#include "module/inc/trace.h"
#include "module/orders/order_line_lists.h"
#include "module/orders/zamowienie.h"
#include "module/products/product_catalogue.h"

namespace mesora {
namespace {

double ToGrosz(double money) { return HostRoundMoney(money / 10000.0, 100) * 10000.0; }

}  // namespace

ProductEntry* FindComponentInGroups(CTowaryGastro* catalogue, short productId, short warehouse) {
  MESORA_TRACE(-311110);
  if (!catalogue) return nullptr;
  if (ProductEntry* p = catalogue->FindInGroup(-1, productId, warehouse)) return p;
  for (int g = 0; g < kGroupSlots; ++g)
    if (ProductEntry* p = catalogue->FindInGroup(g, productId, warehouse)) return p;
  return nullptr;
}

int PriceLevelFromMask(int mask) {
  MESORA_TRACE(-311101);
  for (int n = 0; n < 10; ++n)
    if (mask & (1 << n)) return n;
  return 0;
}

double SetExtraComponentsValue(const OrderItemRecord* lines, int count, int setNumber, int level, int freeCount,
                               CTowaryGastro* catalogue) {
  MESORA_TRACE(-311102);
  return SumSetLinePrices(lines, count, setNumber, level, freeCount, catalogue);
}

// ---- Set pricing of the order ----

void CZamowienie::PriceSetComponentsWithFree(const OrderItemRecord* main, CTowaryGastro* catalogue, int list) {
  MESORA_TRACE(-311104);
  if (!main || list < 0 || list >= kOrderLists || main->DarmoweSkladniki == 0) return;
  const int freeCount = main->DarmoweSkladniki;
  const int level = PriceLevelFromMask(main->NrCeny);
  int seen = 0;
  ForSetLines(lists[list], counts[list], main->NrZestawu, [&](OrderItemRecord& l) {
    if (l.Status & kItemSetMain) return;
    ++seen;  // a component whose product is gone still takes its free place
    const ProductEntry* p = catalogue ? catalogue->FindProduct(l.Identyfikator, l.NrMag) : nullptr;
    if (p) l.CenaBrutto = l.CenaBezRabatu = p->listPrices[level];
    if (seen <= freeCount) l.CenaBrutto = l.CenaBezRabatu = 0;
  });
}

double CZamowienie::SetComponentsCatalogueValue(short setNumber, int level, int freeCount, CTowaryGastro* catalogue,
                                                int list) {
  MESORA_TRACE(-311105);
  if (list < 0 || list >= kOrderLists) return 0;
  return SetExtraComponentsValue(lists[list], counts[list], setNumber, level, freeCount, catalogue);
}

void CZamowienie::PriceSetByComponents(const OrderItemRecord* main, int discount, CTowaryGastro* catalogue,
                                       int list) {
  MESORA_TRACE(-311106);
  if (!main || list < 0 || list >= kOrderLists || !lists[list]) return;
  OrderItemRecord* lines = lists[list];
  const int count = counts[list];
  const int setNumber = main->NrZestawu;
  // One price column throughout: the set and its components at their list
  // prices of the main line's level, so happy hours change neither side
  // alone.
  const int level = PriceLevelFromMask(main->NrCeny);
  OrderItemRecord* mainLine = nullptr;
  double setPrice = 0;
  int32_t setDiscount = 0;
  ForSetLines(lines, count, setNumber, [&](OrderItemRecord& l) {
    const ProductEntry* p = catalogue ? catalogue->FindProduct(l.Identyfikator, l.NrMag) : nullptr;
    if (l.Status & kItemSetMain) {
      if (!mainLine) mainLine = &l;
      setPrice = p ? p->listPrices[level] : l.CenaBezRabatu;
      setDiscount = l.Rabat;
      return;
    }
    l.Rabat = 0;
    if (p) l.CenaBrutto = l.CenaBezRabatu = p->listPrices[level];
    RecalcOrderItem(&l, 0);
  });
  if (!mainLine) return;
  // The components together carry the set price as many times as the set
  // was ordered; each keeps its own quantity.
  const double target = ToGrosz(setPrice * mainLine->Ilosc / 1000.0);
  double value = 0;
  ForSetLines(lines, count, setNumber, [&](OrderItemRecord& l) {
    if (IsComponentOnly(l) && !(l.Status & kItemCancelled)) value += ToGrosz(l.WartoscBrutto);
  });
  if (value < kZero) return;  // nothing could carry the price: the main line keeps it
  mainLine->CenaBrutto = mainLine->CenaBezRabatu = 0;
  RecalcOrderItem(mainLine, 0);
  const double factor = target / value;
  ForSetLines(lines, count, setNumber, [&](OrderItemRecord& l) {
    if (!IsComponentOnly(l) || (l.Status & kItemCancelled)) return;
    l.CenaBrutto = ToGrosz(l.CenaBezRabatu * factor);
    RecalcOrderItem(&l, 0);
  });
  // What the rounding to the grosz left over goes to the components whose
  // quantity lets it be taken to the grosz.
  auto sum = [&] {
    double s = 0;
    ForSetLines(lines, count, setNumber, [&](OrderItemRecord& l) {
      if (IsComponentOnly(l) && !(l.Status & kItemCancelled)) s += ToGrosz(l.WartoscBrutto);
    });
    return s;
  };
  double rest = ToGrosz(target - sum());
  ForSetLines(lines, count, setNumber, [&](OrderItemRecord& l) {
    if (std::fabs(rest) < kZero || !IsComponentOnly(l) || (l.Status & kItemCancelled) || l.Ilosc <= 0) return;
    const double step = ToGrosz(rest * 1000.0 / l.Ilosc);
    if (std::fabs(step) < kZero || l.CenaBrutto + step < 0) return;
    l.CenaBrutto += step;
    RecalcOrderItem(&l, 0);
    rest = ToGrosz(target - sum());
  });
  const int32_t d = discount != 0 ? discount : setDiscount;
  ForSetLines(lines, count, setNumber, [&](OrderItemRecord& l) {
    l.CenaBezRabatu = l.CenaBrutto;
    l.Rabat = d;
    RecalcOrderItem(&l, 1);
  });
}

}  // namespace mesora
