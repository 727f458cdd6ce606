// The order window's delivery command: the delivery form edits the order's
// header, and the window takes back what the form confirmed (and the
// customer's discount).
#include "hostapi/dialogs.h"
#include "module/orders/rachunki.h"
#include "module/delivery/delivery_form.h"
#include "module/delivery/regular_customers.h"
#include "module/inc/order_records.h"
#include "module/inc/trace.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {

int CZamowienie2::EditDeliveryData() {
  MESORA_TRACE(-311320);
  OrderHeaderRecord* h = CRachunki::Current();
  CopyToHeader(h);
  ContractorRecord customer{};
  if (EditHeaderDelivery(h, DeliveryFormFlagsOf(&windowOperator), &customer) != 1) return dialogs::kHandled;
  // A customer with a discount of his own: the order's is kept when asked.
  const int32_t discount = DiscountAfterDelivery(cardDiscount, customer.discount);
  if (discount != cardDiscount) {
    ApplyDiscountWithCap(discount, nullptr);
    cardDiscount = discount;
  }
  LoadHeaderFields();
  const bool delivery = (status & kOrderTakeaway) != 0;
  SetDeliveryButton(delivery ? 1 : 0);
  AddDeliveryCostByZone(zoneNumber, 0);
  return dialogs::kShowData;
}

}  // namespace mesora
