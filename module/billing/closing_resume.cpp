// The closings a stop cut short, resumed when the module starts.
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/closing_journal.h"
#include "module/billing/rachunek.h"
#include "module/core/log.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"

namespace mesora {

namespace {

// TakeJournalName only collects bill identifiers while the host lists the folder, skipping names
// that give 0. ResumeCutClosings works through the list once the listing has ended, so a closing
// that removes its journal does not disturb the scan.
int TakeJournalName(void* context, const char* name) {
  MESORA_TRACE(-626072);
  if (const int ident = ClosingJournal::IdentOfFileName(name))
    static_cast<std::vector<int>*>(context)->push_back(ident);
  return 0;
}

}  // namespace

int ResumeCutClosings() {
  MESORA_TRACE(-626073);
  std::vector<int> bills;
  if (HostListDataFolder(ClosingJournal::Folder(), "*.JRN", HostEdge<&TakeJournalName, 1>, &bills) < 0) {
    ModuleLogStepF("ResumeCutClosings", false, "odczyt folderu %s", ClosingJournal::Folder());
    return -1;
  }
  int left = 0;
  // One unfinished bill does not stop the rest: three journals with one nonzero answer give 1,
  // while -1 means the folder was not listed.
  for (const int ident : bills)
    if (ResumeClosing(ident) != 0) ++left;
  if (!bills.empty())
    ModuleLogStepF("ResumeCutClosings", left == 0, "wznowione zamknięcia rachunków: %d, niedokończone: %d"_mz,
                   static_cast<int>(bills.size()), left);
  return left;
}

}  // namespace mesora
