#pragma once
// The host program's main window on the X display: the first top-level
// window whose title holds "ORVANTA".
#include <optional>

typedef struct _XDisplay Display;

namespace rondish {

struct HostWindow {
  unsigned long id = 0;
  int left = 0, top = 0, width = 0, height = 0;
};

// The host's window with its place on the screen; none when no window's
// title (read up to 2,047 bytes) holds "ORVANTA", capitals as written, or
// its place cannot be read.
std::optional<HostWindow> FindHostWindow(Display* display);

}  // namespace rondish
