#pragma once
// What the sender's two windows show, driven by a clock the caller gives:
// the report window (101: "Orvanta raportowanie błędów...", the step's
// text, the transfer's line, "Anuluj") and, once a transfer has run ten
// seconds, the transfer window (102) with its progress bar and events; a
// wait cursor after 1.5 seconds. The program's GTK view draws it; tests
// read it directly.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "http_get.h"

namespace reportsender {

class SenderWindowModel {
 public:
  explicit SenderWindowModel(uint64_t startMs) : startMs_(startMs) {}

  // From the sender's worker (any thread).
  void SetStatus(const std::string& text);
  void SetDetail(const std::string& text);
  void AddEvent(const TransferEvent& event);
  void SetSizes(int64_t total, int64_t done);
  void Finish(int result);

  // The window's timer (every 250 ms): true when what is shown changed.
  bool Tick(uint64_t nowMs);

  // "Anuluj": the user is asked "Czy na pewno przerwać połączenie?" while
  // a transfer runs; a yes asks the worker to stop. The sender is silent
  // until then (no box at its end).
  void Cancel(bool answeredYes);
  std::atomic<bool>* stopFlag() { return &stop_; }

  struct View {
    std::string title = "Orvanta raportowanie błędów...";
    std::string status, detail;
    bool transferShown = false, waitCursor = false, progressShown = false;
    int64_t progressRange = 0, progressPosition = 0;
    std::vector<TransferEvent> events;
    bool finished = false;
    int result = 0;
    bool silent = true;
    // The box shown at the end: the error's text, when not silent.
    std::string finalBox;
  };
  View Snapshot() const;

 private:
  mutable std::mutex mutex_;
  uint64_t startMs_;
  unsigned ticks_ = 0;
  View view_;
  int64_t total_ = 0, done_ = 0;
  std::atomic<bool> stop_{false};
  bool changed_ = false;
};

}  // namespace reportsender
