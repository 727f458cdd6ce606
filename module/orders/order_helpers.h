#pragma once
// Helpers of the order object that stand outside its classes: the quick
// weighing dialog, the sales-document line of an order line, the split of
// an order and the quantity of a component of an auxiliary set.
#include <cstdint>

#include "hostapi/dialogs.h"
#include "module/inc/order_records.h"

namespace mesora {

// The quick weighing dialog (template 31866): one scanned or typed code of
// at most size - 1 characters into the caller's buffer.
class CSzybkieWczytanieWagiDialog : public WDialogBase {
 public:
  CSzybkieWczytanieWagiDialog(char* buffer, int size) : buffer_(buffer), size_(size) {}
  // 0 when closed with a code (possibly empty), 1 when cancelled.
  int ReadCode();

 private:
  char* buffer_;
  int size_;
};

// Sizes of the host's sales document.
inline constexpr int kDocumentHeaderSize = 1469;
inline constexpr int kDocumentLineSize = 515;

// Fills a host sales-document line (515 bytes) from an order line: name
// (2), symbol (123), quantity (140, thousandths), unit (144), price (150),
// VAT code (166), discount (184), warehouse text (188), flags (200), list
// price (204), warehouse (509), product (511); the caller numbers it (513).
void OrderItemToDocumentLine(void* line, const OrderItemRecord* item, int serviceFlag);
inline constexpr int kDocumentLineQuantityOffset = 140;
inline constexpr int kDocumentLinePriceOffset = 150;
// Where the spare line handed to the host with an order carries the
// caller's extra value (i32).
inline constexpr int kDocumentLineExtraOffset = 479;

// The quantity of one component of an auxiliary set ordered `setQuantity`
// times: component quantity x set quantity / 1000, in 64 bits; a
// component without a quantity of its own (sets converted from the older
// parameters) counts 1000. Clamped to the 32-bit range.
int32_t AuxiliaryComponentQuantity(int32_t componentQuantity, int32_t setQuantity);

// Splits the order at a table into two orders ("Podział zamówienia"):
// 0 when both orders were saved, 1 otherwise.
int PodzialZamowienia(int table, int hall, int operatorIndex, void* context);

}  // namespace mesora
