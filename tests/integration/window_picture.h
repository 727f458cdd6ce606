#pragma once
// What a window shows on the test's display, read back through Xlib as a
// person's screenshot would take it: the window's pixels at the size they
// are shown.
#include <string>

#include "platform/canvas.h"

namespace itest {

// The picture of an X window (its id as xdotool gives it); empty when it
// cannot be read (no display, the window gone or not mapped).
platform::Image GrabWindow(const std::string& windowId);

}  // namespace itest
