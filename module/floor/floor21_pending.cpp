// Stand-in for the restaurant start screen until its own work lands: the
// call is logged and the working screen runs, as the start screen's F2
// runs it.
#include "module/floor/floor21_pending.h"

#include "module/core/log.h"
#include "module/floor/main_view.h"
#include "module/inc/trace.h"

namespace mesora {

int RunRestaurantScreen(CRestauracja*) {
  MESORA_TRACE(-610699);
  ModuleLogLine("RunRestaurantScreen", "stand-in: the working screen at once", "", true);
  RunMainWindow(0);
  return 0;
}

}  // namespace mesora
