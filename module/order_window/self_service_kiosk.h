#pragma once
// The self-service kiosk sits above the order window (its screen is the
// window in run mode 17): the window reaches it through this interface,
// which the kiosk implements and the module's start-up wiring installs.

namespace mesora {

class CTowaryGastro;
class CZamowienie2;

// Where the self-service settings start the next customer (0: none given).
struct SelfServiceStart {
  int defaultGroup = 0;
  int defaultHall = 0;
  int defaultTable = 0;
};

class SelfServiceKiosk {
 public:
  virtual ~SelfServiceKiosk() = default;
  // The self-service run of the station over the catalogue: the screen's
  // answer.
  virtual int RunSelfServiceScreen(CTowaryGastro* catalogue) = 0;
  // The next customer's start, read from the self-service settings.
  virtual SelfServiceStart NextCustomerStart() = 0;
  // The idle program of the kiosk's screen over this window (its state is
  // the screen's): active 0 ends it, 1 starts it once the empty order has
  // stood long enough. The host's answer, 0 when none runs or the window
  // is no kiosk's screen.
  virtual int IdleProgramCheck(CZamowienie2& window, int active) {
    (void)window;
    (void)active;
    return 0;
  }
};
// Installs the kiosk (null: none, the self-service entry opens nothing and
// the next customer starts where the window stands) and answers the one
// installed before.
SelfServiceKiosk* SetSelfServiceKiosk(SelfServiceKiosk* kiosk);
SelfServiceKiosk* InstalledSelfServiceKiosk();

}  // namespace mesora
