// The preview's address and the host window it opens over.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host_window.h"
#include "preview_args.h"
#include "tests/support/xvfb.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace rondish {
namespace {

// The first character that is not a blank picks the rule. A quoted path followed by -x is read as
// a command line and loses its quotes and the -x, while the same path unquoted keeps its blanks
// and the separate "-x" is ignored. Quotes further in, as in a b "c".html, stay part of the
// address.
TEST(PreviewAddress, IsTheFirstArgumentOfTheCommandLine) {
  // Longer than kMaxAddress (1023), so the last row checks the cut. The row keeps only a pointer
  // into this string, which therefore has to outlive the table.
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
      {{"htmlpreview", "a b.html"}, "a b.html"},
      {{"htmlpreview", "http://127.0.0.1:8000/a b \"c\".html"}, "http://127.0.0.1:8000/a b \"c\".html"},
      {{"htmlpreview", "C:\\Moje strony\\a b.html", "-x"}, "C:\\Moje strony\\a b.html"},
      {{"htmlpreview", "", "  ", "late.html"}, "late.html"},
      {{"htmlpreview", longPath.c_str()}, std::string(kMaxAddress, 'a')},
  };
  // The vectors carry no closing null pointer as a real argv does; AddressOf stops at argc and
  // does not look for one.
  for (const Case& c : cases)
    EXPECT_EQ(AddressOf(static_cast<int>(c.argv.size()), c.argv.data()), c.address) << c.argv.back();
}

TEST(PreviewAddress, NextArgumentSkipsBlanksToTheFollowingOne) {
  // In the text the closing quote stands at 4, so the argument ends at 5; the blanks at 5 to 7 are
  // skipped and the next argument starts at 8. The second call reads c up to the end of the text,
  // which gives npos.
  std::size_t next = 0;
  EXPECT_EQ(NextArgument("\"a b\"   c", 0, &next), "a b");
  EXPECT_EQ(next, 8u);
  EXPECT_EQ(NextArgument("\"a b\"   c", next, &next), "c");
  EXPECT_EQ(next, std::string::npos);
}

// Gives each test its own connection to one shared X display and removes the windows it opened,
// because a window left over with ORVANTA in its title would be found by the next test.
class HostWindowOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    // One display for the program.
    static std::string why;
    // Being static, the server is started once, by the first test that gets here; if that fails,
    // the empty name stays and the later tests of the fixture skip with the same reason.
    static const std::string name = testsupport::StartXvfb("1024x768x24", &why);
    if (name.empty()) GTEST_SKIP() << why;
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after a skipped or failed SetUp, when there is no connection to close.
    if (!display_) return;
    for (Window w : windows_) XDestroyWindow(display_, w);
    XCloseDisplay(display_);
  }
  // XStoreName sets WM_NAME and not _NET_WM_NAME, so the title is found by the second property
  // that Title tries. XSync waits until the server has handled the requests; without it another
  // connection, such as the preview's, might not see the window yet.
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
  // Opened last, so it lies above the host's window and the search from the top has to pass over
  // it.
  Open("Inne okno", 10, 10, 30, 30);
  const auto found = FindHostWindow(display_);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, host);
  EXPECT_EQ(found->left, 100);
  EXPECT_EQ(found->top, 100);
  EXPECT_EQ(found->width, 640);
  EXPECT_EQ(found->height, 480);
  // An unmapped window keeps its title and its place in the window tree; it is PlaceOf that turns
  // it down, because its map state is no longer viewable.
  XUnmapWindow(display_, host);
  XSync(display_, False);
  EXPECT_FALSE(FindHostWindow(display_)) << "a hidden window is not the host's";
  EXPECT_FALSE(FindHostWindow(nullptr));
}

#ifdef HTMLPREVIEW_PROGRAM
namespace fs = std::filesystem;

// Runs the program with the address; its pid.
pid_t StartPreview(const std::string& address, const std::string& printTo, bool withDisplay = true) {
  // The environment is changed in the child only, so the test's own DISPLAY stays as it was. If
  // the program cannot be started the child ends with 127, which ExitOf reports. The caller has to
  // reap the pid, through ExitOf or Children.
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!withDisplay) ::unsetenv("DISPLAY");
    // The web process's sandbox needs namespaces a container may not give.
    ::setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
    if (!printTo.empty()) ::setenv("RONDISH_PRINT_TO", printTo.c_str(), 1);
    ::execl(HTMLPREVIEW_PROGRAM, "htmlpreview", address.c_str(), nullptr);
    ::_exit(127);
  }
  return pid;
}

// Children still running when a test ends (a failed assertion returns
// early) are killed: they hold the test's output open and ctest would wait
// for them until its time limit.
struct Children {
  std::vector<pid_t> pids;
  ~Children() {
    // waitpid answers 0 only for a child that still runs. For one that ExitOf has already reaped
    // it answers -1, so no signal goes to a pid that may since belong to another process.
    for (pid_t p : pids)
      if (p > 0 && ::waitpid(p, nullptr, WNOHANG) == 0) {
        ::kill(p, SIGKILL);
        ::waitpid(p, nullptr, 0);
      }
  }
};

// Polls every 100 ms, so 30 seconds are 300 tries, then kills the child. 1000 stands for an end by
// a signal and 2000 for the time limit; both lie outside the range of a signed char and cannot be
// mistaken for an exit code.
int ExitOf(pid_t pid, int seconds) {
  int status = 0;
  for (int i = 0; i < seconds * 10; ++i) {
    // The system keeps only the low eight bits of an exit code: the -1 returned by main arrives as
    // 255, and the signed char makes it -1 again.
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : 1000;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return 2000;
}

TEST(PreviewProgram, WithoutADisplayItSaysSoAndEnds) { EXPECT_EQ(ExitOf(StartPreview("x.html", "", false), 30), -1); }

TEST_F(HostWindowOnDisplay, ThePreviewTakesTheHostsPlacePrintsAndLeavesOnEsc) {
  if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  const fs::path dir = fs::temp_directory_path() / ("rondish_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "menu.html") << "<html><body><h1>Menu dnia</h1><p>Żurek 12,50 zł</p></body></html>";
  // Must be open before the preview starts, since main looks for the host's window just once.
  const Window host = Open("Kasa 1 - ORVANTA", 100, 100, 640, 480);
  const pid_t preview = StartPreview((dir / "menu.html").string(), (dir / "wydruk.pdf").string());
  Children children{{preview}};
  const std::string window = testsupport::WindowNamed("^Podgląd HTML$");
  ASSERT_FALSE(window.empty());
  const std::string geometry = testsupport::Shell("xdotool getwindowgeometry " + window);
  EXPECT_NE(geometry.find("Position: 100,100"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Geometry: 640x480"), std::string::npos) << geometry;
  // Stays 0 when the hint is missing, so the comparison below fails. Window ids are the same on
  // every connection to a server, which lets the id from this process be compared with the one the
  // preview set.
  Window over = 0;
  XGetTransientForHint(display_, static_cast<Window>(std::stoul(window)), &over);
  EXPECT_EQ(over, host) << "transient for the host's window";
  // "Dru~k~uj" prints the page through WebKit into the file the setting names.
  testsupport::Shell("xdotool windowfocus --sync " + window + " key alt+k");
  // Waits up to 20 seconds. The size is checked as well, because the file can exist before its
  // contents are written, and the Esc that follows ends the program.
  for (int i = 0; i < 200 && !(fs::exists(dir / "wydruk.pdf") && fs::file_size(dir / "wydruk.pdf") > 1000); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(fs::exists(dir / "wydruk.pdf"));
  testsupport::Shell("xdotool windowfocus --sync " + window + " key Escape");
  EXPECT_EQ(ExitOf(preview, 30), 0);
  fs::remove_all(dir);
}
// python's http.server on loopback over a folder of pages, each path asked
// for (its escapes undone) noted in a file.
struct WebPeer {
  fs::path dir;
  // Stays -1 when no server was started; port is then empty, which the tests check before they go
  // on.
  pid_t pid = -1;
  std::string port;
  explicit WebPeer(const fs::path& folder) : dir(folder) {
    fs::create_directories(dir / "www");
    std::ofstream(dir / "web_peer.py") << R"(import http.server, sys, functools, urllib.parse
class Noted(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def do_GET(self):
        with open(sys.argv[2], "a") as notes:
            notes.write(urllib.parse.unquote(self.path) + "\n")
        super().do_GET()
server = http.server.HTTPServer(("127.0.0.1", 0), functools.partial(Noted, directory=sys.argv[1]))
print(server.server_address[1], flush=True)
server.serve_forever()
)";
    // The server binds to port 0, so the system picks a free port, and its number comes back as
    // the first line of the child's output. It is already listening when it prints the line.
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::dup2(fds[1], 1);
      ::close(fds[0]);
      const std::string script = (dir / "web_peer.py").string(), root = (dir / "www").string(),
                        notes = (dir / "asked.txt").string();
      ::execl("/usr/bin/python3", "python3", script.c_str(), root.c_str(), notes.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(fds[1]);
    // If the child ends without printing, read meets the end of the pipe and port stays empty.
    // That works only because the parent has closed its own writing end above.
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') port += c;
    ::close(fds[0]);
  }
  ~WebPeer() {
    // kill with a pid of -1 would signal every process the user may signal.
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
    // Deletes the whole folder given to the constructor, so it must be one made for this object;
    // the server has ended by now and writes no more notes.
    fs::remove_all(dir);
  }
  void Page(const std::string& name, const std::string& html) const { std::ofstream(dir / "www" / name) << html; }
  // Compares whole lines, so "/a" does not count a request for "/a b". Before the first request
  // there is no notes file and the answer is 0.
  int Asked(const std::string& path) const {
    std::ifstream in(dir / "asked.txt");
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line == path;
    return n;
  }
  bool Await(const std::string& path, int times) const {
    for (int i = 0; i < 300 && Asked(path) < times; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return Asked(path) >= times;
  }
};

// A page that sends the browser on to a second page; "Strona główna" goes
// back to the first. No host window: the preview opens where it is put,
// not at a host's place.
TEST_F(HostWindowOnDisplay, APageOverHttpAndHomeReturnsToTheFirstPage) {
  if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  WebPeer web(fs::temp_directory_path() / ("rondish_http_" + std::to_string(getpid())));
  ASSERT_FALSE(web.port.empty());
  web.Page("index.html", "<html><head><meta http-equiv=\"refresh\" content=\"0; url=druga.html\"></head><body>1</body></html>");
  web.Page("druga.html", "<html><body>2</body></html>");
  const pid_t preview = StartPreview("http://127.0.0.1:" + web.port + "/index.html", "");
  Children children{{preview}};
  const std::string window = testsupport::WindowNamed("^Podgląd HTML$");
  ASSERT_FALSE(window.empty());
  const std::string geometry = testsupport::Shell("xdotool getwindowgeometry " + window);
  EXPECT_EQ(geometry.find("Geometry: 640x480"), std::string::npos) << "no host window to take the place of";
  // Once the second page is asked for, the preview has left the first one, so a later request for
  // index.html comes from Home.
  EXPECT_TRUE(web.Await("/druga.html", 1));
  // A slow build may not take the key while it is still loading: pressed
  // again until the first page is asked for anew.
  for (int press = 0; press < 6 && web.Asked("/index.html") < 2; ++press) {
    testsupport::Shell("xdotool windowfocus --sync " + window + " key alt+s");
    // Up to 5 seconds for each press, 30 for all six. Several presses may take effect, hence at
    // least 2 below and not exactly 2.
    for (int i = 0; i < 50 && web.Asked("/index.html") < 2; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_GE(web.Asked("/index.html"), 2) << "Home loads the first page again";
  testsupport::Shell("xdotool windowfocus --sync " + window + " key Escape");
  EXPECT_EQ(ExitOf(preview, 30), 0);
}

// Mapped pop-up windows (menus) on the screen.
int PopUps(Display* display) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  int n = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a{};
    // Menus are override-redirect windows, which bypass the window manager; ordinary program
    // windows lack the flag and are not counted.
    if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable && a.override_redirect) ++n;
  }
  if (children) XFree(children);
  return n;
}

// An address given as one argument with blanks and double quotes reaches
// the server whole; a right click on the page opens no menu of the
// control's own.
TEST_F(HostWindowOnDisplay, AnAddressWithBlanksIsTakenWholeAndThePageHasNoContextMenu) {
  if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  WebPeer web(fs::temp_directory_path() / ("rondish_blanks_" + std::to_string(getpid())));
  ASSERT_FALSE(web.port.empty());
  const std::string page = "a b \"c\".html";
  web.Page(page, "<html><body style=\"background:#ffffff\"><h1>Menu</h1></body></html>");
  const pid_t preview = StartPreview("http://127.0.0.1:" + web.port + "/" + page, "");
  Children children{{preview}};
  const std::string window = testsupport::WindowNamed("^Podgląd HTML$");
  ASSERT_FALSE(window.empty());
  EXPECT_TRUE(web.Await("/" + page, 1));
  EXPECT_EQ(web.Asked("/a"), 0) << "not cut at the first blank";
  XSync(display_, False);
  const int before = PopUps(display_);
  testsupport::Shell("xdotool windowfocus --sync " + window + " mousemove --window " + window +
                     " 100 120 click 3");
  // A menu that should not appear cannot be waited for, so one is given 1.5 seconds to show up
  // before the count is compared.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  XSync(display_, False);
  EXPECT_EQ(PopUps(display_), before) << "no context menu";
  testsupport::Shell("xdotool key Escape");
  testsupport::Shell("xdotool windowfocus --sync " + window + " key Escape");
  EXPECT_EQ(ExitOf(preview, 30), 0);
}
#endif

}  // namespace
}  // namespace rondish
