// terminal-fake: the card terminal fake as a program. Prints its address
// (127.0.0.1:PORT), or writes it into --address FILE (aside and renamed);
// serves until SIGTERM or SIGINT, then prints its journal (one charge a
// line: reference, amount, cashback, answer), or keeps it in --journal
// FILE all along. --decline-first CODE declines the first charge with
// that reason code.
//   terminal-fake [--address FILE] [--journal FILE] [--decline-first CODE]
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/terminal-fake/terminal_fake.h"

namespace {
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  std::string addressFile, journalFile, declineFirst;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--address" && i + 1 < argc) addressFile = argv[++i];
    else if (a == "--journal" && i + 1 < argc) journalFile = argv[++i];
    else if (a == "--decline-first" && i + 1 < argc) declineFirst = argv[++i];
    else {
      std::fprintf(stderr, "terminal-fake: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  terminalfake::Terminal terminal;
  if (!terminal.Start()) {
    std::perror("terminal-fake: listen");
    return 1;
  }
  if (!journalFile.empty()) terminal.SetJournalFile(journalFile);
  if (!declineFirst.empty()) terminal.DeclineNext(declineFirst);
  if (!addressFile.empty()) {
    const std::string aside = addressFile + ".new";
    std::ofstream(aside) << terminal.Address() << "\n";
    if (std::rename(aside.c_str(), addressFile.c_str()) != 0) {
      std::perror("terminal-fake: address file");
      return 1;
    }
  }
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  if (addressFile.empty()) {
    std::printf("%s\n", terminal.Address().c_str());
    std::fflush(stdout);
  }
  while (!g_stop) ::pause();
  terminal.Stop();
  if (!journalFile.empty()) return 0;
  for (const auto& c : terminal.Journal())
    std::printf("%s %lld %lld %s %s%s\n", c.reference.c_str(), static_cast<long long>(c.amount),
                static_cast<long long>(c.cashback), c.approved ? "APPROVED" : "DECLINED", c.code.c_str(),
                c.voided ? " VOIDED" : "");
  return 0;
}
