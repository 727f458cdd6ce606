#pragma once
// Serial ports on termios: raw bytes, the line settings a device asks for,
// writes and reads that wait at most a given time.
#include <cstddef>
#include <string>

namespace platform {

struct SerialSettings {
  int baud = 9600;
  int dataBits = 8;  // 7 or 8
  int stopBits = 1;  // 1 or 2
  char parity = 'N'; // 'N', 'E' or 'O'
};

class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort() { Close(); }
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens the device (never as the controlling terminal), holds it for
  // this port alone (flock; a port another user holds fails with EBUSY)
  // and sets it raw with the settings; false with errno kept on failure.
  bool Open(const std::string& device, const SerialSettings& settings);
  bool IsOpen() const { return fd_ >= 0; }
  void Close();
  // Writes all bytes, waiting at most timeoutMs for the device to take
  // them; false when it failed or did not take them in time.
  bool Write(const void* bytes, size_t count, int timeoutMs);
  // One byte 0-255; -2 when none came within timeoutMs, -1 on failure.
  int ReadByte(int timeoutMs);
  // Up to size bytes that arrived within timeoutMs (returns as soon as any
  // came): their count, 0 none, -1 on failure.
  int Read(void* buffer, size_t size, int timeoutMs);
  // New line settings on the open port; false on failure.
  bool Apply(const SerialSettings& settings);
  // Drops bytes received and not read yet.
  void DropInput();
  // The modem lines (TIOCM_* bits), -1 when the device has none (a pty).
  int ModemLines() const;
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// The termios speed of a baud rate, 0 when there is none.
unsigned BaudConstant(int baud);

}  // namespace platform
