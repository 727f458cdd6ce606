#pragma once
// The drivers' report: the delivery bills of a date and time window, for
// all drivers together or per driver, with the bills, their addresses, the
// products and the product groups. It changes no stored state.
#include <cstddef>
#include <cstdint>
#include <string>

#include "hostapi/dialogs.h"

namespace mesora {

inline constexpr int kDriversPerDriver = 0x1;
inline constexpr int kDriversProducts = 0x2;
inline constexpr int kDriversBills = 0x4;
inline constexpr int kDriversAddresses = 0x8;
inline constexpr int kDriversGroups = 0x10;

inline constexpr const char* kDriversReportKey = "RaportKierowcy";
inline constexpr const char* kDriversGroupsKey = "RaportKierowcyGrupy";
inline constexpr int kWholeMonthButton = 16758;
inline constexpr int kWholeDayButton = 16759;

#pragma pack(push, 1)
// The record of 31895: the window, the options and the groups shown.
struct DriversRangeRecord {
  char dateFrom[9], dateTo[9], timeFrom[9], timeTo[9];
  int32_t options;
  int16_t groups[450];  // 1 the group is shown
};
#pragma pack(pop)
static_assert(sizeof(DriversRangeRecord) == 940);
static_assert(offsetof(DriversRangeRecord, options) == 36);

// The settings text "%d,%s,%s,%s,%s" (options, time from, time to, date
// from, date to).
std::string FormatDriversRange(const DriversRangeRecord& record);
void ParseDriversRange(const char* text, DriversRangeRecord& record);

// "YY.MM.01" and the month's last day of the date text's month; false for
// a text that is no date.
bool WholeMonthOf(const char* date, char (&from)[9], char (&to)[9]);

class CRapKierDialog : public WDialogBase {
 public:
  DriversRangeRecord record{};
  int HandleEvent(short controlId, short eventCode) override;

 private:
  bool ValidRange();
};

// Reads the two settings, runs 31895 and, on OK, stores them: its answer.
int RunDriversRangeDialog(DriversRangeRecord* record);

void PrintDriversReport(int16_t printedBy, int archiveMode);
// The report over the window: 0 written (and printed unless run from the
// archive), 1 nothing to report or not written.
int RunDriversReport(const DriversRangeRecord& record, int16_t printedBy, int archiveMode);

}  // namespace mesora
