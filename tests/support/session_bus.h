#pragma once
// Tests with a desktop: a session bus of the test's own (dbus-daemon),
// ended with the object; its address is empty when none could be started.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/xvfb.h"

namespace testsupport {

class SessionBus {
 public:
  SessionBus() {
    if (!OnPath("dbus-daemon")) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      const std::string print = "--print-address=" + std::to_string(fds[1]);
      ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", print.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(fds[1]);
    char ch;
    while (::read(fds[0], &ch, 1) == 1 && ch != '\n') address_ += ch;
    ::close(fds[0]);
  }
  ~SessionBus() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;
  const std::string& Address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

}  // namespace testsupport
