#pragma once
// The waiters' work-time report over a range of shift reports.
#include <cstdint>

namespace mesora {

struct WaiterRecord;

// "%5d h %2d min" of a number of seconds (whole hours, remaining minutes;
// negative spans count as none).
void FormatWorkTime(int seconds, char (&out)[32]);

// 0 done, 1 cancelled, -1 when the work-time register cannot be opened.
int PrintWorkTimeReport(const WaiterRecord* op, int quiet);

}  // namespace mesora
