#pragma once
// While it lives, every growth of a record block fails (memory has run out).
#include "module/inc/growable_array.h"

namespace mesora::test {

class FailingGrowth {
 public:
  FailingGrowth() : saved_(GrowthReallocHook()) {
    GrowthReallocHook() = [](void*, size_t) -> void* { return nullptr; };
  }
  ~FailingGrowth() { GrowthReallocHook() = saved_; }
  FailingGrowth(const FailingGrowth&) = delete;
  FailingGrowth& operator=(const FailingGrowth&) = delete;

 private:
  GrowthRealloc saved_;
};

}  // namespace mesora::test
