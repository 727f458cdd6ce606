#pragma once
// The network caller-ID listener (device types 3 and 7): call notices from
// another station that identifies calls, or from the phone application,
// arrive as UDP datagrams on the port of the settings (1338) and go to the
// sink. The port is shared with other listeners that share it
// (SO_REUSEADDR) or the start fails; no other port is taken in its place.
// Only senders the settings accept are heard.
#include <cstdint>
#include <string>

namespace mesora {

// Opens the socket and starts the thread "UDPPoling": 0 running, 1 after a
// failure that was shown.
int StartUdpListener();
// Stops the thread (bounded) and closes the socket.
void StopUdpListener();
// 0 when the socket is bound, 1 after a failure that was shown.
int OpenUdpListenSocket();
// The port the listener is bound to (0 when none).
int UdpListenerPort();

// Whether a sender (network byte order) is accepted: the settings' list of
// dotted addresses and prefixes ending with '.' ("192.168.1."), "*" any;
// an empty list accepts the loopback and the private networks.
bool AcceptedCallSender(uint32_t address, const std::string& accepted);

// The largest notice taken; longer datagrams are dropped whole.
inline constexpr int kMaxCallDatagram = 1023;
// The most of a datagram's escaped text a log line carries ("..." ends a
// longer one). Datagrams that are refused (a sender not accepted, too
// long) are counted per sender and minute: the first is logged, then one
// line with the count of the others.
inline constexpr int kLoggedDatagramBytes = 96;

}  // namespace mesora
