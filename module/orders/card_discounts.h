#pragma once
// The payment amounts of a bill as the points card fills them.
#include "module/inc/order_records.h"

namespace mesora {

class CZamowienie;

// The bill's eight payment amounts in their stored order A..H (money x
// 10,000; A the general payment, C the amount set by BillPaymentsSetAmount)
// and the bill total.
struct BillPaymentAmounts {
  double pay[8] = {};
  double total = 0;
};

// A and C from the order's lines for a points card: `points` points worth
// `pointValue` each; `card` is handed to the host's check of the groups the
// points may not pay for.
void BillPaymentsFromItems(BillPaymentAmounts& bill, const CZamowienie& order, int32_t points, double pointValue,
                           const void* card);
// Sets C to the amount, taking it from the other payments first; the
// header's payment method becomes 0 (not chosen).
void BillPaymentsSetAmount(BillPaymentAmounts& bill, double amount, OrderHeaderRecord* header);
// Lowers the payment by the remaining amount as far as it goes.
void BillPaymentTakeFrom(double& payment, double& remaining);

}  // namespace mesora
