#pragma once
// The demo restaurant set up for a whole evening: the waiters' tables, the
// station's kitchen, bar and bill printers on loopback listeners, the
// drinks routed to the bar, and the kitchen terminal switched on.
#include <cstdint>

namespace demo {

// The printers of the station (numbered from 0 as the printer settings
// are): the kitchen's, the pizza oven's, the bar's and the bills'.
inline constexpr int kKitchenPrinter = 0;
inline constexpr int kOvenPrinter = 1;
inline constexpr int kBarPrinter = 2;
inline constexpr int kBillPrinter = 3;

// What a product's option routes to the bar printer.
inline constexpr uint16_t kBarPrinterBit = 1u << kBarPrinter;

// Waiter `waiter` serves the tables given of hall 1 (the others of the
// hall are taken from him). true when stored.
bool ServeTables(int waiter, const int* tables, int count);

// Printer `printer` of the station, kept locally, on 127.0.0.1:port with
// the roles given. true when stored.
bool LoopbackPrinter(int printer, int port, uint16_t roles, const char* name);

// The evening's set-up of the data folder set for the host: Anna serves
// tables 1 and 5, Bartek table 7, the manager all three; the kitchen and
// the pizza oven print to 127.0.0.1:kitchenPort (the kitchen's also the
// waiters' messages), the bar to barPort, the
// pre-bills and reports to billPort; the kitchen terminal shows what the
// kitchen's printers get. true when all of it was stored.
bool WriteDemoEvening(int kitchenPort, int barPort, int billPort);

}  // namespace demo
