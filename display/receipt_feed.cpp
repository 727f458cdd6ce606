/*
 * Receives datagrams on a thread of its own and passes those from accepted senders to the handler.
 * Start launches the thread, Run binds a socket and opens a new one after an error, and Stop ends
 * it through an atomic flag.
 */
#include "receipt_feed.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/udp.h"

namespace display {

bool ReceiptFeedThread::Start(const std::string& address, int port, Handler handler,
                              const std::string& allowedSenders) {
  // The old thread is joined before the handler and sender list it reads are replaced. An invalid
  // address or port therefore still ends a running feed.
  Stop();
  uint32_t a = 0;
  if (!platform::ParseIPv4(address.c_str(), &a) || port < 1 || port > 65535) return false;
  handler_ = std::move(handler);
  allowedSenders_ = allowedSenders;
  stop_ = false;
  thread_ = std::thread([this, a, port] { Run(a, static_cast<uint16_t>(port)); });
  return true;
}

// Must not be called from the handler: that runs on the feed's thread, which cannot join itself.
void ReceiptFeedThread::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  bound_ = false;
}

void ReceiptFeedThread::Run(uint32_t address, uint16_t port) {
  // One byte more than a datagram may have: a longer one is seen as such
  // and cut, and the zero after it always fits.
  std::string buffer(kMaxDatagram + 2, '\0');
  int lastError = 0;
  while (!stop_) {
    platform::UdpSocket socket;
    if (!socket.Open() || !socket.Bind(address, port)) {
      const int error = platform::LastSocketError();
      // A repeated bind error is printed once, until it changes or a bind succeeds.
      if (error != lastError) std::fprintf(stderr, "reklama: port UDP %u: błąd %d (%s), ponawiam\n", port, error,
                                           std::strerror(error));
      lastError = error;
      // Waits about a second in ten short naps, so Stop is noticed early.
      for (int i = 0; i < 10 && !stop_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    bound_ = true;
    lastError = 0;
    while (!stop_) {
      uint32_t from = 0;
      const long n = socket.ReceiveFrom(buffer.data(), kMaxDatagram + 1, &from, 100);
      if (n == 0) continue;
      if (n < 0) {
        const int error = platform::LastSocketError();
        // These errors leave the socket usable; others break out to open a new one.
        if (error == ECONNREFUSED || error == EINTR || error == EAGAIN) continue;
        std::fprintf(stderr, "reklama: odbiór UDP: błąd %d (%s), ponawiam\n", error, std::strerror(error));
        break;
      }
      if (!platform::AcceptedSender(from, allowedSenders_)) continue;
      // A read of 2304 bytes is handed on as 2303.
      const size_t length = std::min(static_cast<size_t>(n), kMaxDatagram);
      if (handler_) handler_(std::string(buffer.data(), length));
    }
    bound_ = false;
  }
}

}  // namespace display
