/*
 * Starts programs with posix_spawn and either waits for their end or leaves them running.
 * StartProcess collects ended programs, builds the argument and environment arrays, spawns, and
 * then records the process id, polls against a time limit or blocks until the end. The ids left
 * running sit in a set under g_mutex until ReapStartedProcesses finds them ended. FindProgram
 * stands apart and turns a bare name into a path that StartProcess accepts.
 */
#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <ctime>
#include <mutex>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

std::mutex g_mutex;
// Children started without waiting and not yet collected; an ended child stays a zombie until
// waitpid has asked for it.
std::set<pid_t> g_started;

std::vector<std::string> BuildEnvironment(const ProcessOptions& options) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    bool replaced = false;
    for (const auto& [name, value] : options.environment) {
      const size_t n = name.size();
      // The test for '=' keeps a longer name from matching: setting PATH must not drop PATH_X=1.
      if (std::strncmp(*e, name.c_str(), n) == 0 && (*e)[n] == '=') replaced = true;
    }
    if (!replaced) env.emplace_back(*e);
  }
  for (const auto& [name, value] : options.environment) env.push_back(name + "=" + value);
  return env;
}

// The pointers lead into texts, which must stay alive and unchanged while they are used. The
// closing null ends the array, as argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> p;
  for (auto& t : texts) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace

void ReapStartedProcesses() {
  std::lock_guard lock(g_mutex);
  for (auto it = g_started.begin(); it != g_started.end();) {
    int status = 0;
    const pid_t r = waitpid(*it, &status, WNOHANG);
    // 0 means still running and keeps the entry. ECHILD means there is no such child left to
    // collect, so the entry goes as well.
    if (r == *it || (r < 0 && errno == ECHILD))
      it = g_started.erase(it);
    else
      ++it;
  }
}

int StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const ProcessOptions& options) {
  ReapStartedProcesses();
  std::vector<std::string> args = arguments;
  if (args.empty()) args.push_back(program);
  std::vector<std::string> env = BuildEnvironment(options);
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  // A missing program is told here: posix_spawn reports a failed exec
  // through the vfork'ed child, which not every environment keeps
  // (valgrind runs the child as a plain fork).
  if (::access(program.c_str(), X_OK) != 0) return -errno;
  if (!options.folder.empty() && ::access(options.folder.c_str(), X_OK) != 0) return -errno;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  if (!options.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
  // A bounded wait stops the whole group the program may have started.
  const bool bounded = options.wait && options.waitMs > 0;
  if (bounded) {
    // Group 0 makes the child the leader of a new group numbered by its own pid, so kill(-pid)
    // below reaches its descendants in that group and not the caller.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns the error number itself and does not report it through errno.
  if (rc != 0) return -rc;
  if (!options.wait) {
    std::lock_guard lock(g_mutex);
    g_started.insert(pid);
    return pid;
  }
  int status = 0;
  if (bounded) {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    // The pauses run 1, 2, 4, 8, 16, 32 and then stay at 20 ms: short programs are noticed
    // quickly, long ones cost little polling.
    for (long pause = 1;; pause = pause < 20 ? pause * 2 : 20) {
      const pid_t r = waitpid(pid, &status, WNOHANG);
      if (r == pid) break;
      if (r < 0 && errno != EINTR) return -errno;
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      const long long elapsed = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
      if (elapsed >= options.waitMs) {
        ::kill(-pid, SIGKILL);
        // The killed program must still be collected, or it would remain a zombie; a signal only
        // restarts the wait.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return kTimedOut;
      }
      const timespec step{0, pause * 1000000L};
      nanosleep(&step, nullptr);
    }
  } else {
    while (waitpid(pid, &status, 0) < 0)
      if (errno != EINTR) return -errno;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A program ended by SIGKILL (9) answers 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::string FindProgram(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
  const char* path = std::getenv("PATH");
  const std::string all = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  // For "/a:/b" start goes 0, 3, 6, and 6 is past the size of 5, which ends the loop.
  for (std::size_t start = 0; start <= all.size();) {
    std::size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    const std::string folder = all.substr(start, end - start);
    start = end + 1;
    // An empty PATH entry, by convention the current folder, is not searched.
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace platform
