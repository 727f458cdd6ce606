#pragma once
// The kiosk's side of the order window's self-service interface.
#include "module/order_window/self_service_kiosk.h"

namespace mesora {

class OrderWindowKiosk final : public SelfServiceKiosk {
 public:
  // The kiosk screen (RunSelfServiceScreen of kiosk_screen.h).
  int RunSelfServiceScreen(CTowaryGastro* catalogue) override;
  // The default group, hall and table of the self-service settings.
  SelfServiceStart NextCustomerStart() override;
  // The idle check of the kiosk screen running over the window.
  int IdleProgramCheck(CZamowienie2& window, int active) override;
};

// The one instance the start-up wiring installs.
OrderWindowKiosk& TheOrderWindowKiosk();

}  // namespace mesora
