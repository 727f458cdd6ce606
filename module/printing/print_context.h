#pragma once
// The print context: every value a print template's fields can show, built
// by a renderer for one print-out and changed by each line expanded.
#include <cstdint>

#include "module/inc/order_records.h"

namespace mesora {

#pragma pack(push, 1)
struct VatSlot {
  double amount;  // gross, scaled by 10,000
  int32_t code;   // 0 = empty slot, -1 the slot of the other codes
};

struct PrintContextRecord {
  char name[121];
  char symbol[17];
  double quantity;
  double previousQuantity;
  double increase;
  double quantityInList;  // thousandths
  double cancelledQuantity;
  double price;
  double value;
  double increaseValue;
  double ticketIncreaseTotal;
  char unit[6];
  double vatRate;
  int16_t warehouse;
  int16_t group;
  char date[11];
  char time[9];
  int16_t orderNumber;
  char operatorName[41];
  int16_t operatorNumber;
  int16_t hall;
  int16_t table;
  int16_t course;
  int16_t subCourse;
  char notes[41];
  double orderTotal;
  double exchangeRate;  // scaled by 10,000
  double priceInCurrency;
  double valueInCurrency;
  double totalInCurrency;
  char customerName[101];
  char customerAddress[51];
  char customerPhone[17];
  char customerNotes[61];
  char orderDescription[21];
  int16_t driver;
  int16_t room;
  int32_t deliveryWord;  // 0x8000 a test print
  int16_t delayMinutes;
  int16_t priceLevelMask;
  double listPrice;
  double listValue;
  char tableDescription[121];
  double discountPercent;
  double discountValue;
  double totalDiscount;
  int32_t multiplier;  // thousandths
  int16_t zone;
  int16_t declaredPayment;
  int16_t executedPayment;
  int16_t guests;
  char zoneName[41];
  double zonePrice;
  char startDate[11];
  char startTime[9];
  int16_t printerMask;
  VatSlot vat[5];
  double tip;
  int16_t deliveryKind;
  int32_t orderFlags;
  char deliveryHour[31];
  char deliveryDay[31];
};
#pragma pack(pop)
static_assert(sizeof(VatSlot) == 12);
static_assert(sizeof(PrintContextRecord) == 1025);

// Order total, total discount and the VAT slots over the lists given (the
// list of cancelled lines is not passed).
void FillPrintContextTotals(PrintContextRecord* context, const OrderItemRecord* const* lists, const int* counts,
                            int listCount);

}  // namespace mesora
