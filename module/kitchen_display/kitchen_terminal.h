#pragma once
// Starting the kitchen display: the menu entry and the kitchen run mode
// (with its automatic restart), and the preview from the order window.
#include <cstdint>

namespace mesora {

// The menu entry "~K~uchnia" (owner 1 from the restaurant entry of the
// several-users mode). In a dedicated run mode it ends the process; a
// display that asked for a restart first starts a fresh program, which
// waits for this one to be gone.
int RunKitchenTerminal(int owner);
int ShowKitchenPreview();

// The switch a restarted program is given: the process to wait for.
inline constexpr const char* kRestartSwitch = "-po=";
// When started by a restart: waits (bounded) until the previous program
// has ended. 0 gone (or none), -1 still there after the wait.
int WaitForRestartedPredecessor();

}  // namespace mesora
