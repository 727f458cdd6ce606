// Stand-ins for work of other parts the manager tools call: each logs its
// call and does nothing. (PurgeOldClosedBills is the reports' stand-in in
// reports25_pending.cpp here.)
#include "module/reports/manager25_pending.h"

#include "module/core/log.h"

namespace mesora {

bool ChoosePartyFromCatalogue(PartyEvent*) {
  ModuleLogF("pending: ChoosePartyFromCatalogue - nothing done");
  return false;
}

bool SetPartyStatusInCatalogue(int32_t id, int16_t status) {
  ModuleLogF("pending: SetPartyStatusInCatalogue(%d,%d) - nothing done", static_cast<int>(id), status);
  return false;
}

}  // namespace mesora
