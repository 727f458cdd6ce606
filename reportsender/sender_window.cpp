// The sender's windows, as a model of what they show.
#include "sender_window.h"

namespace reportsender {

// Holds one view of the sender's windows, filled in by the setters and by Tick under one mutex and
// copied out whole by Snapshot. The text, event and finish calls raise changed_, which the next
// Tick reports and clears. Tick also derives from the elapsed time when the wait cursor, the
// transfer window and its bar appear.
void SenderWindowModel::SetStatus(const std::string& text) {
  std::lock_guard lock(mutex_);
  view_.status = text;
  changed_ = true;
}

void SenderWindowModel::SetDetail(const std::string& text) {
  std::lock_guard lock(mutex_);
  view_.detail = text;
  changed_ = true;
}

void SenderWindowModel::AddEvent(const TransferEvent& event) {
  std::lock_guard lock(mutex_);
  view_.events.push_back(event);
  changed_ = true;
}

// Leaves changed_ alone: Tick picks the sizes up on every fourth call, so frequent progress
// reports do not each cause a redraw.
void SenderWindowModel::SetSizes(int64_t total, int64_t done) {
  std::lock_guard lock(mutex_);
  total_ = total;
  done_ = done;
}

void SenderWindowModel::Finish(int result) {
  std::lock_guard lock(mutex_);
  view_.finished = true;
  view_.result = result;
  if (result != 0 && !view_.silent) view_.finalBox = ErrorText(result);
  view_.waitCursor = false;
  changed_ = true;
}

bool SenderWindowModel::Tick(uint64_t nowMs) {
  std::lock_guard lock(mutex_);
  bool changed = changed_;
  changed_ = false;
  if (view_.finished) return changed;
  // The caller's clock must not be behind startMs_, since the unsigned difference would wrap to a
  // huge value and show the transfer window at once.
  const uint64_t ran = nowMs - startMs_;
  if (!view_.transferShown) {
    if (ran >= 10000) {
      view_.transferShown = true;
      changed = true;
    } else if (ran >= 1500 && !view_.waitCursor) {
      view_.waitCursor = true;
      changed = true;
    }
  }
  // The bar every fourth tick: shown with its range once the size is known.
  if (++ticks_ % 4 == 0 && view_.transferShown) {
    if (view_.progressShown) {
      changed = changed || view_.progressPosition != done_;
      view_.progressPosition = done_;
    } else if (total_ > 0) {
      view_.progressShown = true;
      view_.progressRange = total_;
      view_.progressPosition = done_;
      changed = true;
    }
  }
  return changed;
}

void SenderWindowModel::Cancel(bool answeredYes) {
  std::lock_guard lock(mutex_);
  view_.silent = false;
  if (answeredYes && !view_.finished) stop_ = true;
}

SenderWindowModel::View SenderWindowModel::Snapshot() const {
  std::lock_guard lock(mutex_);
  return view_;
}

}  // namespace reportsender
