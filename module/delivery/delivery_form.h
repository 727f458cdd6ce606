#pragma once
// The delivery data of one order: the form 31875 (`CKlasaNaWynos`, declared
// with its zones in na_wynos.h) and the entry the order window, the bill and
// the order-contents list call.
#include <cstdint>

#include "module/delivery/na_wynos.h"

namespace mesora {

struct OrderHeaderRecord;
struct ContractorRecord;

// Edits the delivery data of an order header: 1 when the form was
// confirmed (the header, the customer and the outputs updated), 0 when it
// was cancelled (nothing changed). Zone number 0 is no zone; a zone that is
// not loaded shows as none. A payment code the form has no row for stays
// as it was unless another row is chosen.
int EditOrderDelivery(int32_t* customer, int16_t* driver, int16_t* zone, int16_t* payment, uint16_t formFlags,
                      OrderHeaderRecord* header, ContractorRecord* customerCopy);

// The same over the header's own fields (customer, driver, zone and
// payment are packed in it): 1 confirmed, 0 cancelled.
int EditHeaderDelivery(OrderHeaderRecord* header, uint16_t formFlags, ContractorRecord* customerCopy);

struct WaiterRecord;
// The form flags an operator opens the form with: his rights word "Do
// domu" (its low bits lock the driver fields); none without an operator.
uint16_t DeliveryFormFlagsOf(const WaiterRecord* op);
// The header's delivery data on the form the operator opens (the bill's
// BillDeliveryForm): 1 confirmed, 0 cancelled.
int EditDeliveryAsOperator(OrderHeaderRecord* header, const WaiterRecord* op);

// The order's whole-order discount after the form brought a customer
// (thousandths of a percent; the customer's is in hundredths): an order
// that had one of its own and gets another is asked "Czy zachować rabat
// %.2f%%?"; kept on yes, else the customer's.
int32_t DiscountAfterDelivery(int32_t orderDiscount, int32_t customerDiscount);

// F8 of an order's contents: a delivery order is asked "na wynos" or "na
// miejscu" first (the latter drops the delivery flags), then the form
// edits the header; after it the flags follow whether the header has a
// customer. 1 when the header changed, 0 when not.
int OrderContentsTakeaway(OrderHeaderRecord* header, uint16_t formFlags);

// The customer's sales documents of kinds 1, 3, 5 and 50 ("MMM" + number +
// ".KON") in dialog 31910: its end code (0 when there is no customer).
int ShowCustomerHistory(int32_t customer);

// The form's text fields trimmed of trailing blanks.
void TrimRight(char* text);

struct CallRecord;
// Where "Poprzedni telefon" takes the newest call from (the day's call log;
// tests put their own calls here).
using LastCallSource = int (*)(CallRecord* out);
LastCallSource& LastCallSourceHook();

}  // namespace mesora
