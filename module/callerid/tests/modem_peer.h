#pragma once
// A modem on the other end of a pseudo-terminal (the readers' pty peer):
// it takes the commands the module writes (ended by a carriage return),
// may echo them, and answers each with what the test set for it ("OK",
// "ERROR", or nothing: a silent modem). The test sends what the line
// delivers (RING, "+CLIP:", data messages) with Send.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "module/login/tests/reader_peer.h"

namespace mesora::test {

class ModemPeer {
 public:
  ModemPeer() : pty_([this](const std::string& received, const termios&) { return Take(received); }) {}

  const std::string& Path() const { return pty_.Path(); }
  // The answer line to a command (without line end); "" makes it silent.
  void Answer(const std::string& command, const std::string& answer) {
    std::lock_guard lock(mutex_);
    answers_[command] = answer;
  }
  // What every command not set gets ("OK" unless changed).
  void DefaultAnswer(const std::string& answer) {
    std::lock_guard lock(mutex_);
    default_ = answer;
  }
  void Echo(bool on) {
    std::lock_guard lock(mutex_);
    echo_ = on;
  }
  void Send(const std::string& bytes) { pty_.Send(bytes); }
  std::vector<std::string> Commands() {
    std::lock_guard lock(mutex_);
    return commands_;
  }
  // Waits (at most timeoutMs) until n commands came.
  std::vector<std::string> WaitCommands(size_t n, int timeoutMs = 5000) {
    WaitUntil([&] { return Commands().size() >= n; }, timeoutMs);
    return Commands();
  }

 private:
  // The bytes since the last reply: the commands not taken yet are
  // recorded and answered; the peer forgets the bytes once a reply goes.
  std::string Take(const std::string& received) {
    std::lock_guard lock(mutex_);
    std::string out;
    size_t start = taken_;
    for (size_t at; (at = received.find('\r', start)) != std::string::npos; start = at + 1) {
      const std::string command = received.substr(start, at - start);
      commands_.push_back(command);
      auto it = answers_.find(command);
      const std::string& answer = it == answers_.end() ? default_ : it->second;
      if (echo_) out += command + "\r\n";
      if (!answer.empty()) out += "\r\n" + answer + "\r\n";
    }
    taken_ = out.empty() ? start : 0;
    return out;
  }

  std::mutex mutex_;
  std::map<std::string, std::string> answers_;
  std::string default_ = "OK";
  bool echo_ = false;
  size_t taken_ = 0;
  std::vector<std::string> commands_;
  PtyReaderPeer pty_;  // last: its thread stops before the rest goes
};

}  // namespace mesora::test
