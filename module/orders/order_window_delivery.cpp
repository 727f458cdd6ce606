// The order window's delivery command: the delivery form edits the order's
// header, and the window takes back what the form confirmed.
#include "hostapi/dialogs.h"
#include "module/billing/rachunki.h"
#include "module/delivery/delivery_form.h"
#include "module/inc/order_records.h"
#include "module/inc/trace.h"
#include "module/orders/zamowienie2.h"

namespace mesora {

int CZamowienie2::EditDeliveryData() {
  MESORA_TRACE(-311320);
  OrderHeaderRecord* h = CRachunki::Current();
  CopyToHeader(h);
  // The header's fields are packed: the form works on copies of them.
  int32_t customer = h->IdentKon;
  int16_t driver = h->NrKierowcy, zone = h->NrStrefy, payment = h->SposobPlatnosci;
  if (EditOrderDelivery(&customer, &driver, &zone, &payment, 0, h, nullptr) != 1) return dialogs::kHandled;
  h->IdentKon = customer;
  h->NrKierowcy = driver;
  h->NrStrefy = zone;
  h->SposobPlatnosci = payment;
  LoadHeaderFields();
  const bool delivery = (status & kOrderTakeaway) != 0;
  SetDeliveryButton(delivery ? 1 : 0);
  AddDeliveryCostByZone(zoneNumber, 0);
  return dialogs::kShowData;
}

}  // namespace mesora
