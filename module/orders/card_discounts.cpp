// The customer card's group discounts (host register 213) and the payment
// amounts of a bill paid partly with points.
#include "module/orders/card_discounts.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "hostapi/host_slots.h"
#include "module/inc/money.h"
#include "module/inc/trace.h"
#include "module/orders/zamowienie.h"

namespace mesora {
namespace {

// Both discount passes below search this one register with the same card key; the lookup mode, 0
// for percents and 1 for amounts, decides which record comes back.
constexpr int kCardRegister = 213;
constexpr int kGroupValues = 451;

// Money is stored x 10,000, so the division gives hundredths for the host to round: 123456 goes in
// as 1234.56, and the result is scaled back.
double R2(double money) { return HostRoundMoney(money / 100.0, 1) * 100.0; }

#pragma pack(push, 1)
// Packed because the values start at byte 6; default alignment would move them to byte 8 and shift
// each group's value.
struct CardGroupRecord {
  uint8_t head[6];
  int32_t values[kGroupValues];  // from byte 6
};
#pragma pack(pop)
static_assert(sizeof(CardGroupRecord) == 6 + 4 * kGroupValues);

// The record is cleared first, so a null key or a failed lookup leaves zeros rather than stack
// contents.
bool FindCardRecord(const char* key, int mode, CardGroupRecord& out) {
  std::memset(&out, 0, sizeof out);
  return key && HostFindRecordByKey(kCardRegister, key, &out, static_cast<int>(sizeof out), mode) == 1;
}

// A group outside 0..450 gives 0, that is no discount. The copy by bytes is needed because the
// packed values are not aligned for a direct int32_t read.
int32_t GroupValue(const CardGroupRecord& r, int group) {
  int32_t v = 0;
  if (group >= 0 && group < kGroupValues) std::memcpy(&v, &r.values[group], sizeof v);
  return v;
}

// Puts the original price back into both price fields and clears the flag, so a second call
// changes nothing.
void DropPromotionPrice(OrderItemRecord& l) {
  if (!(l.Status2 & kItem2PromotionPrice)) return;
  l.CenaBrutto = l.CenaOryginalna;
  l.CenaBezRabatu = l.CenaOryginalna;
  l.Status2 &= static_cast<uint16_t>(~kItem2PromotionPrice);
}

// The discount percent (thousandths) that leaves `value` of `full` price.
double PercentLeaving(double value, double full) { return full > 0 ? (full - value) * 100.0 / full : 0; }

}  // namespace

// Without a card record the lines stay untouched. With one, each line's Rabat is overwritten, also
// by 0 when its group has no discount, but a promotion price gives way only to a discount other
// than 0.
bool CZamowienie::ApplyGroupDiscountPercents(const char* cardKey) {
  MESORA_TRACE(-312301);
  CardGroupRecord r;
  if (!FindCardRecord(cardKey, 0, r)) return false;
  for (int list = 0; list < 3; ++list)
    for (int i = 0; i < counts[list] && lists[list]; ++i) {
      OrderItemRecord& l = lists[list][i];
      l.Rabat = GroupValue(r, l.Grupa);
      if (l.Rabat != 0) DropPromotionPrice(l);
      RecalcOrderItem(&l, 1);
    }
  return true;
}

// Turns an amount into the percent that Rabat holds. A value of 2500 becomes 25000 (2.50); on a
// base of 200000 (20.00) that is 12.5 percent, stored as 12500. A base of 0 or less gives 0.
bool CZamowienie::ApplyGroupDiscountAmounts(const char* cardKey, int perLine) {
  MESORA_TRACE(-312302);
  CardGroupRecord r;
  if (!FindCardRecord(cardKey, 1, r)) return false;
  for (int list = 0; list < 3; ++list)
    for (int i = 0; i < counts[list] && lists[list]; ++i) {
      OrderItemRecord& l = lists[list][i];
      const double amount = 10.0 * GroupValue(r, l.Grupa);
      if (std::fabs(amount) >= kZero) DropPromotionPrice(l);
      // Read after the promotion price is dropped, since that rewrites CenaBezRabatu.
      const double base = perLine ? l.WartoscBezRabatu : l.CenaBezRabatu;
      l.Rabat = static_cast<int32_t>(std::lround(PercentLeaving(base - amount, base) * 1000.0));
      RecalcOrderItem(&l, 1);
    }
  return true;
}

void BillPaymentsFromItems(BillPaymentAmounts& bill, const CZamowienie& order, int32_t points, double pointValue,
                           const void* card) {
  MESORA_TRACE(-312303);
  double& a = bill.pay[0];
  double& c = bill.pay[2];
  a = c = bill.pay[3] = bill.pay[4] = 0;
  for (int list = 0; list < 3; ++list)
    for (int i = 0; i < order.counts[list] && order.lists[list]; ++i) {
      const OrderItemRecord& l = order.lists[list][i];
      const double v = R2(l.WartoscBrutto);
      if (HostCardGroupWithoutPoints(l.Grupa, card))
        a += v;
      else
        c += v;
    }
  const double worth = R2(std::fabs(static_cast<double>(points)) * pointValue);
  // What the points cannot cover moves from C to A, so their sum stays the same. With C at 80000
  // and points worth 50000, C becomes 50000 and A gains 30000.
  if (c - worth > kZero) {
    a += c - worth;
    c = worth;
  }
}

void BillPaymentTakeFrom(double& payment, double& remaining) {
  if (payment < remaining) {
    remaining -= payment;
    payment = 0;
  } else {
    payment -= remaining;
    remaining = 0;
  }
}

void BillPaymentsSetAmount(BillPaymentAmounts& bill, double amount, OrderHeaderRecord* header) {
  MESORA_TRACE(-312304);
  if (amount - bill.total > kZero) {
    for (double& p : bill.pay) p = 0;
    bill.pay[2] = amount;
  } else {
    double left = amount;
    // C is left out of the sources because it receives the amount. E comes last, so it is touched
    // only when the others do not suffice.
    for (int k : {0, 1, 3, 5, 6, 7, 4}) {
      if (left <= 0) break;
      BillPaymentTakeFrom(bill.pay[k], left);
    }
    bill.pay[2] = std::fmin(bill.pay[2] + amount, bill.total);
  }
  if (header) header->SposobPlatnosci = 0;
}

}  // namespace mesora
