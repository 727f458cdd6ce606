#pragma once
// Another program's window on the test's display: a plain window shown
// where the test says, through a connection to the server of its own (to
// the server, another client; to this program, no window of its own),
// until the test ends it. For tests that check what a window of another
// program gets. It is not a child process: a fork of a program whose other
// threads may hold the allocator's lock can hang in the child's first
// allocation.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

namespace testsupport {

class OtherXProgram {
 public:
  OtherXProgram() = default;
  OtherXProgram(const OtherXProgram&) = delete;
  OtherXProgram& operator=(const OtherXProgram&) = delete;
  ~OtherXProgram() { Stop(); }

  // Shows a window of another client at (x, y) of the given size, filled
  // with a colour (0xRRGGBB), in place of one shown before; false when it
  // could not be shown. Returns once the window is mapped.
  bool Show(int x, int y, int width, int height, uint32_t colour) {
    Stop();
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
      xcb_disconnect(c);
      return false;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {colour};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, static_cast<int16_t>(x), static_cast<int16_t>(y),
                      static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL, values);
    xcb_map_window(c, w);
    // Mapped and on the screen once the server answers a round trip.
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const bool shown = reply != nullptr && !xcb_connection_has_error(c);
    free(reply);
    connection_ = c;
    if (!shown) Stop();
    return shown;
  }

  // Ends the window: the server destroys a client's windows when its
  // connection closes; a round trip on another connection is not needed,
  // as every request of this one is sent before it closes.
  void Stop() {
    if (connection_) xcb_disconnect(connection_);
    connection_ = nullptr;
  }

 private:
  xcb_connection_t* connection_ = nullptr;
};

}  // namespace testsupport
