#pragma once
// A reader on the other end of a pseudo-terminal: the test sends what the
// reader would send, the peer's thread keeps what the module writes and
// may answer it. The slave side starts raw, so nothing echoes before the
// module opens it.
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace mesora::test {

class PtyReaderPeer {
 public:
  // answer(bytes received so far, the slave's termios) -> bytes sent back
  // (empty: none, the received bytes kept for the next call).
  using Answer = std::function<std::string(const std::string& received, const termios& line)>;
  explicit PtyReaderPeer(Answer answer = nullptr) : answer_(std::move(answer)) {
    char name[128];
    termios raw{};
    ::cfmakeraw(&raw);
    ::openpty(&master_, &slave_, name, &raw, nullptr);
    path_ = name;
    thread_ = std::thread([this] { Run(); });
  }
  ~PtyReaderPeer() {
    stop_ = true;
    thread_.join();
    ::close(master_);
    ::close(slave_);
  }
  PtyReaderPeer(const PtyReaderPeer&) = delete;
  PtyReaderPeer& operator=(const PtyReaderPeer&) = delete;

  const std::string& Path() const { return path_; }
  void Send(const std::string& bytes) {
    std::lock_guard lock(writeMutex_);
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  }
  // Everything the module wrote so far.
  std::string Received() {
    std::lock_guard lock(mutex_);
    return all_;
  }
  // Waits (at most timeoutMs) until the module wrote at least n bytes.
  std::string WaitReceived(size_t n, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      {
        std::lock_guard lock(mutex_);
        if (all_.size() >= n) return all_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Received();
  }
  // The speed the slave side is set to now (a pty keeps it; it forces 8N1).
  speed_t Speed() const {
    termios t{};
    ::tcgetattr(master_, &t);
    return ::cfgetospeed(&t);
  }

 private:
  void Run() {
    std::string pending;
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) continue;
      char b[1024];
      const ssize_t n = ::read(master_, b, sizeof b);
      if (n <= 0) continue;
      pending.append(b, static_cast<size_t>(n));
      {
        std::lock_guard lock(mutex_);
        all_.append(b, static_cast<size_t>(n));
      }
      if (!answer_) continue;
      termios line{};
      ::tcgetattr(master_, &line);
      const std::string reply = answer_(pending, line);
      if (!reply.empty()) {
        pending.clear();
        Send(reply);
      }
    }
  }

  Answer answer_;
  int master_ = -1, slave_ = -1;
  std::string path_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_, writeMutex_;
  std::string all_;
  std::thread thread_;
};

// Waits (at most timeoutMs) until the condition holds; its last answer.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

}  // namespace mesora::test
