#pragma once
// One operator carried to another installation as a small INI-style text
// file (section "[Kelner]", the module's 8-bit texts). The identifier and
// the handheld PIN are secrets: they are never written, so an imported
// operator gets his card or PIN at the new place.
#include "module/operators/kelner.h"

namespace mesora {

// The right of the operators register the browser asks for its commands.
inline constexpr int kOperatorsRightArea = 36;
inline constexpr int kOperatorsRightAction = 0;

// Writes the line's operator to a file the user chooses: written aside
// and renamed, so a failed write leaves an older file as it was. 0
// written, 1 refused (no operator in the line), cancelled or failed (told).
int ExportOperatorToFile(const WaiterRecord* line);

// Fills the empty line from a file the user chooses and gives it the first
// free operator number. The host user needs the register's right; the file
// may grant no type and no rights the importing operator lacks (importer
// null: no such limit beyond the right). Bad values are refused as a whole:
// the line is left as it was. 0 filled, 1 refused, cancelled or failed.
int ImportOperatorFromFile(WaiterRecord* line, const WaiterRecord* importer);

}  // namespace mesora
