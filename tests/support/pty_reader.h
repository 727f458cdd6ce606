#pragma once
// A device on a serial port for the tests: a raw pseudo-terminal whose
// other end a thread reads, keeping every byte the program sent.
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

class PtyReader {
 public:
  PtyReader() {
    termios raw{};
    ::cfmakeraw(&raw);
    char name[128];
    if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) return;
    path_ = name;
    thread_ = std::thread([this] { Run(); });
  }
  ~PtyReader() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  PtyReader(const PtyReader&) = delete;
  PtyReader& operator=(const PtyReader&) = delete;

  // The device's path, empty when no pseudo-terminal could be made.
  const std::string& Path() const { return path_; }
  // What arrived once it holds `size` bytes, or what arrived in five
  // seconds.
  std::string Received(size_t size) {
    for (int i = 0; i < 500; ++i) {
      {
        std::lock_guard lock(mutex_);
        if (received_.size() >= size) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  void Run() {
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char b[4096];
      const ssize_t n = ::read(master_, b, sizeof b);
      if (n <= 0) continue;
      std::lock_guard lock(mutex_);
      received_.append(b, static_cast<size_t>(n));
    }
  }
  int master_ = -1, slave_ = -1;
  std::string path_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string received_;
  std::thread thread_;
};

}  // namespace testsupport
