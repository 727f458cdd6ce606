#pragma once
// The touch-screen guard of full-screen module dialogs.
#include <cstdint>

namespace mesora {

// Around a full-screen module dialog: switches the host into touch-screen
// mode and, when it was not in it, prepares the on-screen keyboard; the end
// of the scope switches the keyboard off again and restores the flag.
class ScreenStateGuard {
 public:
  ScreenStateGuard();
  ~ScreenStateGuard();
  ScreenStateGuard(const ScreenStateGuard&) = delete;
  ScreenStateGuard& operator=(const ScreenStateGuard&) = delete;

 private:
  int32_t saved_ = 0;
  bool active_ = false;
};

}  // namespace mesora
