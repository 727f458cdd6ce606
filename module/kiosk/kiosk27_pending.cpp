// Stand-ins of other work the kiosk calls: each logs its call and answers
// "nothing done".
#include "module/core/log.h"
#include "module/kiosk/kiosk27_pending.h"

namespace mesora {

int ZastosujPromocjeZProgramu() {
  ModuleLogF("ZastosujPromocjeZProgramu - niedostepne (zastepstwo)");
  return 0;
}

}  // namespace mesora
