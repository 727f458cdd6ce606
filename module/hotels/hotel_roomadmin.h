#pragma once
// Roomadmin: one extra charge per bill posted to the service in JSON,
// identified by the code and PIN of the guest's reservation (31967).
#include <cstdint>
#include <string>

#include "module/inc/order_records.h"

namespace mesora {

inline constexpr int kRoomadminTemplate = 31967;

#pragma pack(push, 1)
struct RoomadminCodeRecord {
  char code[21];
  char pin[21];
};
#pragma pack(pop)
static_assert(sizeof(RoomadminCodeRecord) == 42);

// The request body (module code page, texts escaped for JSON): code, PIN,
// the amount in hundredths, the order number and the label.
std::string RoomadminChargeRequest(const char* code, const char* pin, double value, int orderNumber,
                                   const char* label);

// 0 charged, 1 refused, 2 cancelled or not sent. Without a bill (the
// configuration's test) a fixed test charge is sent.
int SendToRoomadmin(OrderHeaderRecord* bill);

}  // namespace mesora
