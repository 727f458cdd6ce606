#pragma once
// Printers on the other end for the tests: a TCP listener on 127.0.0.1
// that keeps what it receives (or never reads; tests/support/tcp_sink.h),
// and a pseudo-terminal whose
// thread reads what the host sends and answers status requests.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <vector>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/tcp_sink.h"

namespace mesora {

using TcpSink = testsupport::TcpSink;

// answer(received so far) -> bytes to send back (empty: silent); the
// received text is cleared after each answer given.
class PtyPrinter {
 public:
  using Answer = std::function<std::string(const std::string& received)>;
  explicit PtyPrinter(Answer answer) : answer_(std::move(answer)) {
    char name[128];
    ::openpty(&master_, &slave_, name, nullptr, nullptr);
    path_ = name;
    thread_ = std::thread([this] { Run(); });
  }
  ~PtyPrinter() {
    stop_ = true;
    thread_.join();
    ::close(master_);
    ::close(slave_);
  }
  const std::string& Path() const { return path_; }
  std::string All() {
    std::lock_guard lock(mutex_);
    return all_;
  }

 private:
  void Run() {
    std::string pending;
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0) continue;
      char b[4096];
      const ssize_t n = ::read(master_, b, sizeof b);
      if (n <= 0) continue;
      pending.append(b, static_cast<size_t>(n));
      {
        std::lock_guard lock(mutex_);
        all_.append(b, static_cast<size_t>(n));
      }
      const std::string reply = answer_(pending);
      if (!reply.empty()) {
        pending.clear();
        if (::write(master_, reply.data(), reply.size()) < 0) break;
      }
    }
  }
  Answer answer_;
  int master_ = -1, slave_ = -1;
  std::string path_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string all_;
  std::thread thread_;
};

}  // namespace mesora
