// The monitor program itself, without a window: started from a folder of
// its own with the stand-in schedule program beside it.
#include <gtest/gtest.h>

#include <fcntl.h>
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

#include "monitor_core.h"
#include "schedule_link.h"
#include "tests/support/session_bus.h"
#include "tests/support/xvfb.h"

namespace schedulemonitor {
namespace {

namespace fs = std::filesystem;

class MonitorProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named by process id alone, so the tests of one process reuse the path and each must clear it
    // first.
    dir_ = fs::temp_directory_path() / ("schedulemonitor_program_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "program");
    fs::create_directories(dir_ / "blocks");
    fs::copy_file(std::string(MESORA_BIN_DIR) + "/harmonogram", dir_ / "program" / "harmonogram");
    fs::create_symlink(std::string(MESORA_BIN_DIR) + "/schedule_standin", dir_ / "program" / kHostProgram);
  }
  void TearDown() override {
    // The monitor goes first, because it could start the schedule again after a stop. The guard
    // matters too: kill with pid -1 would signal every process the user may signal.
    if (monitor_ > 0) {
      ::kill(monitor_, SIGKILL);
      ::waitpid(monitor_, nullptr, 0);
    }
    const std::string folder = (dir_ / "program").string();
    // The schedule is the monitor's child, not the test's, and can outlive it, so it is ended
    // through its stop event.
    if (sem_t* stop = OpenScheduleEvent(folder, ScheduleEvent::Stop); stop != SEM_FAILED) {
      SetScheduleEvent(stop);
      ::sem_close(stop);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Named semaphores outlast the processes that use them; a leftover post would otherwise reach
    // the next test with the same folder name.
    for (auto which : {ScheduleEvent::Stop, ScheduleEvent::Pause, ScheduleEvent::Resume, ScheduleEvent::Close})
      ::sem_unlink(ScheduleEventName(folder, which).c_str());
    fs::remove_all(dir_);
  }
  // The monitor with its arguments; without a display unless the test
  // has one and asks for it.
  pid_t Start(const std::vector<std::string>& args, bool withDisplay = false) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Everything from here to execv happens in the child, so the test's own environment and
      // working folder stay as they were.
      if (!withDisplay) ::unsetenv("DISPLAY");
      ::setenv("ORVANTA_BLOCKS", (dir_ / "blocks").c_str(), 1);
      ::setenv("HARM_STANDIN_NOTES", (dir_ / "notes.txt").c_str(), 1);
      ::setenv("HARMONOGRAM_TICK_MS", "100", 1);
      ::chdir(dir_.c_str());
      const std::string program = (dir_ / "program" / "harmonogram").string();
      // These pointers refer to the strings in program and args, which must stay alive and unmoved
      // until execv.
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    return pid;
  }
  // Waits without a time limit, so it suits only argument lists with which the monitor ends by
  // itself.
  int Run(const std::vector<std::string>& args) {
    int status = 0;
    ::waitpid(Start(args), &status, 0);
    // An exit status is one byte: a returned -1 arrives as 255 and the signed cast restores it.
    // 1000 lies outside that range and marks an end by signal.
    return WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : 1000;
  }
  // A file that does not exist yet reads as empty and counts 0, so polling may begin before the
  // first note.
  std::size_t Count(const std::string& text, const char* file = "notes.txt") const {
    std::ifstream in(dir_ / file);
    std::stringstream s;
    s << in.rdbuf();
    const std::string notes = s.str();
    std::size_t n = 0;
    for (std::size_t at = notes.find(text); at != std::string::npos; at = notes.find(text, at + 1)) ++n;
    return n;
  }
  // Each tenth is ten pauses of 10 ms, so the default 100 waits about 10 s and 300 about 30 s,
  // plus the time for reading. True means at least that many; a test that forbids more must use
  // Count afterwards.
  bool Await(const std::string& text, std::size_t times, const char* file = "notes.txt", int tenths = 100) const {
    for (int i = 0; i < tenths * 10 && Count(text, file) < times; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Count(text, file) >= times;
  }
  std::string Notes(const char* file) const {
    std::ifstream in(dir_ / file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
  pid_t monitor_ = -1;
};

TEST_F(MonitorProgram, RunsTheScheduleAroundTheBlockFileAndKoniecActsOnlyWithoutAMonitor) {
  // One minute count above the highest accepted delay, 1440, so the monitor refuses its arguments.
  EXPECT_EQ(Run({"-CZEKAJ=1441"}), -1);
  monitor_ = Start({"-x"});
  ASSERT_TRUE(Await("pid ", 1));
  EXPECT_EQ(Count("@"), 0u) << "no options file: no \"@\" part";
  EXPECT_EQ(Run({}), 0) << "a second monitor of the folder ends at once";
  // Still one start: the second monitor launched no schedule of its own.
  EXPECT_EQ(Count("pid "), 1u);
  std::ofstream(dir_ / "program" / "_pd_.blk") << "";  // no options file: the data folder is the program's
  ASSERT_TRUE(Await("stop", 1));
  fs::remove(dir_ / "program" / "_pd_.blk");
  ASSERT_TRUE(Await("pid ", 2)) << "started again once the block is gone";
  // "-KONIEC" beside the running monitor is a second monitor: it ends at
  // once and the schedule goes on.
  EXPECT_EQ(Run({"-KONIEC"}), 0);
  // About eight of the 100 ms ticks set in Start, enough for a wrongly sent stop to reach the
  // notes.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_EQ(Count("stop"), 1u) << "the schedule was not stopped";
  // With WNOHANG a result of 0 means the child still runs, and nothing is reaped.
  EXPECT_EQ(::waitpid(monitor_, nullptr, WNOHANG), 0) << "the monitor still runs";
  // The close event ends the monitor, which stops the schedule first.
  const std::string folder = (dir_ / "program").string();
  sem_t* close = OpenScheduleEvent(folder, ScheduleEvent::Close);
  ASSERT_NE(close, SEM_FAILED);
  SetScheduleEvent(close);
  ::sem_close(close);
  ASSERT_TRUE(Await("stop", 2));
  // Should the wait below run out after about 5 s, -1 remains, which WIFEXITED does not take for a
  // normal exit, so the test fails.
  int status = -1;
  for (int i = 0; i < 500 && ::waitpid(monitor_, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(WIFEXITED(status)) << "the monitor ended";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Already reaped: the pid may be given to another process, which TearDown must not kill.
  monitor_ = -1;
  // Without a monitor "-KONIEC" sets the stop event for a schedule that
  // runs on its own.
  sem_t* stop = OpenScheduleEvent(folder, ScheduleEvent::Stop);
  ASSERT_NE(stop, SEM_FAILED);
  // Takes any post left from before, so the one found after "-KONIEC" can only be new.
  while (::sem_trywait(stop) == 0) {
  }
  EXPECT_EQ(Run({"-KONIEC"}), 0);
  EXPECT_EQ(::sem_trywait(stop), 0) << "the stop event was set";
  ::sem_close(stop);
  // Start changes to dir_, so the log lies there and not in the program folder.
  EXPECT_TRUE(fs::exists(dir_ / "LOGS" / "Cadwick1.LOG")) << "its log in the working folder";
}

#ifdef MONITOR_HAS_TRAY
using testsupport::SessionBus;

// The menu in the desktop's tray (a watcher of the test's own on its own
// session bus): it lists the monitor's entries, and hiding and showing
// the schedule window act on the schedule program's "ORVANTA" window.
// A shutdown announced by the login manager (on the same bus) is held
// back until the schedule program has been asked to end its work.
TEST_F(MonitorProgram, TrayMenuHidesAndShowsTheScheduleWindowAndShutdownWaitsForTheSchedule) {
  std::string why;
  if (testsupport::StartXvfb("800x600x24", &why).empty()) GTEST_SKIP() << why;
  SessionBus bus;
  if (bus.Address().empty()) GTEST_SKIP() << "no dbus-daemon";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
  ::setenv("HARM_STANDIN_WINDOW", "1", 1);
  ::setenv("HARMONOGRAM_LOGIN_BUS", bus.Address().c_str(), 1);
  const std::string watcherProgram = std::string(MESORA_BIN_DIR) + "/desktop_fake";
  const std::string watcherNotes = (dir_ / "tray.txt").string(), requests = (dir_ / "clicks.txt").string();
  // Forked after the bus address is set, so that the watcher inherits it and joins the test's bus.
  const pid_t watcher = ::fork();
  if (watcher == 0) {
    ::execl(watcherProgram.c_str(), watcherProgram.c_str(), watcherNotes.c_str(), requests.c_str(), nullptr);
    ::_exit(127);
  }
  // The temporary stream closes at the end of the statement, which puts the whole line into the
  // file at once.
  const auto click = [&](const std::string& label) { std::ofstream(requests, std::ios::app) << "click " << label << "\n"; };
  // The result is kept and asserted only after the variables are unset: a failing ASSERT returns
  // at once and would leave them set for later tests.
  const bool ready = Await("ready", 1, "tray.txt");
  if (ready) monitor_ = Start({}, true);
  ::unsetenv("HARM_STANDIN_WINDOW");
  ::unsetenv("HARMONOGRAM_LOGIN_BUS");
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_TRUE(ready) << Notes("tray.txt");
  ASSERT_TRUE(Await("menu read", 1, "tray.txt", 300)) << Notes("tray.txt");
  const std::string menu = Notes("tray.txt");
  for (const char* entry : {"menu Uruchom", "menu Zatrzymaj", "menu Pokaż log", "menu Pokaż okno harmonogramu",
                            "menu Ukryj okno harmonogramu", "menu O programie", "menu Koniec"})
    EXPECT_NE(menu.find(entry), std::string::npos) << entry << " in\n" << menu;
  ASSERT_TRUE(Await("window shown", 1, "notes.txt", 300)) << Notes("notes.txt");
  click("Ukryj okno harmonogramu");
  EXPECT_TRUE(Await("window hidden", 1, "notes.txt", 300)) << Notes("notes.txt") << Notes("tray.txt");
  click("Pokaż okno harmonogramu");
  // Two, because the first showing was the one at start.
  EXPECT_TRUE(Await("window shown", 2, "notes.txt", 300)) << Notes("notes.txt") << Notes("tray.txt");
  // The lock must be held before the shutdown is announced, otherwise nothing would delay it.
  ASSERT_TRUE(Await("inhibit shutdown delay", 1, "tray.txt", 300)) << Notes("tray.txt");
  EXPECT_EQ(Count("released", "tray.txt"), 0u);
  std::ofstream(requests, std::ios::app) << "shutdown\n";
  ASSERT_TRUE(Await("released", 1, "tray.txt", 300)) << Notes("tray.txt");
  EXPECT_EQ(Count("1151"), 1u) << "the schedule was asked before the lock went";
  int status = -1;
  for (int i = 0; i < 1000 && ::waitpid(monitor_, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(WIFEXITED(status)) << "the monitor ended after the handshake";
  // If it has not ended, the pid stays for TearDown to kill.
  if (WIFEXITED(status)) monitor_ = -1;
  ::kill(watcher, SIGTERM);
  ::waitpid(watcher, nullptr, 0);
}

// A schedule program that never confirms: after the eleven messages the
// monitor keeps its lock on the shutdown and goes on; a termination then
// ends it.
TEST_F(MonitorProgram, AShutdownTheScheduleDoesNotConfirmKeepsTheLock) {
  std::string why;
  if (testsupport::StartXvfb("800x600x24", &why).empty()) GTEST_SKIP() << why;
  SessionBus bus;
  if (bus.Address().empty()) GTEST_SKIP() << "no dbus-daemon";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
  ::setenv("HARM_STANDIN_WINDOW", "1", 1);
  ::setenv("HARM_STANDIN_DEAF", "1", 1);
  ::setenv("HARMONOGRAM_LOGIN_BUS", bus.Address().c_str(), 1);
  const std::string watcherProgram = std::string(MESORA_BIN_DIR) + "/desktop_fake";
  const std::string watcherNotes = (dir_ / "tray.txt").string(), requests = (dir_ / "clicks.txt").string();
  const pid_t watcher = ::fork();
  if (watcher == 0) {
    ::execl(watcherProgram.c_str(), watcherProgram.c_str(), watcherNotes.c_str(), requests.c_str(), nullptr);
    ::_exit(127);
  }
  const bool ready = Await("ready", 1, "tray.txt");
  if (ready) monitor_ = Start({}, true);
  for (const char* name : {"HARM_STANDIN_WINDOW", "HARM_STANDIN_DEAF", "HARMONOGRAM_LOGIN_BUS", "DBUS_SESSION_BUS_ADDRESS"})
    ::unsetenv(name);
  ASSERT_TRUE(ready) << Notes("tray.txt");
  ASSERT_TRUE(Await("window shown", 1, "notes.txt", 300)) << Notes("notes.txt");
  ASSERT_TRUE(Await("inhibit shutdown delay", 1, "tray.txt", 300)) << Notes("tray.txt");
  std::ofstream(requests, std::ios::app) << "shutdown\n";
  ASSERT_TRUE(Await("1151", 11, "notes.txt", 300)) << Notes("notes.txt");
  // Await is satisfied by eleven or more, so this pause gives a twelfth request or a release time
  // to show before the exact counts.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_EQ(Count("1151"), 11u) << Notes("notes.txt") << Notes("tray.txt");
  EXPECT_EQ(Count("released", "tray.txt"), 0u) << "the lock is kept";
  EXPECT_EQ(::waitpid(monitor_, nullptr, WNOHANG), 0) << "the monitor goes on";
  ::kill(monitor_, SIGTERM);
  int status = -1;
  for (int i = 0; i < 1000 && ::waitpid(monitor_, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // WIFEXITED is false for a process killed by the signal itself, so the monitor has to handle
  // SIGTERM and exit in the normal way.
  EXPECT_TRUE(WIFEXITED(status)) << "a termination ends it";
  if (WIFEXITED(status)) monitor_ = -1;
  ::kill(watcher, SIGTERM);
  ::waitpid(watcher, nullptr, 0);
}
#endif

}  // namespace
}  // namespace schedulemonitor
