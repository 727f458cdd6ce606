#pragma once
// The waiter-reports window: the touch layout 31848 opened from the
// restaurant start screen and the function-key layout 31882 opened from the
// report archive. Both start every waiter and shift report; the touch
// layout enables only the reports the operator's rights word allows and
// applies the open-bill rules.
#include <cstdint>

#include "hostapi/dialogs.h"
#include "module/operators/kelner.h"
#include "module/core/opcje.h"

namespace mesora {

// Bits of the report-rights word (WaiterRecord::rights[kReportRightsWord]).
inline constexpr int kReportRightsWord = 4;  // byte 194 of the record
inline constexpr uint16_t kRightNoWaiterZWhileStationOpen = 1u << 12;
inline constexpr uint16_t kRightNoOwnWaiterZWhileOwnOpen = 1u << 13;
inline constexpr uint16_t kRightNoShiftZWhileStationOpen = 1u << 15;

// Buttons of both layouts.
enum ReportsMenuControl : int16_t {
  kReportsWaiterX = 16642,
  kReportsVoids = 16643,
  kReportsShiftX = 16644,
  kReportsShiftZ = 16645,
  kReportsOpenBills = 16646,
  kReportsPeriodicShift = 16647,
  kReportsPeriodicWaiter = 16648,
  kReportsTables = 16649,
  kReportsDrivers = 16650,
  kReportsFiscal = 16651,
  kReportsWorkTime = 16652,
  kReportsWaiterZ = 16653,
  kReportsTerminal = 16654,
  kReportsOperatorField = 16673,
  kReportsExit = 17409,
  kReportsOperatorCaption = 17415,
  kReportsTitle = 17930,
  kReportsBackground = 26034,
};

// The button each report right enables, by bit (0 for bits without one).
int16_t ReportRightButton(int bit);

class CRaportyKelnerskie : public WDialogBase {
 public:
  CRaportyKelnerskie();
  ~CRaportyKelnerskie() override;

  int RunMenu();
  int RunArchiveMenu();

  // The touch layout's procedure; while the function-key layout runs, that
  // layout's (HandleEvent3).
  int HandleEvent(short controlId, short eventCode) override;
  int HandleEvent3(short controlId, short eventCode);           // function keys
  intptr_t HandleEvent22(int row);                              // operator rows
  intptr_t HandleEvent30(int row, int column);                  // the log-out row
  intptr_t HandleSlot(int slot, short a, short b) override;

  // Enables the report buttons for the operator: 1 when they were set, 0
  // when the operator is the one they were last set for (not at start).
  int UpdateReportButtons(short controlId, short eventCode, const WaiterRecord* op);
  // The operator who is to act now (cleared when nobody).
  void CurrentOperatorRecord(WaiterRecord* out);

  int16_t selected = 0;        // 1-based index into the operator list, 0 nobody
  int16_t operatorRows = 0;    // loaded operators + 1 (row 0 blank)
  int16_t buttonsOperator = 0; // the index the buttons were last set for
  int32_t ticks = 0;
  int32_t suppressRow = 0;

 private:
  int Command(short controlId, const WaiterRecord& op);
  int ArchiveCommand(short controlId);
  // An operator number chosen from the operator list: 0 all, -1 cancelled.
  int ChooseOperatorNumber();
  int ShiftZ(const WaiterRecord& op);
  // The fiscal daily report (16651): 0 made, 1 the host did not make it,
  // -1 refused or stopped at its shift report.
  int FiscalReport(const WaiterRecord& op);
  void RefreshCaption();
  int16_t ShiftOptions() const;

  CKelner operators_;
  COpcjeOgolne settings_;
  bool buttonsSet_ = false;
  bool archive_ = false;  // the function-key layout runs
  char row_[64] = {};
  char typed_[64] = {};  // characters typed on the touch layout
};

// Runs the touch layout with the operator at that index selected; the
// index selected when it closed.
int16_t RunReportsMenu(int16_t operatorIndex);
// Runs the function-key layout (every report in archive mode).
void RunReportsMenuFromArchive();

// The open bills of this station (every station unless flags has the
// per-station bit 0x10) and of the operator (0 every one): their number,
// -1 (after a message, a host box when quiet) when the register cannot be
// opened.
int CountOpenBillsOfStation(int quiet, int flags, int operatorNo);

// The host list's open-bills register is taken out while the shift Z
// purges bills and put back afterwards; the start-up wiring above this
// layer installs the two (none installed: nothing is taken out).
void SetOpenBillsHostListHooks(void (*remove)(), void (*add)());

// The local option "Raport fiskalny poprzedź wykonaniem raportu zmiany":
// the fiscal daily report of the reports window makes the shift report Z
// first.
inline constexpr uint16_t kFiscalReportAfterShiftZ = 0x2000;
inline bool FiscalReportBeforeShiftZ(const COpcjeOgolne& settings) {
  return (settings.Data().local.otherOptions & kFiscalReportAfterShiftZ) != 0;
}

}  // namespace mesora
