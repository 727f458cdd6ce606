#pragma once
// The device path of COM n: the test knob HostTestSetComDevice, else the
// setting ORVANTA_COM<n>, else /dev/ttyS<n-1>. Every host function that
// opens a serial port finds its device here.
#include <string>

namespace lodrik {
std::string ComDevicePath(int com);
}
