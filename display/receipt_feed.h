#pragma once
// The receipt feed's thread: receives the sales program's datagrams on a
// UDP port and hands each one to the display's own thread. A failed bind
// or a receive error is logged and tried again; the slides go on.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace display {

constexpr size_t kMaxDatagram = 2303;

class ReceiptFeedThread {
 public:
  using Handler = std::function<void(std::string datagram)>;
  ~ReceiptFeedThread() { Stop(); }
  // Starts the thread on address:port (dotted IPv4); false when the address
  // is not one.
  // Datagrams of senders that `allowedSenders` does not take
  // (platform::AcceptedSender) are dropped.
  bool Start(const std::string& address, int port, Handler handler, const std::string& allowedSenders = "");
  // Sets the stop flag and joins the thread.
  void Stop();
  bool Bound() const { return bound_.load(); }

 private:
  void Run(uint32_t address, uint16_t port);
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> bound_{false};
  Handler handler_;
  std::string allowedSenders_;
};

}  // namespace display
