#pragma once
// The stop of a device thread that works with an object of its own (a
// socket): the thread is waited for at most waitMs; when it ended the
// object goes, when it is left behind (stuck in a call) the object stays
// with it, so nothing is freed under a running thread.
#include <cstdint>
#include <memory>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"

namespace mesora {

template <class T>
bool StopDeviceThread(volatile int32_t* control, int waitMs, std::unique_ptr<T>& owned, const char* name) {
  if (HostStopThreadWithin(control, waitMs) == 1) {
    (void)owned.release();
    ModuleLogF("%s - wątek nie zakończył się w czasie %d ms"_mz, name, waitMs);
    return false;
  }
  owned.reset();
  return true;
}

}  // namespace mesora
