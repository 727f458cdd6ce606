#include "module/texts/refusal_tally.h"

#include "hostapi/host_slots.h"
#include "module/core/log.h"
#include "module/inc/trace.h"

namespace mesora {

RefusalTally::RefusalTally(const char* summary, size_t senders)
    : summary_(summary ? summary : ""), senders_(senders ? senders : 1) {}

int64_t RefusalTally::NowMs() {
  int64_t frequency = 0;
  const int64_t counter = HostPerformanceCounter(&frequency);
  return frequency > 0 ? counter / (frequency / 1000 > 0 ? frequency / 1000 : 1) : 0;
}

bool RefusalTally::Count(const std::string& sender, int64_t nowMs) {
  MESORA_TRACE(-1215);
  std::lock_guard lock(mutex_);
  FlushLocked(nowMs, false);
  std::string key = sender;
  if (minutes_.find(key) == minutes_.end() && minutes_.size() >= senders_) key = "inni";
  auto [it, fresh] = minutes_.try_emplace(key);
  if (fresh) {
    it->second.since = nowMs;
    return true;
  }
  ++it->second.unwritten;
  return false;
}

void RefusalTally::Flush(int64_t nowMs, bool all) {
  MESORA_TRACE(-1216);
  std::lock_guard lock(mutex_);
  FlushLocked(nowMs, all);
}

void RefusalTally::FlushLocked(int64_t nowMs, bool all) {
  // Looked through at most once a second.
  if (!all && nowMs - lastFlush_ < 1000 && nowMs >= lastFlush_) return;
  lastFlush_ = nowMs;
  for (auto it = minutes_.begin(); it != minutes_.end();) {
    if (!all && nowMs - it->second.since < kMinuteMs && nowMs >= it->second.since) {
      ++it;
      continue;
    }
    if (it->second.unwritten > 0) ModuleLogF(summary_.c_str(), it->first.c_str(), it->second.unwritten);
    it = minutes_.erase(it);
  }
}

}  // namespace mesora
