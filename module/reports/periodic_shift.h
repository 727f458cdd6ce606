#pragma once
// The periodic shift report: the closed bills of a range of shift numbers
// or of dates and times, with its sales sections.
#include <cstdint>

namespace mesora {

struct ReportRangeRecord;

// Runs the period dialog and the report; printedBy goes with the archived
// report and to the printer; archiveMode 1 from the report archive.
void PrintPeriodicShiftReport(int16_t printedBy, int archiveMode);

// The report over a period already chosen (the dialog's part done): 0
// printed, 1 nothing (no data declined, or a failure with its message).
int RunPeriodicShiftReport(const ReportRangeRecord& range, const uint8_t* groups, int16_t printedBy,
                           int archiveMode);

}  // namespace mesora
