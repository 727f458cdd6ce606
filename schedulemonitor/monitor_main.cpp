// harmonogram: the schedule monitor. Started from the host's folder, it
// runs the host in schedule mode and watches it: in the tray where a
// display and a tray exist, else without a window (the same rules, the
// messages in its log), or in service mode ("-USLUGA").
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "monitor_core.h"
#include "monitor_files.h"
#include "monitor_tray.h"
#include "schedule_link.h"

using namespace schedulemonitor;

namespace {

volatile sig_atomic_t g_terminate = 0;

void OnTerminate(int) { g_terminate = 1; }

uint64_t NowMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// The timer's period: ten seconds, [HARMONOGRAM_TICK_MS] for tests.
unsigned TickMs() {
  if (const char* v = std::getenv("HARMONOGRAM_TICK_MS")) {
    const long ms = std::strtol(v, nullptr, 10);
    if (ms >= 10 && ms <= 600000) return static_cast<unsigned>(ms);
  }
  return 10000;
}

// Without a window: the timer and the posted commands; a termination
// (shutdown or log-off) is handed to the schedule program first.
int RunWithoutWindow(ScheduleMonitor& monitor) {
  struct sigaction a {};
  a.sa_handler = &OnTerminate;
  sigaction(SIGTERM, &a, nullptr);
  sigaction(SIGINT, &a, nullptr);
  const unsigned tick = TickMs();
  monitor.BeginTray(NowMs());
  uint64_t next = NowMs() + tick;
  while (monitor.Dispatch()) {
    if (g_terminate) {
      monitor.ShutdownHandshake();
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(tick < 100 ? tick : 100));
    if (NowMs() >= next) {
      monitor.Tick(NowMs());
      next = NowMs() + tick;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (!line.empty()) line += ' ';
    line += a.find(' ') == std::string::npos ? a : "\"" + a + "\"";
  }
  const std::string folder = ProgramFolder();
  std::string error;
  const auto switches = ParseMonitorSwitches(line, &error);
  MonitorSwitches parsed = switches ? *switches : MonitorSwitches{};
  // The single-instance check comes first: beside a running monitor of
  // this folder any second one ends at once, "-KONIEC" too (the stop event
  // is then not set). Only without one does "-KONIEC" stop the schedule.
  const bool koniec = parsed.stop || (!switches && line.find("-KONIEC") != std::string::npos);
  MonitorSwitches checked = parsed;
  if (koniec) {
    // Only the instance is looked at: no events of its own, no delay.
    checked.service = true;
    checked.delaySeconds = 0;
  }
  ScheduleMonitor monitor(folder, checked, MonitorHooks{});
  if (monitor.AnotherRuns()) return 0;
  if (koniec) {
    if (sem_t* stop = OpenScheduleEvent(folder, ScheduleEvent::Stop); stop != SEM_FAILED) {
      SetScheduleEvent(stop);
      ::sem_close(stop);
      return 0;
    }
    return -1;
  }
  if (!switches) {
    ShowMonitorMessage("Uwaga", error, -1);
    return -1;
  }
  if (parsed.service) return monitor.RunService();
  if (TrayAvailable()) return RunTray(monitor, TickMs());
  return RunWithoutWindow(monitor);
}
