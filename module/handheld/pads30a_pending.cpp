// Stand-ins for the exchange directory's serving steps (see the header).
#include "module/handheld/pads30a_pending.h"

#include "module/core/log.h"

namespace mesora {

void HandleHandheldCommands(const char* directory, MobileLoggerRegistry*, CTowaryGastro*) {
  ModuleLogF("HandleHandheldCommands(%s): nothing done", directory ? directory : "");
}

void ImportHandheldOrders(const char* directory, MobileLoggerRegistry*, CTowaryGastro*) {
  ModuleLogF("ImportHandheldOrders(%s): nothing done", directory ? directory : "");
}

}  // namespace mesora
