#pragma once
// The start of a shift: the cash declaration (dialog 31924), its
// print-out and the opening cash it records.
#include "module/reports/report_totals.h"

namespace mesora {

class COpcjeOgolne;

// The event procedure of 31924: F3 shows the counts; a count changed
// makes the counted cash their sum.
int CashDeclarationDialogProc(short controlId, short eventCode);
// Runs 31924 on the record: the dialog's answer (0x5001 OK).
int RunCashDeclarationDialog(CashDeclarationRecord* declaration);

// Asks for the declaration, prints "***POCZĄTEK ZMIANY ***" and records
// the opening cash: 1 when the declaration was cancelled, else 0.
int PrintShiftStart(int operatorNo, COpcjeOgolne* options);

// Before an operator works on a station that requires a cash declaration
// and he has none: asks ("Przed rozpoczęciem pracy..."), opens the drawer,
// prints the shift start and records the declaration. true when work may
// go on (declared now or before, or not required).
bool DeclareCashBeforeWork(COpcjeOgolne& options, int operatorNo);

}  // namespace mesora
