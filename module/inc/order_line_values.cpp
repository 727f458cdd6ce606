/*
 * Recomputes one order line in place, in an order that matters: price or discount first, then the
 * quantities a cancellation changes, then the values multiplied from both, and last the kitchen
 * flags, which compare the final quantities.
 */
#include "module/inc/order_line_values.h"

#include <cmath>

#include "hostapi/host_slots.h"
#include "module/inc/money.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

// Money (x 10,000) to the grosz (100 units) with the host's rounding.
double ToGrosz(double money) { return HostRoundMoney(money / 100.0, 1) * 100.0; }

}  // namespace

void RecalcOrderItem(OrderItemRecord* item, int priceFromDiscount) {
  MESORA_TRACE(-3102);
  if (!item) return;
  OrderItemRecord& l = *item;
  // 1. Price or discount.
  if (priceFromDiscount && !(l.Status3 & kItem3FrozenPrice)) {
    l.CenaBrutto = ToGrosz((100.0 - l.Rabat / 1000.0) * l.CenaBezRabatu * 0.01);
  } else if (std::fabs(l.CenaBezRabatu) >= kZero) {
    // Also reached for a frozen price. List price 200000 and price 180000 give 20000 * 100000 /
    // 200000 = 10000, that is 10%; a near-zero list price leaves Rabat unchanged.
    l.Rabat = static_cast<int32_t>(HostRoundMoney((l.CenaBezRabatu - l.CenaBrutto) * 100000.0 / l.CenaBezRabatu, 1));
  }
  // 2. Cancellation.
  if (l.Status & kItemCancelled) {
    l.Ilosc = 0;
    l.IloscKuchnia = 0;
  } else {
    l.IloscStorno = 0;
  }
  // 3. Values.
  l.WartoscBrutto = ToGrosz(l.Ilosc * l.CenaBrutto / 1000.0);
  l.WartoscStorno = ToGrosz(l.IloscStorno * l.CenaBrutto / 1000.0);
  l.WartoscBezRabatu = ToGrosz(l.Ilosc * l.CenaBezRabatu / 1000.0);
  if (l.Status & kItemDeducted) l.WartoscOdjeta = ToGrosz(l.Ilosc * l.CenaBrutto / 1000.0);
  // 4. Date and time of entry.
  if (!l.Data[0]) {
    char date[16] = {};
    HostTodayDate(date);
    PutText(l.Data, date);
    if (!l.Godz[0]) {
      char time[16] = {};
      HostCurrentTime(time);
      PutText(l.Godz, time);
    }
  }
  // 5. Kitchen flags.
  if (l.Status & kItemKitchen) {
    if (l.IloscKuchnia != 0) l.Status |= kItemPrinted;
    // A line of 2000 with 1000 sent must print again; a cancelled one has both at 0, so that flag
    // is cleared while kItemPrinted keeps its earlier state.
    if (l.Ilosc != l.IloscKuchnia)
      l.Status |= kItemPrintAgain;
    else
      l.Status &= static_cast<uint16_t>(~kItemPrintAgain);
  } else {
    l.Status &= static_cast<uint16_t>(~(kItemPrinted | kItemPrintAgain));
    l.Status |= kItemNoPreparation;
  }
}

}  // namespace mesora
