// fiscal-sim: the fiscal printer simulator as a program. Prints the pty's
// device path (or links it at --link), then serves until SIGTERM or SIGINT.
//   fiscal-sim --memory FILE [--link PATH] [--printouts FILE] [--paper-out] [--silent]
//              [--error-at-line N] [--die-after-lines N]
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/fiscal-sim/fiscal_sim.h"

namespace {
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  std::string memory, link, printouts;
  bool paperOut = false, silent = false;
  int errorAt = 0, dieAfter = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--memory" && more) memory = argv[++i];
    else if (a == "--link" && more) link = argv[++i];
    else if (a == "--printouts" && more) printouts = argv[++i];
    else if (a == "--paper-out") paperOut = true;
    else if (a == "--silent") silent = true;
    else if (a == "--error-at-line" && more) errorAt = std::atoi(argv[++i]);
    else if (a == "--die-after-lines" && more) dieAfter = std::atoi(argv[++i]);
    else {
      std::fprintf(stderr, "fiscal-sim: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if (memory.empty()) {
    std::fprintf(stderr, "fiscal-sim: --memory FILE is required\n");
    return 2;
  }
  fiscalsim::Simulator sim(memory);
  sim.SetPaperOut(paperOut);
  sim.SetSilent(silent);
  sim.SetErrorAtLine(errorAt);
  sim.SetDieAfterLines(dieAfter);
  if (!sim.StartPty()) {
    std::perror("fiscal-sim: openpty");
    return 1;
  }
  if (!link.empty()) {
    ::unlink(link.c_str());
    if (::symlink(sim.SlavePath().c_str(), link.c_str()) != 0) {
      std::perror("fiscal-sim: symlink");
      return 1;
    }
  }
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  if (link.empty()) {
    std::printf("%s\n", sim.SlavePath().c_str());
    std::fflush(stdout);
  }
  while (!g_stop) ::pause();
  sim.Stop();
  if (!link.empty()) ::unlink(link.c_str());
  // What it printed, one line a line, a blank line after each print-out.
  if (!printouts.empty()) {
    FILE* f = std::fopen(printouts.c_str(), "w");
    if (!f) {
      std::perror("fiscal-sim: printouts");
      return 1;
    }
    for (const fiscalsim::Printout& p : sim.Printouts()) {
      for (const std::string& line : p.lines) std::fprintf(f, "%s\n", line.c_str());
      std::fputc('\n', f);
    }
    if (std::fclose(f) != 0) return 1;
  }
  return 0;
}
