// The schedule monitor's core.
#include "monitor_core.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "monitor_files.h"
#include "schedule_link.h"

// Starts the host program in schedule mode, follows its process and steers it through named
// events. The constructor claims the folder's instance block; when another monitor has it, the
// object stays unprepared and AnotherRuns tells the caller to end. In tray mode Tick turns time,
// the close event, the block file and the process state into posted commands, which Dispatch runs
// one by one through Command; service mode only starts the program and waits. held_ makes Tick
// leave a stopped schedule alone, and blocked_ marks a stop that is to be followed by a new start.
// Running also changes state: it reaps the started process and moves the watch to its successor.
extern char** environ;

namespace schedulemonitor {
namespace {

// Any failure of stat counts as absent, also a folder that cannot be reached.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Returns -1 with errno set on failure; Running reads that errno to choose its fallback.
int PidFdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// Names a message box answer for the log; a number outside 1 to 7 is taken as a box closed with
// ESC.
const char* AnswerName(int answer) {
  switch (answer) {
    case 1: return "OK";
    case 2: return "Anuluj";
    case 3: return "Przerwij";
    case 4: return "Ponów próbę";
    case 5: return "Ignoruj";
    case 6: return "TAK";
    case 7: return "NIE";
    default: return "ESC";
  }
}

// The type -1 makes ShowMonitorMessage write the log and show no box.
void Log(const std::string& text) { ShowMonitorMessage("", text, -1); }

}  // namespace

ScheduleMonitor::ScheduleMonitor(std::string programFolder, MonitorSwitches switches, MonitorHooks hooks)
    : folder_(std::move(programFolder)), switches_(std::move(switches)), hooks_(std::move(hooks)) {
  // Set before the early return below, so the destructor can tell which events were opened.
  stop_ = pause_ = resume_ = close_ = SEM_FAILED;
  platform::SharedBlock::State state;
  const InstanceData initial{0, 0};
  // Tries again while the block is reported as Starting, at most 50 times 10 ms, about half a
  // second.
  for (int attempt = 0; attempt < 50; ++attempt) {
    instance_ = platform::SharedBlock::Open(InstanceBlockName(folder_), &initial, sizeof initial, &state);
    if (state != platform::SharedBlock::State::Starting) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A block that cannot be made at all: go on as the only monitor.
  anotherRuns_ = state == platform::SharedBlock::State::Existed ||
                 (state == platform::SharedBlock::State::Failed && errno == EBUSY);
  // Leaves the events, the delay and the paths unset, so the caller must check AnotherRuns before
  // using the object.
  if (anotherRuns_) return;
  if (!switches_.service) {
    stop_ = OpenScheduleEvent(folder_, ScheduleEvent::Stop);
    pause_ = OpenScheduleEvent(folder_, ScheduleEvent::Pause);
    resume_ = OpenScheduleEvent(folder_, ScheduleEvent::Resume);
    close_ = OpenScheduleEvent(folder_, ScheduleEvent::Close);
  }
  // The cast comes first so that the product is formed in 64 bits; 30 seconds give 30000.
  delayMs_ = static_cast<uint64_t>(switches_.delaySeconds) * 1000;
  if (switches_.delaySeconds)
    Log("harmonogram zostanie uruchomiony z opóźnieniem " + switches_.delayText + " sekund");
  // Both paths depend on the same options file, so after a failure the second lookup is skipped
  // and the error box appears once. scheduleLog_ then stays empty, which kCmdShowLog reports as a
  // missing log.
  if (DataFolderFilePath(folder_, "_pd_.blk", &blockFile_)) DataFolderFilePath(folder_, "hrm.log", &scheduleLog_);
}

// Only handles are closed; a schedule program that is still running goes on.
ScheduleMonitor::~ScheduleMonitor() {
  for (sem_t* e : {stop_, pause_, resume_, close_})
    if (e != SEM_FAILED) ::sem_close(e);
  if (watchedFd_ >= 0) ::close(watchedFd_);
}

void ScheduleMonitor::SetIcon(int icon) {
  if (hooks_.setIcon) hooks_.setIcon(icon);
}

// Builds the argument list and spawns the program without waiting. True means only that the
// process was created; Running finds out later whether it ended. Callers make sure nothing runs
// yet, since started_ is overwritten.
bool ScheduleMonitor::StartScheduleProgram(bool tray) {
  const std::string program = JoinFolderFile(folder_, kHostProgram);
  std::vector<std::string> args{program, "-EMU"};
  if (tray) args.push_back("-HARM");
  const std::string options = JoinFolderFile(folder_, "OPCJE.TXT");
  // A missing options file is logged and left out, and the start goes on.
  if (Exists(options))
    args.push_back("@" + options);
  else
    Log("Brak pliku '" + options + "' - nie będzie uwzględniony!");
  for (const std::string& a : SplitArguments(switches_.passOn)) args.push_back(a);
  if (!Exists(program)) {
    Log(std::string("Nie można odnaleźć programu Orvanta!\n     Harmonogram nie zostanie uruchomiony!"));
    return false;
  }
  // Cleared before the spawn; otherwise Running could take the pid left by an earlier run for the
  // new program's successor.
  if (instance_ && instance_->Held()) static_cast<InstanceData*>(instance_->Data())->handoffPid = 0;
  // The pointers lead into the strings of args, so args must not change until the spawn has
  // returned.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn returns the error number itself instead of setting errno.
  const int error = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (error != 0) {
    // Tray mode shows a box; service mode passes -1 and gets the log entry only.
    ShowMonitorMessage("Uwaga",
                       "Nie można uruchomić programu Orvanta w trybie harmonogramu (błąd systemowy " +
                           std::to_string(error) + ")!",
                       tray ? 0x2010 : -1);
    return false;
  }
  started_ = pid;
  startedEnded_ = false;
  Log("Program Orvanta w trybie harmonogramu został uruchomiony!");
  return true;
}

// Works in two stages. While the started child lives, waitpid answers; once it has ended, the pid
// in the instance block, if there is one, is watched instead. Calling it again after the end keeps
// giving false until the next start.
bool ScheduleMonitor::Running() {
  if (watchedPid_ < 0) {
    if (started_ < 0) return false;
    if (!startedEnded_) {
      int status = 0;
      // 0 means the child still runs. Its pid means it was just reaped, and -1, nothing left to
      // wait for, counts as ended too.
      const pid_t got = ::waitpid(started_, &status, WNOHANG);
      if (got == 0) return true;
      startedEnded_ = true;
      startedStatus_ = status;
    }
    // The started program may have handed the schedule to another process
    // through the instance block; its exit status is never read as a pid.
    const int32_t handoff =
        instance_ && instance_->Held() ? static_cast<InstanceData*>(instance_->Data())->handoffPid : 0;
    // Forgotten once reaped, because the system may give the same pid to an unrelated process.
    started_ = -1;
    if (handoff <= 0) return false;
    // A pidfd stays tied to this one process even if its pid is used again later.
    const int fd = PidFdOpen(handoff);
    // Without pidfds (an older kernel, or a tool that does not know the
    // call) the process is asked for by its pid.
    if (fd < 0 && (errno != ENOSYS || (::kill(handoff, 0) != 0 && errno != EPERM))) return false;
    watchedFd_ = fd;
    watchedPid_ = handoff;
  }
  if (watchedFd_ < 0) {
    // Signal 0 only tests for the process; EPERM means it exists but belongs to someone else.
    if (::kill(watchedPid_, 0) == 0 || errno == EPERM) return true;
    watchedPid_ = -1;
    return false;
  }
  // A pidfd becomes readable when its process ends, so a poll without waiting that reports nothing
  // means it is still alive.
  pollfd p{watchedFd_, POLLIN, 0};
  if (::poll(&p, 1, 0) == 0) return true;
  ::close(watchedFd_);
  watchedFd_ = -1;
  watchedPid_ = -1;
  // A handed-off process of ours is reaped too.
  return false;
}

// Calls Running first, since that may move the watch to the successor.
pid_t ScheduleMonitor::SchedulePid() {
  if (!Running()) return -1;
  if (watchedPid_ >= 0) return watchedPid_;
  // The started program may be handing the schedule over just now: the
  // window is its child's as soon as the instance block names the child.
  const int32_t handoff =
      instance_ && instance_->Held() ? static_cast<InstanceData*>(instance_->Data())->handoffPid : 0;
  return handoff > 0 ? handoff : started_;
}

// The start is only posted, so it needs a Dispatch to happen. nowMs must come from the same clock
// as the times given to Tick.
void ScheduleMonitor::BeginTray(uint64_t nowMs) {
  SetIcon(kIconStopped);
  if (hooks_.setTip) hooks_.setTip(folder_ + " " + switches_.tipTail);
  if (delayMs_ == 0)
    Post(kCmdStart);
  else
    delayFrom_ = nowMs;
}

// Reads neither events nor the block file. As Running follows a handover, the wait lasts until the
// successor has ended too.
int ScheduleMonitor::RunService(unsigned pollMs) {
  if (!StartScheduleProgram(false)) {
    Log("Nie można uruchomić harmonogramu programu Orvanta w trybie USŁUGI (błąd systemowy " + std::to_string(errno) +
        ")! Użyto komendy: '" + switches_.passOn + "'");
    return -1;
  }
  Log("Harmonogram programu Orvanta został uruchomiony w trybie USŁUGI. Użyto komendy: '" + switches_.passOn + "'");
  while (Running()) std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
  return -1;
}

void ScheduleMonitor::Tick(uint64_t nowMs) {
  // Checked first, so a close request also works during the delay and while the schedule is held.
  if (TakeScheduleEvent(close_)) {
    Post(kCmdQuit);
    return;
  }
  // Nothing else is looked at during the delay: the program is not running yet, and the checks
  // below would take that for its end and quit. With a delay of 30000 counted from 1000, the first
  // tick at 31000 or later posts the start.
  if (delayMs_ != 0) {
    if (nowMs - delayFrom_ >= delayMs_) {
      delayMs_ = 0;
      Post(kCmdStart);
    }
    return;
  }
  // After a stop by the user the program is meant to be absent, so its absence must not end the
  // monitor.
  if (held_) return;
  const bool running = Running();
  const bool block = !blockFile_.empty() && Exists(blockFile_);
  // With the program gone and no block file, blocked_ decides: a schedule stopped for the block
  // file is started again, and one that ended by itself takes the monitor with it. While the file
  // is there, an ended program is simply waited on.
  if (!running && !block) {
    if (blocked_) {
      blocked_ = false;
      Post(kCmdStart);
    } else {
      Post(kCmdQuit);
    }
  } else if (running && block) {
    // Set before the stop runs, because Command then skips the question and leaves held_ alone.
    // The stop is posted again on each tick until the program has ended.
    blocked_ = true;
    Post(kCmdStop);
  }
}

// Takes a command off the queue before running it, so one posted meanwhile is run in the same
// call. After a quit the rest stays unrun.
bool ScheduleMonitor::Dispatch() {
  while (!posted_.empty() && !ended_) {
    const int command = posted_.front();
    posted_.pop_front();
    Command(command);
  }
  return !ended_;
}

void ScheduleMonitor::Command(int command) {
  switch (command) {
    case kCmdStart:
      // A start lifts an earlier hold; the branches below that cannot start set it again.
      held_ = false;
      if (Running()) {
        ShowMonitorMessage("Uwaga", "Harmonogram Orvanta już pracuje!", 0x10);
        held_ = true;
      } else if (!Exists(JoinFolderFile(folder_, kHostProgram))) {
        ShowMonitorMessage("Uwaga", "Nie można odnaleźć programu Orvanta!\n     Harmonogram nie zostanie uruchomiony!",
                           0x10);
        // Without the hold the next Tick would find nothing running and quit.
        held_ = true;
      } else if (StartScheduleProgram(true)) {
        SetIcon(kIconRunning);
      }
      break;
    case kCmdPause:
      if (Running()) {
        SetScheduleEvent(pause_);
        SetIcon(kIconStopped);
      }
      break;
    case kCmdStop:
      // blocked_ is tested first, so a stop for the block file never opens the question box.
      if (Running() && (blocked_ || MayStop())) {
        SetScheduleEvent(stop_);
        SetIcon(kIconStopped);
        // Only a stop by the user holds the schedule; after a stop for the block file Tick must
        // stay free to start it again.
        if (!blocked_) held_ = true;
      }
      break;
    case kCmdAbout:
      if (hooks_.about) hooks_.about();
      break;
    case kCmdQuit:
      if (!Running() || MayStop()) {
        // Asked again because the program may have ended while the question box was open.
        if (Running()) SetScheduleEvent(stop_);
        ended_ = true;
        if (hooks_.quit) hooks_.quit();
      }
      break;
    case kCmdResume:
      if (Running()) {
        SetScheduleEvent(resume_);
        SetIcon(kIconRunning);
      }
      break;
    case kCmdShowLog:
      if (scheduleLog_.empty() || !Exists(scheduleLog_))
        ShowMonitorMessage("Uwaga", "Nie można odnaleźć logu harmonogramu!", 0x10);
      else if (hooks_.openLog)
        hooks_.openLog(scheduleLog_);
      break;
    case kCmdShowWindow:
    case kCmdHideWindow: {
      const pid_t pid = SchedulePid();
      if (pid > 0 && hooks_.showWindow) hooks_.showWindow(pid, command == kCmdShowWindow);
      break;
    }
    default:
      break;
  }
}

// Only the answer Ignore (5) allows the stop while a task is noted; Retry (4) reads the file
// again, since the task may have finished. Without a box set, ShowMonitorMessage answers 1, which
// refuses the stop.
bool ScheduleMonitor::MayStop() {
  for (;;) {
    const auto bytes = LoadSmallFile(JoinFolderFile(folder_, "hrm_inf.txt"));
    if (!bytes) {
      Log("SprawdzCzyMoznaZakonczycHarmonogram: brak pliku informacyjnego - można");
      return true;
    }
    // An empty file still leads to the question, with unknown task, date and computer.
    std::string text = bytes->empty() ? "???\n???\n???\n" : *bytes;
    // The text needs two line breaks: "A\nB\nC" gives first 1 and second 3, so the task is A, the
    // date B and the computer C.
    const std::size_t first = text.find('\n');
    const std::size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
    if (second == std::string::npos) {
      Log("SprawdzCzyMoznaZakonczycHarmonogram: plik informacyjny niepoprawny - można");
      return true;
    }
    const std::string box = "Nie można zakończyć Harmonogramu OV ponieważ jest wykonywane zadanie.\n\nZadanie: " +
                            text.substr(0, first) + "\nData uruchomienia: " +
                            text.substr(first + 1, second - first - 1) + "\nKomputer: " + text.substr(second + 1);
    // Abort, Retry, Ignore with the warning icon.
    const int answer = ShowMonitorMessage("Uwaga", box, 0x32);
    Log(box + "\nOdpowiedź: " + AnswerName(answer));
    if (answer == 4) continue;
    return answer == 5;
  }
}

// Asks over a local socket until the program confirms or can no longer be reached; both count as
// success.
bool ScheduleMonitor::ShutdownHandshake(unsigned pauseMs) {
  Log("Monitor: rozpoczęło się zamykanie systemu. Komunikat WM_QUERYENDSESSION zostanie wysłany do programu "
      "wykonawczego.");
  auto ask = [&]() -> int {  // 1 confirmed, 0 answered otherwise, -1 no program
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    const socklen_t length = ShutdownSocketAddress(folder_, &a);
    // No connection means that the program is gone, which ends the handshake at once.
    if (s < 0 || ::connect(s, reinterpret_cast<sockaddr*>(&a), length) != 0) {
      if (s >= 0) ::close(s);
      return -1;
    }
    const uint32_t request = 1151;
    uint32_t reply = 0;
    // Limits the wait for a reply to one second, so a hung program cannot stall the shutdown.
    timeval limit{1, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // MSG_NOSIGNAL turns a closed connection into an error; a SIGPIPE would end the monitor by
    // default.
    const bool ok = ::send(s, &request, sizeof request, MSG_NOSIGNAL) == sizeof request &&
                    ::recv(s, &reply, sizeof reply, MSG_WAITALL) == sizeof reply;
    ::close(s);
    return ok && reply == kShutdownConfirmation ? 1 : 0;
  };
  int answer = ask();
  if (answer < 0) {
    Log("Monitor: program wykonawczy NIEZNALEZIONY - KONIEC.");
    return true;
  }
  Log("Monitor: program wykonawczy znaleziony");
  // Numbers 2 to 11 make ten more tries after the first; with 400 ms pauses that is four seconds
  // plus the waits for replies.
  for (int n = 2; answer != 1 && n <= 11; ++n) {
    Log("Monitor: " + std::to_string(n) + " ponowienie próby zamknięcia programu wykonawczego.");
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    answer = ask();
    if (answer < 0) {
      Log("Monitor: program wykonawczy zamknął swe okno - KONIEC.");
      return true;
    }
  }
  if (answer == 1) {
    Log("Monitor: program wykonawczy potwierdził odbiór sygnału końca pracy i się wyłącza - KONIEC.");
    return true;
  }
  Log("Monitor: wszystkie próby zamknięcia programu wykonawczego ZAWIODŁY.");
  return false;
}

std::string AboutProductText(const std::string& product, const int version[4], const std::string& specialBuild) {
  int parts = 4;
  if (version[3] == 0) parts = version[2] == 0 ? (version[1] == 0 ? 1 : 2) : 3;
  std::string text = product + "\nWersja " + std::to_string(version[0]);
  for (int i = 1; i < parts; ++i) text += "." + std::to_string(version[i]);
  if (!specialBuild.empty()) text += " " + specialBuild;
  return text;
}

}  // namespace schedulemonitor
