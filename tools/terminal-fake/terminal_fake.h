#pragma once
// A card payment terminal of our own on 127.0.0.1 (an ephemeral port),
// speaking the line protocol of README.md: charge with a reference, an
// amount and cashback; status by reference; void. A repeated reference gets
// the first answer. Its journal is what tests read.
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace terminalfake {

struct Charge {
  std::string reference;
  int64_t amount = 0;    // grosze
  int64_t cashback = 0;  // grosze
  bool approved = false;
  std::string code;      // the authorisation code, or the reason of a decline
  bool voided = false;
};

// One batch report: its number, the approved charges (voided ones left
// out) since the previous report and their amount.
struct BatchReport {
  int number = 0;
  int count = 0;
  int64_t total = 0;  // grosze
};

class Terminal {
 public:
  Terminal() = default;
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Listens on 127.0.0.1 at a port the system gives; false on failure.
  bool Start();
  void Stop();
  int Port() const { return port_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

  // Knobs: the next n charges are made and their answers dropped (the
  // connection closes without a line); the next charge is declined with
  // the reason; no answers at all while silent.
  void DropAnswers(int n);
  void DeclineNext(const std::string& reason);
  void SetSilent(bool on);
  // The next charge is made, then the terminal stops: that charge and
  // everything after it go unanswered until SetSilent(false) (it answers
  // later, the charge kept).
  void StopAfterNextCharge();
  // Keeps the journal also in a file (replaced whole after each change),
  // one charge a line: reference, amount, cashback, APPROVED or DECLINED,
  // the code, and VOIDED for a voided one.
  void SetJournalFile(const std::string& path);

  // The charges made, in order (a repeated reference is not a new charge),
  // and the number of charge requests received, repeats included.
  std::vector<Charge> Journal() const;
  int ChargeRequests() const;
  // The batch reports made, in order.
  std::vector<BatchReport> Reports() const;

  // The protocol engine: one request line (without its line feed) in, the
  // answer line out ("" when none is to be sent).
  std::string Handle(const std::string& line);

 private:
  void Serve();
  void WriteJournal();  // under mutex_

  mutable std::mutex mutex_;
  std::vector<Charge> journal_;
  std::vector<BatchReport> reports_;
  size_t batchStart_ = 0;  // the first charge of the open batch
  int requests_ = 0, drop_ = 0;
  bool silent_ = false, dropNow_ = false, stopAfterCharge_ = false;
  std::string decline_, journalFile_;
  int listen_ = -1, port_ = 0, wake_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace terminalfake
