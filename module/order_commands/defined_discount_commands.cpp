// The order window's command that offers the defined discounts.
#include "module/orders/defined_discounts.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/registers.h"
#include "module/login/authorise.h"
#include "module/core/register_catalogue.h"
#include "module/core/messages.h"
#include "module/core/register_scan.h"
#include "module/core/registers.h"
#include "module/core/register_files.h"
#include "module/inc/trace.h"
#include "module/order_window/zamowienie2.h"
#include "module/order_window/choosers.h"

namespace mesora {

uint16_t CZamowienie2::ChooseDefinedDiscount() {
  MESORA_TRACE(-312131);
  definedDiscounts.Load();
  const int row = RunWindowChooser(*this, 31, false);
  // Cancel, a negative row and row 0 all come back as 0, which ApplyDefinedDiscount takes as no
  // choice.
  return static_cast<uint16_t>(row == dialogs::kCancel || row < 0 ? 0 : row);
}

// Returns 0 after a discount has been passed on without refusal and 1 when nothing was chosen or a
// check stopped it.
int CZamowienie2::ApplyDefinedDiscount() {
  MESORA_TRACE(-312132);
  const uint16_t answer = ChooseDefinedDiscount();
  if (answer == 0) return 1;
  // The defined discounts are the operator's discounts too: the pre-bill
  // restriction, the second person's consent and the maximum discount hold.
  const WaiterRecord* op = &windowOperator;
  if ((op->rights[3] & kRightNoChangeAfterPreBill) && PreBillPrinted()) {
    ShowPreBillRefusal();
    return 1;
  }
  if (AuthoriseByOtherOperator(op)) return 1;
  // Row 1 passes a zero percentage, and definitions start at row 2, so answer 5 reads definition
  // 3.
  if (answer == 1) {
    DiscountAll(0, 0, 0, op, 0, 0);
    return 0;
  }
  const DiscountDefinitionRecord* def = definedDiscounts.At(answer - 2);
  if (!def) return 1;
  if (def->type == kDefinedPercent) {
    // A percentage can be compared with the operator's maximum before the order is touched.
    if (def->percent > op->maxDiscount) {
      ShowMaxDiscountRefusal(op, 0);
      return 1;
    }
    DiscountAll(def->percent, 0, 0, op, 0, 0);
    return 0;
  }
  // An amount is not compared here; DiscountAll leaves its verdict in discountRefusedByMaximum,
  // which therefore has to be read after the call.
  DiscountAll(static_cast<int32_t>(def->amount), 0, 1, op, 0, 0);
  if (discountRefusedByMaximum) {
    ShowMaxDiscountRefusal(op, 1);
    return 1;
  }
  return 0;
}

}  // namespace mesora
