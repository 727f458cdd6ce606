#pragma once
// An office exchange on 127.0.0.1: it accepts the station's connection,
// keeps what the station sends, answers each line it set an answer for
// (split into the chunks given, or held back: a silent exchange), and
// sends what the test gives it; Hangup closes the connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "module/login/tests/reader_peer.h"

namespace mesora::test {

class ExchangePeer {
 public:
  // terminator: the end of the station's lines ("\r\n" Slican, "\r" Platan).
  explicit ExchangePeer(std::string terminator) : terminator_(std::move(terminator)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 4);
    socklen_t size = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~ExchangePeer() {
    stop_ = true;
    thread_.join();
    Hangup();
    ::close(listen_);
  }
  ExchangePeer(const ExchangePeer&) = delete;
  ExchangePeer& operator=(const ExchangePeer&) = delete;

  int Port() const { return port_; }
  // The chunks sent back when the station sends this line (no chunks: silence).
  void Answer(const std::string& line, std::vector<std::string> chunks) {
    std::lock_guard lock(mutex_);
    answers_[line] = std::move(chunks);
  }
  void Send(const std::string& bytes) {
    std::lock_guard lock(mutex_);
    if (client_ >= 0) (void)!::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  void Hangup() {
    std::lock_guard lock(mutex_);
    if (client_ >= 0) ::close(client_);
    client_ = -1;
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::vector<std::string> WaitLines(size_t n, int timeoutMs = 5000) {
    WaitUntil([&] { return Lines().size() >= n; }, timeoutMs);
    return Lines();
  }

 private:
  void Run() {
    std::string pending;
    while (!stop_) {
      int client;
      {
        std::lock_guard lock(mutex_);
        client = client_;
      }
      pollfd p{client >= 0 ? client : listen_, POLLIN, 0};
      if (::poll(&p, 1, 5) <= 0) continue;
      if (client < 0) {
        const int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        std::lock_guard lock(mutex_);
        client_ = c;
        continue;
      }
      char buffer[512];
      const ssize_t n = ::recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0) continue;
      pending.append(buffer, static_cast<size_t>(n));
      for (size_t at; (at = pending.find(terminator_)) != std::string::npos;) {
        const std::string line = pending.substr(0, at);
        pending.erase(0, at + terminator_.size());
        std::vector<std::string> chunks;
        {
          std::lock_guard lock(mutex_);
          lines_.push_back(line);
          auto it = answers_.find(line);
          if (it != answers_.end()) chunks = it->second;
        }
        for (const std::string& chunk : chunks) {
          Send(chunk);
          std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
      }
    }
  }

  std::string terminator_;
  int listen_ = -1, client_ = -1, port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::map<std::string, std::vector<std::string>> answers_;
  std::vector<std::string> lines_;
};

}  // namespace mesora::test
