#pragma once
// A peer that plays DM Plaza in its exchange folder.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "module/hotels/tests/hotel_fixture.h"

namespace mesora::test {

// Plays DM Plaza: waits for each request (a bounded time) and answers it.
class DMPlazaPeer {
 public:
  DMPlazaPeer(std::string folder, std::string stem, std::string first, std::string second)
      : folder_(std::move(folder)), stem_(std::move(stem)) {
    thread_ = std::thread([this, first, second] {
      if (!WaitFor('p')) return;
      requests_ += Read('p');
      if (first.empty()) return;  // silence
      Answer('o', first);
      if (!WaitFor('r')) return;
      requests_ += Read('r');
      if (!second.empty()) Answer('z', second);
    });
  }
  ~DMPlazaPeer() { Join(); }
  // The exchange is over: the peer stops waiting.
  void Join() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // The requests as the peer read them.
  std::string Requests() {
    Join();
    return requests_;
  }

 private:
  std::string Path(char letter) const { return folder_ + "/" + letter + stem_; }
  bool WaitFor(char letter) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && !stop_) {
      if (std::filesystem::exists(Path(letter))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  std::string Read(char letter) const { return test::HotelTest::ReadAll(Path(letter)); }
  void Answer(char letter, const std::string& text) const {
    const std::string aside = folder_ + "/answer.tmp";
    test::HotelTest::WriteAll(aside, text);
    std::filesystem::rename(aside, Path(letter));
  }

  std::string folder_, stem_;
  std::string requests_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace mesora::test
