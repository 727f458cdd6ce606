// The dialog runtime in a real window under Xvfb (started by the test):
// a press, typed digits and a timer reach the procedure exactly as the
// headless script's steps do, the window shows what the headless painting
// shows, the window manager's close cancels the dialog, and a program's
// window opens on the monitor of its screen number.
#include <gtest/gtest.h>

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

#include "host/lodrik/core/clock.h"
#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/dialogs/host_windows.h"
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/dialogs/templates.h"
#include "hostapi/dialogs.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/mazovia.h"
#include "platform/window.h"
#include "tests/support/xvfb.h"

// After our headers: X11's macros would spoil their names.
#include <X11/Xlib.h>

namespace {

using testsupport::OnPath;
using testsupport::Shell;
using testsupport::WindowNamed;

// One Xvfb for the whole test program; GTK is initialised on it once.
struct TestDisplay {
  std::unique_ptr<platform::WindowSystem> windows;
  std::string error;

  static TestDisplay& Get() {
    static TestDisplay d;
    return d;
  }

 private:
  TestDisplay() {
    if (!testsupport::StartXvfb("1280x480x24", &error).empty()) windows = platform::OpenGtkWindowSystem(&error);
    if (!windows) return;
    // The first text and the first window take long (fonts, the display's
    // set-up), longer than some tests' timers under the sanitizers: both
    // happen here, once.
    platform::Canvas text(40, 20);
    text.TextOut(0, 0, "Zażółć");
    platform::WindowOptions o;
    o.title = "Rozgrzewka";
    o.width = o.height = 20;
    auto first = windows->Open(o, [](const platform::WindowEvent&) {});
    first->Show(platform::Image(20, 20));
    windows->Wait(200);
  }
};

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
  // Runs something that opens a window while another thread acts as the
  // user in the window of that title; a window still open after the user
  // is done is closed, so nothing hangs.
  int WithUser(const std::string& title, const std::function<void(const std::string& window)>& user,
               const std::function<int()>& run) {
    lodrik::SetDialogWindows(TestDisplay::Get().windows.get());
    std::atomic<bool> done{false};
    std::thread person([&] {
      const std::string w = WindowNamed(title);
      if (!w.empty()) user(w);
      for (int i = 0; i < 100 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (!done && !w.empty()) CloseLikeTheWindowManager(w);
    });
    const int result = run();
    done = true;
    person.join();
    lodrik::SetDialogWindows(nullptr);
    return result;
  }
  int RunWithUser(int templateId, HostDialogProc procedure, const std::string& title,
                  const std::function<void(const std::string& window)>& user, std::vector<uint8_t>* record) {
    record->assign(64, 0);
    return WithUser(title, user, [&] { return lodrik::RunTemplate(templateId, record->data(), procedure); });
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

// The journal without the entries of the host's own windows (a popup list).
std::string ModuleJournal(const std::string& journal) {
  std::string kept;
  for (std::size_t start = 0; start < journal.size();) {
    std::size_t end = journal.find(';', start);
    if (end == std::string::npos) end = journal.size();
    const std::string entry = journal.substr(start, end - start + 1);
    if (std::atoi(entry.c_str()) > 10) kept += entry;
    start = end + 1;
  }
  return kept;
}

TEST_F(DialogWindowTest, DropDownListWindowGivesTheChoiceOfTheScript) {
  std::string error;
  auto steps = lodrik::ParseDialogScript("choose 16400 1\nkey Esc\n", &error);
  ASSERT_TRUE(steps) << error;
  lodrik::AppendDialogScript(std::move(*steps));
  std::vector<uint8_t> headless(64, 0);
  EXPECT_EQ(lodrik::RunTemplate(40100, headless.data(), nullptr), dialogs::kCancel);
  const std::string expected = lodrik::DialogJournal(true);
  const std::vector<uint8_t> expectedRecord = lodrik::LastDialogRecord();

  // The drop-down lies at cells 2..22 of row 13; its list opens under it,
  // the second option in the list's second row (two cells high).
  std::vector<uint8_t> shown;
  RunWithUser(40100, nullptr, "Dane zamówienia", [](const std::string& w) {
    Shell("xdotool mousemove --window " + w + " 60 296 click 1");
    const std::string list = WindowNamed("Wybierz");
    ASSERT_FALSE(list.empty());
    const std::string parent = Shell("xdotool getwindowgeometry " + w), popup = Shell("xdotool getwindowgeometry " + list);
    EXPECT_NE(popup, parent);
    Shell("xdotool mousemove --window " + list + " 40 86 click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shell("xdotool mousemove --window " + w + " 10 10 key Escape");
  }, &shown);
  EXPECT_EQ(ModuleJournal(lodrik::DialogJournal(true)), expected);
  EXPECT_EQ(lodrik::LastDialogRecord(), expectedRecord);
}

TEST_F(DialogWindowTest, QuestionBoxAnsweredByAClick) {
  // "Tak" is the first of two buttons under the one line of text: cells
  // 2..12 of row 3.
  const int answer = WithUser("Pytanie", [](const std::string& w) {
    Shell("xdotool mousemove --window " + w + " 60 106 click 1");
  }, [] { return lodrik::HostMessageBox("Pytanie", "Czy zamknąć rachunek?"_mz, 9); });
  EXPECT_EQ(answer, 0x5009);
  ASSERT_FALSE(lodrik::ShownBoxes().empty());
  EXPECT_EQ(lodrik::ShownBoxes().back().answer, 0x5009);
  EXPECT_EQ(lodrik::ShownBoxes().back().text, "Czy zamknąć rachunek?");
  // A queued answer still comes first, with no window.
  lodrik::QueueAnswer(0x5002);
  lodrik::SetDialogWindows(TestDisplay::Get().windows.get());
  EXPECT_EQ(lodrik::HostMessageBox("Pytanie", "Czy?", 9), 0x5002);
  lodrik::SetDialogWindows(nullptr);
}

TEST_F(DialogWindowTest, TimedBoxClosesByItself) {
  bool seen = false;
  std::chrono::steady_clock::duration open{};
  // Another thread's signal to the dialog on top does not end the box early.
  const int answer = WithUser("Komunikat", [&](const std::string&) {
    seen = true;
    lodrik::HostSignalDialog(0);
  }, [&] {
    const auto start = std::chrono::steady_clock::now();
    const int a = lodrik::HostTimedMessageBox(2500, "Komunikat", "Zamknie się samo"_mz, 1);
    open = std::chrono::steady_clock::now() - start;
    return a;
  });
  EXPECT_TRUE(seen);
  EXPECT_EQ(answer, dialogs::kOk);
  EXPECT_GE(open, std::chrono::milliseconds(2400));
  EXPECT_LT(open, std::chrono::seconds(8));
}

TEST_F(DialogWindowTest, NumberPadTakesTypedDigitsAndPresses) {
  // Typed digits press the pad's keys; the pad's "1" (cells 1..8 of row 9
  // of a 26-cell pad) is pressed with the pointer; Enter takes the number.
  const int number = WithUser("Liczba go", [](const std::string& w) {
    Shell("xdotool mousemove --window " + w + " 20 216 click 1");
    Shell("xdotool type --delay 50 42");
    Shell("xdotool key Return");
  }, [] { return lodrik::HostNumberPad("Liczba gości"_mz, 500, 0, 2); });
  EXPECT_EQ(number, 142);
}

// Shows the on-screen keyboard as the module's touch screens ask for it.
int KeyboardProcedure(short, short event) {
  if (event == dialogs::kStart) lodrik::HostScreenKeyboardInit(0);
  if (event == dialogs::kClosing) lodrik::HostSelectScreenKeyboard(-1);
  return dialogs::kDefault;
}

TEST_F(DialogWindowTest, ScreenKeyboardTypesIntoTheFocusedField) {
  // The field of 40101 at cells 2..22 of row 1; the keyboard's "A" starts
  // its third row of keys (rows two cells high, the first key at cell 7 of
  // row 5).
  std::vector<uint8_t> record;
  RunWithUser(40101, &KeyboardProcedure, "Podrzędne", [](const std::string& w) {
    Shell("xdotool mousemove --window " + w + " 38 56 click 1");
    const std::string keyboard = WindowNamed("Klawiatura ekranowa");
    ASSERT_FALSE(keyboard.empty());
    Shell("xdotool mousemove --window " + keyboard + " 85 146 click 1");
    Shell("xdotool mousemove --window " + keyboard + " 85 146 click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    CloseLikeTheWindowManager(w);
  }, &record);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(lodrik::LastDialogRecord().data()), 2), "AA");
  EXPECT_FALSE(lodrik::ScreenKeyboardWindowShown());
}

TEST_F(DialogWindowTest, ProgressWindowCancelledByItsButton) {
  // "Przerwij" at cells 15..29 of row 4.
  int reached = 0;
  const int cancelled = WithUser("Przeliczanie", [](const std::string& w) {
    Shell("xdotool mousemove --window " + w + " 200 126 click 1");
  }, [&] {
    lodrik::HostProgressBegin("Przeliczanie", 0, 1000);
    for (reached = 0; reached < 1000 && !lodrik::HostProgressCancelled(0); ++reached) {
      lodrik::HostProgressSetPosition(reached);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    lodrik::HostProgressEnd(0);
    return lodrik::HostProgressCancelled(0);
  });
  EXPECT_LT(reached, 1000);
  EXPECT_EQ(cancelled, 0);  // ended: nothing left to cancel
}

}  // namespace
