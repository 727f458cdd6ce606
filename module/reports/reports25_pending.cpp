// Stand-ins for pieces built elsewhere this round: each logs its call and
// does nothing. The real ones replace this file.
#include "hostapi/host_slots.h"
#include "module/core/log.h"
#include "module/reports/report_browse.h"
#include "module/reports/reports_menu.h"

namespace mesora {

// The host list window's nested list of one report's lines.
int OpenNestedReportLines(int fileNumber) {
  ModuleLogF("PC=: X OpenNestedReportLines(%d) - stand-in, nothing done", fileNumber);
  return 0;
}

// The host's fiscal daily report and payment-terminal report.
int FiscalDailyReport(int a, int b, int c) {
  ModuleLogF("PC=: X FiscalDailyReport(%d,%d,%d) - stand-in, nothing done", a, b, c);
  return 0;
}
int PaymentTerminalReport(int mode) {
  ModuleLogF("PC=: X PaymentTerminalReport(%d) - stand-in, nothing done", mode);
  return 0;
}
// The local option that makes the fiscal report start with a shift Z.
int FiscalReportBeforeShiftZ() {
  ModuleLogF("PC=: X FiscalReportBeforeShiftZ - stand-in, nothing done");
  return 0;
}
}  // namespace mesora
