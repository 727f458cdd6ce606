/*
 * Carries the operators' table requests over to the floor's table store and its chooser screen.
 */
#include "module/floor/operator_tables.h"

#include "module/floor/hall_choosers.h"
#include "module/floor/stoliki.h"
#include "module/inc/trace.h"

namespace mesora {

int FloorOperatorTables::ClearOperatorTables(int operatorNumber) {
  MESORA_TRACE(-610140);
  // Operator 0 goes back before a save. For others the fresh table object is saved without having
  // been loaded.
  if (operatorNumber == 0) return 0;
  CStoliki tables;
  tables.operatorNumber = operatorNumber;
  tables.currentHall = -1;
  return tables.SaveOperatorTables();
}

int FloorOperatorTables::ChooseTables(int hall, int operatorNumber, const char* name) {
  MESORA_TRACE(-610141);
  return ChooseOperatorTables(hall, operatorNumber, name);
}

FloorOperatorTables& TheFloorOperatorTables() {
  static FloorOperatorTables tables;
  return tables;
}

}  // namespace mesora
