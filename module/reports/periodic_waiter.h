#pragma once
// The periodic waiter report: one operator's (or every operator's) closed
// bills of a period with totals, the bills by payment form, voided lines
// and sales by group, printer and product. It changes no stored state.
#include <cstdint>

namespace mesora {

struct ReportRangeRecord;

// Asks the period (31861, kept under "RaportKelneraOkresowy"), then runs
// the report. operatorNo 0 reports every operator.
void PrintPeriodicWaiterReport(int16_t operatorNo, int16_t printedBy, int archiveMode);

// The report over the period: 0 written (and printed unless run from the
// archive), 1 nothing to report, refused or not written.
int RunPeriodicWaiterReport(const ReportRangeRecord& range, int16_t operatorNo, int16_t printedBy, int archiveMode);

}  // namespace mesora
