/*
 * Drives a non-blocking socket so that connecting, writing and reading end by a deadline. Connect,
 * Write and the reads fix their end time once, try the system call first and wait in poll only
 * when it would block. Bytes already received are thus returned even with a time-out of 0, and
 * partial progress does not extend the deadline.
 */
#include "platform/tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/udp.h"

namespace platform {

namespace {

int Remaining(std::chrono::steady_clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
  // Fractions are cut off, so less than one whole millisecond left already counts as a time-out.
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for the events; false on time-out or failure.
bool Wait(int fd, short events, std::chrono::steady_clock::time_point end) {
  for (;;) {
    pollfd pf{fd, events, 0};
    const int left = Remaining(end);
    if (left == 0) return false;
    const int r = ::poll(&pf, 1, left);
    if (r < 0 && errno == EINTR) continue;
    // Also true for an error or hang-up on the socket; the caller's next system call then reports
    // it.
    return r > 0;
  }
}

}  // namespace

bool TcpConnection::Connect(const std::string& host, uint16_t port, int timeoutMs) {
  Close();
  uint32_t address = 0;
  if (!ParseIPv4(host.c_str(), &address) && LookupName(host, &address) != 0) return false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = address;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    if (errno != EINPROGRESS || !Wait(fd, POLLOUT, end)) {
      ::close(fd);
      return false;
    }
    int error = 0;
    socklen_t size = sizeof error;
    // A socket turns writable when the attempt fails too, so SO_ERROR tells a refused connection
    // from a made one.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
      ::close(fd);
      errno = error;
      return false;
    }
  }
  // Small writes go out at once instead of being held back until earlier ones are acknowledged.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  fd_ = fd;
  return true;
}

void TcpConnection::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool TcpConnection::Write(const void* bytes, size_t count, int timeoutMs) {
  if (fd_ < 0) return false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const auto* p = static_cast<const char*>(bytes);
  size_t done = 0;
  while (done < count) {
    // MSG_NOSIGNAL makes a closed peer an EPIPE failure instead of a SIGPIPE that would end the
    // process. When this method returns false, part of the bytes may already have been sent.
    const ssize_t n = ::send(fd_, p + done, count - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (!Wait(fd_, POLLOUT, end)) return false;
  }
  return true;
}

int TcpConnection::ReadByte(int timeoutMs) {
  if (fd_ < 0) return -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    unsigned char b;
    const ssize_t n = ::recv(fd_, &b, 1, 0);
    if (n == 1) return b;
    if (n == 0) return -1;
    if (errno != EAGAIN && errno != EINTR) return -1;
    if (!Wait(fd_, POLLIN, end)) return -2;
  }
}

long TcpConnection::Read(void* buffer, size_t size, int timeoutMs) {
  // A size of 0 is refused because recv would return 0 for it, which below means that the peer
  // closed.
  if (fd_ < 0 || !buffer || size == 0) return -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const ssize_t n = ::recv(fd_, buffer, size, 0);
    if (n > 0) return n;
    if (n == 0) return -1;
    if (errno != EAGAIN && errno != EINTR) return -1;
    if (!Wait(fd_, POLLIN, end)) return 0;
  }
}

void TcpConnection::DropInput() {
  if (fd_ < 0) return;
  char buffer[512];
  while (::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
  }
}

}  // namespace platform
