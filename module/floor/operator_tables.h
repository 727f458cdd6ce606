#pragma once
// The floor's side of the operators' table assignments (register 1861).
#include "module/operators/kelner.h"

namespace mesora {

class FloorOperatorTables final : public OperatorTableAssignments {
 public:
  // An empty list saved for the operator over every hall.
  int ClearOperatorTables(int operatorNumber) override;
  // The floor's operator-table screen.
  int ChooseTables(int hall, int operatorNumber, const char* name) override;
};

// The one instance the start-up wiring installs.
FloorOperatorTables& TheFloorOperatorTables();

}  // namespace mesora
