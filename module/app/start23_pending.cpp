// Stand-ins for work that lands with other parts of the module: each logs
// its call and does nothing.
#include "module/app/start23_pending.h"

#include "module/app/browse_callbacks.h"
#include "module/core/log.h"

namespace mesora {

namespace {
int Pending(const char* name) {
  ModuleLogF("pending: %s", name);
  return 0;
}
}  // namespace

int OpenHallEditor() { return Pending("OpenHallEditor"); }
int LoadStreets() { return Pending("LoadStreets"); }
int RunMainWindow(int operatorIndex) {
  Pending("RunMainWindow");
  return operatorIndex;
}
int ShowClosedBillsList(int, int, const char*, int) { return Pending("ShowClosedBillsList"); }
int RunReportsMenu(int operatorIndex) {
  Pending("RunReportsMenu");
  return operatorIndex;
}
int MenuRestauracja(int) { return Pending("MenuRestauracja"); }
int MenuSamoobsluga(int) { return Pending("MenuSamoobsluga"); }
int OpenProductsDialog(int) { return Pending("OpenProductsDialog"); }
int PrintShiftStart(int) { return Pending("PrintShiftStart"); }
int ShowManagerDialog(int) { return Pending("ShowManagerDialog"); }
int RunBasicOptionsScreen(const WaiterRecord*) { return Pending("RunBasicOptionsScreen"); }


}  // namespace mesora
