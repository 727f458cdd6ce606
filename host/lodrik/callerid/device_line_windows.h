#pragma once
// The forms of a device's line a person fills in a window
// (device_line_windows.cpp), where no queued answer waits: the network
// address of an office exchange and the parameters of a serial port.
#include <cstdint>

namespace lodrik {

// The exchange's address in its record (45 bytes: the address, 40
// characters and an end, then the port the device listens on, shown as it
// is): 1 when OK took it, 0 when the form was cancelled.
int EditNetworkAddressInWindow(void* record);

// The five words of a serial line (speed index, 0 the default 9600 baud,
// n the host's speed n - 1; data bits, 2 seven; stop bits, 2 two; parity,
// 2 even, 3 odd; flow control, 2 hardware) as choices, those of the mask's
// bits (bit n word n) only: 1 when OK took them, 0 when cancelled. A
// choice left as it was keeps its word as it was.
int EditSerialParamsInWindow(int16_t* words, int mask);

}  // namespace lodrik
