/*
 * Runs four threads through nested locks and checks that no two were inside together and that no
 * increment was lost.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "module/core/critical_section.h"

namespace mesora {
namespace {

TEST(CriticalSectionLock, OneHolderAtATimeAndReentrant) {
  int counter = 0;
  std::atomic<int> inside{0}, most{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        CriticalSectionLock lock;
        CriticalSectionLock again;  // the same thread enters again
        const int now = ++inside;
        // The compare and the store are two steps, and counter is a plain int, so both rely on the
        // lock.
        if (now > most) most = now;
        ++counter;
        --inside;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(counter, 8000);
  EXPECT_EQ(most.load(), 1);
  CriticalSectionLock none(nullptr);  // holds nothing
}

}  // namespace
}  // namespace mesora
