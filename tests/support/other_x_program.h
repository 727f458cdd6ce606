#pragma once
// Another program's window on the test's display: a child process that
// opens a connection of its own (XCB) and shows a plain window where the
// test says, until the test ends it. For tests that check what a window
// of another program gets.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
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

  // Shows a window of another process at (x, y) of the given size, filled
  // with a colour (0xRRGGBB); false when it could not be shown. Returns
  // once the window is mapped.
  bool Show(int x, int y, int width, int height, uint32_t colour) {
    int ready[2];
    if (pipe(ready) != 0) return false;
    child_ = fork();
    if (child_ == 0) {
      close(ready[0]);
      xcb_connection_t* c = xcb_connect(nullptr, nullptr);
      if (xcb_connection_has_error(c)) _exit(2);
      xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
      const xcb_window_t w = xcb_generate_id(c);
      const uint32_t values[] = {colour};
      xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, static_cast<int16_t>(x), static_cast<int16_t>(y),
                        static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
                        XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
      xcb_map_window(c, w);
      // Mapped and on the screen once the server answers a round trip.
      free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
      const char ok = 1;
      if (write(ready[1], &ok, 1) != 1) _exit(3);
      for (;;) pause();
    }
    close(ready[1]);
    char ok = 0;
    const bool shown = child_ > 0 && read(ready[0], &ok, 1) == 1 && ok == 1;
    close(ready[0]);
    if (!shown) Stop();
    return shown;
  }

  void Stop() {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    child_ = -1;
  }

 private:
  pid_t child_ = -1;
};

}  // namespace testsupport
