#pragma once
// The module lock and a scoped holder of a critical section.
#include <mutex>

namespace mesora {

// The module critical section (re-entrant on one thread).
std::recursive_mutex& ModuleCriticalSection();

// Holds a critical section for its scope: the module's by default, or the
// one given (none: holds nothing).
class CriticalSectionLock {
 public:
  CriticalSectionLock() : CriticalSectionLock(&ModuleCriticalSection()) {}
  explicit CriticalSectionLock(std::recursive_mutex* section) : section_(section) {
    if (section_) section_->lock();
  }
  ~CriticalSectionLock() {
    if (section_) section_->unlock();
  }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  std::recursive_mutex* section_;
};

}  // namespace mesora
