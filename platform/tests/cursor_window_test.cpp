// A second pointer in the GTK window system under Xvfb: the window under a
// point (ours, another program's, none), pointer events handed over from
// another thread in picture pixels, and the cursor window: on top, shaped
// to its arrow, never focused, never taking a press.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/window.h"
#include "tests/support/other_x_program.h"
#include "tests/support/xvfb.h"

#if defined(MESORA_HAVE_XTEST)
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#endif

namespace {

using Kind = platform::WindowEvent::Kind;

// The display of the whole test program, its window system and one window
// of ours at (100, 100), 200 x 100, painted a plain green.
class PointerWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::string why;
    static const std::string display = testsupport::StartXvfb("800x600x24", &why);
    if (display.empty()) GTEST_SKIP() << why;
    windows_ = platform::OpenGtkWindowSystem(&why);
    ASSERT_TRUE(windows_) << why;
    query_ = xcb_connect(display.c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(query_));
    root_ = xcb_setup_roots_iterator(xcb_get_setup(query_)).data->root;
    platform::WindowOptions o;
    o.title = "ours";
    o.width = 200;
    o.height = 100;
    o.x = 100;
    o.y = 100;
    window_ = windows_->Open(o, [this](const platform::WindowEvent& e) {
      std::lock_guard<std::mutex> g(lock_);
      events_.push_back(e);
    });
    std::vector<uint32_t> green(200 * 100, 0xFF00C000);
    window_->Show(platform::Image::FromArgb(200, 100, green));
    placed_ = window_->Placement();
  }
  void TearDown() override {
    window_.reset();
    windows_.reset();
    if (query_) xcb_disconnect(query_);
  }

  // Runs the loop until `n` events came (ten seconds at most).
  std::vector<platform::WindowEvent> WaitForEvents(size_t n) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      {
        std::lock_guard<std::mutex> g(lock_);
        if (events_.size() >= n || std::chrono::steady_clock::now() > until) return events_;
      }
      windows_->Wait(50);
    }
  }
  // Runs the loop until the condition holds (ten seconds at most).
  template <class F>
  bool LoopUntil(F done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      windows_->Wait(20);
    }
    return true;
  }
  xcb_get_window_attributes_reply_t* Attributes(uint64_t id) {
    return xcb_get_window_attributes_reply(query_, xcb_get_window_attributes(query_, static_cast<xcb_window_t>(id)),
                                           nullptr);
  }
  uint32_t ScreenPixel(int x, int y) {
    xcb_get_image_reply_t* img = xcb_get_image_reply(
        query_, xcb_get_image(query_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<int16_t>(x), static_cast<int16_t>(y), 1, 1, ~0u),
        nullptr);
    if (!img) return 0xDEADBEEF;
    uint32_t v = 0;
    std::memcpy(&v, xcb_get_image_data(img), 4);
    free(img);
    return v & 0xFFFFFF;
  }

  std::unique_ptr<platform::WindowSystem> windows_;
  std::unique_ptr<platform::Window> window_;
  RECT placed_{};
  xcb_connection_t* query_ = nullptr;
  xcb_window_t root_ = 0;
  std::mutex lock_;
  std::vector<platform::WindowEvent> events_;
};

TEST_F(PointerWindows, WindowUnderAPointIsOursAnotherProgramsOrNone) {
  ASSERT_EQ(placed_.left, 100);
  ASSERT_EQ(placed_.top, 100);
  testsupport::OtherXProgram other;
  ASSERT_TRUE(other.Show(400, 100, 200, 100, 0x0000FF));
  const platform::PointerTarget ours = windows_->WindowAt(150, 150);
  EXPECT_TRUE(ours.ownProcess);
  EXPECT_EQ(ours.window, window_->NativeId());
  EXPECT_EQ(windows_->TopWindow(), window_->NativeId());
  const platform::PointerTarget theirs = windows_->WindowAt(450, 150);
  EXPECT_FALSE(theirs.ownProcess);
  EXPECT_NE(theirs.window, 0u);
  EXPECT_NE(theirs.window, window_->NativeId());
  EXPECT_EQ(windows_->WindowAt(50, 450).window, 0u);  // the bare desktop
  // Another program's window takes nothing from us.
  platform::WindowEvent e;
  e.kind = Kind::kPointerDown;
  e.button = 1;
  EXPECT_FALSE(windows_->PostPointer(theirs.window, e));
  EXPECT_FALSE(windows_->Activate(theirs.window));
}

TEST_F(PointerWindows, EventsFromAnotherThreadArriveInPicturePixels) {
  xcb_query_pointer_reply_t* before = xcb_query_pointer_reply(query_, xcb_query_pointer(query_, root_), nullptr);
  ASSERT_NE(before, nullptr);
  const uint64_t id = window_->NativeId();
  // Posted at screen points; the window is at (100, 100).
  struct Want {
    Kind kind;
    int x, y, button;
    uint32_t held;
  } want[] = {{Kind::kPointerDown, 50, 20, 1, 1}, {Kind::kPointerMove, 70, 20, 0, 1}, {Kind::kPointerUp, 199, 99, 1, 0}};
  std::thread poster([&] {
    for (const Want& w : want) {
      platform::WindowEvent e;
      e.kind = w.kind;
      e.button = w.button;
      e.held = w.held;
      e.x = w.x + 100;
      e.y = w.y + 100;
      windows_->PostPointer(id, e);
    }
  });
  poster.join();
  const std::vector<platform::WindowEvent> got = WaitForEvents(3);
  ASSERT_EQ(got.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i].kind, want[i].kind) << i;
    EXPECT_EQ(got[i].x, want[i].x) << i;
    EXPECT_EQ(got[i].y, want[i].y) << i;
    EXPECT_EQ(got[i].button, want[i].button) << i;
    EXPECT_EQ(got[i].held, want[i].held) << i;
  }
  // The system's pointer stayed where it was.
  xcb_query_pointer_reply_t* after = xcb_query_pointer_reply(query_, xcb_query_pointer(query_, root_), nullptr);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->root_x, before->root_x);
  EXPECT_EQ(after->root_y, before->root_y);
  free(before);
  free(after);
}

TEST_F(PointerWindows, CursorWindowStaysOnTopShowsItsArrowAndTakesNothing) {
  xcb_get_input_focus_reply_t* focusBefore = xcb_get_input_focus_reply(query_, xcb_get_input_focus(query_), nullptr);
  ASSERT_NE(focusBefore, nullptr);
  // Made, moved and shown from the reading thread, as the pointer does.
  std::unique_ptr<platform::CursorWindow> cursor;
  std::thread maker([&] {
    cursor = windows_->OpenCursorWindow();
    if (cursor) {
      cursor->MoveTo(150, 130);
      cursor->Show(true);
    }
  });
  maker.join();
  ASSERT_TRUE(cursor);
  uint64_t id = 0;
  ASSERT_TRUE(LoopUntil([&] {
    id = cursor->NativeId();
    xcb_get_window_attributes_reply_t* a = id ? Attributes(id) : nullptr;
    const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    free(a);
    return viewable;
  }));
  // A frameless window the window manager leaves alone, 32 x 32 at the point.
  xcb_get_window_attributes_reply_t* a = Attributes(id);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->override_redirect);
  free(a);
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(query_, xcb_get_geometry(query_, static_cast<xcb_window_t>(id)), nullptr);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->x, 150);
  EXPECT_EQ(g->y, 130);
  EXPECT_EQ(g->width, 32);
  EXPECT_EQ(g->height, 32);
  free(g);
  // Above every window, also one shown after it, once it moves again.
  testsupport::OtherXProgram other;
  ASSERT_TRUE(other.Show(120, 110, 300, 200, 0x0000FF));
  cursor->MoveTo(160, 140);
  auto topmost = [&] {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(query_, xcb_query_tree(query_, root_), nullptr);
    const int n = tree ? xcb_query_tree_children_length(tree) : 0;
    const bool top = n > 0 && xcb_query_tree_children(tree)[n - 1] == id;
    free(tree);
    return top;
  };
  EXPECT_TRUE(LoopUntil(topmost));
  other.Stop();
  ASSERT_TRUE(LoopUntil([&] { return ScreenPixel(160 + 28, 140 + 4) == 0x00C000; }));
  // Its picture: the arrow's black edge at the tip, white inside, and the
  // window under it showing around the arrow.
  EXPECT_EQ(ScreenPixel(160, 140), 0x000000u);
  EXPECT_EQ(ScreenPixel(160 + 3, 140 + 10), 0xFFFFFFu);
  EXPECT_EQ(ScreenPixel(160 + 28, 140 + 4), 0x00C000u);
  // The window under the pointer is ours, not the cursor window.
  const platform::PointerTarget under = windows_->WindowAt(165, 145);
  EXPECT_TRUE(under.ownProcess);
  EXPECT_EQ(under.window, window_->NativeId());
  // It took no focus.
  xcb_get_input_focus_reply_t* focusAfter = xcb_get_input_focus_reply(query_, xcb_get_input_focus(query_), nullptr);
  ASSERT_NE(focusAfter, nullptr);
  EXPECT_EQ(focusAfter->focus, focusBefore->focus);
  free(focusBefore);
  free(focusAfter);
#if defined(MESORA_HAVE_XTEST)
  // A press on the arrow reaches the window under it.
  Display* fake = XOpenDisplay(nullptr);
  ASSERT_NE(fake, nullptr);
  XTestFakeMotionEvent(fake, -1, 164, 150, CurrentTime);
  XTestFakeButtonEvent(fake, 1, True, CurrentTime);
  XTestFakeButtonEvent(fake, 1, False, CurrentTime);
  XFlush(fake);
  const std::vector<platform::WindowEvent> got = WaitForEvents(1);
  XCloseDisplay(fake);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].kind, Kind::kPress);
  EXPECT_EQ(got[0].x, 64);
  EXPECT_EQ(got[0].y, 50);
#endif
  cursor->Show(false);
  EXPECT_TRUE(LoopUntil([&] {
    xcb_get_window_attributes_reply_t* r = Attributes(id);
    const bool hidden = r && r->map_state != XCB_MAP_STATE_VIEWABLE;
    free(r);
    return hidden;
  }));
  cursor.reset();
  windows_->Wait(20);
}

TEST(CursorPicture, ArrowWithItsTipAtTheTopLeft) {
  const platform::Image p = platform::CursorPicture();
  ASSERT_EQ(p.Width(), 32);
  ASSERT_EQ(p.Height(), 32);
  EXPECT_EQ(p.PixelArgb(0, 0), 0xFF000000u);
  EXPECT_EQ(p.PixelArgb(3, 10), 0xFFFFFFFFu);
  EXPECT_EQ(p.PixelArgb(28, 4) >> 24, 0u);   // transparent beside the arrow
  EXPECT_EQ(p.PixelArgb(2, 30) >> 24, 0u);   // and under it
}

}  // namespace
