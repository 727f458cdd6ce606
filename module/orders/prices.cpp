// Prices of order lines: price levels, the price chooser, discounts and
// markups on one line, on a list and on the whole order, and the capped
// discount of the customer card.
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
#include "module/orders/zamowienie2.h"

namespace mesora {
namespace {

constexpr double kGrosz = 100.0;  // 0.01 in money x 10,000

double R2(double money) { return HostRoundMoney(money / 100.0, 1) * 100.0; }

bool SpecialPriced(const OrderItemRecord& l) { return (l.ZnacznikiCennika & kItemSpecialPriceList) != 0; }
bool DiscountLocked(const OrderItemRecord& l) { return (l.FlagiTow & kProductDiscountLocked) != 0; }
bool FrozenPrice(const OrderItemRecord& l) { return (l.Status3 & kItem3FrozenPrice) != 0; }
bool Separator(const OrderItemRecord& l) { return (l.Status & kItemCourseSeparator) != 0; }

// The lines a whole-order discount may change.
bool EligibleForDiscountAll(const OrderItemRecord& l, int setNumber) {
  if (DiscountLocked(l) || SpecialPriced(l) || l.Vat == kVatNeverDiscounted) return false;
  if (setNumber != 0 && (l.NrZestawu != setNumber || (l.Status & kItemSetMain))) return false;
  return true;
}

template <typename F>
void ForEachLine(CZamowienie& z, F f) {
  for (int list = 0; list < 3; ++list)
    for (int i = 0; i < z.counts[list] && z.lists[list]; ++i) f(z.lists[list][i]);
}

void ApplyPercent(CZamowienie& z, int32_t percent, int setNumber) {
  ForEachLine(z, [&](OrderItemRecord& l) {
    if (!EligibleForDiscountAll(l, setNumber)) return;
    l.Rabat = percent;
    if (std::fabs(l.CenaBezRabatu) < kZero) l.CenaBezRabatu = l.CenaBrutto;
    RecalcOrderItem(&l, 1);
  });
}

bool RestrictedAfterPreBill(const WaiterRecord* op, const CZamowienie& z) {
  return op && (op->rights[3] & kRightNoChangeAfterPreBill) && z.PreBillPrinted();
}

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

void ShowMaxDiscountRefusal(const WaiterRecord* op, int wholeOrderWording) {
  MESORA_TRACE(-312101);
  const double maximum = op ? std::round(op->maxDiscount / 1000.0) : 0;
  if (wholeOrderWording)
    ShowMessageBoxF("Uwaga"_mz, "Brak uprawnień do rabatu proc.(maks.: %.3g%%)\nZmień w uprawnieniach operatora."_mz,
                    0x3C008, maximum);
  else
    ShowMessageBoxF("Uwaga"_mz, "Brak uprawnień do rabatu proc.(max: %.3g%%)\nZmień w uprawnieniach operatora."_mz,
                    0x3C008, maximum);
}

void ShowPreBillRefusal() {
  MESORA_TRACE(-312102);
  Warn("Nie masz uprawnień do zmiany ceny\npo wydruku rachunku wstępnego."_mz);
}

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
    l.CenaBezRabatu = p->listPrices[level];
    RecalcOrderItem(&l, 1);
  });
}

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
      missing = true;
      continue;
    }
    l.NrCeny = static_cast<uint16_t>(1u << level);
    l.CenaBrutto = useListPrices ? p->listPrices[level] : p->pricesB[level];
    l.CenaBezRabatu = l.CenaBrutto;
    l.Status &= static_cast<uint16_t>(~kItemPriceNotEntered);
    RecalcOrderItem(&l, 0);
  }
  if (missing) Warn("Nie znaleziono produktu w bazie. Cena\njednego z produktów pozostanie bez zmian."_mz);
  return 0;
}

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
    if ((l.Status & (kItemSetComponent | kItemSetMain)) != kItemSetComponent || l.NrZestawu != setMain->NrZestawu)
      continue;
    ProductEntry* p = FindLineProduct(catalogue, l);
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
    catalogue->UpdateSetPrices(p);
  } else {
    // A pizza-type set is priced from its components: no typed price.
    typed = ((op.rights[3] & kRightNoTypedPrice) || (line->FlagiTow & kPizzaSet)) ? 0 : 1;
    if (p->priceFlags & kItem3FrozenPrice) typed = 0;
    if (p->flags & kPriceByHand) typed = 1;
  }
  char name[sizeof line->Nazwa + 1] = {};
  std::memcpy(name, line->Nazwa, sizeof line->Nazwa);
  char title[200];
  std::snprintf(title, sizeof title, "Cena dla %s"_mz, name);
  double typedPrice = 0;
  const int answer = HostChoosePrice(title, p->pricesB, op.allowedPrices, typed, &typedPrice);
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
  if (pricedSet) line->CenaBezRabatu = line->CenaBrutto = 0;
  RecalcOrderItem(line, 0);
  return 0;
}

// ---- Discounts and markups of the window ----

int CZamowienie2::SetLineDiscount(int index, const WaiterRecord* op) {
  MESORA_TRACE(-312108);
  if (currentList < 0 || currentList >= kOrderLists || index < 0 || index >= counts[currentList]) return 1;
  OrderItemRecord& l = lists[currentList][index];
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
  const auto percent = static_cast<int32_t>(std::lround(value * 1000.0));
  if (percent > op->maxDiscount) {
    ShowMaxDiscountRefusal(op, 0);
    return 1;
  }
  l.Rabat = percent;
  RecalcOrderItem(&l, 1);
  return 0;
}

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
    l.Rabat = mode ? -percent : percent;
    RecalcOrderItem(&l, 1);
  }
  return 0;
}

// ---- Discounts over the whole order ----

double CZamowienie::DiscountAll(int32_t value, int showMessages, int mode, const WaiterRecord* op, int addToExisting,
                                int setNumber) {
  MESORA_TRACE(-312110);
  discountRefusedByMaximum = false;
  if (RestrictedAfterPreBill(op, *this)) {
    if (showMessages) ShowPreBillRefusal();
    return 1;
  }
  if (showMessages && AuthoriseByOtherOperator(op)) return 1;
  if (mode == 0) {
    // A percentage given for an operator stays within his maximum.
    if (op && value > op->maxDiscount) {
      if (showMessages) ShowMaxDiscountRefusal(op, 0);
      discountRefusedByMaximum = true;
      return 1;
    }
    ApplyPercent(*this, value, setNumber);
    return 0;
  }
  double amount = value;
  if (showMessages && !HostInputMoney("Podaj kwotę rabatu"_mz, &amount)) return 0;
  // A typed amount below zero would be a markup that no limit checks: the
  // waiter's markups go through "Narzut całość".
  if (showMessages && R2(amount) < -kZero) {
    Warn("Kwota rabatu nie może być ujemna."_mz);
    return 0;
  }
  if (std::fabs(R2(amount)) < kZero) {
    ApplyPercent(*this, 0, setNumber);
    return 0;
  }
  double b = 0, a = 0;
  ForEachLine(*this, [&](OrderItemRecord& l) {
    if (!EligibleForDiscountAll(l, setNumber)) return;
    b += R2(l.WartoscBezRabatu);
    a += R2(l.WartoscBrutto);
  });
  if (b < kZero) return 0;  // nothing that could be discounted
  const double d = addToExisting ? b - a : 0;
  if (b - (d + amount) < 0) amount = b - d;
  const auto percent = static_cast<int32_t>((d + amount) / b * 100.0 * 1000.0);
  if (op && percent > op->maxDiscount) {
    if (showMessages) ShowMaxDiscountRefusal(op, 1);
    discountRefusedByMaximum = true;
    return 0;
  }
  ApplyPercent(*this, percent, setNumber);
  double c = 0;
  ForEachLine(*this, [&](OrderItemRecord& l) {
    if (EligibleForDiscountAll(l, setNumber)) c += R2(l.WartoscBrutto);
  });
  if (std::fabs(b - c) < kZero && showMessages)
    Warn("Niemożliwe nadanie rabatu kwotowego\nw podanej wartości."_mz);
  double e = R2((b - c) - (d + amount));
  const double step = e > 0 ? kGrosz : -kGrosz;
  while (std::fabs(e) >= kZero) {
    const double before = e;
    for (int list = 0; list < 3 && std::fabs(e) >= kZero; ++list) {
      for (int i = 0; i < counts[list] && lists[list] && std::fabs(e) >= kZero; ++i) {
        OrderItemRecord& l = lists[list][i];
        if (!EligibleForDiscountAll(l, setNumber)) continue;
        const int32_t oldRabat = l.Rabat;
        const double v0 = R2(l.WartoscBrutto);
        const int32_t newRabat =
            l.CenaBezRabatu > 0
                ? static_cast<int32_t>((l.CenaBezRabatu - (l.CenaBrutto + step)) / l.CenaBezRabatu * 100.0 * 1000.0)
                : 0;
        if (newRabat > 100000) continue;
        l.Rabat = newRabat;
        RecalcOrderItem(&l, 1);
        const double v1 = R2(l.WartoscBrutto);
        if (std::fabs(v1 - v0) > std::fabs(e) + kZero) {
          l.Rabat = oldRabat;
          RecalcOrderItem(&l, 1);
        } else {
          e = R2(e - (v1 - v0));
        }
      }
    }
    if (std::fabs(e - before) < kZero) {
      if (showMessages)
        ShowMessageBoxF("Uwaga"_mz, "Nie można udzielić rabatu o wartości %.2f.\nUdzielono więc na kwotę %.2f"_mz,
                        0x3C008, amount / 10000.0, std::fabs(amount + e) / 10000.0);
      break;
    }
  }
  return amount + e;
}

double CZamowienie::DiscountDialog(int mode, int flags, const WaiterRecord* op) {
  MESORA_TRACE(-6890001);
  if (mode != kDiscountByAmount) return 0;
  return DiscountAll(0, 1, kDiscountByAmount, op, flags & 1, 0);
}

int CZamowienie::ApplyDiscountWithCap(int32_t percent, const double* cap) {
  MESORA_TRACE(-312111);
  auto eligible = [](const OrderItemRecord& l) { return !SpecialPriced(l) && !DiscountLocked(l); };
  double g = 0;
  ForEachLine(*this, [&](OrderItemRecord& l) {
    if (eligible(l)) g += R2(l.WartoscBezRabatu - l.WartoscBrutto);
  });
  int result = 0;
  if (cap && g > *cap + kZero) {
    result |= 1;
    for (int list = 0; list < 3 && g > *cap + kZero; ++list)
      for (int i = counts[list] - 1; i >= 0 && lists[list] && g > *cap + kZero; --i) {
        OrderItemRecord& l = lists[list][i];
        if (!eligible(l)) continue;
        const double v0 = l.WartoscBrutto;
        l.Rabat = 0;
        RecalcOrderItem(&l, 1);
        g -= R2(l.WartoscBrutto - v0);
      }
  }
  ForEachLine(*this, [&](OrderItemRecord& l) {
    if (!eligible(l)) return;
    const int32_t oldRabat = l.Rabat;
    const double v0 = l.WartoscBrutto;
    l.Rabat = percent;
    RecalcOrderItem(&l, 1);
    if (!cap) return;
    const double change = R2(v0 - l.WartoscBrutto);
    if (g + change <= *cap + kZero) {
      g += change;
      return;
    }
    l.Rabat = oldRabat;
    RecalcOrderItem(&l, 1);
    const double restored = l.WartoscBrutto;
    if (l.Ilosc != 0) l.CenaBrutto -= (*cap - g) * 1000.0 / l.Ilosc;
    RecalcOrderItem(&l, 0);
    g += R2(restored - l.WartoscBrutto);
    result |= 2;
  });
  return result;
}

}  // namespace mesora
