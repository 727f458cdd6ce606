/*
 * Reports a failed register read in the module log and then in a message box, both with the same
 * text of the file name.
 */
#include "module/core/register_read.h"

#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/inc/trace.h"

namespace mesora {

void ReportUnreadRegister(const char* routine, const char* fileName) {
  MESORA_TRACE(-1290);
  // A null name is turned into an empty one before the host sees it.
  const std::string text = HostFileNameText(fileName ? fileName : "");
  ModuleLogLine(routine, "odczyt", text.c_str(), false);
  ShowMessageF("Błąd"_mz, "%s '%s'. %s", 0x2001, "Problemy z odczytem rejestru"_mz, text.c_str(),
               "Proszę spróbować za chwilę."_mz);
}

}  // namespace mesora
