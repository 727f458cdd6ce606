#pragma once
// A printer or other peer on 127.0.0.1 for the tests: a TCP listener that
// keeps what every connection sends (or, made with reads false, never
// reads: its sender's buffers fill up).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class TcpSink {
 public:
  explicit TcpSink(bool reads = true) : reads_(reads) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (!reads_) {
      const int small = 4096;
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 8);
    socklen_t size = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~TcpSink() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  int Port() const { return port_; }
  // Everything received on every connection so far; waits a moment for
  // the last bytes to arrive. A sender that has already closed may still
  // wait in the backlog: `connections` says how many to wait for. At the
  // least one whole round of the sink's poll passes with nothing waiting
  // (no connection to accept, no bytes to read) after the call, so what a
  // sender that has ended wrote is all in.
  std::string Received(size_t atLeast = 0, int connections = 0) {
    int quietAtStart;
    {
      std::lock_guard lock(mutex_);
      quietAtStart = quietRounds_;
    }
    for (int i = 0; i < 500; ++i) {
      {
        std::lock_guard lock(mutex_);
        if (received_.size() >= atLeast && connections_ >= connections && connections_ == closed_ &&
            quietRounds_ > quietAtStart + 1)
          break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard lock(mutex_);
    return received_;
  }
  int Connections() {
    std::lock_guard lock(mutex_);
    return connections_;
  }

 private:
  void Run() {
    std::vector<int> clients;
    while (!stop_) {
      std::vector<pollfd> p{{fd_, POLLIN, 0}};
      if (reads_)
        for (int c : clients) p.push_back({c, POLLIN, 0});
      const int ready = ::poll(p.data(), p.size(), 20);
      if (ready == 0) {
        std::lock_guard lock(mutex_);
        ++quietRounds_;
      }
      if (ready <= 0) continue;
      for (size_t i = 1; i < p.size(); ++i) {
        if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char b[65536];
        const ssize_t n = ::read(p[i].fd, b, sizeof b);
        std::lock_guard lock(mutex_);
        if (n > 0) {
          received_.append(b, static_cast<size_t>(n));
        } else {
          ::close(p[i].fd);
          clients.erase(std::find(clients.begin(), clients.end(), p[i].fd));
          ++closed_;
        }
      }
      if (p[0].revents & POLLIN) {
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        std::lock_guard lock(mutex_);
        if (c >= 0) {
          clients.push_back(c);
          ++connections_;
        }
      }
    }
    for (int c : clients) ::close(c);
  }
  bool reads_;
  int fd_ = -1, port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string received_;
  int connections_ = 0, closed_ = 0;
  int quietRounds_ = 0;  // polls that timed out with nothing waiting
  std::thread thread_;
};

}  // namespace testsupport
