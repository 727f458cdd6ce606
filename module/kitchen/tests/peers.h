#pragma once
// Printers on the other end for the tests: a TCP listener on 127.0.0.1
// that keeps what it receives (or never reads), and a pseudo-terminal whose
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

namespace mesora {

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
  // wait in the backlog: `connections` says how many to wait for.
  std::string Received(size_t atLeast = 0, int connections = 0) {
    for (int i = 0; i < 500; ++i) {
      {
        std::lock_guard lock(mutex_);
        if (received_.size() >= atLeast && connections_ >= connections && connections_ == closed_) break;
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
      if (::poll(p.data(), p.size(), 20) <= 0) continue;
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
  std::thread thread_;
};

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
