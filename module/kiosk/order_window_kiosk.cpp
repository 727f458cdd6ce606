/*
 * Answers the order window's self-service calls by passing them to the kiosk screen or the
 * settings record, through one shared object that adds no data of its own.
 */
#include "module/kiosk/order_window_kiosk.h"

#include "module/inc/trace.h"
#include "module/kiosk/kiosk_screen.h"
#include "module/kiosk/self_service_config.h"
#include "module/kiosk/self_service_texts.h"

namespace mesora {

int OrderWindowKiosk::RunSelfServiceScreen(CTowaryGastro* catalogue) {
  MESORA_TRACE(-6901);
  // The qualified name reaches the free function; without it the method would call itself.
  return mesora::RunSelfServiceScreen(catalogue);
}

SelfServiceStart OrderWindowKiosk::NextCustomerStart() {
  MESORA_TRACE(-6902);
  SelfServiceConfig config{};
  SelfServiceTexts texts;
  ReadWriteSelfServiceConfig(-1, &config, &texts);
  SelfServiceStart start;
  start.defaultGroup = config.defaultGroup;
  start.defaultHall = config.defaultHall;
  start.defaultTable = config.defaultTable;
  return start;
}

int OrderWindowKiosk::IdleProgramCheck(CZamowienie2& window, int active) {
  MESORA_TRACE(-6907);
  KioskScreen* screen = RunningKioskScreen();
  // A window other than the running screen's gets 0 and leaves that screen's idle timer alone.
  if (!screen || &screen->w != &window) return 0;
  return screen->IdleProgramCheck(active);
}

OrderWindowKiosk& TheOrderWindowKiosk() {
  static OrderWindowKiosk kiosk;
  return kiosk;
}

}  // namespace mesora
