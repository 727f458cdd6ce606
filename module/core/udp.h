#pragma once
// Single UDP datagrams to other stations and small outside programs, and
// the notice of an incoming call that a station with a telephone line
// sends to every station.
#include <string>

#include "module/inc/call_record.h"

namespace mesora {

// Where call notices go: the broadcast address and port (the stations'
// caller-identification listeners).
struct CallBroadcastSettings {
  std::string address = "255.255.255.255";
  int port = 1338;
};
CallBroadcastSettings& CallBroadcastTarget();

// Sends one datagram of `length` bytes (0: the text length of data) to host
// and port; broadcast 1 sends it as a broadcast. The host is a dotted
// address (one whose last part is 255 is a broadcast) or a name, which is
// looked up. 0 when the datagram went out, -1 when nothing was sent.
int SendUdpDatagram(const char* data, const char* host, int broadcast, int port, int length);

// Sends the notice of a call: number, extra text, text, description,
// separated by tabs and ended by a carriage return. A tab, carriage return
// or line feed inside a field goes as a blank, so fields never shift.
void BroadcastCall(const CallRecord* call, const char* text);

// The call of a notice datagram of length bytes into a cleared record
// (date and time stay empty): number, extra and description. Fields are
// separated by tabs; a carriage return, line feed or zero byte ends the
// notice. The description is the fourth field when it is not empty (the
// stations' own notices put it there), else the third (phone
// applications send three fields).
void ParseCallNotice(const char* datagram, size_t length, CallRecord* out);

// Writes "Error socket:<error> <operation> [<host>]" to the module log; 0.
int LogSocketError(const char* operation, const char* host);

// The lines these functions write go to the module log; tests may catch
// them here instead (null puts the module log back).
using UdpLogSink = void (*)(const char* line);
void SetUdpLogSink(UdpLogSink sink);

}  // namespace mesora
