#pragma once
// The host's small widgets of the order window and the hall view: the
// clock button (the host clock's time on its face), the drawing-object
// watchdog (its display switched on by a tap on the clock) and the acrylic
// overlay a window puts over itself while a command's dialog runs. Host
// classes, linked from the host core library.
#include "hostapi/buttons.h"

// The clock button: once started its face and text show the host clock's
// hours and minutes ("HH:MM"), read at every paint.
class HOST_CLASS_API OvZegarekButton : public OvCustomButton {
 public:
  explicit OvZegarekButton(int controlId);
  ~OvZegarekButton() override;

  void Start();
  bool Started() const { return started_; }
  // "\x01c\x01HH:MM" once started, nothing before.
  int GetText(char* out, int outSize, int width, int lines) override;
  void Paint(platform::Canvas& dc, int state, RECT* r) override;

 private:
  bool started_ = false;
};

// The drawing-object watchdog: Init at the owner's construction, Activate
// with 1 switches its display on (0 off); answers the state before.
class HOST_CLASS_API GdiWatchDog {
 public:
  GdiWatchDog();
  ~GdiWatchDog();
  GdiWatchDog(const GdiWatchDog&) = delete;
  // Copies nothing.
  GdiWatchDog& operator=(const GdiWatchDog&);

  void Init();
  int Activate(int on);
  bool Initialised() const { return initialised_; }
  bool Active() const { return active_; }

 private:
  bool initialised_ = false;
  bool active_ = false;
};

// The acrylic overlay over a control of the running dialog (its id, the
// kind of veil, the blur radius, the opacity 0-255 and the colour, -2 the
// host's own) for the object's lifetime.
class HOST_CLASS_API ZaslonaAkrylowa {
 public:
  ZaslonaAkrylowa(int controlId, int kind, double blur, int opacity, int colour);
  ~ZaslonaAkrylowa();
  ZaslonaAkrylowa(const ZaslonaAkrylowa&) = delete;
  ZaslonaAkrylowa& operator=(const ZaslonaAkrylowa&) = delete;

  int ControlId() const { return controlId_; }

 private:
  int controlId_;
  int kind_;
  double blur_;
  int opacity_;
  int colour_;
};
