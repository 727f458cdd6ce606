/*
 * Appends each table tap as text to one string shared by the whole process, which
 * RecordedTableCommands hands out and can empty.
 */
#include "module/floor/table_modes_pending.h"

#include <string>

#include "module/core/log.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {
std::string& Recorded() {
  static std::string taps;
  return taps;
}
}  // namespace

int HandleTableCommand(CGlowneOkno*, int controlId, int mode) {
  MESORA_TRACE(-610501);
  Recorded() += std::to_string(controlId) + "/" + std::to_string(mode) + ";";
  ModuleLogLine("HandleTableCommand", "table modes not built: nothing done", "", false);
  return -2;
}

const char* RecordedTableCommands(int clear) {
  // Keeps the returned pointer valid after the clear, until this thread calls again or ends.
  static thread_local std::string copy;
  copy = Recorded();
  if (clear) Recorded().clear();
  return copy.c_str();
}

}  // namespace mesora
