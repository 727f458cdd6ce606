/*
 * Keeps a text log of start and stop requests for the whole process while no station is run, and
 * hands that log out on request.
 */
#include "module/floor/multi_user_pending.h"

#include <string>

#include "module/core/log.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {
std::string& Calls() {
  static std::string calls;
  return calls;
}
}  // namespace

int StartMultiUserStations(int mode) {
  MESORA_TRACE(-611601);
  Calls() += "start:" + std::to_string(mode) + ";";
  ModuleLogLine("StartMultiUserStations", "several users on one station not built: given up", "", false);
  return 0;
}

void StopMultiUserStations() {
  MESORA_TRACE(-611602);
  Calls() += "stop;";
}

// The answer points into a string of the calling thread, so it holds until that thread's next
// call.
const char* RecordedMultiUserCalls(int clear) {
  static thread_local std::string copy;
  copy = Calls();
  if (clear) Calls().clear();
  return copy.c_str();
}

}  // namespace mesora
