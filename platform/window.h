#pragma once
// Top-level windows on a display, behind one small interface. A window
// shows a picture painted by the canvas and reports presses (mouse or
// touch), keys, typed characters and the window manager's close as events;
// it has no toolkit controls of its own. The window system owns the main
// loop: everything happens on the thread that waits in it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/types.h"

namespace platform {

struct WindowEvent {
  enum class Kind { kPress, kKey, kText, kClose };
  Kind kind = Kind::kPress;
  int x = 0, y = 0;   // kPress: pixels of the picture
  int key = 0;        // kKey: a PC keyboard word (Enter 0x0D, Esc 0x1B, Tab 0x09, F1 0x3B00 .. F12 0x8600)
  std::string text;   // kText: one character, UTF-8
};

struct WindowOptions {
  std::string title;        // UTF-8
  int width = 1, height = 1;
  RECT monitor{};           // the screen area the window belongs to (empty: the first monitor)
  int x = -1, y = -1;       // position inside the monitor; -1 centres it
  bool fullScreen = false;  // covers the monitor
  bool onTop = false;       // above other windows
  bool modal = false;       // over the window opened before it
};

class Window {
 public:
  virtual ~Window() = default;
  // Shows the picture (the window takes the picture's size unless it is
  // full screen).
  virtual void Show(const Image& picture) = 0;
  // What the display shows of the window now (empty when it cannot be read).
  virtual Image Grab() = 0;
  // The window's place on the screen (frame excluded).
  virtual RECT Placement() = 0;
  // The native id (the X window), 0 before it is mapped.
  virtual uint64_t NativeId() = 0;
};

using WindowEventHandler = std::function<void(const WindowEvent&)>;

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // The monitors of the display, the first one the primary.
  virtual std::vector<RECT> Monitors() = 0;
  // Opens and shows a window; its events go to the handler, called from
  // Wait on this thread.
  virtual std::unique_ptr<Window> Open(const WindowOptions& options, WindowEventHandler onEvent) = 0;
  // Runs the main loop until at least one event was handled or timeoutMs
  // passed (a negative timeout waits for an event).
  virtual void Wait(int timeoutMs) = 0;
  // Ends a Wait from any thread.
  virtual void Wake() = 0;
};

// The GTK 3 window system on the display named by DISPLAY (or
// WAYLAND_DISPLAY); null, with a one-line reason in *error, when no display
// can be opened. GTK is initialised only here.
std::unique_ptr<WindowSystem> OpenGtkWindowSystem(std::string* error);

// A picture difference: the share of pixels (0..1) whose colour channels
// differ by more than `channelTolerance` between two pictures of one size
// (1 when the sizes differ).
double PictureDifference(const Image& a, const Image& b, int channelTolerance);

}  // namespace platform
