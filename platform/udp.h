#pragma once
// UDP datagrams over IPv4 (POSIX sockets) and the one seam through which
// names are looked up (tests replace it, so they never ask DNS).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Reads a dotted IPv4 address (the forms inet_aton knows: "a.b.c.d",
// "a.b.c", "a.b", "a"); false when the text is not one. The address is in
// network byte order.
bool ParseIPv4(const char* text, uint32_t* address);
std::string FormatIPv4(uint32_t address);

// Whether a datagram's sender (network order) is one a listener takes:
// `accepted` lists dotted addresses, prefixes ending in a dot ("192.168.1.")
// or "*", separated by blanks or commas; an empty list takes loopback,
// the private networks and link-local addresses.
bool AcceptedSender(uint32_t address, const std::string& accepted);

// Looks a host name up: 0 and the first IPv4 address of the answer, or a
// non-zero error. The seam answers for every lookup of the process;
// an empty function puts the system resolver back.
using NameLookupFn = std::function<int(const std::string& name, uint32_t* address)>;
void SetNameLookup(NameLookupFn lookup);
int LookupName(const std::string& name, uint32_t* address);

// The error of the last failed socket call of this thread (errno).
int LastSocketError();

class UdpSocket {
 public:
  UdpSocket() = default;
  ~UdpSocket() { Close(); }
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  bool Open();
  bool IsOpen() const { return fd_ >= 0; }
  void Close();
  bool SetNonBlocking();
  bool AllowBroadcast();
  // Lets other sockets that ask the same bind the same port (SO_REUSEADDR).
  bool AllowAddressReuse();
  // Binds to an address (network order) and port (0: any free one).
  bool Bind(uint32_t address, uint16_t port);
  uint16_t LocalPort() const;
  // Sends one datagram; the bytes sent, or -1.
  long SendTo(const void* data, size_t length, uint32_t address, uint16_t port);
  // Receives one datagram, waiting at most timeoutMs (negative: without a
  // limit); the bytes received, 0 after the time-out, -1 on an error.
  long ReceiveFrom(void* buffer, size_t size, uint32_t* from, int timeoutMs);

 private:
  int fd_ = -1;
};

}  // namespace platform
