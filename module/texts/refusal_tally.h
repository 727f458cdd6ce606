#pragma once
// Refusals of one kind counted per sender and minute, so that a sender
// that is refused again and again fills no log: the first refusal of a
// sender's minute is written in full by the caller, the others are only
// counted, and one line with their count follows once the minute is over
// (or when the tally is flushed).
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace mesora {

class RefusalTally {
 public:
  // summary: the line written for a sender's minute, printf-style with the
  // sender (%s) and the count of refusals not written (%ld), module code
  // page. At most `senders` senders are told apart; the others share one
  // entry named "inni".
  explicit RefusalTally(const char* summary, size_t senders = 256);
  ~RefusalTally() = default;
  RefusalTally(const RefusalTally&) = delete;
  RefusalTally& operator=(const RefusalTally&) = delete;

  // Counts one refusal of sender at nowMs (the host's clock): true when it
  // is the first of the sender's minute and is to be written in full.
  // Minutes that are over are summed up first.
  bool Count(const std::string& sender, int64_t nowMs);
  // Writes the count lines of the minutes over at nowMs; all of them when
  // all is set (the listener stops).
  void Flush(int64_t nowMs, bool all);

  // The host's clock in milliseconds.
  static int64_t NowMs();

  static constexpr int64_t kMinuteMs = 60000;

 private:
  struct Minute {
    int64_t since = 0;
    long unwritten = 0;
  };
  void FlushLocked(int64_t nowMs, bool all);

  std::string summary_;
  size_t senders_;
  std::mutex mutex_;
  std::map<std::string, Minute> minutes_;
  int64_t lastFlush_ = 0;
};

}  // namespace mesora
