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
#include "module/products/product_catalogue.h"

namespace mesora {
namespace {

constexpr double kGrosz = 100.0;  // 0.01 in money x 10,000

// Rounds money to whole grosze: 123456 goes to the host as 1234.56, and a rounded 1235 comes back
// as 123500.
double R2(double money) { return HostRoundMoney(money / 100.0, 1) * 100.0; }

bool SpecialPriced(const OrderItemRecord& l) { return (l.ZnacznikiCennika & kItemSpecialPriceList) != 0; }
bool DiscountLocked(const OrderItemRecord& l) { return (l.FlagiTow & kProductDiscountLocked) != 0; }
// The lines a whole-order discount may change.
bool EligibleForDiscountAll(const OrderItemRecord& l, int setNumber) {
  if (DiscountLocked(l) || SpecialPriced(l) || l.Vat == kVatNeverDiscounted) return false;
  // With a set number given, only that set's component lines qualify: other sets, loose lines and
  // the set's main line stay out.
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
    // A line that has no undiscounted price yet takes its present price as the base. This must
    // come before the recalculation, which works from the new percentage.
    if (std::fabs(l.CenaBezRabatu) < kZero) l.CenaBezRabatu = l.CenaBrutto;
    RecalcOrderItem(&l, 1);
  });
}

// Without an operator there is no one to restrict, so the answer is false.
bool RestrictedAfterPreBill(const WaiterRecord* op, const CZamowienie& z) {
  return op && (op->rights[3] & kRightNoChangeAfterPreBill) && z.PreBillPrinted();
}

void Warn(const char* text) { ShowMessageBox("Uwaga"_mz, text, 0x3C008); }

}  // namespace

void ShowMaxDiscountRefusal(const WaiterRecord* op, int wholeOrderWording) {
  MESORA_TRACE(-312101);
  // maxDiscount counts thousandths of a percent: 15000 is shown as 15.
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

// ---- Discounts over the whole order ----

double CZamowienie::DiscountAll(int32_t value, int showMessages, int mode, const WaiterRecord* op, int addToExisting,
                                int setNumber) {
  // Mode 0 takes value as a percentage in thousandths; any other mode takes it as an amount of
  // money. The percentage way answers 0 when applied, the amount way answers the discount really
  // given, and a refusal before either answers 1. discountRefusedByMaximum tells a refusal by the
  // operator's limit from other outcomes.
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
  // The given value is what the input starts from. Cancelling it leaves every line as it was.
  if (showMessages && !HostInputMoney("Podaj kwotę rabatu"_mz, &amount)) return 0;
  // A typed amount below zero would be a markup that no limit checks: the
  // waiter's markups go through "Narzut całość".
  if (showMessages && R2(amount) < -kZero) {
    Warn("Kwota rabatu nie może być ujemna."_mz);
    return 0;
  }
  // An amount of zero removes the discounts of the eligible lines.
  if (std::fabs(R2(amount)) < kZero) {
    ApplyPercent(*this, 0, setNumber);
    return 0;
  }
  // Over the eligible lines, b is the value without discounts and a the present value, each line
  // rounded to the grosz.
  double b = 0, a = 0;
  ForEachLine(*this, [&](OrderItemRecord& l) {
    if (!EligibleForDiscountAll(l, setNumber)) return;
    b += R2(l.WartoscBezRabatu);
    a += R2(l.WartoscBrutto);
  });
  if (b < kZero) return 0;  // nothing that could be discounted
  // The discount already there, kept when the new amount is to be added to it and replaced
  // otherwise.
  const double d = addToExisting ? b - a : 0;
  // The whole discount cannot exceed the value: with b 1000000, d 200000 and an amount of 900000,
  // the amount becomes 800000.
  if (b - (d + amount) < 0) amount = b - d;
  // With b 1000000 and 150000 to take off the result is 15000, which is 15%. The cast cuts smaller
  // fractions, one reason the sum may miss the amount and need the correction below.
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
  // How much more was taken off than wanted. A positive e means too much discount, so prices must
  // rise by a grosz; a negative one means they must fall.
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
        // The percentage that moves the unit price by one grosz: with a base of 100000, a price of
        // 85000 and a step of +100 it is about 14900.
        const int32_t newRabat =
            l.CenaBezRabatu > 0
                ? static_cast<int32_t>((l.CenaBezRabatu - (l.CenaBrutto + step)) / l.CenaBezRabatu * 100.0 * 1000.0)
                : 0;
        // 100000 is 100%; beyond it the price would drop below zero.
        if (newRabat > 100000) continue;
        l.Rabat = newRabat;
        RecalcOrderItem(&l, 1);
        const double v1 = R2(l.WartoscBrutto);
        // One grosz on the price moves the value by the quantity: a line of 5 pieces moves by 5
        // grosze. A step larger than what is left would overshoot, so it is undone.
        if (std::fabs(v1 - v0) > std::fabs(e) + kZero) {
          l.Rabat = oldRabat;
          RecalcOrderItem(&l, 1);
        } else {
          e = R2(e - (v1 - v0));
        }
      }
    }
    // A whole pass without progress means no line can take the rest, and without this exit the
    // loop would never end.
    if (std::fabs(e - before) < kZero) {
      if (showMessages)
        ShowMessageBoxF("Uwaga"_mz, "Nie można udzielić rabatu o wartości %.2f.\nUdzielono więc na kwotę %.2f"_mz,
                        0x3C008, amount / 10000.0, std::fabs(amount + e) / 10000.0);
      break;
    }
  }
  return amount + e;
}

// Handles only the amount way. Messages are on, so the 0 passed as value is just the starting
// figure of the input; bit 0 of flags adds to the existing discount.
double CZamowienie::DiscountDialog(int mode, int flags, const WaiterRecord* op) {
  MESORA_TRACE(-6890001);
  if (mode != kDiscountByAmount) return 0;
  return DiscountAll(0, 1, kDiscountByAmount, op, flags & 1, 0);
}

// Gives percent to the eligible lines while their total discount stays within the cap. The answer
// is a set of bits: 1 when earlier discounts already exceeded the cap, 2 when a line got only what
// was left of it. A null cap means no limit and answers 0.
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
    // Earlier discounts are dropped from the end of each list, list 0 first, only until the rest
    // fits under the cap.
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
    // Only the difference to the line's earlier discount counts, since g already includes that
    // one.
    const double change = R2(v0 - l.WartoscBrutto);
    if (g + change <= *cap + kZero) {
      g += change;
      return;
    }
    l.Rabat = oldRabat;
    RecalcOrderItem(&l, 1);
    const double restored = l.WartoscBrutto;
    // Spreads what is left of the cap over the quantity: 3000 left on 2000 thousandths takes 1500
    // off the unit price, so two pieces give 3000. A zero quantity is left out because it cannot
    // be divided by.
    if (l.Ilosc != 0) l.CenaBrutto -= (*cap - g) * 1000.0 / l.Ilosc;
    // The price was set directly here, so the recalculation gets 0, not the 1 passed after a
    // change of Rabat.
    RecalcOrderItem(&l, 0);
    g += R2(restored - l.WartoscBrutto);
    result |= 2;
  });
  return result;
}

}  // namespace mesora
