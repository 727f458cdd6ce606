#pragma once
// The waiter report X and Z of the current shift.
#include <cstdint>

namespace mesora {

// Options of the waiter report (dialog 31862, "Gastro"/"RaportKelnera").
inline constexpr int kWaiterBills = 0x1;
inline constexpr int kWaiterGroups = 0x2;
inline constexpr int kWaiterPrinters = 0x4;
inline constexpr int kWaiterProducts = 0x8;

// The table text of a closed bill: "------" without a hall, "Stolik:%d" in
// hall 1, else "Stolik:%d/%d".
const char* BillTableText(int16_t hall, int16_t table, char (&out)[32]);

// 0 printed (or nothing to do after a "no"), 1 refused or cancelled, 2 the
// closed bills could not be opened.
int PrintWaiterReport(int operatorNo, int archiveMode, int zReport, int16_t shiftOptions);

}  // namespace mesora
