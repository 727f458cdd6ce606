// The monitor's core against the stand-in schedule program: tray rules on
// the block file, holds, the stop permission, handing work to a child,
// the close event, the delayed start, service mode and the shutdown
// request.
#include <gtest/gtest.h>

#include <semaphore.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "monitor_core.h"
#include "monitor_files.h"
#include "schedule_link.h"

namespace schedulemonitor {
namespace {

namespace fs = std::filesystem;

std::vector<int> g_answers;  // what the message box answers, in turn
std::vector<std::string> g_boxes;

int ScriptedBox(const std::string&, const std::string& text, int) {
  g_boxes.push_back(text);
  if (g_answers.empty()) return 1;
  const int a = g_answers.front();
  g_answers.erase(g_answers.begin());
  return a;
}

class Monitor : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("schedulemonitor_core_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "blocks");
    fs::create_directories(dir_ / "dane");
    program_ = (dir_ / "program").string();
    fs::create_directories(program_);
    fs::create_symlink(std::string(MESORA_BIN_DIR) + "/schedule_standin", dir_ / "program" / kHostProgram);
    std::ofstream(dir_ / "program" / "OPCJE.TXT") << "-k=" << (dir_ / "dane").string() << "\n";
    ::setenv("ORVANTA_BLOCKS", (dir_ / "blocks").c_str(), 1);
    ::setenv("HARM_STANDIN_NOTES", (dir_ / "notes.txt").c_str(), 1);
    ::unsetenv("HARM_STANDIN_HANDOFF");
    ::unsetenv("HARM_STANDIN_TASK");
    ::unsetenv("HARM_STANDIN_DEAF");
    g_answers.clear();
    g_boxes.clear();
    SetMessageBox(&ScriptedBox);
    SetMonitorLogFolder(dir_.string());
  }
  void TearDown() override {
    SetMessageBox(nullptr);
    SetMonitorLogFolder(".");
    // Whatever the test left running ends with the folder.
    if (sem_t* stop = OpenScheduleEvent(program_, ScheduleEvent::Stop); stop != SEM_FAILED) {
      SetScheduleEvent(stop);
      ::sem_close(stop);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (auto which : {ScheduleEvent::Stop, ScheduleEvent::Pause, ScheduleEvent::Resume, ScheduleEvent::Close})
      ::sem_unlink(ScheduleEventName(program_, which).c_str());
    // The stand-in's knobs go with the test that set them: the programs
    // other tests start read the same environment.
    for (const char* knob : {"ORVANTA_BLOCKS", "HARM_STANDIN_NOTES", "HARM_STANDIN_HANDOFF", "HARM_STANDIN_TASK",
                             "HARM_STANDIN_DEAF"})
      ::unsetenv(knob);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    fs::remove_all(dir_);
  }
  std::string Notes() const {
    std::ifstream in(dir_ / "notes.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::size_t Count(const std::string& text) const {
    const std::string notes = Notes();
    std::size_t n = 0;
    for (std::size_t at = notes.find(text); at != std::string::npos; at = notes.find(text, at + 1)) ++n;
    return n;
  }
  // Waits until the notes hold the text (that many times), up to 20 s: a
  // loaded machine can be slow to start the stand-in.
  bool NotesSay(const std::string& text, std::size_t times = 1) const {
    for (int i = 0; i < 2000; ++i) {
      if (Count(text) >= times) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  bool EndsWithin(ScheduleMonitor& m) const {
    for (int i = 0; i < 2000; ++i) {
      if (!m.Running()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  ScheduleMonitor Make(const std::string& line, std::vector<int>* icons) {
    std::string error;
    MonitorHooks hooks;
    hooks.setIcon = [icons](int icon) {
      if (icons) icons->push_back(icon);
    };
    return ScheduleMonitor(program_, *ParseMonitorSwitches(line, &error), hooks);
  }
  fs::path dir_;
  std::string program_;
};

TEST_F(Monitor, TheBlockFileStopsTheScheduleAndItsEndStartsItAgain) {
  std::vector<int> icons;
  ScheduleMonitor m = Make("-emu -x", &icons);
  ASSERT_FALSE(m.AnotherRuns());
  EXPECT_EQ(m.blockFile(), (dir_ / "dane" / "_pd_.blk").string());
  EXPECT_TRUE(Make("-KONIEC", nullptr).AnotherRuns()) << "a second monitor of the folder ends at once";
  m.BeginTray(0);
  ASSERT_TRUE(m.Dispatch());
  ASSERT_TRUE(NotesSay("pid "));
  EXPECT_NE(Notes().find("args -EMU|-HARM|@" + program_ + "/OPCJE.TXT|-|-X\n"),
            std::string::npos)
      << Notes();
  EXPECT_EQ(icons, (std::vector<int>{kIconStopped, kIconRunning}));
  EXPECT_TRUE(m.Running());

  // The block file: stopped without asking, then started again once it is gone.
  std::ofstream(m.blockFile()) << "";
  m.Tick(10000);
  EXPECT_TRUE(m.Dispatch());
  EXPECT_TRUE(m.blocked());
  ASSERT_TRUE(NotesSay("stop"));
  ASSERT_TRUE(EndsWithin(m));
  m.Tick(20000);
  EXPECT_TRUE(m.Dispatch()) << "still blocked: nothing";
  fs::remove(m.blockFile());
  m.Tick(30000);
  EXPECT_TRUE(m.Dispatch());
  EXPECT_FALSE(m.blocked());
  EXPECT_TRUE(m.Running());
  EXPECT_EQ(icons.back(), kIconRunning);

  // A start while it runs: told, and the monitor holds.
  m.Command(kCmdStart);
  EXPECT_TRUE(m.held());
  ASSERT_FALSE(g_boxes.empty());
  EXPECT_EQ(g_boxes.back(), "Harmonogram Orvanta już pracuje!");

  // The user's stop while a task runs: asked; Abort keeps it, Retry asks
  // again, Ignore stops, and the monitor holds.
  std::ofstream(dir_ / "program" / "hrm_inf.txt") << "Eksport\n2026-10-19 14:03\nKASA1";
  g_answers = {3};
  m.Command(kCmdStop);
  EXPECT_TRUE(m.Running());
  EXPECT_NE(g_boxes.back().find("Zadanie: Eksport\nData uruchomienia: 2026-10-19 14:03\nKomputer: KASA1"),
            std::string::npos);
  // An empty task file: the box shows "???" for what it cannot tell.
  std::ofstream(dir_ / "program" / "hrm_inf.txt", std::ios::trunc).close();
  g_answers = {3};
  m.Command(kCmdStop);
  EXPECT_TRUE(m.Running());
  EXPECT_NE(g_boxes.back().find("Zadanie: ???\nData uruchomienia: ???\nKomputer: ???"), std::string::npos)
      << g_boxes.back();
  g_answers = {4, 5};
  m.Command(kCmdStop);
  ASSERT_TRUE(EndsWithin(m));
  EXPECT_TRUE(m.held());
  m.Tick(40000);
  EXPECT_TRUE(m.Dispatch()) << "held: the end is not the monitor's end";
  fs::remove(dir_ / "program" / "hrm_inf.txt");

  // Not held, not blocked, not running: the monitor ends.
  m.Command(kCmdStart);
  ASSERT_TRUE(m.Running());
  m.Command(kCmdStop);  // no task file: may stop
  ASSERT_TRUE(EndsWithin(m));
  m.Command(kCmdStart);
  ASSERT_TRUE(m.Running());
  if (sem_t* stop = OpenScheduleEvent(program_, ScheduleEvent::Stop); stop != SEM_FAILED) {
    SetScheduleEvent(stop);
    ::sem_close(stop);
  }
  ASSERT_TRUE(EndsWithin(m));
  m.Tick(50000);
  EXPECT_FALSE(m.Dispatch());
  EXPECT_TRUE(m.ended());
}

TEST_F(Monitor, AHandedOffScheduleIsWatchedAndTheExitStatusIsNoPid) {
  ::setenv("HARM_STANDIN_HANDOFF", "1", 1);
  ScheduleMonitor m = Make("", nullptr);
  std::vector<pid_t> windowsOf;
  MonitorHooks hooks;
  hooks.showWindow = [&windowsOf](pid_t pid, bool) {
    windowsOf.push_back(pid);
    return true;
  };
  m.SetHooks(hooks);
  ASSERT_TRUE(m.StartScheduleProgram(true));
  ASSERT_TRUE(NotesSay("handed to "));
  const std::string notes = Notes();
  const pid_t child = std::atoi(notes.c_str() + notes.find("handed to ") + 10);
  // Hiding the window at once, before anything noticed the handover,
  // acts on the child's window, not on the program that is ending.
  m.Command(kCmdHideWindow);
  ASSERT_TRUE(NotesSay("pid "));
  m.Command(kCmdShowWindow);
  EXPECT_EQ(windowsOf, (std::vector<pid_t>{child, child}));
  for (int i = 0; i < 200 && m.watchedPid() < 0; ++i) {
    m.Running();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GT(m.watchedPid(), 1) << "the child, not the exit status 1";
  EXPECT_NE(Notes().find("pid " + std::to_string(m.watchedPid())), std::string::npos) << Notes();
  EXPECT_TRUE(m.Running());
  m.Command(kCmdStop);
  ASSERT_TRUE(EndsWithin(m));
  EXPECT_EQ(m.watchedPid(), -1);
}

TEST_F(Monitor, CloseEventDelayedStartAndTheShutdownRequest) {
  ScheduleMonitor m = Make("-CZEKAJ=2", nullptr);
  m.BeginTray(1000);
  m.Tick(2500);
  EXPECT_TRUE(m.Dispatch());
  EXPECT_FALSE(m.Running()) << "not yet";
  m.Tick(3000);
  EXPECT_TRUE(m.Dispatch());
  EXPECT_TRUE(m.Running());
  ASSERT_TRUE(NotesSay("pid "));
  EXPECT_TRUE(m.ShutdownHandshake(10)) << "the schedule confirms and ends";
  EXPECT_TRUE(NotesSay("1151"));
  ASSERT_TRUE(EndsWithin(m));

  ::setenv("HARM_STANDIN_DEAF", "1", 1);
  m.Command(kCmdStart);
  ASSERT_TRUE(m.Running());
  ASSERT_TRUE(NotesSay("pid ", 2));
  EXPECT_FALSE(m.ShutdownHandshake(10)) << "eleven requests, none confirmed";
  EXPECT_EQ(Count("1151"), 1u + 11u) << Notes();

  // Another program sets the close event: the monitor ends (asking first,
  // since the schedule runs; no task file: it may).
  if (sem_t* close = OpenScheduleEvent(program_, ScheduleEvent::Close); close != SEM_FAILED) {
    SetScheduleEvent(close);
    ::sem_close(close);
  }
  m.Tick(20000);
  EXPECT_FALSE(m.Dispatch());
  EXPECT_TRUE(EndsWithin(m)) << "asked to stop on the way out";
}

TEST_F(Monitor, ServiceModeStartsAndWaitsForTheEnd) {
  ScheduleMonitor m = Make("-USLUGA -s Kasa", nullptr);
  std::thread stopper([&] {
    if (NotesSay("pid ")) {
      sem_t* stop = OpenScheduleEvent(program_, ScheduleEvent::Stop);
      SetScheduleEvent(stop);
      ::sem_close(stop);
    }
  });
  EXPECT_EQ(m.RunService(20), -1);
  stopper.join();
  EXPECT_NE(Notes().find("args -EMU|@"), std::string::npos) << "no -HARM in service mode: " << Notes();
  EXPECT_NE(Notes().find("|-USLUGA|-S|KASA"), std::string::npos) << Notes();
  fs::remove(dir_ / "program" / kHostProgram);
  EXPECT_EQ(Make("-USLUGA", nullptr).RunService(20), -1);
}

TEST(AboutBox, VersionLeavesOutTrailingZeroParts) {
  const struct {
    int version[4];
    const char* special;
    const char* text;
  } cases[] = {
      {{1, 2, 3, 4}, "", "H\nWersja 1.2.3.4"},  {{1, 2, 3, 0}, "", "H\nWersja 1.2.3"},
      {{1, 2, 0, 0}, "", "H\nWersja 1.2"},      {{1, 0, 0, 0}, "", "H\nWersja 1"},
      {{1, 0, 3, 0}, "", "H\nWersja 1.0.3"},    {{1, 0, 0, 4}, "beta", "H\nWersja 1.0.0.4 beta"},
  };
  for (const auto& c : cases) EXPECT_EQ(AboutProductText("H", c.version, c.special), c.text);
}

}  // namespace
}  // namespace schedulemonitor
