#pragma once
// An object attached to a dialog control that paints the control itself
// (owner-drawn buttons, statics and the like). The host's dialog runtime
// asks it to paint and hands it the control's events; the host's button
// classes derive from it.
#include "platform/types.h"

namespace platform {
class Canvas;
}

class __attribute__((visibility("default"))) HostControlObject {
 public:
  virtual ~HostControlObject();
  // Paints the control into its rectangle (in dialog coordinates).
  virtual void Paint(platform::Canvas& canvas, const RECT& area) = 0;
  // An event of the control (a click is event 1); answers as an event
  // procedure does (0 = not handled).
  virtual int Event(int code) { return 0; }
};
