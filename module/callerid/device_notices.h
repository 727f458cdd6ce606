#pragma once
// Boxes a device thread wants shown. A device thread never shows a box
// itself (it would hold its own stop while a person reads it); it leaves
// the box here and the user-interface thread shows it at its next step:
// switching a device on or off, the configuration dialog's timer.
namespace mesora {

void PostDeviceNotice(const char* caption, const char* text, int style);
// A question of a device thread: waits until the user-interface thread
// showed it and gives its answer, or 0 as soon as the run flag falls to 0
// or below (the device is being stopped).
int AskFromDeviceThread(const char* caption, const char* text, int style, volatile int* runFlag);
// Shows the boxes left so far, oldest first (user-interface thread): their
// count.
int ShowDeviceNotices();
// Boxes waiting to be shown.
int PendingDeviceNotices();

}  // namespace mesora
