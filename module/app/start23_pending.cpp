// Stand-ins for work that lands with other parts of the module: each logs
// its call and does nothing.
#include "module/app/start23_pending.h"

#include "module/app/browse_callbacks.h"
#include "module/core/log.h"

namespace mesora {

namespace {
int Pending(const char* name) {
  ModuleLogF("pending: %s", name);
  return 0;
}
}  // namespace

int MenuSamoobsluga(int) { return Pending("MenuSamoobsluga"); }
int RunBasicOptionsScreen(const WaiterRecord*) { return Pending("RunBasicOptionsScreen"); }

}  // namespace mesora
