// Without the indicator library the monitor has no tray.
#include "monitor_tray.h"

namespace schedulemonitor {

bool TrayAvailable() { return false; }
int RunTray(ScheduleMonitor&, unsigned) { return -1; }

}  // namespace schedulemonitor
