#pragma once
// One identified telephone call, as the caller-identification devices hand
// it on: five zero-terminated 8-bit texts of fixed width (the widths hold
// the terminator); copied and compared as one block of 200 bytes.
#include <cstddef>
#include <cstdint>

namespace mesora {

#pragma pack(push, 1)
struct CallRecord {
  char text[100];   // the caller's description
  char number[40];  // the calling number, a reason text, or "Ring"
  char extra[40];   // the second number (the called number)
  char date[11];    // the host's date text of the call
  char time[9];     // the time of the call
};
#pragma pack(pop)
static_assert(sizeof(CallRecord) == 200);
static_assert(offsetof(CallRecord, number) == 100);
static_assert(offsetof(CallRecord, extra) == 140);
static_assert(offsetof(CallRecord, date) == 180);
static_assert(offsetof(CallRecord, time) == 191);

}  // namespace mesora
