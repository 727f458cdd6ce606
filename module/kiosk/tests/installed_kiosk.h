#pragma once
// The kiosk installed for the order window for a test's length, as the
// module's start installs it.
#include "module/kiosk/order_window_kiosk.h"

namespace mesora::test {

class InstalledKiosk {
 public:
  InstalledKiosk() : before_(SetSelfServiceKiosk(&TheOrderWindowKiosk())) {}
  ~InstalledKiosk() { SetSelfServiceKiosk(before_); }
  InstalledKiosk(const InstalledKiosk&) = delete;
  InstalledKiosk& operator=(const InstalledKiosk&) = delete;

 private:
  SelfServiceKiosk* before_;
};

}  // namespace mesora::test
