// terminal-fake: the card terminal fake as a program. Prints its address
// (127.0.0.1:PORT), serves until SIGTERM or SIGINT, then prints its journal
// (one charge a line: reference, amount, cashback, answer).
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "tools/terminal-fake/terminal_fake.h"

namespace {
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main() {
  terminalfake::Terminal terminal;
  if (!terminal.Start()) {
    std::perror("terminal-fake: listen");
    return 1;
  }
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  std::printf("%s\n", terminal.Address().c_str());
  std::fflush(stdout);
  while (!g_stop) ::pause();
  terminal.Stop();
  for (const auto& c : terminal.Journal())
    std::printf("%s %lld %lld %s %s%s\n", c.reference.c_str(), static_cast<long long>(c.amount),
                static_cast<long long>(c.cashback), c.approved ? "APPROVED" : "DECLINED", c.code.c_str(),
                c.voided ? " VOIDED" : "");
  return 0;
}
