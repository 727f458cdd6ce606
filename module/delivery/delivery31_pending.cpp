// Stand-ins for the caller identification's call log: each logs its call
// and does nothing.
#include "module/delivery/delivery31_pending.h"

#include "module/core/log.h"

namespace mesora {

int LastLoggedCall(CallRecord*) {
  ModuleLogF("pending: %s", "LastLoggedCall");
  return 0;
}

int PickCallFromLog(char*) {
  ModuleLogF("pending: %s", "PickCallFromLog");
  return 0;
}

}  // namespace mesora
