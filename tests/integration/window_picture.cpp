// Reading a window's pixels back from the display (Xlib stays in this
// file: its macros clash with the platform's names).
#include "window_picture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace itest {
platform::Image GrabWindow(const std::string& windowId) {
  const unsigned long id = std::strtoul(windowId.c_str(), nullptr, 0);
  if (id == 0) return {};
  Display* display = XOpenDisplay(nullptr);
  if (!display) return {};
  // A window that went away meanwhile is no picture, not the end of the
  // test program (Xlib's own handler exits).
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  platform::Image out;
  XWindowAttributes a{};
  if (XGetWindowAttributes(display, id, &a) && a.map_state == IsViewable && a.width > 0 && a.height > 0) {
    // Read from the root window where the window lies: what the screen
    // shows there, whatever the window's own visual.
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, id, a.root, 0, 0, &x, &y, &child);
    if (XImage* image = XGetImage(display, a.root, x, y, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                                  AllPlanes, ZPixmap)) {
      std::vector<uint32_t> pixels(static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height));
      for (int row = 0; row < a.height; ++row)
        for (int col = 0; col < a.width; ++col)
          pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(a.width) + static_cast<std::size_t>(col)] =
              0xFF000000u | (static_cast<uint32_t>(XGetPixel(image, col, row)) & 0xFFFFFFu);
      out = platform::Image::FromArgb(a.width, a.height, pixels);
      XDestroyImage(image);
    }
  }
  XCloseDisplay(display);
  return out;
}

}  // namespace itest
