#pragma once
// An order as text between a handheld and the module: one header line
// and a line per item, fields of a three-letter tag and its value between
// ';'. The open-orders files, the closed-orders list and the answers
// about booked orders are written with them.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "module/inc/order_records.h"

namespace mesora {

class MobileLoggerRegistry;

#pragma pack(push, 1)
// The customer fields of an order's header line, laid out as the host's
// customer record (texts in the module code page).
struct HandheldCustomerBlock {
  uint8_t head[2];
  char symbol[17];      // 2   the customer's symbol: the phone number
  char name[101];       // 19
  char address[51];     // 120
  uint8_t gap171[5];    // 171
  char text176[199];    // 176 the record's further text
  char remarks[61];     // 375
  uint8_t gap436[1096]; // 436
  int32_t number;       // 1532 the customer's number
};
#pragma pack(pop)
static_assert(sizeof(HandheldCustomerBlock) == 1536);
static_assert(offsetof(HandheldCustomerBlock, symbol) == 2 && offsetof(HandheldCustomerBlock, name) == 19);
static_assert(offsetof(HandheldCustomerBlock, address) == 120 && offsetof(HandheldCustomerBlock, text176) == 176);
static_assert(offsetof(HandheldCustomerBlock, remarks) == 375 && offsetof(HandheldCustomerBlock, number) == 1532);

// Texts of the customer block by offset, and its size.
inline constexpr int kCustomerName = 19;
inline constexpr int kCustomerAddress = 120;
inline constexpr int kCustomerRemarks = 375;
inline constexpr int kCustomerBlockSize = 1536;

// The handheld's own order identifier (Identyfikator_palma) in the header.
inline constexpr size_t kHandheldOrderIdAt = 462;
int32_t HandheldOrderId(const OrderHeaderRecord& header);
void SetHandheldOrderId(OrderHeaderRecord& header, int32_t id);

// Longest line read.
inline constexpr int kHandheldLineBytes = 1024;

// Writes one header line (the customer's four fields empty without a block).
void WriteHandheldOrderHeaderLine(FILE* f, const OrderHeaderRecord* header, const char* kom,
                                  const HandheldCustomerBlock* customer);
// Writes one item line.
void WriteHandheldOrderItemLine(FILE* f, const OrderItemRecord* item);
// Reads a header line into the record (and the command text and the
// customer block when given): 0 read, 1 a required field is missing (its
// bracketed tag in error when it fits).
int ParseHandheldOrderHeader(const char* line, OrderHeaderRecord* header, char* kom, int komSize,
                             HandheldCustomerBlock* customer, char* error, int errorSize);
// Reads an item line: 0 read, 1 refused (the bracketed reason in error).
int ParseHandheldOrderItem(const char* line, OrderItemRecord* item, char* error, int errorSize);

// The open orders (identDok 0: all of them) as files "NN_<id>_<ident>.txt"
// in the exchange folder or, intoFolder, in the handheld's folder: the
// number written, -1 when the open bills cannot be read.
int ExportOpenOrders(const char* directory, int identDok, int handheld, MobileLoggerRegistry* log, int intoFolder);
// The orders finished in the last two days as "NN_KASUJ.TXT": the number
// of lines, -1 when the closed bills cannot be read.
int ExportFinishedOrders(const char* directory, int handheld, MobileLoggerRegistry* log, int intoFolder);
// The answer about a booked order: its header line with the text as KOM.
void AnswerHandheldOrder(const char* directory, int identDok, int handheld, MobileLoggerRegistry* log,
                         const char* text, const OrderHeaderRecord* header);
// The file name of an order's answer: "%02d_%x_%x.txt".
void HandheldAnswerFileName(char* out, int size, int handheld, int32_t handheldOrderId, int32_t identDok);

}  // namespace mesora
