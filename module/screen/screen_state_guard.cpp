/*
 * For its lifetime a guard holds the host's touch-screen flag at 1; a nested guard finds it
 * already set and leaves the keyboard alone.
 */
#include "module/screen/screen_state_guard.h"

#include "hostapi/host_slots.h"
#include "module/core/binding.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"

namespace mesora {

ScreenStateGuard::ScreenStateGuard() {
  MESORA_TRACE(-1213);
  try {
    int32_t& flag = HostTouchScreenFlag();
    saved_ = flag;
    flag = 1;
    // Set before the keyboard calls, so the flag is restored even if one of those is not bound.
    active_ = true;
    if (saved_ == 0) {
      HostScreenKeyboardInit(0);
      HostScreenKeyboardPlace(-2);
    }
  } catch (const UnboundHostFunction&) {
    // A host without a touch screen: nothing to switch.
  }
}

ScreenStateGuard::~ScreenStateGuard() {
  MESORA_TRACE(-1214);
  if (!active_) return;
  try {
    // Only the guard that prepared the keyboard switches it off.
    if (saved_ == 0) HostSelectScreenKeyboard(-1);
  } catch (const UnboundHostFunction&) {
  }
  GuardedCallback([&] { HostTouchScreenFlag() = saved_; });
}

}  // namespace mesora
