#pragma once
// The monitor's tray icon and menu (ayatana app indicator on GTK), its
// message boxes and about box, and the schedule program's window found on
// X11. Built where the indicator library is found; elsewhere the monitor
// runs without a window.
#include "monitor_core.h"

namespace schedulemonitor {

// A display and the indicator library are there.
bool TrayAvailable();
// Runs the monitor in the tray until it ends; the exit code.
int RunTray(ScheduleMonitor& monitor, unsigned tickMs);

}  // namespace schedulemonitor
