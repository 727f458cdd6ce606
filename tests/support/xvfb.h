#pragma once
// Tests with a display: one Xvfb per test program, started on a display
// number it picks itself and ended with the program, and the xdotool
// commands the tests act through as a person would.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace testsupport {

inline bool OnPath(const std::string& program) {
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

// Starts Xvfb with one screen of the given size ("1280x480x24") and sets
// DISPLAY for the program and what it starts; the display's name, or empty
// with the reason in *error. The server ends when the program does. A
// program starts one server: a second call answers the first one's display.
inline std::string StartXvfb(const char* screen, std::string* error) {
  static pid_t server = -1;
  static std::string started;
  if (!started.empty()) return started;
  if (!OnPath("Xvfb")) {
    *error = "Xvfb is not installed";
    return {};
  }
  int fds[2];
  if (pipe(fds) != 0) {
    *error = "no pipe";
    return {};
  }
  server = fork();
  if (server == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", "-noreset", nullptr);
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char ch;
  while (read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
  close(fds[0]);
  if (number.empty()) {
    *error = "Xvfb did not start";
    return {};
  }
  const std::string name = ":" + number;
  setenv("DISPLAY", name.c_str(), 1);
  setenv("NO_AT_BRIDGE", "1", 1);  // no accessibility bus in the tests
  setenv("GSETTINGS_BACKEND", "memory", 1);  // GTK's choosers keep their settings in memory
  setenv("GTK_A11Y", "none", 1);
  std::atexit([] {
    if (server > 0) {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
    }
  });
  started = name;
  return name;
}

// Runs a command (xdotool) with the test's display; its output without
// the last line end.
inline std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// The visible windows of a title (waits up to `seconds` for the first: a
// loaded machine running the sanitizer build can take well over ten
// seconds to show a program's first window), one X id a line.
// xdotool's search gives up at once when a window it looks at goes away
// meanwhile (a busy display), so it is asked again until the time is up.
inline std::string WindowsNamed(const std::string& title, int seconds = 60) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(end - std::chrono::steady_clock::now()).count();
    const std::string found = Shell("timeout " + std::to_string(left > 0 ? left : 1) +
                                    " xdotool search --sync --onlyvisible --name '" + title + "' 2>/dev/null");
    if (!found.empty() || std::chrono::steady_clock::now() >= end) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

inline std::string WindowNamed(const std::string& title, int seconds = 60) {
  const std::string all = WindowsNamed(title, seconds);
  return all.substr(0, all.find('\n'));
}

}  // namespace testsupport
