// The preview's address and the host window it opens over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_window.h"
#include "preview_args.h"
#include "tests/support/xvfb.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace rondish {
namespace {

TEST(PreviewAddress, IsTheFirstArgumentOfTheCommandLine) {
  const std::string longPath(1500, 'a');
  struct Case {
    std::vector<const char*> argv;
    std::string address;
  } cases[] = {
      {{"htmlpreview"}, ""},
      {{"htmlpreview", "file.html"}, "file.html"},
      {{"htmlpreview", "\"C:\\Moje strony\\a b.html\" -x"}, "C:\\Moje strony\\a b.html"},
      {{"htmlpreview", "\"no closing quote here"}, "no closing quote here"},
      {{"htmlpreview", "http://127.0.0.1:8000/x.html", "second"}, "http://127.0.0.1:8000/x.html"},
      {{"htmlpreview", "a b.html"}, "a"},
      {{"htmlpreview", "", "  ", "late.html"}, "late.html"},
      {{"htmlpreview", longPath.c_str()}, std::string(kMaxAddress, 'a')},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AddressOf(static_cast<int>(c.argv.size()), c.argv.data()), c.address) << c.argv.back();
}

TEST(PreviewAddress, NextArgumentSkipsBlanksToTheFollowingOne) {
  std::size_t next = 0;
  EXPECT_EQ(NextArgument("\"a b\"   c", 0, &next), "a b");
  EXPECT_EQ(next, 8u);
  EXPECT_EQ(NextArgument("\"a b\"   c", next, &next), "c");
  EXPECT_EQ(next, std::string::npos);
}

class HostWindowOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    // One display for the program.
    static std::string why;
    static const std::string name = testsupport::StartXvfb("1024x768x24", &why);
    if (name.empty()) GTEST_SKIP() << why;
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    if (!display_) return;
    for (Window w : windows_) XDestroyWindow(display_, w);
    XCloseDisplay(display_);
  }
  Window Open(const char* title, int x, int y, unsigned w, unsigned h) {
    Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, y, w, h, 0, 0, 0);
    XStoreName(display_, window, title);
    XMapWindow(display_, window);
    XSync(display_, False);
    windows_.push_back(window);
    return window;
  }
  Display* display_ = nullptr;
  std::vector<Window> windows_;
};

TEST_F(HostWindowOnDisplay, IsTheWindowTitledOrvantaWithItsPlace) {
  Open("orvanta (small letters)", 0, 0, 50, 50);
  EXPECT_FALSE(FindHostWindow(display_)) << "capitals as written";
  const Window host = Open("Kasa 1 - ORVANTA", 100, 100, 640, 480);
  Open("Inne okno", 10, 10, 30, 30);
  const auto found = FindHostWindow(display_);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, host);
  EXPECT_EQ(found->left, 100);
  EXPECT_EQ(found->top, 100);
  EXPECT_EQ(found->width, 640);
  EXPECT_EQ(found->height, 480);
  XUnmapWindow(display_, host);
  XSync(display_, False);
  EXPECT_FALSE(FindHostWindow(display_)) << "a hidden window is not the host's";
  EXPECT_FALSE(FindHostWindow(nullptr));
}

}  // namespace
}  // namespace rondish
