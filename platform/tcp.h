#pragma once
// TCP client connections (POSIX sockets, IPv4) whose connect, writes and
// reads wait at most a given time; names are looked up through the seam
// of platform/udp.h.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class TcpConnection {
 public:
  TcpConnection() = default;
  ~TcpConnection() { Close(); }
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  // Connects to host (a dotted address or a name) and port; false on
  // failure, a refused connection or no connection within timeoutMs.
  bool Connect(const std::string& host, uint16_t port, int timeoutMs);
  bool IsOpen() const { return fd_ >= 0; }
  void Close();
  // Writes all bytes; false when the peer did not take them within
  // timeoutMs or the connection failed.
  bool Write(const void* bytes, size_t count, int timeoutMs);
  // One byte 0-255; -2 when none came within timeoutMs, -1 on failure or
  // when the peer closed the connection.
  int ReadByte(int timeoutMs);
  // Up to size bytes that came within timeoutMs (returns as soon as any
  // came): their count, 0 none in time, -1 on failure or when the peer
  // closed the connection.
  long Read(void* buffer, size_t size, int timeoutMs);
  void DropInput();

 private:
  int fd_ = -1;
};

}  // namespace platform
