// The kept reading threads: one work at a time, each helper waiting for
// the next round between the works.
#include "module/billing/reading_threads.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <exception>
#include <thread>
#include <vector>

#include "module/inc/trace.h"

namespace mesora {

namespace {

class KeptThreads {
 public:
  KeptThreads() = default;
  KeptThreads(const KeptThreads&) = delete;
  KeptThreads& operator=(const KeptThreads&) = delete;
  ~KeptThreads() { JoinAll(); }

  // Before a fork: the threads are ended, so that the child has no trace
  // of them (their stacks and what they hold), and kept from being used
  // until AfterFork; false (left as they are) while a caller's work has
  // them.
  bool EndForFork() {
    if (!use_.try_lock()) return false;
    JoinAll();
    return true;
  }
  void AfterFork() { use_.unlock(); }

  // Runs the work on the calling thread and on `helpers` kept threads;
  // false (nothing run) while another caller's work has them.
  bool Run(unsigned helpers, void (*work)(void*) noexcept, void* context) {
    std::unique_lock<std::mutex> use(use_, std::try_to_lock);
    if (!use.owns_lock()) return false;
    try {
      // A thread started now waits for the next round, not the last one.
      const uint64_t last = round_;
      while (threads_.size() < helpers) {
        const unsigned index = static_cast<unsigned>(threads_.size());
        threads_.emplace_back([this, index, last] { Serve(index, last); });
      }
    } catch (const std::exception&) {
      // The threads there are take the work.
    }
    const unsigned taking = std::min<unsigned>(helpers, static_cast<unsigned>(threads_.size()));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      work_ = work;
      context_ = context;
      taking_ = taking;
      running_ = taking;
      ++round_;
    }
    if (taking) wake_.notify_all();
    work(context);
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [this] { return running_ == 0; });
    work_ = nullptr;
    context_ = nullptr;
    return true;
  }

  // A child forked while a work had the threads has none of them: it
  // leaves this object as it is (its locks held by a thread the child does
  // not have) and keeps it reachable, on a chain of its own.
  KeptThreads* leftInFork = nullptr;

 private:
  void JoinAll() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = false;
  }

  void Serve(unsigned index, uint64_t seen) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || round_ != seen; });
      if (stop_) return;
      seen = round_;
      if (index >= taking_) continue;
      void (*work)(void*) noexcept = work_;
      void* context = context_;
      lock.unlock();
      work(context);
      lock.lock();
      if (--running_ == 0) finished_.notify_one();
    }
  }

  std::mutex use_;  // held by the caller whose work the threads run
  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::vector<std::thread> threads_;
  uint64_t round_ = 0;
  unsigned taking_ = 0, running_ = 0;
  void (*work_)(void*) noexcept = nullptr;
  void* context_ = nullptr;
  bool stop_ = false;
};

std::atomic<KeptThreads*> g_kept{nullptr};
KeptThreads* g_leftInForks = nullptr;
std::atomic<bool> g_ended{false};

// Whether the kept threads were ended before the fork the thread is
// making (the child's one thread is the one that forked).
thread_local bool t_endedForFork = false;

void BeforeFork() {
  KeptThreads* kept = g_kept.load();
  t_endedForFork = kept && kept->EndForFork();
}
void AfterForkInParent() {
  if (t_endedForFork) g_kept.load()->AfterFork();
  t_endedForFork = false;
}
void AfterForkInChild() {
  if (t_endedForFork) {
    g_kept.load()->AfterFork();
    t_endedForFork = false;
  } else if (KeptThreads* parents = g_kept.exchange(nullptr)) {
    parents->leftInFork = g_leftInForks;
    g_leftInForks = parents;
  }
}

// Joins the kept threads when the program ends (or the module is
// unloaded); work asked for after that runs on threads of its own.
struct EndKeptThreads {
  ~EndKeptThreads() {
    g_ended = true;
    delete g_kept.exchange(nullptr);
  }
} g_endKeptThreads;

KeptThreads* Kept() {
  if (g_ended) return nullptr;
  if (KeptThreads* kept = g_kept.load()) return kept;
  static const bool forkHandled = pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild) == 0;
  if (!forkHandled) return nullptr;
  auto* made = new KeptThreads;
  KeptThreads* expected = nullptr;
  if (g_kept.compare_exchange_strong(expected, made)) return made;
  delete made;
  return expected;
}

}  // namespace

void RunOnReadingThreads(unsigned helpers, void (*work)(void*) noexcept, void* context) {
  MESORA_TRACE(-24023);
  if (helpers == 0) {
    work(context);
    return;
  }
  if (KeptThreads* kept = Kept(); kept && kept->Run(helpers, work, context)) return;
  std::vector<std::thread> own;
  try {
    for (unsigned t = 0; t < helpers; ++t) own.emplace_back(work, context);
  } catch (const std::exception&) {
    // Fewer threads: the ones started and this one run it.
  }
  work(context);
  for (std::thread& t : own) t.join();
}

}  // namespace mesora
