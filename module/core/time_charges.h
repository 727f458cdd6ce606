#pragma once
// Quantities charged by elapsed time (pool entries, billiard tables, hired
// items): up to three tariffs of the global settings turn the time between
// two moments into a quantity (x 10,000).
#include <cstdint>

namespace mesora {

#pragma pack(push, 1)
struct TimeTariff {
  int16_t divisor;    // units are counted in blocks of this many; 0 = 1
  int16_t unit;       // 0 not in use, 1 hours, 2 minutes, 3 days, 4 half hours, 5 quarters
  int16_t from;       // 0 = no lower bound
  int16_t to;         // 0 = no upper bound
  double multiplier;  // x 10,000
  int16_t constant;   // whole units, may be negative
  int16_t group;      // the product group the tariff serves
};
#pragma pack(pop)
static_assert(sizeof(TimeTariff) == 20);

// Time-quantity options.
inline constexpr int kTimeChargeOn = 0x01;
inline constexpr int kEveryStartedUnit = 0x02;

struct GlobalOptionsPage;

// Editing aids of the tariff rows on the global options page: a unit
// picked for a row without a divisor gives it the divisor 1; entering an
// empty row (1 or 2) continues the row before it when that one has a unit
// and its range is in order. 1 when the row was filled.
void TariffUnitPicked(TimeTariff* row);
int ContinueTariffRow(TimeTariff rows[3], int row);

// Length of a tariff unit in seconds, 0 for a unit that is not one.
int TariffUnitSeconds(int unit);

// 1 when time charging is on and the group is the group of one of the
// three tariffs (the product entry's group), else 0.
int IsTimeChargedProduct(int16_t productGroup, const GlobalOptionsPage* globalOptions);

// The quantity (x 10,000, whole) for the time from start to end; a null end
// date is today, a null end time now. group <= 0 counts every tariff, a
// positive group only its tariffs.
double ComputeTimeCharge(int flags, const char* startDate, const char* endDate, const char* startTime,
                         const char* endTime, const TimeTariff tariffs[3], int16_t group);

// The 24-hour report: the quantity of each tariff group minute by minute
// over the day `date`, a line at 0:00, at 23:59 and at every change, written
// to `path` (replaced). Returns the number of lines, -1 when the file cannot
// be written. The host's progress display runs over the minutes and its
// cancel ends the report early.
int WriteTimeChargeDayReport(const char* path, int flags, const char* date, const TimeTariff tariffs[3]);

// The global page's "Rozkład wyliczonej ilości 1-24h" button: the test
// computation into the page's test result, the question, the report into
// "temp.txt" of `folder` and the host's report viewer. 1 when shown.
int RunTimeChargeDayReport(GlobalOptionsPage* page, const char* folder);

}  // namespace mesora
