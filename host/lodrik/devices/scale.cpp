// The computing scale on a serial port: its reading and its commands (zero,
// tare). The scale answers a request (ENQ) with its reading, a frame of
// digits and a decimal point in kilograms ("  1.234kg\r\n" or "0001.234\r"),
// and a command ("T\r" tare, "Z\r" zero) with ACK, or NAK when it refuses.
#include <cstdlib>
#include <string>

#include "host/lodrik/devices/com_devices.h"
#include "hostapi/lodrik_exports.h"
#include "platform/serial.h"

namespace lodrik {

namespace {

constexpr char kAck = 0x06;

// The port of the scale: 0 or -1 the default one (setting ORVANTA_SCALE,
// else COM1), n > 0 the scale on COMn.
bool OpenScale(platform::SerialPort& port, int scale) {
  const char* setting = std::getenv("ORVANTA_SCALE");
  int com = setting ? std::atoi(setting) : 1;
  if (scale > 0) com = scale;
  if (com <= 0 || !port.Open(ComDevicePath(com), platform::SerialSettings{})) return false;
  port.DropInput();
  return true;
}

}  // namespace

int HostReadScaleWeight(int scale, int32_t* weight) {
  if (!weight) return -1;
  platform::SerialPort port;
  if (!OpenScale(port, scale)) return -1;
  const char enq = 0x05;
  if (!port.Write(&enq, 1, 500)) return -1;
  std::string frame;
  for (;;) {
    const int b = port.ReadByte(frame.empty() ? 1000 : 200);
    if (b < 0) break;
    if (b == '\r' || b == '\n') {
      if (!frame.empty()) break;
      continue;
    }
    frame += static_cast<char>(b);
    if (frame.size() > 32) return -1;
  }
  std::size_t i = frame.find_first_of("0123456789");
  if (i == std::string::npos) return -1;
  const char* start = frame.c_str() + i;
  char* end = nullptr;
  const double kg = std::strtod(start, &end);
  if (end == start || kg < 0 || kg > 1000) return -1;
  *weight = static_cast<int32_t>(kg * 1000 + 0.5);
  return 0;
}

int HostScaleCommand(int command, int scale, int wait) {
  const char* request = command == 1 ? "Z\r" : command == 2 ? "T\r" : nullptr;
  if (!request) return -3;
  platform::SerialPort port;
  if (!OpenScale(port, scale)) return -1;
  if (!port.Write(request, 2, 500)) return -1;
  if (!wait) return 0;
  // The first byte tells; whatever else comes is no acknowledgement.
  const int b = port.ReadByte(1000);
  if (b < 0) return -1;
  return b == kAck ? 0 : -2;
}

}  // namespace lodrik
