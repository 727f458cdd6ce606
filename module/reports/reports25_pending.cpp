// Stand-ins for pieces built elsewhere this round: each logs its call and
// does nothing. The real ones replace this file.
#include "hostapi/host_slots.h"
#include "module/core/log.h"
#include "module/reports/report_browse.h"

namespace mesora {

// The host list window's refresh of the running list.
void RefreshRunningList() { ModuleLogF("PC=: X RefreshRunningList - stand-in, nothing done"); }

// The host list window's nested list of one report's lines.
int OpenNestedReportLines(int fileNumber) {
  ModuleLogF("PC=: X OpenNestedReportLines(%d) - stand-in, nothing done", fileNumber);
  return 0;
}

// The reports menu of the archive (template 31882).
void RunReportsMenuFromArchive() { ModuleLogF("PC=: X RunReportsMenuFromArchive - stand-in, nothing done"); }

}  // namespace mesora
