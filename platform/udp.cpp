/*
 * Wraps IPv4 datagram sockets, address conversion and name lookup. A socket must be opened before
 * its other calls can succeed; failing calls go through one helper that saves errno for the
 * calling thread. Addresses stay in network byte order throughout, while ports are passed in host
 * order and converted at the socket calls. Lookups go to a replaceable function shared by the
 * process, or to the system resolver when none is set.
 */
#include "platform/udp.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

std::mutex g_lookupMutex;
NameLookupFn g_lookup;

// Written only on failure, so a successful call leaves the previous error in place.
thread_local int t_lastError = 0;

// Errors are getaddrinfo codes, not errno values, and do not reach LastSocketError.
int SystemLookup(const std::string& name, uint32_t* address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps the resolver from listing the same address once per type.
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* res = nullptr;
  const int rc = getaddrinfo(name.c_str(), nullptr, &hints, &res);
  if (rc != 0) return rc;
  int result = EAI_NONAME;
  for (addrinfo* a = res; a; a = a->ai_next) {
    if (a->ai_family == AF_INET) {
      *address = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
      result = 0;
      break;
    }
  }
  freeaddrinfo(res);
  return result;
}

// Must run directly after the failing call, before anything else can change errno. It returns
// false so that callers can chain it with ||.
bool Fail() {
  t_lastError = errno;
  return false;
}

sockaddr_in SocketAddress(uint32_t address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = address;
  a.sin_port = htons(port);
  return a;
}

}  // namespace

bool ParseIPv4(const char* text, uint32_t* address) {
  if (!text || !*text) return false;
  in_addr a{};
  if (inet_aton(text, &a) == 0) return false;
  *address = a.s_addr;
  return true;
}

bool AcceptedSender(uint32_t address, const std::string& accepted) {
  const std::string dotted = FormatIPv4(address);
  bool any = false;
  size_t at = 0;
  while (at < accepted.size()) {
    // Without a further separator the search gives npos, which min turns into the end of the text.
    const size_t end = std::min(accepted.find_first_of(" \t,", at), accepted.size());
    const std::string entry = accepted.substr(at, end - at);
    at = end + 1;
    if (entry.empty()) continue;
    any = true;
    if (entry == "*") return true;
    if (entry.back() == '.' ? dotted.rfind(entry, 0) == 0 : dotted == entry) return true;
  }
  // The built-in ranges apply only if no entry was found, which includes a list made of separators
  // alone.
  if (any) return false;
  const uint32_t host = ntohl(address);
  const uint8_t a = static_cast<uint8_t>(host >> 24), b = static_cast<uint8_t>(host >> 16);
  return a == 127 || a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168) ||
         (a == 169 && b == 254);
}

std::string FormatIPv4(uint32_t address) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = address;
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

void SetNameLookup(NameLookupFn lookup) {
  std::lock_guard lock(g_lookupMutex);
  g_lookup = std::move(lookup);
}

int LookupName(const std::string& name, uint32_t* address) {
  // The function is copied under the lock and called outside it, so a slow lookup blocks nobody
  // and may itself call SetNameLookup.
  NameLookupFn lookup;
  {
    std::lock_guard lock(g_lookupMutex);
    lookup = g_lookup;
  }
  return lookup ? lookup(name, address) : SystemLookup(name, address);
}

int LastSocketError() { return t_lastError; }

bool UdpSocket::Open() {
  // Reopening first releases the old descriptor, which would otherwise leak.
  Close();
  fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  return fd_ >= 0 || Fail();
}

void UdpSocket::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool UdpSocket::SetNonBlocking() {
  // The existing flags are read first so that setting the new one keeps them.
  const int flags = fcntl(fd_, F_GETFL, 0);
  return (flags >= 0 && fcntl(fd_, F_SETFL, flags | O_NONBLOCK) == 0) || Fail();
}

bool UdpSocket::AllowBroadcast() {
  const int on = 1;
  return setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0 || Fail();
}

bool UdpSocket::AllowAddressReuse() {
  const int on = 1;
  return setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 || Fail();
}

bool UdpSocket::Bind(uint32_t address, uint16_t port) {
  sockaddr_in a = SocketAddress(address, port);
  return bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 || Fail();
}

uint16_t UdpSocket::LocalPort() const {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  if (getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0) return 0;
  return ntohs(a.sin_port);
}

long UdpSocket::SendTo(const void* data, size_t length, uint32_t address, uint16_t port) {
  sockaddr_in a = SocketAddress(address, port);
  const ssize_t n = sendto(fd_, data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a);
  if (n < 0) Fail();
  return n;
}

long UdpSocket::ReceiveFrom(void* buffer, size_t size, uint32_t* from, int timeoutMs) {
  // Waiting in poll makes the time-out work for blocking and non-blocking sockets alike.
  pollfd p{fd_, POLLIN, 0};
  int rc;
  do rc = poll(&p, 1, timeoutMs);
  while (rc < 0 && errno == EINTR);
  if (rc < 0) return Fail(), -1;
  if (rc == 0) return 0;
  sockaddr_in a{};
  socklen_t n = sizeof a;
  const ssize_t got = recvfrom(fd_, buffer, size, 0, reinterpret_cast<sockaddr*>(&a), &n);
  if (got < 0) return Fail(), -1;
  if (from) *from = a.sin_addr.s_addr;
  return got;
}

}  // namespace platform
