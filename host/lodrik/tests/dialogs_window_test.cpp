// The dialog runtime in a real window under Xvfb (started by the test):
// a press, typed digits and a timer reach the procedure exactly as the
// headless script's steps do, the window shows what the headless painting
// shows, the window manager's close cancels the dialog, and a program's
// window opens on the monitor of its screen number.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/lodrik/clock.h"
#include "host/lodrik/dialog_host.h"
#include "host/lodrik/lodrik.h"
#include "host/lodrik/templates.h"
#include "hostapi/dialogs.h"
#include "hostapi/lodrik_exports.h"
#include "platform/window.h"

// After our headers: X11's macros would spoil their names.
#include <X11/Xlib.h>

namespace {

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string all = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= all.size();) {
    std::size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    if (access((all.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// One Xvfb for the whole test program, on a display number it picks
// itself; GTK is initialised on it once and the server ends with the
// program.
struct TestDisplay {
  pid_t server = -1;
  std::string name;
  std::unique_ptr<platform::WindowSystem> windows;
  std::string error;

  static TestDisplay& Get() {
    static TestDisplay d;
    return d;
  }

 private:
  TestDisplay() {
    if (!OnPath("Xvfb")) {
      error = "Xvfb is not installed";
      return;
    }
    int fds[2];
    if (pipe(fds) != 0) {
      error = "no pipe";
      return;
    }
    server = fork();
    if (server == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x480x24", "-nolisten", "tcp", nullptr);
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char ch;
    while (read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    close(fds[0]);
    if (number.empty()) {
      error = "Xvfb did not start";
      return;
    }
    name = ":" + number;
    setenv("DISPLAY", name.c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);  // no accessibility bus in the tests
    setenv("GTK_A11Y", "none", 1);
    windows = platform::OpenGtkWindowSystem(&error);
    std::atexit([] {
      TestDisplay& d = Get();
      if (d.server > 0) {
        kill(d.server, SIGTERM);
        waitpid(d.server, nullptr, 0);
      }
    });
  }
};

// Runs a command (xdotool) with the test's display; its output.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

std::string WindowNamed(const std::string& title) {
  return Shell("timeout 10 xdotool search --sync --onlyvisible --name '" + title + "' 2>/dev/null | head -1");
}

// What a window manager sends when the user closes a window.
void CloseLikeTheWindowManager(const std::string& windowId) {
  ::Display* x = XOpenDisplay(nullptr);
  if (!x) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = static_cast<Window>(std::stoul(windowId));
  e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, e.xclient.window, False, NoEventMask, &e);
  XFlush(x);
  XCloseDisplay(x);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The procedure of template 40100: the timer starts when the quantity
// reads 12; its first tick takes the pictures and ends the dialog as OK.
platform::Image g_windowPicture, g_painting;
int16_t g_quantity = 0;
int FormProcedure(short control, short event) {
  if (event == dialogs::kChange && control == 16393) {
    std::memcpy(&g_quantity, lodrik::HostControlData(16393), 2);
    if (g_quantity == 12) lodrik::HostSetDialogTimer(300);
  }
  if (event == dialogs::kTick) {
    lodrik::HostSetDialogTimer(0);
    g_painting = lodrik::PaintRunningDialog();
    g_windowPicture = lodrik::GrabRunningDialogWindow();
    return dialogs::kEndAsOk;
  }
  return dialogs::kDefault;
}

// Keeps its dialog open whatever ends it.
int StubbornProcedure(short, short event) { return event == dialogs::kClosing ? dialogs::kHandled : dialogs::kDefault; }

class DialogWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestDisplay& d = TestDisplay::Get();
    if (!d.windows && d.error == "Xvfb is not installed") GTEST_SKIP() << d.error;
    ASSERT_TRUE(d.windows) << d.error;
    if (!OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    block_ = ReadBytes(MESORA_DIALOGS_FIXTURE_BIN);
    TemplateBlockTrailer trailer{{'D', 'L', 'G', '0'}, block_.data(), nullptr, 0, nullptr};
    ASSERT_EQ(lodrik::StoreTemplateBlock(&trailer), 0);
    lodrik::ResetDialogScript();
    lodrik::Settings().echoBoxes = false;
  }
  void TearDown() override {
    lodrik::SetDialogWindows(nullptr);
    lodrik::Settings().echoBoxes = true;
    lodrik::Clock::Release();
  }
  // Runs a template in a window while another thread acts as the user;
  // a dialog still open after the user is done is closed, so nothing hangs.
  int RunWithUser(int templateId, HostDialogProc procedure, const std::string& title,
                  const std::function<void(const std::string& window)>& user, std::vector<uint8_t>* record) {
    lodrik::SetDialogWindows(TestDisplay::Get().windows.get());
    std::atomic<bool> done{false};
    std::thread person([&] {
      const std::string w = WindowNamed(title);
      if (!w.empty()) user(w);
      for (int i = 0; i < 100 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (!done && !w.empty()) CloseLikeTheWindowManager(w);
    });
    record->assign(64, 0);
    const int result = lodrik::RunTemplate(templateId, record->data(), procedure);
    done = true;
    person.join();
    lodrik::SetDialogWindows(nullptr);
    return result;
  }

  std::vector<uint8_t> block_;
};

TEST_F(DialogWindowTest, PressTypedDigitsAndTimerAsTheScriptGivesThem) {
  // Headless: the script's steps.
  std::string error;
  auto steps = lodrik::ParseDialogScript("click 16395\nclick 16393\ntype \"12\"\ntick 300\n", &error);
  ASSERT_TRUE(steps) << error;
  lodrik::AppendDialogScript(std::move(*steps));
  std::vector<uint8_t> headless(64, 0);
  EXPECT_EQ(lodrik::RunTemplate(40100, headless.data(), &FormProcedure), dialogs::kOk);
  const std::string expected = lodrik::DialogJournal(true);
  EXPECT_TRUE(lodrik::DialogScriptFailures().empty());
  EXPECT_TRUE(g_windowPicture.Empty());
  lodrik::Clock::Release();  // the window's timer runs on the real clock

  // In a window: the same through the pointer and the keyboard. The check
  // box "Drukuj" lies at cells 2..22 of row 5, the quantity at 12..20 of
  // row 2 (9 x 20 pixels a cell, under a 26-pixel title bar).
  std::vector<uint8_t> shown;
  const int result = RunWithUser(40100, &FormProcedure, "Dane zamówienia", [](const std::string& w) {
    Shell("xdotool mousemove --window " + w + " 60 136 click 1");
    Shell("xdotool mousemove --window " + w + " 140 76 click 1");
    Shell("xdotool type --delay 50 12");
  }, &shown);
  EXPECT_EQ(result, dialogs::kOk);
  EXPECT_EQ(lodrik::DialogJournal(true), expected);
  EXPECT_EQ(lodrik::LastDialogRecord(), std::vector<uint8_t>(headless.begin(), headless.begin() + 35));
  EXPECT_EQ(g_quantity, 12);
  ASSERT_FALSE(g_windowPicture.Empty());
  EXPECT_EQ(g_windowPicture.Width(), g_painting.Width());
  EXPECT_EQ(g_windowPicture.Height(), g_painting.Height());
  EXPECT_LT(platform::PictureDifference(g_windowPicture, g_painting, 8), 0.01);
}

TEST_F(DialogWindowTest, WindowManagerCloseCancelsAStubbornDialog) {
  std::vector<uint8_t> record;
  const int result = RunWithUser(40101, &StubbornProcedure, "Podrzędne",
                                 [](const std::string& w) { CloseLikeTheWindowManager(w); }, &record);
  EXPECT_EQ(result, dialogs::kCancel);
  EXPECT_NE(lodrik::DialogJournal(true).find("40101 2 20482 -> -2;"), std::string::npos);
}

TEST_F(DialogWindowTest, ProgramOfSecondScreenOpensFullScreenOnIt) {
  // A wide screen split in two; the program of screen 2 of the
  // one-program-per-screen mode.
  setenv("ORVANTA_SCREENS", "640x480+0+0,640x480+640+0", 1);
  const char* args[] = {"-wh=mesoramulti:2"};
  lodrik::HostTestSetCommandLine(args, 1);
  lodrik::HostRunMode() = 3;
  std::vector<uint8_t> record;
  RunWithUser(40101, nullptr, "Podrzędne", [&](const std::string& w) {
    const std::string geometry = Shell("xdotool getwindowgeometry " + w);
    EXPECT_NE(geometry.find("Position: 640,0"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("Geometry: 640x480"), std::string::npos) << geometry;
    Shell("xdotool mousemove --window " + w + " 10 10 key Escape");
  }, &record);
  lodrik::HostRunMode() = 0;
  lodrik::HostTestSetCommandLine(nullptr, 0);
  unsetenv("ORVANTA_SCREENS");
}

}  // namespace
