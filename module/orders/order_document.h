#pragma once
// The host's sales document made from an order: its sizes and the document
// line of an order line.
#include <cstddef>
#include <cstring>

#include "module/inc/order_records.h"

namespace mesora {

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

// Fields of the host's document records, written at their offsets: a
// value, an array, or a text cut to width - 1 bytes and ended with a zero.
namespace document_fields {
template <class T, size_t N>
inline void PutAt(void* record, size_t offset, const T (&value)[N]) {
  std::memcpy(static_cast<char*>(record) + offset, value, sizeof value);
}
template <class T>
inline void PutAt(void* record, size_t offset, T value) {
  std::memcpy(static_cast<char*>(record) + offset, &value, sizeof value);
}
inline void PutTextAt(void* record, size_t offset, const char* text, size_t width) {
  const size_t n = strnlen(text, width - 1);
  std::memcpy(static_cast<char*>(record) + offset, text, n);
  static_cast<char*>(record)[offset + n] = 0;
}
}  // namespace document_fields

}  // namespace mesora
