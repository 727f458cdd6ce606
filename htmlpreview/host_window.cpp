// Finding the host's window among the display's top-level windows: its
// title from _NET_WM_NAME (UTF-8) or WM_NAME; a window manager's frame is
// looked into for the program's own window.
#include "host_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

namespace rondish {
namespace {

constexpr long kTitleBytes = 2047;

std::string Title(Display* display, Window window) {
  static Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  static Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  for (Atom property : {netName, static_cast<Atom>(XA_WM_NAME)}) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, (kTitleBytes + 3) / 4, False,
                           property == netName ? utf8 : AnyPropertyType, &type, &format, &count, &left,
                           &data) == Success &&
        data) {
      std::string title(reinterpret_cast<char*>(data), format == 8 ? count : 0);
      XFree(data);
      if (title.size() > static_cast<size_t>(kTitleBytes)) title.resize(kTitleBytes);
      if (!title.empty()) return title;
    }
  }
  return {};
}

bool IsHostWindow(Display* display, Window window) {
  return Title(display, window).find("ORVANTA") != std::string::npos;
}

std::optional<HostWindow> PlaceOf(Display* display, Window window) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(display, window, &a) || a.map_state != IsViewable) return std::nullopt;
  int x = 0, y = 0;
  Window child;
  if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) return std::nullopt;
  return HostWindow{window, x, y, a.width, a.height};
}

}  // namespace

std::optional<HostWindow> FindHostWindow(Display* display) {
  if (!display) return std::nullopt;
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return std::nullopt;
  std::optional<HostWindow> found;
  // Bottom to top is the order the server gives; the topmost match wins
  // where several are open, as the one the user sees.
  for (unsigned int i = count; i-- > 0 && !found;) {
    Window candidate = children[i];
    if (!IsHostWindow(display, candidate)) {
      // A frame of a window manager: the program's window is inside.
      Window r, p, *inner = nullptr;
      unsigned int n = 0;
      candidate = 0;
      if (XQueryTree(display, children[i], &r, &p, &inner, &n)) {
        for (unsigned int j = 0; j < n && !candidate; ++j)
          if (IsHostWindow(display, inner[j])) candidate = inner[j];
        if (inner) XFree(inner);
      }
    }
    if (candidate) found = PlaceOf(display, candidate);
  }
  if (children) XFree(children);
  return found;
}

}  // namespace rondish
