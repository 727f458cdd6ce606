// Stand-ins for work built elsewhere at the same time: each logs its call
// and answers "nothing done".
#include "module/core/log.h"
#include "module/core/opcje.h"
#include "module/inc/trace.h"

namespace mesora {

int COpcjeOgolne::EditGeneralDescriptions(int mode) {
  MESORA_TRACE(-24099);
  ModuleLogStepF("COpcjeOgolne::EditGeneralDescriptions", false, "stand-in: tryb %d, nic nie zrobiono", mode);
  return -1;
}

}  // namespace mesora
