/*
 * Holds one kiosk pointer for the whole program, null until set; the setter swaps it without
 * deleting the old one, which the caller gets back.
 */
#include "module/order_window/self_service_kiosk.h"

namespace mesora {
namespace {
SelfServiceKiosk*& Installed() {
  static SelfServiceKiosk* installed = nullptr;
  return installed;
}
}  // namespace

SelfServiceKiosk* SetSelfServiceKiosk(SelfServiceKiosk* kiosk) {
  SelfServiceKiosk* before = Installed();
  Installed() = kiosk;
  return before;
}

SelfServiceKiosk* InstalledSelfServiceKiosk() { return Installed(); }

}  // namespace mesora
