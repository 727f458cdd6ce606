// A stand-in for the host in schedule mode, for the monitor's tests and
// the demo: it notes its arguments and the events it is given, keeps a
// task file while told to, hands its work to a child when told to, and
// answers the end-of-work request on its socket.
//   HARM_STANDIN_NOTES   file the arguments and events are appended to
//   HARM_STANDIN_HANDOFF 1: a child runs the schedule, this process ends
//   HARM_STANDIN_TASK    a task name: hrm_inf.txt is kept while it runs
//   HARM_STANDIN_DEAF    1: the end-of-work request gets no confirmation
//   HARM_STANDIN_WINDOW  1: a window titled "ORVANTA ..." on the display,
//                        its being shown or hidden noted
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#ifdef STANDIN_HAS_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

#include "monitor_files.h"
#include "platform/shared_block.h"
#include "schedule_link.h"

using namespace schedulemonitor;

namespace {

std::string g_notes;

void Note(const std::string& text) {
  if (g_notes.empty()) return;
  std::ofstream(g_notes, std::ios::app) << text << "\n";
}

bool On(const char* name) {
  const char* v = std::getenv(name);
  return v && std::string(v) == "1";
}

// The schedule program's window, as the host shows it in schedule mode:
// mapped at start, its map state noted as the monitor changes it.
class ScheduleWindow {
 public:
  ScheduleWindow() {
#ifdef STANDIN_HAS_X11
    if (!On("HARM_STANDIN_WINDOW") || !(display_ = XOpenDisplay(nullptr))) return;
    const int screen = DefaultScreen(display_);
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 40, 40, 320, 200, 0,
                                  BlackPixel(display_, screen), WhitePixel(display_, screen));
    XStoreName(display_, window_, "ORVANTA - harmonogram");
    const unsigned long pid = static_cast<unsigned long>(::getpid());
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XSelectInput(display_, window_, StructureNotifyMask);
    XMapWindow(display_, window_);
    XFlush(display_);
#endif
  }
  ~ScheduleWindow() {
#ifdef STANDIN_HAS_X11
    if (display_) XCloseDisplay(display_);
#endif
  }
  void Poll() {
#ifdef STANDIN_HAS_X11
    while (display_ && XPending(display_)) {
      XEvent e;
      XNextEvent(display_, &e);
      if (e.type == MapNotify) Note("window shown");
      if (e.type == UnmapNotify) Note("window hidden");
    }
#endif
  }

 private:
#ifdef STANDIN_HAS_X11
  Display* display_ = nullptr;
  Window window_ = 0;
#endif
};

int RunSchedule(const std::string& folder) {
  ScheduleWindow window;
  sem_t* stop = OpenScheduleEvent(folder, ScheduleEvent::Stop);
  sem_t* pause = OpenScheduleEvent(folder, ScheduleEvent::Pause);
  sem_t* resume = OpenScheduleEvent(folder, ScheduleEvent::Resume);
  const std::string info = JoinFolderFile(folder, "hrm_inf.txt");
  if (const char* task = std::getenv("HARM_STANDIN_TASK"); task && *task)
    std::ofstream(info, std::ios::binary) << task << "\n2026-10-19 14:03\nKASA1";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un a{};
  const socklen_t length = ShutdownSocketAddress(folder, &a);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&a), length) != 0 || ::listen(listener, 4) != 0) Note("no socket");
  Note("pid " + std::to_string(::getpid()));
  for (;;) {
    if (TakeScheduleEvent(stop)) {
      Note("stop");
      break;
    }
    if (TakeScheduleEvent(pause)) Note("pause");
    if (TakeScheduleEvent(resume)) Note("resume");
    const int s = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (s >= 0) {
      uint32_t request = 0;
      if (PeerIsOwnUser(s) && ::recv(s, &request, sizeof request, MSG_WAITALL) == sizeof request && request == 1151) {
        Note("1151");
        if (!On("HARM_STANDIN_DEAF")) {
          const uint32_t reply = kShutdownConfirmation;
          ::send(s, &reply, sizeof reply, MSG_NOSIGNAL);
          ::close(s);
          break;
        }
        const uint32_t reply = 0;
        ::send(s, &reply, sizeof reply, MSG_NOSIGNAL);
      }
      ::close(s);
    }
    window.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::close(listener);
  std::remove(info.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* v = std::getenv("HARM_STANDIN_NOTES")) g_notes = v;
  std::string args;
  for (int i = 1; i < argc; ++i) args += std::string(i > 1 ? "|" : "") + argv[i];
  Note("args " + args);
  // The program folder: where the monitor started us from.
  const std::string self = argv[0];
  const std::string folder = self.substr(0, self.rfind('/'));
  if (On("HARM_STANDIN_HANDOFF")) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::setsid();
      _exit(RunSchedule(folder));
    }
    platform::SharedBlock::State state;
    const InstanceData none{0, 0};
    auto block = platform::SharedBlock::Open(InstanceBlockName(folder), &none, sizeof none, &state);
    if (block && state == platform::SharedBlock::State::Existed)
      static_cast<InstanceData*>(block->Data())->handoffPid = child;
    Note("handed to " + std::to_string(child));
    return 1;  // an exit status that must never be read as a pid
  }
  return RunSchedule(folder);
}
