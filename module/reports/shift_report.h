#pragma once
// The shift report X and Z, and the open-bills block it shares with the
// waiter reports.
#include <cstdint>

namespace mesora {

struct WaiterRecord;
class ReportLineBuffer;

// Options of the shift report (dialog 31864, "Gastro"/"RaportZmiany").
inline constexpr int kShiftByOperator = 0x1;
inline constexpr int kShiftOpenBills = 0x2;
inline constexpr int kShiftVoids = 0x4;
inline constexpr int kShiftDescriptions = 0x40;  // internal issues RW and cash in/out KP/KW
inline constexpr int kShiftStockUpdate = 0x80;   // the host's stock update for the shift's sales
inline constexpr int kShiftWorkTime = 0x1000;

// Shift options of the reports screen.
inline constexpr int16_t kShiftDeclarationAtZ = 0x4;
inline constexpr int16_t kShiftDeclarationPerWaiter = 0x8;
inline constexpr int16_t kShiftPerStationReport = 0x10;

// The lines of the open bills of an operator (0: all): the number of bills
// listed, -1 when the register cannot be opened (with its message).
int ListOpenBills(ReportLineBuffer* lines, int operatorNo, int archiveMode);

// 0 done (also when the user declined to go on), 1 a dialog cancelled,
// 2 the closed bills could not be opened.
int PrintShiftReport(const WaiterRecord* op, int zReport, int archiveMode, int16_t shiftOptions);

// Tests only: a call a Z makes once its report is stored, right before it
// marks its bills (nullptr: none).
void SetShiftZBeforeMarkingHook(void (*hook)());

// Tests only: the threads the report's pass over the register reads its
// stretches on and the records of a stretch (0: its own choice of each).
void SetShiftPassStretches(int threads, int recordsPerStretch);

// Tests only: the threads a Z marks its bills in and the bills it hands
// the host per call (0: its own choice of each).
void SetShiftZMarkingThreads(int threads, int billsPerCall);

}  // namespace mesora
