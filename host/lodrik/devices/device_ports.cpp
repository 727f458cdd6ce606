// The host's device port: one serial port (termios) or TCP connection at a
// time for printers and other devices, with bounded waits.
#include <sys/ioctl.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "host/lodrik/devices/com_devices.h"
#include "host/lodrik/core/lodrik.h"
#include "hostapi/lodrik_exports.h"
#include "platform/serial.h"
#include "platform/tcp.h"

namespace lodrik {

namespace {

// The wanted connection, kept apart from the open one: HostDevicePortSetup replaces it whole and
// HostDevicePortOpen acts on it. Mode 5 uses address and tcpPort; mode 0 uses device, which is the
// COM number plus 5, so 6 means COM1.
struct PortSetup {
  int device = 0;
  int baud = 9600;
  int lineByte = 3;
  int options = 0;
  std::string address;
  int mode = 0;
  int tcpPort = 0;
};

// Held for the whole of a read or write, so a close from another thread waits until the running
// transfer ends or times out.
std::mutex g_mutex;
PortSetup g_setup;
platform::SerialPort g_serial;
platform::TcpConnection g_tcp;
// Picks the connection that reads and writes go to; it is true only after a successful Connect,
// and while false they go to the serial port.
bool g_tcpOpen = false;
std::map<int, std::string> g_comDevices;
// -1 leaves the modem lines to the port; 0 or more is a test value that HostDevicePortModemStatus
// returns unchanged.
int g_modemLines = -1;
int g_tickMs = 0, g_timeoutMs = 0, g_lanPort = 0;
std::string g_log;

// Unset and empty variables both give the fallback; other text goes through atoi, so "80ms" counts
// as 80.
int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}
int TickMs() { return g_tickMs > 0 ? g_tickMs : EnvInt("ORVANTA_PORT_TICK_MS", 55); }
int TimeoutMs() { return g_timeoutMs > 0 ? g_timeoutMs : EnvInt("ORVANTA_PORT_TIMEOUT_MS", 5000); }

// The caller must hold g_mutex. The mutex is not recursive, so HostDevicePortOpen calls this and
// not ComDevicePath. With nothing set, COM3 gives /dev/ttyS2.
std::string ComDeviceLocked(int com) {
  auto it = g_comDevices.find(com);
  if (it != g_comDevices.end()) return it->second;
  const std::string key = "ORVANTA_COM" + std::to_string(com);
  const char* v = std::getenv(key.c_str());
  return v ? v : "/dev/ttyS" + std::to_string(com - 1);
}

}  // namespace

// Example: 0x1A has 2 in bits 0-1, bit 2 clear and both parity bits set, which gives 7 data bits,
// 1 stop bit, even parity. The default of 3 gives 8N1.
platform::SerialSettings LineByteSettings(int baud, int lineByte) {
  platform::SerialSettings s;
  s.baud = baud > 0 ? baud : 9600;
  s.dataBits = (lineByte & 3) == 2 ? 7 : 8;
  s.stopBits = lineByte & 4 ? 2 : 1;
  s.parity = (lineByte & 0x18) == 0x18 ? 'E' : (lineByte & 0x18) == 0x08 ? 'O' : 'N';
  return s;
}

std::string ComDevicePath(int com) {
  std::lock_guard lock(g_mutex);
  return ComDeviceLocked(com);
}

// Only stores the setup: an open connection stays as it is until the next HostDevicePortOpen. A
// refused call leaves the former setup in place.
int HostDevicePortSetup(int device, int baudRate, int lineByte, int options, const char* address, int mode,
                        int tcpPort) {
  std::lock_guard lock(g_mutex);
  if (mode != 0 && mode != 5) return -1;
  // Devices 6 to 103 pass, as COM1 to COM98. The TCP port is not checked here but when it is
  // opened.
  if (mode == 0 && (device - 5 < 1 || device - 5 > 98)) return -1;
  g_setup = PortSetup{device, baudRate > 0 ? baudRate : 9600, lineByte, options, address ? address : "", mode,
                      tcpPort};
  return 0;
}

// Both connections are closed before anything is tried, so after a failed open neither the old
// peer nor a new one is reachable.
int HostDevicePortOpen() {
  std::lock_guard lock(g_mutex);
  g_serial.Close();
  g_tcp.Close();
  g_tcpOpen = false;
  if (g_setup.mode == 5) {
    g_log += "open TCP " + g_setup.address + ":" + std::to_string(g_setup.tcpPort) + ";";
    // The range is checked before the cast, which would otherwise cut 65616 down to port 80.
    if (g_setup.tcpPort <= 0 || g_setup.tcpPort > 65535 ||
        !g_tcp.Connect(g_setup.address, static_cast<uint16_t>(g_setup.tcpPort), TimeoutMs()))
      return -1;
    g_tcpOpen = true;
    return 0;
  }
  const platform::SerialSettings s = LineByteSettings(g_setup.baud, g_setup.lineByte);
  const int com = g_setup.device - 5;
  g_log += "open COM" + std::to_string(com) + " " + std::to_string(s.baud) + " " + std::to_string(s.dataBits) +
           s.parity + std::to_string(s.stopBits) + ";";
  return g_serial.Open(ComDeviceLocked(com), s) ? 0 : -1;
}

int HostDevicePortWrite(const void* bytes, int count) {
  std::lock_guard lock(g_mutex);
  // A null pointer is accepted only together with a count of 0.
  if (count < 0 || (!bytes && count > 0)) return -1;
  const size_t n = static_cast<size_t>(count);
  const bool ok = g_tcpOpen ? g_tcp.Write(bytes, n, TimeoutMs()) : g_serial.Write(bytes, n, TimeoutMs());
  return ok ? 0 : -1;
}

int HostDevicePortWriteByte(int byte) {
  const unsigned char b = static_cast<unsigned char>(byte);
  return HostDevicePortWrite(&b, 1);
}

int HostDevicePortReadByte(int wait) {
  std::lock_guard lock(g_mutex);
  // The wait is given in ticks: 18 at the default 55 ms makes 990 ms, and zero or less counts as
  // one tick.
  const int ms = (wait > 0 ? wait : 1) * TickMs();
  return g_tcpOpen ? g_tcp.ReadByte(ms) : g_serial.IsOpen() ? g_serial.ReadByte(ms) : -1;
}

// Throws away input that has arrived but was not read, so that the next read does not take it for
// a fresh answer.
int HostDevicePortPrepare(int) {
  std::lock_guard lock(g_mutex);
  if (g_tcpOpen) g_tcp.DropInput();
  else g_serial.DropInput();
  return 0;
}

int HostDevicePortModemStatus() {
  std::lock_guard lock(g_mutex);
  if (g_modemLines >= 0) return g_modemLines;
  const int lines = g_serial.ModemLines();
  if (lines < 0) {
    // A line without modem lines of its own (a USB adapter wired without
    // them, a pseudo-terminal) reports what ORVANTA_COM<n>_LINES says
    // its device holds raised, in the host's bits (0x10 CTS, 0x20 DSR,
    // 0x80 carrier); none when unset.
    if (g_tcpOpen || !g_serial.IsOpen()) return 0;
    const std::string key = "ORVANTA_COM" + std::to_string(g_setup.device - 5) + "_LINES";
    const char* v = std::getenv(key.c_str());
    // Base 0 lets the variable be written as 0x30 or 48, both meaning CTS and DSR; the mask drops
    // bits other than the three the host knows.
    return v && *v ? static_cast<int>(std::strtol(v, nullptr, 0)) & 0xB0 : 0;
  }
  // The system's TIOCM bits are translated one by one, since callers expect the host's own bit
  // values.
  return (lines & TIOCM_CTS ? 0x10 : 0) | (lines & TIOCM_DSR ? 0x20 : 0) | (lines & TIOCM_CAR ? 0x80 : 0);
}

void HostDevicePortClose() {
  std::lock_guard lock(g_mutex);
  if (g_tcpOpen || g_serial.IsOpen()) g_log += "close;";
  g_serial.Close();
  g_tcp.Close();
  g_tcpOpen = false;
}

int HostBaudRateByIndex(int index) {
  static const int kRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
  return index >= 0 && index < 8 ? kRates[index] : 9600;
}

int HostPollUserBreak() { return HostDeviceAbortFlag() ? 1 : 0; }

int HostLanPrinterPort() { return g_lanPort > 0 ? g_lanPort : EnvInt("ORVANTA_LAN_PORT", 9100); }

void HostTestSetComDevice(int com, const char* path) {
  std::lock_guard lock(g_mutex);
  if (path) g_comDevices[com] = path;
  else g_comDevices.erase(com);
}

void HostTestSetModemLines(int bits) {
  std::lock_guard lock(g_mutex);
  g_modemLines = bits;
}

void HostTestSetDeviceTiming(int tickMs, int timeoutMs) {
  std::lock_guard lock(g_mutex);
  g_tickMs = tickMs;
  g_timeoutMs = timeoutMs;
}

void HostTestSetLanPort(int port) { g_lanPort = port; }

// The text is copied per thread, so clearing g_log does not touch what the caller holds; the
// pointer is good until the same thread calls again.
const char* HostTestDevicePortLog(int clear) {
  std::lock_guard lock(g_mutex);
  static thread_local std::string copy;
  copy = g_log;
  if (clear) g_log.clear();
  return copy.c_str();
}

}  // namespace lodrik
