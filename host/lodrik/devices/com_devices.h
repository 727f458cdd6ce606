#pragma once
// The device path of COM n: the test knob HostTestSetComDevice, else the
// setting ORVANTA_COM<n>, else /dev/ttyS<n-1>. Every host function that
// opens a serial port finds its device here.
#include <string>

#include "platform/serial.h"

namespace lodrik {
std::string ComDevicePath(int com);
// The line settings of a speed and a line byte (bits 0-1 word length: 2
// seven bits, else eight; bit 2 two stop bits; bits 3-4 parity: 01 odd,
// 11 even).
platform::SerialSettings LineByteSettings(int baud, int lineByte);
}
