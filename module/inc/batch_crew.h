#pragma once
// Helper threads kept for the length of a job's runs: the calling thread
// takes part in each run.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace mesora {

// Helper threads that run a job with the calling thread: each of the n
// taking part runs its n-th of the job's range, the caller the first. A
// helper waits for the next job spinning a little, then asleep; the
// caller returns once every share ended.
class BatchCrew {
 public:
  using Share = std::function<void(size_t begin, size_t end)>;
  explicit BatchCrew(unsigned helpers) {
    try {
      for (unsigned t = 0; t < helpers; ++t) threads_.emplace_back([this, t] { Serve(t + 1); });
    } catch (const std::system_error&) {
      // Fewer helpers: the ones started share the batches.
    }
  }
  ~BatchCrew() {
    stop_.store(true, std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  BatchCrew(const BatchCrew&) = delete;
  BatchCrew& operator=(const BatchCrew&) = delete;

  // The threads taking part, the caller's among them.
  size_t Size() const { return threads_.size() + 1; }
  // Runs share over [0, count) cut into one stretch a thread; the first
  // exception a share threw is thrown here once every share ended.
  void Run(size_t count, const Share& share) {
    const size_t parts = threads_.size() + 1;
    share_ = &share;
    count_ = count;
    failure_ = nullptr;
    done_.store(0, std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    RunShare(0, parts);
    while (done_.load(std::memory_order_acquire) != threads_.size()) Pause();
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  static void Pause() {
#if defined(__x86_64__)
    __builtin_ia32_pause();
#endif
  }
  void RunShare(size_t part, size_t parts) {
    const size_t begin = count_ * part / parts, end = count_ * (part + 1) / parts;
    if (begin == end) return;
    try {
      (*share_)(begin, end);
    } catch (...) {
      std::lock_guard<std::mutex> hold(failureMutex_);
      if (!failure_) failure_ = std::current_exception();
    }
  }
  void Serve(size_t part) {
    uint64_t seen = 0;
    for (;;) {
      // A short spin first: the next job usually comes within microseconds.
      for (int spin = 0; spin < 20000 && generation_.load(std::memory_order_acquire) == seen; ++spin) Pause();
      generation_.wait(seen, std::memory_order_acquire);
      seen = generation_.load(std::memory_order_acquire);
      if (stop_.load(std::memory_order_relaxed)) return;
      RunShare(part, threads_.size() + 1);
      done_.fetch_add(1, std::memory_order_release);
    }
  }

  std::vector<std::thread> threads_;
  std::atomic<uint64_t> generation_{0};
  std::atomic<size_t> done_{0};
  std::atomic<bool> stop_{false};
  const Share* share_ = nullptr;
  size_t count_ = 0;
  std::exception_ptr failure_;
  std::mutex failureMutex_;
};

}  // namespace mesora
