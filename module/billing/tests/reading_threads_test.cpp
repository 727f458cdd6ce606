// The kept reading threads: each run's work on the calling thread and on
// as many helpers as asked, round after round, from two callers at once
// and in a forked child.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/valgrind.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "module/billing/reading_threads.h"

namespace {

using namespace mesora;

// The threads a work ran on.
struct Tally {
  std::mutex mutex;
  std::multiset<std::thread::id> threads;
  void operator()() noexcept {
    std::lock_guard<std::mutex> lock(mutex);
    threads.insert(std::this_thread::get_id());
  }
  // Ran once on each of the caller and `helpers` other threads.
  bool RanOnce(unsigned helpers) {
    std::set<std::thread::id> distinct(threads.begin(), threads.end());
    return threads.size() == helpers + 1 && distinct.size() == threads.size() &&
           distinct.count(std::this_thread::get_id()) == 1;
  }
};

TEST(ReadingThreads, EachRoundRunsOnceOnTheCallerAndEachHelperAsked) {
  std::set<std::thread::id> firstSeven;
  // More helpers than the round before, fewer, none, and as many again.
  for (unsigned helpers : {3u, 7u, 1u, 0u, 7u, 5u}) {
    SCOPED_TRACE(helpers);
    Tally tally;
    RunOnReadingThreads(helpers, tally);
    EXPECT_TRUE(tally.RanOnce(helpers));
    if (helpers != 7) continue;
    // The helpers are kept: a later round runs on the same ones.
    std::set<std::thread::id> seven(tally.threads.begin(), tally.threads.end());
    if (firstSeven.empty())
      firstSeven = seven;
    else
      EXPECT_EQ(seven, firstSeven);
  }
}

TEST(ReadingThreads, TwoCallersAtOnceEachRunTheirWorkThrough) {
  // Every run of both works waits until all ten have begun: the second
  // caller's work runs beside the first's, not after it.
  constexpr unsigned kHelpers = 4;
  constexpr int kRuns = 2 * (kHelpers + 1);
  std::mutex mutex;
  std::condition_variable all;
  int begun = 0;
  bool met = true;
  auto work = [&]() noexcept {
    std::unique_lock<std::mutex> lock(mutex);
    if (++begun == kRuns) all.notify_all();
    if (!all.wait_for(lock, std::chrono::seconds(20), [&] { return begun == kRuns; })) met = false;
  };
  std::thread other([&] { RunOnReadingThreads(kHelpers, work); });
  RunOnReadingThreads(kHelpers, work);
  other.join();
  EXPECT_EQ(begun, kRuns);
  EXPECT_TRUE(met);
}

// In a forked child: runs of 3 and 6 helpers, each once on each thread
// (a child waiting for its parent's threads would hang: the alarm ends it).
int RunsInForkedChild() {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    alarm(20);
    bool ok = true;
    for (unsigned helpers : {3u, 6u}) {
      Tally tally;
      RunOnReadingThreads(helpers, tally);
      ok = ok && tally.RanOnce(helpers);
    }
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return status;
}

TEST(ReadingThreads, AForkedChildRunsOnThreadsOfItsOwn) {
  for (const bool duringWork : {false, true}) {
    SCOPED_TRACE(duringWork ? "forked by a helper of a work" : "forked between works");
    // A child forked by a helper has none of its parent's other threads,
    // whose memory valgrind then reports lost in the child.
    if (duringWork && RUNNING_ON_VALGRIND) continue;
    int status = -1;
    if (duringWork) {
      const std::thread::id caller = std::this_thread::get_id();
      auto work = [&]() noexcept {
        if (std::this_thread::get_id() != caller) status = RunsInForkedChild();
      };
      RunOnReadingThreads(1, work);
    } else {
      Tally before;
      RunOnReadingThreads(3, before);  // the parent's helpers exist
      status = RunsInForkedChild();
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The parent's threads serve on.
    Tally after;
    RunOnReadingThreads(3, after);
    EXPECT_TRUE(after.RanOnce(3));
  }
}

}  // namespace
