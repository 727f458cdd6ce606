#pragma once
// The sender's windows on GTK, over the window model.
#include <functional>

#include "sender_window.h"

namespace reportsender {

// A display to show the windows on ([BRELLIK_HEADLESS=1] never).
bool SenderWindowAvailable();
// Shows the windows while `work` runs on a thread of its own; the work's
// result.
int RunSenderWindow(SenderWindowModel& model, const std::function<int()>& work);

}  // namespace reportsender
