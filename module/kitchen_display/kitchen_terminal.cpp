/*
 * Runs the kitchen display as a terminal or as a preview. The terminal shows either the web page
 * or the display's own screen, and in a dedicated run mode the process ends afterwards. When the
 * screen asks for a restart, a new program is started with this process's id in a switch; the new
 * one reads the switch and waits for that process to go before it opens its display.
 */
#include "module/kitchen_display/kitchen_terminal.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/opcje.h"
#include "module/screen/runmode.h"
#include "module/screen/screen_state_guard.h"
#include "module/core/register_catalogue.h"
#include "module/inc/trace.h"
#include "module/kitchen_display/kitchen_display.h"
#include "module/kitchen_display/kitchen_display_ids.h"
#include "module/kitchen/kitchen_web.h"

namespace mesora {

namespace {

// Whether the process still runs (an ended one waiting for its parent to
// collect it counts as gone).
bool ProcessRuns(int pid) {
  // Signal 0 sends nothing and just tests whether the process can be signalled. Ids of 0 or below
  // are refused first, because kill would take them as process groups.
  if (pid <= 0 || ::kill(pid, 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  // An unreadable entry counts as running; if the process has just vanished, the caller's next
  // check finds that out.
  if (!std::getline(stat, line)) return true;
  // The program name stands in brackets and may itself contain spaces or brackets, so the last ')'
  // is sought. In "4711 (host) Z" it is at index 10 and the state letter at 12.
  const size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}

// Starts the host program again with its own switches, telling the new one
// to wait for this process. 0 started.
int StartFreshProgram() {
  const char* const* argv = HostGetArgv();
  const int argc = HostGetArgc();
  if (!argv || argc < 1 || !argv[0]) return -1;
  std::vector<std::string> args;
  // Drops the switch this program was itself started with, so repeated restarts do not pile up old
  // process ids.
  for (int i = 0; i < argc && argv[i]; ++i)
    if (i == 0 || std::strncmp(argv[i], kRestartSwitch, std::strlen(kRestartSwitch)) != 0) args.emplace_back(argv[i]);
  args.push_back(std::string(kRestartSwitch) + std::to_string(::getpid()));
  // The pointers refer to the strings in args, so they are taken after the last push_back, which
  // could move the strings. The closing nullptr ends the list.
  std::vector<const char*> v;
  for (const std::string& a : args) v.push_back(a.c_str());
  v.push_back(nullptr);
  return HostSpawnProgramV(1, args[0].c_str(), v.data()) > 0 ? 0 : -1;
}

}  // namespace

int WaitForRestartedPredecessor() {
  MESORA_TRACE(-41900);
  const char* const* argv = HostGetArgv();
  const int argc = HostGetArgc();
  int pid = 0;
  for (int i = 1; argv && i < argc && argv[i]; ++i)
    if (std::strncmp(argv[i], kRestartSwitch, std::strlen(kRestartSwitch)) == 0)
      pid = std::atoi(argv[i] + std::strlen(kRestartSwitch));
  // No switch, or one without a number, gives 0 and no wait. The program's own id is skipped too,
  // since waiting for itself would use up the full 200 rounds of 50 ms.
  if (pid <= 0 || pid == ::getpid()) return 0;
  // The previous program ends right after starting this one; 10 s at most.
  for (int waits = 0; waits < 200; ++waits) {
    if (!ProcessRuns(pid)) return 0;
    ::usleep(50 * 1000);
  }
  ModuleLogStepF("WaitForRestartedPredecessor", 'X', "poprzedni program %d nadal dziala", pid);
  // Checks once more, as the process may have ended during the last pause.
  return ProcessRuns(pid) ? -1 : 0;
}

int RunKitchenTerminal(int owner) {
  MESORA_TRACE(-41901);
  (void)owner;
  GastroOptionsRecord record{};
  HostReadWriteConfigRecord(-1, kGastroOptionsRecordNo, &record, sizeof record);
  WarnWhenKitchenTerminalOff(record.kitchenSettings);
  const bool dedicated = HostRunMode() != 0;
  int result = 0;
  if (record.kitchenSettings2 == kKitchenPresentationWeb) {
    ShowKitchenWebPage();
  } else {
    if (dedicated) WaitForRestartedPredecessor();
    // The display lives in this block, so it is destroyed before a fresh program is started below.
    // The web branch leaves result at 0 and thus does not restart.
    CKuchnia2 display;
    display.SetDedicated(dedicated);
    LoadKitchenDisplay(display, 1);
    result = display.RunScreen();
  }
  if (dedicated) {
    if (result == kitchen_ids::kRestartResult) {
      // The new program waits for this one: it must not find it running.
      CloseInstanceMapping();
      if (StartFreshProgram() != 0) ModuleLogStepF("RunKitchenTerminal", 'X', "ponowne uruchomienie nieudane");
    }
    HostExitProcess(1);
  }
  return result;
}

int ShowKitchenPreview() {
  MESORA_TRACE(-41902);
  const int saved = HostSetScreenMode(1);
  int result = 0;
  {
    // The inner block makes the display go first and the guard second, both before the earlier
    // screen mode is set again.
    ScreenStateGuard guard;
    CKuchnia2 display;
    LoadKitchenDisplay(display, 1);
    // Fills the tiles with the first groups in order; with three groups, tiles 0 to 2 are assigned
    // and the others are left alone.
    for (int t = 0; t < kKitchenTiles && t < display.GroupCount(); ++t)
      display.AssignTile(t, display.Group(t).identDok, display.Group(t).course);
    result = display.RunScreen();
  }
  HostSetScreenMode(saved);
  return result;
}

}  // namespace mesora
