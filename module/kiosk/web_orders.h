#pragma once
// Internet orders: each order the host's internet-order service hands over
// becomes an open bill with its lines, the customer's delivery data, a
// table of the reserved range and a ticket in the kitchen.
#include <cstddef>
#include <cstdint>

namespace mesora {

class CTowaryGastro;

#pragma pack(push, 1)
// The service's settings record (the fields the module reads; the other
// bytes are the service's own).
struct WebOrderSettingsRecord {
  uint8_t reserved0[6];
  uint8_t keepFlags;         // 6   bit 1 catalogue name, bit 2 catalogue printers
  uint8_t reserved7[106];
  char unit[6];              // 113 unit of lines without a product
  uint16_t vat;              // 119
  uint16_t printers;         // 121 default kitchen printer mask
  int16_t firstTable;        // 123 (0 = no range)
  int16_t lastTable;         // 125 (0 = no range)
  int16_t rangeHall;         // 127
  uint8_t unmappedFlags;     // 129 bit 0 leave out, bit 1 warn
  uint8_t reserved130[3];
  uint8_t alertFlags;        // 133
  uint8_t reserved134;
  char alertSound[301];      // 135
  int16_t lastTableGiven;    // 436
  int32_t substituteProduct; // 438
  int16_t substituteStore;   // 442
  uint8_t reserved444[4];
};
#pragma pack(pop)
static_assert(sizeof(WebOrderSettingsRecord) == 448);
static_assert(offsetof(WebOrderSettingsRecord, keepFlags) == 6 && offsetof(WebOrderSettingsRecord, unit) == 113);
static_assert(offsetof(WebOrderSettingsRecord, vat) == 119 && offsetof(WebOrderSettingsRecord, printers) == 121);
static_assert(offsetof(WebOrderSettingsRecord, firstTable) == 123 && offsetof(WebOrderSettingsRecord, rangeHall) == 127);
static_assert(offsetof(WebOrderSettingsRecord, unmappedFlags) == 129 &&
              offsetof(WebOrderSettingsRecord, alertFlags) == 133);
static_assert(offsetof(WebOrderSettingsRecord, alertSound) == 135 &&
              offsetof(WebOrderSettingsRecord, lastTableGiven) == 436);
static_assert(offsetof(WebOrderSettingsRecord, substituteProduct) == 438 &&
              offsetof(WebOrderSettingsRecord, substituteStore) == 442);

// Element sizes of the service's two lists and their grow step.
inline constexpr int kWebOrderSize = 1579;
inline constexpr int kWebOrderLineSize = 540;
inline constexpr int kWebListGrowth = 20;

// Offsets of the fields read from an order and from a line.
namespace web_order {
inline constexpr int kAddress = 0, kName = 51, kPhone = 152, kNote = 173, kDescription = 736, kTime = 987,
                     kDay = 996, kMethod = 1005, kZone = 1007, kTaxId = 1009, kMomentGiven = 1023, kPayment = 1569,
                     kHall = 1571, kTable = 1575;
}
namespace web_line {
inline constexpr int kOrder = 0, kItem = 4, kName = 8, kNote = 49, kQuantity = 172, kValue = 180, kProduct = 188,
                     kWarehouse = 192, kAddOn = 196, kSubstitute = 198, kDiscount = 206, kFlags = 210;
}

// Answers of ImportInternetOrder besides 0 (booked).
inline constexpr int kWebNoSuchOrder = -1;
inline constexpr int kWebNotSaved = -2;  // the lines or the header could not be stored: nothing booked

// Books order `index` of the lists as a new open bill of the operator;
// ident gets its identifier. 0, kWebNoSuchOrder or kWebNotSaved.
int ImportInternetOrder(int index, void* orders, void* lines, int op, int* ident, CTowaryGastro* catalogue);

// The menu entry "~Z~amówienia internetowe": fetches and books orders
// until the service is off, the user cancels or the waiting is cancelled.
int ProcessInternetOrders();
// The same as the host's menu calls it. 0.
int MenuInternetOrders(int parameter);

// The start screen's F3 "Zamówienia z internetu" for the logged-in
// operator (op: its position in the operators list, as the order window
// takes it): books the waiting orders and opens each on the order screen
// or sends it to the kitchen as the service says. 0.
int ProcessInternetOrdersFromStartScreen(short* op, int operatorNumber, CTowaryGastro* catalogue);

// The table the reserved range gives an order without one (the range's
// counter advanced in the record): 0 when the record has no range.
int NextRangeTable(WebOrderSettingsRecord* settings);

}  // namespace mesora
