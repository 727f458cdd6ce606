#pragma once
// Threads kept between the loads that read a long register in stretches.
// A thread started afresh for every load faults in afresh what it reads
// into (the host's reader of the thread, the rows it stages); a kept one
// has them at hand from the load before.
namespace mesora {

// Runs `work(context)` on the calling thread and on up to `helpers` more
// threads at once, and returns when every one of them has returned. The
// helpers are the kept threads (started when first wanted and joined when
// the program ends, or the module is unloaded); while another caller's
// work has them, or in a forked child before its own are started, threads
// of this call's own run it. Fewer run it where no more can be started
// (at the least the calling thread). `work` must not throw.
void RunOnReadingThreads(unsigned helpers, void (*work)(void*) noexcept, void* context);

template <class Work>
void RunOnReadingThreads(unsigned helpers, Work& work) {
  RunOnReadingThreads(
      helpers, [](void* w) noexcept { (*static_cast<Work*>(w))(); }, &work);
}

}  // namespace mesora
