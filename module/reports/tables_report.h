#pragma once
// The tables report: the sales of a period per table, with their bills and
// the products sold on them, and a summary by product category. It changes
// no stored state.
#include <cstddef>
#include <cstdint>

#include "module/reports/report_range.h"

namespace mesora {

// Options of the tables report (dialog 31883, after the two shared ones).
inline constexpr int16_t kTablesProducts = 0x4;     // the products sold, line by line
inline constexpr int16_t kTablesNotSplit = 0x8;     // one block for all tables
inline constexpr int16_t kTablesCategories = 0x10;  // the summary by category
inline constexpr int16_t kTablesSortQuantity = 0x20;
inline constexpr int16_t kTablesSortValue = 0x40;
inline constexpr int16_t kTablesBills = 0x80;       // each table's bills

inline constexpr const char* kTablesReportKey = "RaportNaStolikach";
inline constexpr int kTablesCategoryMarks = 98;
inline constexpr int kTablesKindRadio = 16758;
inline constexpr int kTablesNameFilter = 0x4120;

#pragma pack(push, 1)
// The period record of 31883 followed by the name filter.
struct TablesRangeRecord {
  ReportRangeRecord range;
  char nameFilter[121];
};
#pragma pack(pop)
static_assert(sizeof(TablesRangeRecord) == 165);
static_assert(offsetof(TablesRangeRecord, nameFilter) == 44);

// One table's sums (element 0 of a report: all tables).
struct TableTotals {
  int16_t hall = 0, table = 0;
  int32_t bills = 0, guests = 0;
  double value = 0, discount = 0;
  char date[9] = {}, time[9] = {};
};

// Adds the closed bill: its total and discount, one bill, its guests (one
// for a bill without any), and its date and time as the last ones.
void AccumulateTableBill(TableTotals* totals, const ClosedBillRecord& bill);

// The settings text: the period's, then ",<name filter>".
std::string FormatTablesRange(const TablesRangeRecord& record);
void ParseTablesRange(const char* text, TablesRangeRecord& record);

// Asks the period (31883, kept under "RaportNaStolikach"), then runs it.
void PrintTablesReport(int16_t printedBy, int archiveMode);
// The period dialog on the record: its answer (0x5001 OK).
int RunTablesRangeDialog(TablesRangeRecord* record);
// The report over the period: 0 written (and printed unless run from the
// archive), 1 nothing to report, refused or not written.
int RunTablesReport(const TablesRangeRecord& record, int16_t printedBy, int archiveMode);

}  // namespace mesora
