/*
 * Reads and writes a serial line through a non-blocking descriptor, doing its waiting in poll.
 * Open locks the device, puts the line into raw mode and only then stores the descriptor; while
 * fd_ is negative the other calls fail or do nothing. Read, ReadByte and Write fix an end time on
 * the steady clock when they begin, so repeated tries share one time limit. When the time runs out
 * Read answers 0 and ReadByte -2, and both answer -1 on failure.
 */
#include "platform/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace platform {

namespace {

// Never negative, because poll takes a negative timeout as no limit. Part milliseconds are cut
// off, so 0.9 ms left counts as time up.
int Remaining(std::chrono::steady_clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

// 0 marks a rate that is not in the list; ApplySettings then falls back to 9600.
unsigned BaudConstant(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return 0;
  }
}

namespace {

// Raw mode with the settings on an open descriptor; false with errno kept.
bool ApplySettings(int fd, const SerialSettings& s) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return false;
  ::cfmakeraw(&t);
  // CLOCAL ignores the carrier line, so a device that does not raise it still works; CREAD turns
  // the receiver on.
  t.c_cflag |= CLOCAL | CREAD;
  // The flags come from the line's present state, so the old size, stop, parity and flow bits are
  // cleared before new ones are set. Data bits other than 7 then mean 8, and a parity other than
  // 'E' or 'O' means none.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
  t.c_cflag |= s.dataBits == 7 ? CS7 : CS8;
  if (s.stopBits == 2) t.c_cflag |= CSTOPB;
  if (s.parity == 'E') t.c_cflag |= PARENB;
  if (s.parity == 'O') t.c_cflag |= PARENB | PARODD;
  const unsigned speed = BaudConstant(s.baud) ? BaudConstant(s.baud) : B9600;
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
  // With both at 0 a read returns at once with what is there, so 0 bytes means nothing has come
  // yet, not the end of the line.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace

bool SerialPort::Open(const std::string& device, const SerialSettings& s) {
  Close();
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // One user of a port at a time: Linux lets two descriptors read one tty,
  // each then seeing only part of the bytes.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    errno = EBUSY;
    return false;
  }
  if (!ApplySettings(fd, s)) {
    // Kept aside because close may overwrite errno.
    const int e = errno;
    ::close(fd);
    errno = e;
    return false;
  }
  fd_ = fd;
  return true;
}

bool SerialPort::Apply(const SerialSettings& settings) { return fd_ >= 0 && ApplySettings(fd_, settings); }

int SerialPort::Read(void* buffer, size_t size, int timeoutMs) {
  if (fd_ < 0) return -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size);
    if (n > 0) return static_cast<int>(n);
    // EIO does not end the read: a pty whose master has closed can answer it, and the hang-up step
    // below handles that case.
    if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) return -1;
    const int left = Remaining(end);
    if (left == 0) return 0;
    pollfd pf{fd_, POLLIN, 0};
    const int r = ::poll(&pf, 1, left);
    if (r < 0 && errno != EINTR) return -1;
    if (r == 0) return 0;
    if (pf.revents & (POLLERR | POLLNVAL)) return -1;
    if ((pf.revents & POLLHUP) && !(pf.revents & POLLIN)) {
      // No peer on the line (a pty's master closed): nothing can come
      // before the time is up.
      ::poll(nullptr, 0, Remaining(end));
      // The remaining time was waited out first, so a caller that loops on Read does not spin on a
      // dead line.
      return 0;
    }
  }
}

void SerialPort::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool SerialPort::Write(const void* bytes, size_t count, int timeoutMs) {
  if (fd_ < 0) return false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const auto* p = static_cast<const unsigned char*>(bytes);
  size_t done = 0;
  // A write may take only part: after 4 of 10 bytes the next try sends the other 6. A false answer
  // can therefore follow bytes already sent.
  while (done < count) {
    const ssize_t n = ::write(fd_, p + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd pf{fd_, POLLOUT, 0};
    const int left = Remaining(end);
    if (left == 0 || ::poll(&pf, 1, left) <= 0) return false;
  }
  return true;
}

int SerialPort::ReadByte(int timeoutMs) {
  if (fd_ < 0) return -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    unsigned char b;
    const ssize_t n = ::read(fd_, &b, 1);
    // b is unsigned, so the byte 0xFF comes back as 255 and cannot be mistaken for -1.
    if (n == 1) return b;
    if (n < 0 && errno != EAGAIN && errno != EINTR) return -1;
    pollfd pf{fd_, POLLIN, 0};
    const int left = Remaining(end);
    if (left == 0) return -2;
    const int r = ::poll(&pf, 1, left);
    if (r < 0 && errno != EINTR) return -1;
    if (r == 0) return -2;
    if (pf.revents & (POLLERR | POLLNVAL)) return -1;
    // A hang-up answers at once here, without waiting out the time as Read does.
    if ((pf.revents & POLLHUP) && !(pf.revents & POLLIN)) return -2;
  }
}

// Discards bytes received but not yet read; output still waiting to be sent is left alone.
void SerialPort::DropInput() {
  if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
}

// The bits are those of TIOCMGET, such as TIOCM_CTS and TIOCM_DSR, to be tested with these masks
// after ruling out -1.
int SerialPort::ModemLines() const {
  int bits = 0;
  if (fd_ < 0 || ::ioctl(fd_, TIOCMGET, &bits) != 0) return -1;
  return bits;
}

}  // namespace platform
