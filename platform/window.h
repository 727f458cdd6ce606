#pragma once
// Top-level windows on a display, behind one small interface. A window
// shows a picture painted by the canvas and reports presses (mouse or
// touch), keys, typed characters and the window manager's close as events;
// it has no toolkit controls of its own. The window system owns the main
// loop: everything happens on the thread that waits in it, apart from the
// calls marked "any thread" (a second pointer read on a thread of its own
// finds windows, hands them its events and moves its cursor window).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/types.h"

namespace platform {

struct WindowEvent {
  // kPress: a tap (the system pointer's press, a touch). kPointerDown,
  // kPointerMove, kPointerUp: a second pointer's button going down, its
  // moves and the button going up, as handed over by PostPointer.
  enum class Kind { kPress, kKey, kText, kClose, kPointerDown, kPointerMove, kPointerUp };
  Kind kind = Kind::kPress;
  int x = 0, y = 0;   // kPress, kPointer*: pixels of the picture
  int button = 0;     // kPointerDown/Up: 1 left, 2 right, 3 middle
  uint32_t held = 0;  // kPointer*: the buttons held after the event (1 left, 2 right, 0x10 middle)
  // kKey: a PC keyboard word (Enter 0x0D, Esc 0x1B, Tab 0x09, Backspace 0x08,
  // F1 0x3B00 .. F12 0x8600, Ctrl+F3 0x6000, arrows, Home, End, PgUp, PgDn,
  // Ctrl+letter 0x01..0x1A, Alt+letter its scan code in the high byte)
  int key = 0;
  std::string text;   // kText: one character, UTF-8
};

class Window;

struct WindowOptions {
  std::string title;        // UTF-8
  int width = 1, height = 1;
  RECT monitor{};           // the screen area the window belongs to (empty: the first monitor)
  int x = -1, y = -1;       // position inside the monitor; -1 centres it
  bool fullScreen = false;  // covers the monitor
  bool onTop = false;       // above other windows
  bool modal = false;       // over the window opened before it
  const Window* over = nullptr;  // modal: over this window instead (its owner's)
  // A tool beside the other windows (an on-screen keyboard): it never takes
  // the keyboard focus from them, and a modal window does not block it.
  bool tool = false;
};

class Window {
 public:
  virtual ~Window() = default;
  // Shows the picture (the window takes the picture's size, scaled, unless
  // it is full screen).
  virtual void Show(const Image& picture) = 0;
  // What the display shows of the window's picture now, at the size it is
  // shown (empty when it cannot be read).
  virtual Image Grab() = 0;
  // The window's place on the screen (frame excluded).
  virtual RECT Placement() = 0;
  // The native id (the X window), 0 before it is mapped.
  virtual uint64_t NativeId() = 0;
  // Moves the window (frame excluded) to a point of the screen.
  virtual void MoveTo(int x, int y) { (void)x, (void)y; }
  // How much the picture is scaled on the screen (1: as painted). A
  // full-screen window scales its picture to fill the monitor; any other
  // window is scaled down when its picture would not fit on the monitor.
  // Events come in pixels of the picture all the same.
  virtual double Scale() { return 1; }
};

// What lies under a point of the screen: the native id of the top-level
// window there (0 none) and whether it is one of this program's.
struct PointerTarget {
  uint64_t window = 0;
  bool ownProcess = false;
};

// A small window that shows a second pointer: no frame, above every other
// window, never focused, never taking input (a press at its place goes to
// the window under it). Every call may come from any thread.
class CursorWindow {
 public:
  virtual ~CursorWindow() = default;
  // Moves the hot spot (the picture's top left) to the screen point and
  // raises the window above all others.
  virtual void MoveTo(int x, int y) = 0;
  virtual void Show(bool show) = 0;
  // The native id (0 until the window system's thread has made it).
  virtual uint64_t NativeId() = 0;
};

// The pointer picture the cursor window shows: 32 x 32, an arrow whose tip
// is the top left pixel, transparent around it.
Image CursorPicture();

using WindowEventHandler = std::function<void(const WindowEvent&)>;

// What a file chooser asks: a file to open, a name to save under, or a
// folder.
struct FileChoice {
  enum class Kind { kOpen, kSave, kFolder };
  Kind kind = Kind::kOpen;
  std::string title;                  // UTF-8
  std::string folder;                 // where it starts (empty: the working folder)
  std::string name;                   // kSave: the name offered
  std::vector<std::string> patterns;  // "*.txt": the files it shows (none: all)
  std::string patternName;            // UTF-8, the name of the patterns' filter
};

// What a font chooser starts at and gives: the face (UTF-8, empty for the
// default face), its size in points, bold and italic.
struct FontChoice {
  std::string face;
  int points = 10;
  bool bold = false, italic = false;
};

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

  // The top-level window under a screen point, the cursor windows passed
  // over (any thread).
  virtual PointerTarget WindowAt(int x, int y) { (void)x, (void)y; return {}; }
  // Hands a pointer event at a screen point to one of this program's
  // windows (by native id); it reaches the window's handler on the window
  // system's thread in picture pixels. False when the window is not one of
  // this program's open windows (any thread).
  virtual bool PostPointer(uint64_t window, const WindowEvent& event) { (void)window, (void)event; return false; }
  // The native id of this program's newest open window, 0 none (any thread).
  virtual uint64_t TopWindow() { return 0; }
  // Brings one of this program's windows to the front (any thread).
  virtual bool Activate(uint64_t window) { (void)window; return false; }
  // A cursor window, hidden (null when none can be made).
  virtual std::unique_ptr<CursorWindow> OpenCursorWindow() { return nullptr; }
  // The window system's file chooser over this program's newest window:
  // the path chosen, empty when it was cancelled (or there is none).
  virtual std::string ChooseFile(const FileChoice& choice) { (void)choice; return {}; }
  // The window system's colour chooser over this program's newest window,
  // starting at *rgb (0xRRGGBB): true with the colour chosen in *rgb, false
  // when it was cancelled (or there is none).
  virtual bool ChooseColour(const std::string& title, uint32_t* rgb) { (void)title, (void)rgb; return false; }
  // The window system's font chooser, likewise, starting at *font.
  virtual bool ChooseFont(const std::string& title, FontChoice* font) { (void)title, (void)font; return false; }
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
