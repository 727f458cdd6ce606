#pragma once
// Running the host program from the end-to-end tests.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace itest {

struct CommandRun {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

// Runs a shell command to its end (and the end of every program it
// started that keeps its output open).
inline CommandRun RunCommand(const std::string& command) {
  CommandRun r;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t got;
  while ((got = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), got);
  const int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Runs the host program in a data folder of its own (also its working
// folder), with `env` settings and the options given after `orvanta`; a
// program still running after `limitSeconds` is ended.
inline CommandRun RunHostIn(const std::string& folder, const std::string& environment, const std::string& options,
                            int limitSeconds = 60) {
  return RunCommand("cd '" + folder + "' && env " + environment + " ORVANTA_DATA='" + folder +
                    "' ORVANTA_COMPUTER=KASA1 LSAN_OPTIONS=suppressions=" + MESORA_SOURCE_DIR + "/cmake/lsan.supp timeout " +
                    std::to_string(limitSeconds) + " '" + MESORA_BIN_DIR + "/orvanta' " + options + " 2>&1");
}

}  // namespace itest
