// Stand-ins for work that lands with the exchange window and the delivery
// screens: each logs its call and does nothing.
#include "module/core/log.h"
#include "module/delivery/regular_customers.h"
#include "module/handheld/pads30b_pending.h"

namespace mesora {

MobileLoggerRegistry::MobileLoggerRegistry() { ModuleLogF("MobileLoggerRegistry: nothing done"); }

int MobileLoggerRegistry::HandheldLog(const char* text, const char*) {
  ModuleLogF("HandheldLog: %s", text ? text : "");
  return -1;
}

int32_t FindRegularCustomer(const char* phone, const char*, const char*) {
  ModuleLogF("FindRegularCustomer(%s): nothing done", phone ? phone : "");
  return 0;
}

}  // namespace mesora
