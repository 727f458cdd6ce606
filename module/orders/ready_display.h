#pragma once
// The ready-order display ("Wyślij na TV"): where the order number goes and
// the datagrams that carry it.

#include <string>

namespace mesora {

// Where "Wyślij na TV" sends the order number: the ready-order display's
// address (a broadcast by default) and port.
struct ReadyDisplaySettings {
  char address[64] = "255.255.255.255";
  int port = 3001;
};
// The station's settings "MesoraTvAdres" (an IPv4 address) and
// "MesoraTvPort" (1-65535) of section "Gastro"; a missing or unreadable
// value gives the default.
ReadyDisplaySettings ReadyDisplayTarget();
// Sends "#nnnn\r" three times to the ready-order display: the number of
// datagrams that went out.
int SendOrderNumberToTv(int orderNumber);
// The ready datagram for an order: "#nnnn\r" (no NUL).
std::string ReadyNumberText(int orderNumber);
// Sends the ready datagram once to the ready-order display's address: 0
// when it went out, -1 when not.
int ReadyNumberDatagram(int orderNumber);

}  // namespace mesora
