#include "module/floor/operator_tables.h"

#include "module/floor/stoliki.h"
#include "module/inc/trace.h"

namespace mesora {

int FloorOperatorTables::ClearOperatorTables(int operatorNumber) {
  MESORA_TRACE(-610140);
  if (operatorNumber == 0) return 0;
  CStoliki tables;
  tables.operatorNumber = operatorNumber;
  tables.currentHall = -1;
  return tables.SaveOperatorTables();
}

FloorOperatorTables& TheFloorOperatorTables() {
  static FloorOperatorTables tables;
  return tables;
}

}  // namespace mesora
