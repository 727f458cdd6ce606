/*
 * Logs the pager call with its order, waiter, hall, table and dish numbers and returns 0 whatever
 * the arguments are.
 */
#include "module/core/log.h"
#include "module/inc/trace.h"
#include "module/kitchen/kitchen_pager_call.h"

namespace mesora {

int KitchenCallPager(int kind, int orderNumber, int operatorNumber, int hall, int table, int wholeDish) {
  MESORA_TRACE(-41820);
  ModuleLogStepF("KitchenCallPager", '!', "przywolywacz %d: #%04d kelner %d stolik %d/%d danie %d", kind, orderNumber,
                 operatorNumber, hall, table, wholeDish);
  return 0;
}

}  // namespace mesora
