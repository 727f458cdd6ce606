#pragma once
// What the order window tells about an order line or a product: the texts
// of the information windows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "module/inc/order_records.h"
#include "module/products/product_records.h"

namespace mesora {

// Appends "\nFLAGI PRODUKTU:\n" and one line per set product option flag
// to `text` (module code page), never beyond `size` bytes with the
// terminator: the length of the text afterwards.
int ProductFlagsText(uint16_t flags, char* text, int size);

// The time since a moment as the information window says it: "(%d dni %d
// godz temu)" from a whole day on, else "(%d godz %d min temu)".
std::string ElapsedSinceText(long seconds);

// The information about an order line (at most 4,095 bytes), the elapsed
// time measured up to now.
std::string OrderItemInfoText(const OrderItemRecord& line);
// Shows it in a message window.
void ShowOrderItemInfo(const OrderItemRecord* line);

// The information about a product with the stock given (module code page).
std::string ProductInfoText(const ProductEntry& entry, int32_t stock);
// Shows it with the host's stock (the entry's when the host has no record);
// with allowZeroing the window offers "Zeruj stan" (ZeroProductStock).
void ShowProductInfo(ProductEntry* entry, int allowZeroing);
// Books a correction bringing the host's stock of the product to 0 and
// stores the product: 0 done (the entry's stock then 0), 1 not found or
// not booked (said; the entry keeps the host's stock).
int ZeroProductStock(ProductEntry* entry);

}  // namespace mesora
