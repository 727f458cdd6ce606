// The order window's price commands: price levels of the order, of a list,
// of a line's add-ons and a set's components, the price chooser, and the
// discount or markup of one line or of a list.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/login/authorise.h"
#include "module/operators/kelner.h"
#include "module/core/messages.h"
#include "module/inc/money.h"
#include "module/inc/trace.h"
#include "module/orders/defined_discounts.h"
#include "module/orders/sets.h"
#include "module/orders/zamowienie.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {
namespace {

// Reprices order lines and sets their discounts or markups. A price command finds the line's
// product in the catalogue, writes the price of one of ten levels into the line and then calls
// RecalcOrderItem; a discount command writes Rabat and ends the same way. The second argument of
// that call is 1 where only CenaBezRabatu or Rabat was written, and 0 where CenaBrutto was written
// as well. NrCeny holds the level as a single bit, so level 3 is stored as 0x0008.
constexpr double kGrosz = 100.0;  // 0.01 in money x 10,000

bool SpecialPriced(const OrderItemRecord& l) { return (l.ZnacznikiCennika & kItemSpecialPriceList) != 0; }
bool DiscountLocked(const OrderItemRecord& l) { return (l.FlagiTow & kProductDiscountLocked) != 0; }
bool FrozenPrice(const OrderItemRecord& l) { return (l.Status3 & kItem3FrozenPrice) != 0; }
bool Separator(const OrderItemRecord& l) { return (l.Status & kItemCourseSeparator) != 0; }

// Visits lists 0 to 2 in order and passes over a list whose pointer is null. A return inside f
// ends the work on that one line only, and the walk goes on.
template <typename F>
void ForEachLine(CZamowienie& z, F f) {
  for (int list = 0; list < 3; ++list)
    for (int i = 0; i < z.counts[list] && z.lists[list]; ++i) f(z.lists[list][i]);
}

// A null operator counts as unrestricted; otherwise both the rights bit and a printed pre-bill are
// needed to restrict.
bool RestrictedAfterPreBill(const WaiterRecord* op, const CZamowienie& z) {
  return op && (op->rights[3] & kRightNoChangeAfterPreBill) && z.PreBillPrinted();
}

// Goes from the narrowest match to the widest, and an add-on not found among the specials is still
// looked up as an ordinary product. The result is null without a catalogue or when every search
// fails, so callers must test it before reading prices.
ProductEntry* FindLineProduct(CTowaryGastro* catalogue, const OrderItemRecord& l) {
  if (!catalogue) return nullptr;
  if (l.Status & kItemAddOn)
    if (ProductEntry* p = catalogue->FindSpecial(l.Identyfikator, l.NrMag)) return p;
  if (ProductEntry* p = catalogue->FindProduct(l.Identyfikator, l.NrMag)) return p;
  // The line's own group, then group 0 that holds a copy of every product.
  if (ProductEntry* p = catalogue->FindInGroup(l.Grupa, l.Identyfikator, l.NrMag)) return p;
  return catalogue->FindInGroup(0, l.Identyfikator, l.NrMag);
}

void Warn(const char* text) { ShowMessageBox("Uwaga"_mz, text, 0x3C008); }

}  // namespace

// ---- Price levels ----

void CZamowienie2::SetPriceLevelAll(int level) {
  MESORA_TRACE(-312103);
  if (level < 0 || level > 9) return;
  ForEachLine(*this, [&](OrderItemRecord& l) {
    if ((l.Status2 & kItem2NoPriceLevel) || Separator(l)) return;
    ProductEntry* p = FindLineProduct(catalogue, l);
    if (!p) {
      char name[sizeof l.Nazwa + 1] = {};
      std::memcpy(name, l.Nazwa, sizeof l.Nazwa);
      ShowMessageBoxF("Uwaga"_mz, "Nie można zmienić poziomu cenowego\ndla %s"_mz, 0x3C008, name);
      return;
    }
    l.NrCeny = static_cast<uint16_t>(1u << level);
    // Only the price before discount is written here, which is why the recalculation runs with 1.
    // Rabat itself is left as it was.
    l.CenaBezRabatu = p->listPrices[level];
    RecalcOrderItem(&l, 1);
  });
}

// Returns 1 only for the pre-bill refusal. A level outside 0 to 9, a bad list and products that
// were not found all give 0, so 0 does not prove that a line changed.
int CZamowienie2::SetPriceLevelCurrentList(int level, int useListPrices) {
  MESORA_TRACE(-312104);
  if (level < 0 || level > 9) return 0;
  // The pre-bill restriction holds for the price levels as for every other
  // change of price.
  if (RestrictedAfterPreBill(&windowOperator, *this)) {
    ShowPreBillRefusal();
    return 1;
  }
  if (currentList < 0 || currentList >= kOrderLists) return 0;
  bool missing = false;
  for (int i = 0; i < counts[currentList] && lists[currentList]; ++i) {
    OrderItemRecord& l = lists[currentList][i];
    if ((l.Status2 & kItem2NoPriceLevel) || SpecialPriced(l) || Separator(l)) continue;
    ProductEntry* p = FindLineProduct(catalogue, l);
    if (!p) {
      // The miss is only noted, so the remaining lines are still repriced and the waiter gets one
      // message after the loop, however many products were missing.
      missing = true;
      continue;
    }
    l.NrCeny = static_cast<uint16_t>(1u << level);
    l.CenaBrutto = useListPrices ? p->listPrices[level] : p->pricesB[level];
    l.CenaBezRabatu = l.CenaBrutto;
    // ChangeLinePrice exempts lines with this flag from its after-kitchen refusal, so the flag has
    // to go once the line has a price.
    l.Status &= static_cast<uint16_t>(~kItemPriceNotEntered);
    RecalcOrderItem(&l, 0);
  }
  if (missing) Warn("Nie znaleziono produktu w bazie. Cena\njednego z produktów pozostanie bez zmian."_mz);
  return 0;
}

// Gives the add-ons of a main line that line's price level. They are recognised by sharing its
// NrTowaru within the current list, so number 0 is turned away: it would match any add-on that
// also carries 0.
void CZamowienie2::SetAddOnsPriceLevel(const OrderItemRecord* mainLine) {
  MESORA_TRACE(-312105);
  if (!mainLine || (mainLine->Status & kItemAddOn) || mainLine->NrTowaru == 0) return;
  if (currentList < 0 || currentList >= kOrderLists) return;
  const int level = PriceLevelFromMask(mainLine->NrCeny);
  bool missing = false;
  for (int i = 0; i < counts[currentList] && lists[currentList]; ++i) {
    OrderItemRecord& l = lists[currentList][i];
    if (!(l.Status & kItemAddOn) || l.NrTowaru != mainLine->NrTowaru || &l == mainLine) continue;
    ProductEntry* p = FindLineProduct(catalogue, l);
    if (!p) {
      missing = true;
      continue;
    }
    l.NrCeny = static_cast<uint16_t>(1u << level);
    l.CenaBrutto = p->pricesB[level];
    l.CenaBezRabatu = p->listPrices[level];
    l.Status &= static_cast<uint16_t>(~kItemPriceNotEntered);
    RecalcOrderItem(&l, 0);
  }
  if (missing) Warn("Nie znaleziono produktu w bazie. Cena\njednego z produktów pozostanie bez zmian."_mz);
}

void CZamowienie2::SetComponentsPriceLevel(const OrderItemRecord* setMain) {
  MESORA_TRACE(-312106);
  if (!setMain || currentList < 0 || currentList >= kOrderLists) return;
  const int level = PriceLevelFromMask(setMain->NrCeny);
  for (int i = 0; i < counts[currentList] && lists[currentList]; ++i) {
    OrderItemRecord& l = lists[currentList][i];
    // Both bits are masked but only the component bit may be set, so a line that also carries
    // kItemSetMain is left out.
    if ((l.Status & (kItemSetComponent | kItemSetMain)) != kItemSetComponent || l.NrZestawu != setMain->NrZestawu)
      continue;
    ProductEntry* p = FindLineProduct(catalogue, l);
    // Unlike the add-ons' version, a component without a product keeps its price and no message is
    // shown.
    if (!p) continue;
    l.NrCeny = static_cast<uint16_t>(1u << level);
    l.CenaBrutto = p->pricesB[level];
    l.CenaBezRabatu = p->listPrices[level];
    l.Status &= static_cast<uint16_t>(~kItemPriceNotEntered);
    RecalcOrderItem(&l, 0);
  }
}

// ---- One line's price ----

int CZamowienie2::ChangeLinePrice(OrderItemRecord* line) {
  MESORA_TRACE(-312107);
  if (!line) return 1;
  const WaiterRecord& op = windowOperator;
  if (RestrictedAfterPreBill(&op, *this)) {
    ShowPreBillRefusal();
    return 1;
  }
  if ((op.rights[3] & kRightNoChangeAfterKitchen) && (line->Status & kItemPrinted) &&
      !(line->Status & kItemPriceNotEntered)) {
    Warn("Nie masz uprawnień do zmiany ceny\npo wydruku w kuchni."_mz);
    return 1;
  }
  ProductEntry* p = nullptr;
  if (catalogue) {
    // The line's own group is searched first here, while FindLineProduct tries FindProduct before
    // the group; that helper serves as the fallback.
    if (line->Status & kItemAddOn)
      p = catalogue->FindSpecial(line->Identyfikator, line->NrMag);
    else
      p = catalogue->FindInGroup(line->Grupa, line->Identyfikator, line->NrMag);
    if (!p) p = FindLineProduct(catalogue, *line);
  }
  if (!p) return 1;
  const bool pricedSet = p->type == 5 || p->type == 6;
  int typed = 0;
  if (pricedSet) {
    // The set's prices are refreshed before the chooser below reads them from pricesB.
    catalogue->UpdateSetPrices(p);
  } else {
    // A pizza-type set is priced from its components: no typed price.
    typed = ((op.rights[3] & kRightNoTypedPrice) || (line->FlagiTow & kPizzaSet)) ? 0 : 1;
    // The order of these two tests matters: kPriceByHand comes last, so it allows a typed price
    // even when the operator's rights or the frozen flag had just set typed to 0.
    if (p->priceFlags & kItem3FrozenPrice) typed = 0;
    if (p->flags & kPriceByHand) typed = 1;
  }
  // The extra zero byte ends the name even when it fills the whole field.
  char name[sizeof line->Nazwa + 1] = {};
  std::memcpy(name, line->Nazwa, sizeof line->Nazwa);
  char title[200];
  std::snprintf(title, sizeof title, "Cena dla %s"_mz, name);
  double typedPrice = 0;
  const int answer = HostChoosePrice(title, p->pricesB, op.allowedPrices, typed, &typedPrice);
  // Answers 0 to 9 are a price level, 10 is a typed price, and anything else leaves the line
  // alone. A typed price does not touch NrCeny, so the line keeps the level bit it had before.
  if (answer >= 0 && answer <= 9) {
    line->CenaBezRabatu = p->listPrices[answer];
    line->NrCeny = static_cast<uint16_t>(1u << answer);
    line->CenaBrutto = p->pricesB[answer];
  } else if (answer == 10) {
    line->CenaBezRabatu = typedPrice;
    line->CenaBrutto = typedPrice;
  } else {
    return 1;
  }
  line->Status &= static_cast<uint16_t>(~kItemPriceNotEntered);
  // Sets of types 5 and 6 keep the chosen level in NrCeny but carry no price on the main line,
  // just as AddSetToOrder enters them. The zeros must be in place before the recalculation.
  if (pricedSet) line->CenaBezRabatu = line->CenaBrutto = 0;
  RecalcOrderItem(line, 0);
  return 0;
}

// ---- Discounts and markups of the window ----

int CZamowienie2::SetLineDiscount(int index, const WaiterRecord* op) {
  MESORA_TRACE(-312108);
  if (currentList < 0 || currentList >= kOrderLists || index < 0 || index >= counts[currentList]) return 1;
  OrderItemRecord& l = lists[currentList][index];
  // The line's own locks are tested before anything about the operator, so nobody is asked to
  // authorise a discount the line cannot take.
  if (FrozenPrice(l) || DiscountLocked(l)) {
    Warn("Ten produkt ma zakaz zmiany rabatu!"_mz);
    return 1;
  }
  if (SpecialPriced(l)) {
    Warn("Dla tego produktu zastosowano promocję z cenników specjalnych.\nNie można mu zmienić rabatu."_mz);
    return 1;
  }
  if (!op) op = &windowOperator;
  if (RestrictedAfterPreBill(op, *this)) {
    ShowPreBillRefusal();
    return 1;
  }
  if (AuthoriseByOtherOperator(op)) return 1;
  double value = l.Rabat / 1000.0;
  if (!HostInputNumber("Rabat na pozycję"_mz, &value, 0, 99.999, 3)) return 1;
  // Rabat is kept in thousandths of a percent: 12.5 typed becomes 12500. Rounding keeps a product
  // that falls just under a whole number from losing a unit. The limit is in the same unit and may
  // be reached exactly, so 12500 passes a maxDiscount of 12500 but not one of 12499.
  const auto percent = static_cast<int32_t>(std::lround(value * 1000.0));
  if (percent > op->maxDiscount) {
    ShowMaxDiscountRefusal(op, 0);
    return 1;
  }
  l.Rabat = percent;
  RecalcOrderItem(&l, 1);
  return 0;
}

// A nonzero mode means a markup. The typed value replaces the Rabat of the lines it reaches and is
// not added to it.
int CZamowienie2::SetListDiscountPercent(int mode) {
  MESORA_TRACE(-312109);
  const WaiterRecord* op = &windowOperator;
  if (RestrictedAfterPreBill(op, *this)) {
    ShowPreBillRefusal();
    return 1;
  }
  if (AuthoriseByOtherOperator(op)) return 1;
  double value = 0;
  if (!HostInputNumber(mode ? "Podaj procent narzutu"_mz : "Podaj procent rabatu"_mz, &value, 0, 99.999, 3)) return 1;
  const auto percent = static_cast<int32_t>(std::lround(value * 1000.0));
  if (percent > op->maxDiscount) {
    ShowMaxDiscountRefusal(op, 0);
    return 1;
  }
  if (currentList < 0 || currentList >= kOrderLists) return 1;
  for (int i = 0; i < counts[currentList] && lists[currentList]; ++i) {
    OrderItemRecord& l = lists[currentList][i];
    if (SpecialPriced(l) || FrozenPrice(l) || Separator(l)) continue;
    // A markup is a negative discount, so 10 percent is stored as -10000. The operator's limit was
    // compared before the sign was applied and therefore bounds markups too.
    l.Rabat = mode ? -percent : percent;
    RecalcOrderItem(&l, 1);
  }
  return 0;
}

}  // namespace mesora
