#pragma once
// The status word of an order (the open-bill header's status word) and the
// state record of a table or order button: one order as the button shows it.
#include <cstddef>
#include <cstdint>

#include "module/inc/order_records.h"

namespace mesora {

// Bits of an order's status word, one per check box of the order status
// dialog. The bits that order taking sets are the constants of
// order_records.h, named in the comments here.
enum OrderStateFlags : uint32_t {
  // 0x1 kOrderKitchen: items to prepare
  // 0x2 kOrderHandedOut: all items served
  // 0x4 kOrderPrinted: printed in the kitchen or bar
  // 0x8 kOrderPrintAgain: the kitchen must print again
  kOrderFromInternet = 0x10,        // an internet order
  // 0x20 kOrderPreBill: the pre-bill was printed
  kOrderKitchenReady = 0x40,        // the kitchen reported the order ready
  kOrderDishCarried = 0x80,         // the dish was carried to the table
  // 0x100 kOrderTakeaway: a takeaway ("do domu") order
  kOrderTakeawayUnsettled = 0x200,  // takeaway not settled with the driver
  kOrderItemTakeaway = 0x400,       // one of the items is to take away
  kOrderTakeawayOnTheWay = 0x800,   // takeaway on the way
  kOrderClosedByDocument = 0x1000,  // finished with a receipt, invoice or issue document
  kOrderCashOrLoginRecord = 0x2000, // a cash in/out or waiter login record
  kOrderFiscalised = 0x4000,        // fiscalised
  kOrderFinishedWaiting = 0x8000,   // finished, waiting for fulfilment
  kOrderSentByEmail = 0x10000,      // sent by e-mail
};

#pragma pack(push, 1)
// 270 bytes. A record whose opening time is 0 is empty. Texts are in the
// module code page, NUL-terminated.
struct TableButtonState {
  uint32_t status;           // +0   OrderStateFlags
  int64_t openedAt;          // +4   opening time, seconds since 1970 (local calendar time)
  double amount;             // +12  order amount in currency units (value / 10,000)
  int32_t orderNumber;       // +20
  int32_t hall;              // +24
  int32_t driver;            // +28  delivery driver number
  int32_t hotelReservation;  // +32  non-zero: charged to a hotel room
  int64_t secondTime;        // +36  opening date with the header's second time text
  char label[31];            // +44  the waiter's name, at most 30 characters
  char description[21];      // +75  the order description, at most 20
  char takeawayAddress[26];  // +96  delivery address and customer, at most 25
  char takeawaySymbol[17];   // +122 telephone, at most 16
  char remark[121];          // +139 the order summary, at most 120
  int64_t takeawayTime;      // +260 delivery time, 0 = none
  int16_t deliveryMode;      // +268
};
#pragma pack(pop)

static_assert(sizeof(TableButtonState) == 270);
static_assert(offsetof(TableButtonState, openedAt) == 4);
static_assert(offsetof(TableButtonState, amount) == 12);
static_assert(offsetof(TableButtonState, orderNumber) == 20);
static_assert(offsetof(TableButtonState, hotelReservation) == 32);
static_assert(offsetof(TableButtonState, label) == 44);
static_assert(offsetof(TableButtonState, description) == 75);
static_assert(offsetof(TableButtonState, takeawayAddress) == 96);
static_assert(offsetof(TableButtonState, takeawaySymbol) == 122);
static_assert(offsetof(TableButtonState, remark) == 139);
static_assert(offsetof(TableButtonState, takeawayTime) == 260);
static_assert(offsetof(TableButtonState, deliveryMode) == 268);

}  // namespace mesora
