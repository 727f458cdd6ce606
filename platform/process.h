#pragma once
// Programs started from an argument vector, never through a shell: each
// argument reaches the program exactly as given.
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct ProcessOptions {
  bool wait = false;  // wait for the end and answer the exit code
  // Environment values set for the program (NAME, value) over the caller's.
  std::vector<std::pair<std::string, std::string>> environment;
  // The program's working folder (empty: the caller's).
  std::string folder;
  // Waiting: at most this long (milliseconds, 0 = no limit); then the
  // program and what it started (its process group) are stopped and the
  // answer is kTimedOut.
  int waitMs = 0;
};

// StartProcess's answer when a bounded wait ran out.
inline constexpr int kTimedOut = -1000;

// Starts `program` (a path; no search of PATH) with `arguments`, argument 0
// included. Without waiting: the process id (> 0). Waiting: the exit code
// (128 + signal number when a signal ended it). A program that cannot be
// started: -errno.
int StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const ProcessOptions& options = {});

// The path of a program: a name with a slash as it is, else the first
// executable of that name on PATH; empty when there is none.
std::string FindProgram(const std::string& name);

// Collects the programs started without waiting that have ended (they are
// also collected at every start).
void ReapStartedProcesses();

}  // namespace platform
