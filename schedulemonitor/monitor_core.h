#pragma once
// The schedule monitor: starts the host program hidden in schedule mode,
// watches it every ten seconds, stops it while the data folder's block
// file exists and starts it again after, and takes the tray menu's
// commands. The window system is reached through the hooks only, so the
// same core runs in the tray, in service mode and in tests.
#include <semaphore.h>
#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "monitor_switches.h"
#include "platform/shared_block.h"

namespace schedulemonitor {

enum MonitorCommand : int {
  kCmdStart = 40001,
  kCmdPause = 40002,
  kCmdStop = 40003,
  kCmdAbout = 40004,
  kCmdQuit = 40005,
  kCmdResume = 40008,
  kCmdShowLog = 40009,
  kCmdShowWindow = 40010,
  kCmdHideWindow = 40011,
};
inline constexpr int kIconRunning = 1001, kIconStopped = 1002;
inline constexpr const char* kHostProgram = "Lodrikw.EXE";

struct MonitorHooks {
  std::function<void(int icon)> setIcon;
  std::function<void(const std::string& tip)> setTip;
  // Shows or hides the schedule program's window (title with "ORVANTA",
  // of the process); false when there is none.
  std::function<bool(pid_t pid, bool show)> showWindow;
  std::function<void(const std::string& path)> openLog;  // [HARMONOGRAM_LOG_VIEWER]
  std::function<void()> about;
  std::function<void()> quit;
};

class ScheduleMonitor {
 public:
  ScheduleMonitor(std::string programFolder, MonitorSwitches switches, MonitorHooks hooks);
  ~ScheduleMonitor();

  // The window system's hooks, once the tray is there.
  void SetHooks(MonitorHooks hooks) { hooks_ = std::move(hooks); }
  const std::string& folder() const { return folder_; }
  const MonitorSwitches& switches() const { return switches_; }

  // Another monitor of this folder runs: this one must end at once.
  bool AnotherRuns() const { return anotherRuns_; }

  // Tray mode's start: events, tip, icon, and the start unless delayed.
  void BeginTray(uint64_t nowMs);
  // Service mode: start, wait for the end; always -1.
  int RunService(unsigned pollMs = 750);

  // Every ten seconds in tray mode.
  void Tick(uint64_t nowMs);
  void Post(int command) { posted_.push_back(command); }
  // Runs the posted commands; false once the monitor is to end.
  bool Dispatch();
  void Command(int command);

  bool Running();
  bool StartScheduleProgram(bool tray);
  // The stop permission: asks when a task is running.
  bool MayStop();
  // Hands a shutdown to the schedule program; true when it may go on.
  bool ShutdownHandshake(unsigned pauseMs = 400);

  const std::string& blockFile() const { return blockFile_; }
  const std::string& scheduleLog() const { return scheduleLog_; }
  bool held() const { return held_; }
  bool blocked() const { return blocked_; }
  bool ended() const { return ended_; }
  pid_t watchedPid() const { return watchedPid_; }

 private:
  void SetIcon(int icon);
  // The process running the schedule now (the started program, or the one
  // it handed the schedule to); -1 when none runs.
  pid_t SchedulePid();
  std::string folder_;
  MonitorSwitches switches_;
  MonitorHooks hooks_;
  std::unique_ptr<platform::SharedBlock> instance_;
  bool anotherRuns_ = false;
  sem_t* stop_;
  sem_t* pause_;
  sem_t* resume_;
  sem_t* close_;
  std::string blockFile_, scheduleLog_;
  uint64_t delayMs_ = 0, delayFrom_ = 0;
  pid_t started_ = -1;
  int startedStatus_ = 0;
  bool startedEnded_ = true;
  pid_t watchedPid_ = -1;
  int watchedFd_ = -1;
  bool held_ = false, blocked_ = false, ended_ = false;
  std::deque<int> posted_;
};

// The about box's first text: the product name, "\nWersja" with the file
// version's parts (trailing zero parts left out: the last when it is 0,
// the last two when both are, then the second too when it is 0), and the
// special-build text after a blank when there is one.
std::string AboutProductText(const std::string& product, const int version[4], const std::string& specialBuild);

}  // namespace schedulemonitor
