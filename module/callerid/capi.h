#pragma once
// ISDN caller identification through COMMON-ISDN-API 2.0: the adapter's
// CAPI library (a setting, "libcapi20.so.3" unless set) is loaded at run
// time and its capi20_* entries bound by name; the reader registers an
// application, listens on controller 1, turns each CONNECT_IND into a call
// and rejects the call, so the telephones on the line keep ringing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "module/inc/call_record.h"

namespace mesora {

// CAPI 2.0 messages: the header and the commands the reader uses.
#pragma pack(push, 1)
struct CapiMessageHeader {
  uint16_t length;
  uint16_t application;
  uint8_t command;
  uint8_t subcommand;
  uint16_t number;
};
#pragma pack(pop)
static_assert(sizeof(CapiMessageHeader) == 8);

inline constexpr uint8_t kCapiConnect = 0x02, kCapiDisconnect = 0x04, kCapiListen = 0x05, kCapiInfo = 0x08;
inline constexpr uint8_t kCapiReq = 0x80, kCapiConf = 0x81, kCapiInd = 0x82, kCapiResp = 0x83;
inline constexpr unsigned kCapiQueueEmpty = 0x1104;
inline constexpr size_t kListenReqLength = 26, kConnectRespLength = 19, kPlciRespLength = 12;

// The calling and called numbers of a CONNECT_IND of length bytes into a
// cleared record (not stamped): 1, or 0 when the bytes are no CONNECT_IND.
// A number structure whose length runs past the message gives no digits.
int ParseConnectInd(const uint8_t* message, size_t length, CallRecord* out);
// The PLCI of an indication (0 when the message is too short).
uint32_t IndicationPlci(const uint8_t* message, size_t length);

// Builds the messages (the buffer holds at least their length): their length.
size_t BuildListenReq(uint8_t* out, uint16_t application, uint16_t number);
size_t BuildConnectResp(uint8_t* out, uint16_t application, uint16_t number, uint32_t plci);
size_t BuildPlciResp(uint8_t* out, uint8_t command, uint16_t application, uint16_t number, uint32_t plci);

// Loads the library, checks that CAPI is installed and starts the reader
// "CAPIPoling". A missing library or CAPI is shown; the device still counts
// as switched on.
void CapiCallerOn();
// Stops the reader (it ends within about one 100 ms step), releases the
// application and unloads the library. A reader that does not end in time
// keeps the library loaded (it is never unloaded under a running reader).
void CapiCallerOff();
// 1 while the reader runs.
int CapiReaderRunning();

// The reader's pause when the queue is empty (100 ms) and the stop's wait.
struct CapiTiming {
  int idleMs = 100;
  int stopWaitMs = 2000;
};
CapiTiming& CapiLinkTiming();

}  // namespace mesora
