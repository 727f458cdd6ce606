// The dialog runtime in a real window under Xvfb (started by the test):
// a press, typed digits and a timer reach the procedure exactly as the
// headless script's steps do, the window shows what the headless painting
// shows, the window manager's close cancels the dialog, and a program's
// window opens on the monitor of its screen number.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <chrono>
#include <cstdio>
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
#include "host/lodrik/registers/host_register_records.h"
#include "hostapi/hotel_records.h"
#include "hostapi/look_scheme.h"
#include "hostapi/dialogs.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/mazovia.h"
#include "hostapi/register_descriptor.h"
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
  // Runs the template headless on the record, the script given: the
  // script's failures.
  std::vector<std::string> RunScripted(int templateId, const char* script, void* record) {
    std::string error;
    auto steps = lodrik::ParseDialogScript(script, &error);
    if (!steps) return {error};
    lodrik::AppendDialogScript(std::move(*steps));
    EXPECT_EQ(lodrik::RunTemplate(templateId, record, nullptr), dialogs::kOk);
    return lodrik::DialogScriptFailures();
  }
  // In the window of that title the drop-down at cells 2..22 of a row
  // pressed, then a row of its list (rows two cells high), and the dialog
  // left with Escape: the 16-bit field at byte `at` of the record the
  // dialog ended with (-1 none).
  int PickedInDropDownWindow(int templateId, const std::string& title, int dropDownRow, int listRow, std::size_t at) {
    std::vector<uint8_t> shown;
    RunWithUser(templateId, nullptr, title, [&](const std::string& w) {
      Shell("xdotool mousemove --window " + w + " 60 " + std::to_string(26 + dropDownRow * 20 + 10) + " click 1");
      const std::string list = WindowNamed("Wybierz");
      ASSERT_FALSE(list.empty());
      Shell("xdotool mousemove --window " + list + " 40 " + std::to_string(46 + listRow * 40) + " click 1");
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      Shell("xdotool mousemove --window " + w + " 10 10 key Escape");
    }, &shown);
    const std::vector<uint8_t> last = lodrik::LastDialogRecord();
    return last.size() >= at + 2 ? last[at] | last[at + 1] << 8 : -1;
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

// A box with the caller's own buttons answers a press as scripts answer
// it: in turn 0x5009, 0x5003, 0x5004; a style with the Ignore button lends
// its buttons (OK and Ignore; Retry, Ignore and Cancel). Three captions of
// ten cells under one line of text: cells 2..12, 14..24 and 26..36 of row 3.
TEST_F(DialogWindowTest, OwnButtonsAnswerTheirCodesWhenPressed) {
  struct Case {
    int style;
    int answers[3];
  } cases[] = {{0x2001, {0x5009, 0x5003, 0x5004}},
               {0x10806, {0x5009, 0x5003, 0x5004}},
               {0x841, {0x5001, 0x5006, 0x5009}},
               {0x3A868, {0x5005, 0x5006, 0x5002}}};
  const char* const buttons[] = {"Pierwszy", "Drugi", "Trzeci", nullptr};
  for (const Case& c : cases)
    for (int b = 0; b < 3; ++b) {
      SCOPED_TRACE(testing::Message() << std::hex << c.style << " button " << b);
      const int x = (7 + 12 * b) * 9;
      const int answer = WithUser("Przyciski", [x](const std::string& w) {
        Shell("xdotool mousemove --window " + w + " " + std::to_string(x) + " 106 click 1");
      }, [&] { return lodrik::HostMessageBoxButtons("Przyciski", "Który?"_mz, c.style, buttons); });
      EXPECT_EQ(answer, c.answers[b]);
      EXPECT_EQ(answer, dialogs::OwnButtonAnswer(c.style, b)) << "as the module compares it";
    }
  // Esc answers Cancel.
  const int answer = WithUser("Przyciski", [](const std::string& w) {
    Shell("xdotool windowfocus --sync " + w + " key Escape");
  }, [&] { return lodrik::HostMessageBoxButtons("Przyciski", "Który?"_mz, 0x2001, buttons); });
  EXPECT_EQ(answer, dialogs::kCancel);
  // A timed box answers the button pressed before its time runs out, not
  // the OK of its time-out: the second of Retry, Ignore and Cancel.
  const int timed = WithUser("Przyciski", [](const std::string& w) {
    Shell("xdotool mousemove --window " + w + " " + std::to_string((7 + 12) * 9) + " 106 click 1");
  }, [&] { return lodrik::HostTimedMessageBoxButtons(60000, "Przyciski", "Który?"_mz, 0x3A868, buttons); });
  EXPECT_EQ(timed, dialogs::kIgnore);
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

// The commands a procedure was given, in order (Esc ends the dialog).
std::vector<int> g_commands;
int CommandsProcedure(short control, short event) {
  // The keyboard starts on OK, not in the field (which a window would
  // give it first).
  if (event == dialogs::kStart) return dialogs::kOk;
  if (event != dialogs::kCommand) return dialogs::kDefault;
  const int id = static_cast<uint16_t>(control);
  if (id == 0x1B) return dialogs::kDefault;
  g_commands.push_back(id);
  return dialogs::kHandled;
}

TEST_F(DialogWindowTest, KeysReachTheProcedureAsTheScriptsKeysDo) {
  // Backspace with no field focused, Ctrl, Alt and Shift with function
  // keys, Ctrl and Alt with letters, the editing block and the number pad
  // without Num Lock: each its PC keyboard word.
  const struct {
    const char* xdotool;
    const char* script;
    int word;
  } keys[] = {
      {"BackSpace", "Backspace", 0x08},   {"ctrl+F3", "Ctrl+F3", 0x6000}, {"ctrl+F2", "Ctrl+F2", 0x5F00},
      {"ctrl+F4", "Ctrl+F4", 0x6100},     {"shift+F1", "Shift+F1", 0x5400}, {"alt+F12", "Alt+F12", 0x8C00},
      {"F2", "F2", 0x3C00},               {"ctrl+v", "0x16", 0x16},       {"alt+q", "0x1000", 0x1000},
      {"Home", "Home", 0x4700},           {"End", "End", 0x4F00},         {"Prior", "PgUp", 0x4900},
      {"Next", "PgDn", 0x5100},           {"ctrl+Next", "0x7600", 0x7600}, {"Left", "Left", 0x4B00},
      {"KP_Home", "Home", 0x4700},        {"KP_Down", "Down", 0x5000},    {"KP_Enter", "Enter", 0x0D},
  };
  std::string script, typed;
  std::vector<int> words;
  for (const auto& k : keys) {
    script += std::string("key ") + k.script + "\n";
    typed += std::string(" ") + k.xdotool;
    words.push_back(k.word);
  }
  // Headless: the script's keys.
  std::string error;
  auto steps = lodrik::ParseDialogScript(script + "key Esc\n", &error);
  ASSERT_TRUE(steps) << error;
  lodrik::AppendDialogScript(std::move(*steps));
  g_commands.clear();
  std::vector<uint8_t> record(64, 0);
  EXPECT_EQ(lodrik::RunTemplate(40101, record.data(), &CommandsProcedure), dialogs::kCancel);
  EXPECT_TRUE(lodrik::DialogScriptFailures().empty());
  EXPECT_EQ(g_commands, words);

  // In a window: the same keys typed.
  g_commands.clear();
  const int result = RunWithUser(40101, &CommandsProcedure, "Podrzędne", [&](const std::string& w) {
    Shell("xdotool windowfocus --sync " + w + " key --delay 30" + typed + " Escape");
  }, &record);
  EXPECT_EQ(result, dialogs::kCancel);
  EXPECT_EQ(g_commands, words);
}

TEST_F(DialogWindowTest, BackspaceInAFieldTakesItsLastCharacter) {
  // The field of 40101 at cells 2..22 of row 1.
  std::vector<uint8_t> record;
  g_commands.clear();
  RunWithUser(40101, &CommandsProcedure, "Podrzędne", [](const std::string& w) {
    Shell("xdotool mousemove --window " + w + " 38 56 click 1");
    Shell("xdotool windowfocus --sync " + w + " type --delay 30 abc");
    Shell("xdotool windowfocus --sync " + w + " key --delay 30 BackSpace Escape");
  }, &record);
  EXPECT_STREQ(reinterpret_cast<const char*>(lodrik::LastDialogRecord().data()), "ab");
  EXPECT_EQ(std::count(g_commands.begin(), g_commands.end(), 0x08), 0);
}

// Runs 40101 over the window of 40100 (as a payment dialog over the order
// window): 40100's first tick opens it and then ends 40100; 40101's
// record as it was left.
std::vector<uint8_t> g_overRecord;
int OverProcedure(short, short event) {
  if (event == dialogs::kStart) lodrik::HostSetDialogTimer(50);
  if (event != dialogs::kTick) return dialogs::kDefault;
  lodrik::HostSetDialogTimer(0);
  std::vector<uint8_t> record(64, 0);
  lodrik::RunTemplate(40101, record.data(), &KeyboardProcedure);
  g_overRecord = lodrik::LastDialogRecord();
  return dialogs::kEndAsOk;
}

TEST_F(DialogWindowTest, ScreenKeyboardTypesIntoADialogOverAnotherAndLeavesItTheFocus) {
  // The field of 40101 at cells 2..22 of row 1; the keyboard's "A" at
  // cell 7 of row 5; after the keyboard's key the dialog still takes keys.
  std::vector<uint8_t> record;
  g_overRecord.clear();
  RunWithUser(40100, &OverProcedure, "Podrzędne", [](const std::string& w) {
    Shell("xdotool mousemove --window " + w + " 38 56 click 1");
    const std::string keyboard = WindowNamed("Klawiatura ekranowa");
    ASSERT_FALSE(keyboard.empty());
    Shell("xdotool mousemove --window " + keyboard + " 85 146 click 1");
    Shell("xdotool mousemove --window " + keyboard + " 85 146 click 1");
    // The keyboard took no focus: typed keys still reach the dialog.
    Shell("xdotool key --delay 30 b");
    Shell("xdotool key --delay 30 Escape");
  }, &record);
  g_overRecord.push_back(0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_overRecord.data())), "AAb");
  EXPECT_FALSE(lodrik::ScreenKeyboardWindowShown());
}

TEST_F(DialogWindowTest, PinPadShowsADotForEachDigit) {
  // Headless, as the pictures are made: the display (0x4211) shows dots,
  // the PIN comes back whole.
  std::string error;
  auto steps = lodrik::ParseDialogScript("click 16897\nclick 16897\nclick 16898\nclick 16897\n"
                                         "expect-text 16913 \"∙∙∙∙\"\npng pin-pad.png\nclick 20481\n", &error);
  ASSERT_TRUE(steps) << error;
  lodrik::AppendDialogScript(std::move(*steps));
  const std::string folder = std::filesystem::temp_directory_path() / ("pin-pad-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  lodrik::SetPictureFolder(folder);
  EXPECT_EQ(lodrik::RunPinPadWindow("Podaj pin operatora", 9999999999LL, true), 1121);
  EXPECT_TRUE(lodrik::DialogScriptFailures().empty()) << lodrik::DialogScriptFailures().front();
  EXPECT_GT(std::filesystem::file_size(folder + "/pin-pad.png"), 500u);
  lodrik::SetPictureFolder(".");
  std::filesystem::remove_all(folder);

  // In a window: typed digits, a PIN longer than the number pad's 32 bits.
  const int64_t pin = static_cast<int64_t>(WithUser("Podaj pin", [](const std::string& w) {
    Shell("xdotool windowfocus --sync " + w + " type --delay 30 1111");
    Shell("xdotool windowfocus --sync " + w + " key Return");
  }, [] { return static_cast<int>(lodrik::HostPinPad("Podaj pin operatora"_mz, 9999999999LL)); }));
  EXPECT_EQ(pin, 1111);
}

// A data folder of its own for the host's registers, and back.
struct DataFolder {
  std::filesystem::path folder, before, iniBefore;
  DataFolder() {
    folder = std::filesystem::temp_directory_path() /
             ("dialogs-window-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    before = lodrik::Settings().dataFolder;
    iniBefore = lodrik::Settings().iniFolder;
    lodrik::Settings().dataFolder = folder.string();
    lodrik::Settings().iniFolder = folder.string();
  }
  ~DataFolder() {
    lodrik::Settings().dataFolder = before.string();
    lodrik::Settings().iniFolder = iniBefore.string();
    std::filesystem::remove_all(folder);
  }
};

TEST_F(DialogWindowTest, ContractorListChoosesAContractorInAWindow) {
  DataFolder data;
  // Three contractors (symbol +36, name +53, account +1532).
  std::vector<uint8_t> all;
  const struct {
    int32_t account;
    const char* symbol;
    const char* name;
  } contractors[] = {{7, "ALFA", "Alfa sp. z o.o."}, {12, "BETA", "Beta i syn"}, {31, "GAMMA", "Gamma S.A."}};
  for (const auto& c : contractors) {
    std::vector<uint8_t> r(2048, 0);
    std::strcpy(reinterpret_cast<char*>(r.data()) + 36, c.symbol);
    std::strcpy(reinterpret_cast<char*>(r.data()) + 53, c.name);
    std::memcpy(r.data() + 1532, &c.account, 4);
    all.insert(all.end(), r.begin(), r.end());
  }
  char path[260] = {};
  ASSERT_NE(lodrik::HostBuildRegisterFileName(35, path, "MMM", ".UNR", 'u'), nullptr);
  RegisterDescriptor d;
  d.recordSize = 2048;
  ASSERT_EQ(lodrik::HostWriteRegisterFile(path, &d, all.data(), 3), 1);
  // Headless without a scripted answer the list is cancelled.
  EXPECT_EQ(lodrik::HostSelectContractor(0, 0, 0, nullptr, 0), -1);
  // In a window the list starts at the contractor given (12); a tap on the
  // third row (the list from row 1, under its header row) and OK.
  const int chosen = WithUser("Wybierz kontrahenta", [](const std::string& w) {
    Shell("xdotool mousemove --window " + w + " 100 116 click 1");
    Shell("xdotool windowfocus --sync " + w + " key Return");
  }, [] { return lodrik::HostSelectContractor(0, 0, 12, nullptr, 0); });
  EXPECT_EQ(chosen, 31);
  // Esc closes the list with nothing chosen.
  const int closed = WithUser("Wybierz kontrahenta", [](const std::string& w) {
    Shell("xdotool windowfocus --sync " + w + " key Escape");
  }, [] { return lodrik::HostSelectContractor(0, 0, 0, nullptr, 0); });
  EXPECT_EQ(closed, -1);
}

TEST_F(DialogWindowTest, FileChooserOpensInTheCallersFolderWithItsMask) {
  DataFolder data;
  std::ofstream(data.folder / "kelner.txt") << "[Kelner]\n";
  std::ofstream(data.folder / "inny.wav") << "RIFF";
  // Headless nothing queued: cancelled.
  char out[512] = {};
  EXPECT_EQ(lodrik::HostChooseFileMask(57, 1, "*.txt", out, sizeof out), -1);
  // GTK's chooser over the caller's folder, showing "*.txt": the name
  // typed into its location line picks it.
  const std::string current = (data.folder / "stary.txt").string();
  // GTK's chooser can take keys late on a busy machine (the name typed
  // before its location line is there goes nowhere): the name is typed
  // again while the chooser stays open.
  const auto typeName = [](const std::string& name) {
    return [name](const std::string& w) {
      for (int attempt = 0; attempt < 5; ++attempt) {
        Shell("xdotool windowfocus --sync " + w + " key --delay 100 ctrl+l key ctrl+a type --delay 40 " + name);
        Shell("xdotool windowfocus --sync " + w + " key --delay 200 Return");
        for (int i = 0; i < 40; ++i) {
          if (Shell("xdotool getwindowname " + w + " 2>/dev/null").empty()) return;
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
      }
    };
  };
  const int opened = WithUser("Otw", typeName("kelner.txt"), [&] {
    const std::string here = std::filesystem::current_path().string();
    std::filesystem::current_path(data.folder);
    const int r = lodrik::HostChooseFileMask(57, 1, "*.txt", out, sizeof out);
    std::filesystem::current_path(here);
    return r;
  });
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(std::string(out), (data.folder / "kelner.txt").string());
  // The kitchen's chooser starts in the folder of its current file.
  char saved[512] = {};
  const int saving = WithUser("Wybierz", typeName("inny.wav"), [&] { return lodrik::HostChooseFile("Wybierz d\x8Dwi\x91k", current.c_str(), "*.wav", "", saved, sizeof saved); });
  EXPECT_EQ(saving, 1);
  EXPECT_EQ(std::string(saved), (data.folder / "inny.wav").string());
}

TEST_F(DialogWindowTest, BrowserGetsTheAddressAsItsOneArgument) {
  DataFolder data;
  const std::filesystem::path opener = data.folder / "opener.sh", seen = data.folder / "seen.txt";
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << seen.string() << "'\n";
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  setenv("ORVANTA_BROWSER", opener.c_str(), 1);
  lodrik::HostTestBrowserLog(1);
  // Headless it is only noted.
  EXPECT_EQ(lodrik::HostOpenInBrowser("https://example.invalid/a"), 0);
  EXPECT_FALSE(std::filesystem::exists(seen));
  lodrik::SetDialogWindows(TestDisplay::Get().windows.get());
  const std::string address = "https://example.invalid/sterowniki?a=1&b=$(touch x);c d";
  EXPECT_EQ(lodrik::HostOpenInBrowser(address.c_str()), 0);
  EXPECT_EQ(lodrik::HostOpenInBrowser("--help"), -1);
  lodrik::SetDialogWindows(nullptr);
  unsetenv("ORVANTA_BROWSER");
  std::string got;
  for (int i = 0; i < 100 && got.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(seen);
    got.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(got, "1|" + address + "|");
  EXPECT_FALSE(std::filesystem::exists(data.folder / "x"));
  EXPECT_EQ(std::string(lodrik::HostTestBrowserLog(1)), "https://example.invalid/a;" + address + ";--help;");
}

}  // namespace

namespace {

// The number and money inputs in a window: the host's input form shows
// the value given in its field, which has the keyboard; a number outside
// the limits is refused with a box and asked again; Esc leaves the value.
TEST_F(DialogWindowTest, NumberAndMoneyInputsAskInTheirForm) {
  const std::string clear = " BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace";
  double quantity = 1.0;
  const int taken = WithUser("Ilość", [&](const std::string& w) {
    Shell("xdotool windowfocus --sync " + w + " key --delay 30" + clear + " && xdotool type --delay 30 '99' && xdotool key Return");
    const std::string box = WindowNamed("^Uwaga$");
    ASSERT_FALSE(box.empty());
    Shell("xdotool windowfocus --sync " + box + " key Return");
    for (int i = 0; i < 50 && Shell("xdotool search --onlyvisible --name '^Uwaga$' 2>/dev/null") != ""; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string again = WindowNamed("^Ilość$");
    ASSERT_FALSE(again.empty());
    Shell("xdotool windowfocus --sync " + again + " key --delay 30" + clear + " && xdotool type --delay 30 '2,5' && xdotool key Return");
  }, [&] { return lodrik::HostInputNumber("Ilość"_mz, &quantity, 0, 50, 3); });
  EXPECT_EQ(taken, 1);
  EXPECT_DOUBLE_EQ(quantity, 2.5);

  double amount = 1234500;  // 123.45
  const int paid = WithUser("Kwota", [&](const std::string& w) {
    Shell("xdotool windowfocus --sync " + w + " key --delay 30" + clear + " && xdotool type --delay 30 '80,5' && xdotool key Return");
  }, [&] { return lodrik::HostInputMoney("Kwota", &amount); });
  EXPECT_EQ(paid, 1);
  EXPECT_DOUBLE_EQ(amount, 805000);

  const int cancelled = WithUser("Kwota", [&](const std::string& w) {
    Shell("xdotool windowfocus --sync " + w + " key Escape");
  }, [&] { return lodrik::HostInputMoney("Kwota", &amount); });
  EXPECT_EQ(cancelled, 0);
  EXPECT_DOUBLE_EQ(amount, 805000);
}

// The period in a window: two date fields; a date that is none is said
// and the dates asked again; Esc is no period.
TEST_F(DialogWindowTest, PeriodIsAskedInItsForm) {
  const std::string clear = " BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace";
  // The fields at cells 15..27 of rows 1 and 2 (9 x 20 pixels a cell,
  // under a 26-pixel title bar).
  auto field = [&](const std::string& w, int row, const std::string& text) {
    Shell("xdotool mousemove --window " + w + " 150 " + std::to_string(36 + 20 * row) + " click 1");
    Shell("xdotool windowfocus --sync " + w + " key --delay 30" + clear + " && xdotool type --delay 30 '" + text + "'");
  };
  char period[18] = {};
  const int given = WithUser("Podaj okres", [&](const std::string& w) {
    field(w, 1, "26.03.01");
    field(w, 2, "26.13");
    Shell("xdotool key Return");
    const std::string box = WindowNamed("^Uwaga$");
    ASSERT_FALSE(box.empty());
    Shell("xdotool windowfocus --sync " + box + " key Return");
    for (int i = 0; i < 50 && Shell("xdotool search --onlyvisible --name '^Uwaga$' 2>/dev/null") != ""; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string again = WindowNamed("^Podaj okres$");
    ASSERT_FALSE(again.empty());
    field(again, 2, "26.03.31");
    Shell("xdotool key Return");
  }, [&] { return lodrik::HostAskPeriod(period); });
  EXPECT_EQ(given, 1);
  EXPECT_STREQ(period, "26.03.01");
  EXPECT_STREQ(period + 9, "26.03.31");
  const int none = WithUser("Podaj okres", [&](const std::string& w) {
    Shell("xdotool windowfocus --sync " + w + " key Escape");
  }, [&] { return lodrik::HostAskPeriod(period); });
  EXPECT_EQ(none, 0);
}

}  // namespace

namespace {

// The product group chooser in a window: the named groups in the groups'
// order, the current group first chosen; Down and Enter choose the next,
// Esc none. Headless with nothing queued it is cancelled.
TEST_F(DialogWindowTest, ProductGroupChooserListsTheNamedGroupsInTheirOrder) {
  DataFolder data;
  ASSERT_EQ(lodrik::HostWriteProductGroup(1, "Zupy"), 0);
  ASSERT_EQ(lodrik::HostWriteProductGroup(2, "Napoje"), 0);
  ASSERT_EQ(lodrik::HostWriteProductGroup(5, "Desery"), 0);
  const int32_t order[] = {5, 1, 2};
  ASSERT_EQ(lodrik::HostWriteProductGroupOrder(order, 3), 0);
  EXPECT_EQ(lodrik::HostChooseProductGroup(0, 1), -1);
  // Desery, Zupy, Napoje: from Zupy (the current group) one down.
  const int chosen = WithUser("Wybierz grupę", [](const std::string& w) {
    Shell("xdotool windowfocus --sync " + w + " key --delay 30 Down Return");
  }, [] { return lodrik::HostChooseProductGroup(0, 1); });
  EXPECT_EQ(chosen, 2);
  const int none = WithUser("Wybierz grupę", [](const std::string& w) {
    Shell("xdotool windowfocus --sync " + w + " key Escape");
  }, [] { return lodrik::HostChooseProductGroup(0, 5); });
  EXPECT_EQ(none, -1);
}

// A drop-down of the host's product groups (list=groups): group 0 and the
// named groups in the groups' order; its data is the group number, shown
// by the group's name. Headless the script chooses a row; in a window its
// list opens under it and the row pressed is the group chosen.
TEST_F(DialogWindowTest, GroupDropDownOffersTheHostsGroupsAndHoldsTheGroupNumber) {
  DataFolder data;
  ASSERT_EQ(lodrik::HostWriteProductGroup(1, "Zupy"), 0);
  ASSERT_EQ(lodrik::HostWriteProductGroup(2, "Napoje"), 0);
  ASSERT_EQ(lodrik::HostWriteProductGroup(5, "Desery"), 0);
  const int32_t order[] = {0, 5, 1, 2};
  ASSERT_EQ(lodrik::HostWriteProductGroupOrder(order, 4), 0);
  // The rows: group 0 (no name), Desery, Zupy, Napoje; the other drop-down
  // keeps its own options.
  uint16_t record[2] = {2, 0};
  const std::vector<std::string> failures = RunScripted(
      40129,
      "expect-value 16400 2\nexpect-text 16400 \"Napoje\"\nchoose 16400 1\nexpect-value 16400 5\n"
      "expect-text 16400 \"Desery\"\nchoose 16400 0\nexpect-value 16400 0\nexpect-text 16400 \"\"\n"
      "choose 16400 2\nexpect-value 16400 1\nexpect-text 16400 \"Zupy\"\nchoose 16400 4\n"
      "choose 16401 1\nexpect-text 16401 \"Kwotowy\"\nend 0x5001\n",
      record);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("control 16400 has 4 options"), std::string::npos) << failures[0];
  EXPECT_EQ(record[0], 1);
  EXPECT_EQ(record[1], 1);

  // In a window: the drop-down on row 1; its list's second row is Desery.
  EXPECT_EQ(PickedInDropDownWindow(40129, "Grupa", 1, 1, 0), 5) << "Desery";
}

// Drop-downs of the host's warehouses (list=warehouses: those of its list
// in use, by number) and of its VAT rates (list=vat, by code): their data
// is the warehouse number and the VAT code, shown by name. Headless the
// script chooses rows; in a window the row pressed in the VAT's list is
// the code chosen.
TEST_F(DialogWindowTest, WarehouseAndVatDropDownsOfferTheHostsListsAndHoldTheirNumbers) {
  DataFolder data;
  // The warehouse list: number at byte 2, name at 4, in use at 214.
  using WarehouseRecord = std::array<uint8_t, 256>;
  auto warehouse = [](int16_t number, const char* name, int16_t inUse) {
    WarehouseRecord r{};
    std::memcpy(r.data() + 2, &number, 2);
    std::memcpy(r.data() + 4, name, std::strlen(name));
    std::memcpy(r.data() + 214, &inUse, 2);
    return r;
  };
  ASSERT_TRUE(lodrik::WriteHostRegister<WarehouseRecord>(
      3, {warehouse(0, "Kuchnia", 1), warehouse(1, "Stary", 0), warehouse(4, "Bar", 1)}));
  int16_t record[2] = {4, 1};
  const std::vector<std::string> failures = RunScripted(
      40130,
      "expect-value 16400 4\nexpect-text 16400 \"Bar\"\nchoose 16400 0\nexpect-value 16400 0\n"
      "expect-text 16400 \"Kuchnia\"\nchoose 16400 2\n"
      "expect-value 16401 1\nexpect-text 16401 \"8%\"\nchoose 16401 4\nexpect-value 16401 8\n"
      "expect-text 16401 \"zw\"\nchoose 16401 0\nexpect-text 16401 \"23%\"\nend 0x5001\n",
      record);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("control 16400 has 2 options"), std::string::npos) << failures[0];
  EXPECT_EQ(record[0], 0);
  EXPECT_EQ(record[1], 0);

  // In a window: the VAT's drop-down on row 3; its list's third row is 5%,
  // code 2.
  EXPECT_EQ(PickedInDropDownWindow(40130, "Magazyn i VAT", 3, 2, 2), 2) << "5%";
}

}  // namespace

namespace {

// The calculator in a window: Enter works the expression in its field out
// (a division by zero is "Błąd"), Esc closes it. Headless it only notes
// the call.
TEST_F(DialogWindowTest, CalculatorWorksTheTypedExpressionOut) {
  lodrik::HostTestStartServicesLog(1);
  EXPECT_EQ(lodrik::HostRunCalculator(), 0);
  EXPECT_STREQ(lodrik::HostTestStartServicesLog(1), "calculator\n");
  WithUser("Kalkulator", [](const std::string& w) {
    Shell("xdotool windowfocus --sync " + w + " type --delay 30 '2/0'");
    Shell("xdotool windowfocus --sync " + w + " key --delay 30 Return BackSpace BackSpace BackSpace BackSpace");
    Shell("xdotool windowfocus --sync " + w + " type --delay 30 '12,5*2+(3-1)'");
    Shell("xdotool windowfocus --sync " + w + " key --delay 30 Return Escape");
  }, [] { return lodrik::HostRunCalculator(); });
  EXPECT_STREQ(reinterpret_cast<const char*>(lodrik::LastDialogRecord().data()), "27");
}

}  // namespace

namespace {

// The hotel's stays in a window: room, guest and stay a row; Down and
// Enter choose the second stay, Esc none.
TEST_F(DialogWindowTest, HotelStayListChoosesAStayInAWindow) {
  DataFolder data;
  std::vector<hosthotel::StayRecord> stays(2);
  std::memset(stays.data(), 0, stays.size() * sizeof stays[0]);
  stays[0].number = 4;
  stays[0].room = 101;
  std::strcpy(stays[0].guest, "Adam Nowak");
  stays[1].number = 9;
  stays[1].room = 205;
  std::strcpy(stays[1].guest, "Ewa Lis");
  ASSERT_TRUE(lodrik::WriteHostRegister(887, stays));
  hosthotel::StayRecord chosen{};
  EXPECT_EQ(lodrik::HostChooseHotelStay(&chosen), 1) << "headless without an answer: cancelled";
  const int answer = WithUser("Wybierz pobyt", [](const std::string& w) {
    Shell("xdotool windowfocus --sync " + w + " key --delay 30 Down Return");
  }, [&] { return lodrik::HostChooseHotelStay(&chosen); });
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(chosen.number, 9);
  EXPECT_STREQ(chosen.guest, "Ewa Lis");
  const int none = WithUser("Wybierz pobyt", [](const std::string& w) {
    Shell("xdotool windowfocus --sync " + w + " key Escape");
  }, [&] { return lodrik::HostChooseHotelStay(&chosen); });
  EXPECT_EQ(none, 1);
}

}  // namespace

namespace {

// The kiosk's question in the customer's language: in a window the box
// shows the question, "Tak" pressed answers it; a timed question closes by
// itself as it does headless. The language goes with each question.
TEST_F(DialogWindowTest, KioskQuestionIsAnsweredInItsBox) {
  lodrik::HostTestLanguageQuestions(1);
  std::string shown;
  const int answer = WithUser("Uwaga", [&](const std::string& w) {
    shown = Shell("xdotool getwindowname " + w);
    Shell("xdotool windowfocus --sync " + w + " key t");
  }, [] { return lodrik::HostAskWithLanguage(0, "Czy kontynuować zamówienie?", "en", 0x40C009); });
  EXPECT_EQ(answer, 0x5009);
  EXPECT_EQ(shown, "Uwaga");
  ASSERT_FALSE(lodrik::ShownBoxes().empty());
  EXPECT_EQ(lodrik::ShownBoxes().back().text, "Czy kontynuować zamówienie?");
  lodrik::SetDialogWindows(TestDisplay::Get().windows.get());
  const int timed = lodrik::HostAskWithLanguage(300, "Czy kontynuować?", "pl", 0x40C009);
  lodrik::SetDialogWindows(nullptr);
  EXPECT_EQ(timed, lodrik::ShownBoxes().back().answer);
  EXPECT_NE(timed, 0x5009);
  EXPECT_STREQ(lodrik::HostTestLanguageQuestions(1), "en|Czy kontynuować zamówienie?;pl|Czy kontynuować?;");
}

}  // namespace

namespace {

// The report viewer in a window shows the file's lines until Esc.
TEST_F(DialogWindowTest, ReportFileIsShownInAWindowUntilEsc) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("mesora-report-" + std::to_string(getpid()) + ".txt");
  std::ofstream(file) << "Godz  Stolik\n12:00 5\n";
  std::string lines;
  const int shown = WithUser("Raport", [&](const std::string& w) {
    lines = Shell("xdotool getwindowname " + w);
    Shell("xdotool windowfocus --sync " + w + " key Escape");
  }, [&] { return lodrik::HostShowReportFile(file.c_str(), "Raport", ""); });
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(lines, "Raport");
  std::filesystem::remove(file);
  EXPECT_EQ(lodrik::HostShowReportFile(file.c_str(), "Raport", ""), -1) << "no file: nothing shown";
}

}  // namespace

namespace {

// The price chooser in a window: the levels offered and "Inna cena";
// Down Enter takes the second level offered, the last row asks a typed
// price.
TEST_F(DialogWindowTest, PriceChooserOffersTheAllowedLevelsAndATypedPrice) {
  const double prices[10] = {120000, 150000, 180000};
  double typed = 0;
  const int level = WithUser("Cena", [](const std::string& w) {
    Shell("xdotool windowfocus --sync " + w + " key --delay 30 Down Return");
  }, [&] { return lodrik::HostChoosePrice("Cena", prices, 0b101, 1, &typed); });
  EXPECT_EQ(level, 2);
  const int own = WithUser("Cena", [](const std::string& w) {
    Shell("xdotool windowfocus --sync " + w + " key --delay 30 End Return");
    // The input form: the window of the title that is not the list's.
    std::string form;
    for (int i = 0; i < 600 && (form.empty() || form == w); ++i) {
      form = WindowNamed("^Cena$", 1);
      if (form.empty() || form == w) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(form, w);
    Shell("xdotool windowfocus --sync " + form + " key --delay 30 BackSpace BackSpace BackSpace BackSpace");
    Shell("xdotool windowfocus --sync " + form + " type --delay 30 '9,5'");
    Shell("xdotool windowfocus --sync " + form + " key Return");
  }, [&] { return lodrik::HostChoosePrice("Cena", prices, 0b101, 1, &typed); });
  EXPECT_EQ(own, 10);
  EXPECT_DOUBLE_EQ(typed, 95000);
}

}  // namespace

namespace {

// The colour schemes in a window: the list starts at the scheme given;
// Down and Enter choose the next, which the look settings name from then
// on; headless with nothing queued it is cancelled.
TEST_F(DialogWindowTest, ColourSchemeIsChosenFromTheSchemeList) {
  DataFolder data;
  EXPECT_EQ(lodrik::HostChooseColourScheme(1), -1);
  const int chosen = WithUser("Schemat kolorów", [](const std::string& w) {
    Shell("xdotool windowfocus --sync " + w + " key --delay 30 Down Return");
  }, [] { return lodrik::HostChooseColourScheme(1); });
  EXPECT_EQ(chosen, 2);
  EXPECT_EQ(lodrik::HostCurrentLookScheme()->number, 2);
}

}  // namespace

namespace {

// The wait window in a window: its caption over the text, shown while the
// caller works on (it takes no input) and gone once closed.
TEST_F(DialogWindowTest, WaitWindowShowsUntilItIsClosed) {
  platform::WindowSystem* windows = TestDisplay::Get().windows.get();
  lodrik::SetDialogWindows(windows);
  std::atomic<bool> seen{false};
  std::thread person([&] { seen = !WindowNamed("^Proszę czekać$", 30).empty(); });
  EXPECT_EQ(lodrik::HostShowWaitWindow("Proszę czekać"_mz, "Programowanie czytnika\nnie wyjmuj karty"), 0);
  for (int i = 0; i < 600 && !seen; ++i) windows->Wait(50);
  person.join();
  EXPECT_TRUE(seen);
  lodrik::HostCloseWaitWindow(0);
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    windows->Wait(20);
    gone = Shell("xdotool search --onlyvisible --name '^Proszę czekać$' 2>/dev/null").empty();
  }
  EXPECT_TRUE(gone);
  lodrik::SetDialogWindows(nullptr);
}

// The text input box in a window: the text given shows first in its
// field, which has the keyboard; Enter gives what was typed, Esc leaves
// the text as it was.
TEST_F(DialogWindowTest, InputBoxTakesTheTypedText) {
  const std::string clear = " BackSpace BackSpace BackSpace BackSpace";
  const struct {
    const char* keys;  // after the four characters shown are taken away
    int answer;
    const char* text;
  } cases[] = {
      {"xdotool type --delay 30 '221234567' && xdotool key Return", 1, "221234567"},
      {"xdotool key Escape", 0, "0048"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    char number[64] = "0048";
    const int answer = WithUser("^Wpisz numer telefonu$", [&](const std::string& w) {
      Shell("xdotool windowfocus --sync " + w + " key --delay 30" + clear + " && " + c.keys);
    }, [&] { return lodrik::HostInputBox("Wpisz numer telefonu", number, 41, 8); });
    EXPECT_EQ(answer, c.answer);
    EXPECT_STREQ(number, c.text);
  }
}

}  // namespace

namespace {

// Three dialogs run one over the other: each of the two below runs the
// next from its timer's first tick (its window is open by then) and ends
// once that one is done; the top one links, at its start, to the owner it
// is given.
struct NestedDialog : WDialogBase {
  int templateId = 0;
  NestedDialog* next = nullptr;
  WDialogBase* owner = nullptr;
  int linked = 1;
  int HandleEvent(short, short event) override {
    if (event == dialogs::kStart) {
      if (owner) linked = lodrik::HostLinkOwnerWindow(0x7F7F, owner);
      if (next) lodrik::HostSetDialogTimer(200);
    }
    if (event == dialogs::kTick && next) {
      lodrik::HostSetDialogTimer(0);
      lodrik::HostRunDialog(next, next->templateId, nullptr, nullptr, 0);
      return dialogs::kEndAsOk;
    }
    return dialogs::kDefault;
  }
};

// The X id in xprop's form (0x...) of xdotool's decimal one.
std::string HexWindow(const std::string& decimal) {
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%lx", std::stoul(decimal));
  return hex;
}

}  // namespace

// The window of a dialog linked to its owner stands over the owner's
// window, also with another dialog between them; unlinked, over the one
// just under it.
TEST_F(DialogWindowTest, ANestedDialogsWindowStandsOverItsOwnersWindow) {
  struct Case {
    const char* name;
    bool linkToOutermost;
    const char* underTitle;  // the window it must stand over
  } cases[] = {{"linked to the outermost", true, "Dane zamówienia"}, {"not linked", false, "Podrzędne"}};
  if (!OnPath("xprop")) GTEST_SKIP() << "xprop is not installed";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NestedDialog outer, middle, inner;
    outer.templateId = 40100;
    middle.templateId = 40101;
    inner.templateId = 40120;
    outer.next = &middle;
    middle.next = &inner;
    if (c.linkToOutermost) inner.owner = &outer;
    std::string transient, expected, between;
    WithUser("^Przycisk$", [&](const std::string& w) {
      expected = HexWindow(WindowNamed(std::string("^") + c.underTitle + "$"));
      between = HexWindow(WindowNamed("^Podrzędne$"));
      transient = Shell("xprop -id " + w + " WM_TRANSIENT_FOR");
      CloseLikeTheWindowManager(w);
    }, [&] { return lodrik::HostRunDialog(&outer, outer.templateId, nullptr, nullptr, 0); });
    if (c.linkToOutermost) EXPECT_EQ(inner.linked, 0);
    EXPECT_NE(transient.find("# " + expected), std::string::npos) << transient << " expected over " << expected
                                                                  << " (the dialog between: " << between << ")";
  }
}
