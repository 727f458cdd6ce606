#pragma once
// The voided lines of open and closed bills, and the open-bills and voids
// reports made of them.
#include <cstdint>
#include <vector>

#include "module/inc/closed_bill_record.h"

namespace mesora {

class ReportLineBuffer;

// The voided lines (of operatorNo's voids, all for 0): the number of bills
// listed, -1 when the register cannot be opened (with its message). Closed
// bills: those of shift report shiftNo, or, for 0, those in none yet.
int ListVoidsOnOpenBills(ReportLineBuffer* lines, int operatorNo, int archiveMode);
int ListVoidsOnClosedBills(ReportLineBuffer* lines, int operatorNo, int archiveMode, int shiftNo);

// The voided lines (of operatorNo's voids, all for 0) of the given closed
// bills that hold any, each bill under its own heading: the number of bills
// listed.
int ListClosedBillVoids(ReportLineBuffer* lines, int operatorNo, const std::vector<ClosedBillRecord>& bills);

void PrintOpenBillsReport(int16_t operatorNo, int16_t printedBy, int archiveMode);
void PrintVoidsReport(int16_t operatorNo, int16_t printedBy, int archiveMode);

}  // namespace mesora
