#pragma once
// The closed-bill extract's stored period set to today's bills, by dates
// (an empty time to takes the whole day).
#include <gtest/gtest.h>

#include "hostapi/host_slots.h"
#include "module/reports/closed_extract.h"
#include "module/inc/text_field.h"
#include "module/reports/report_range.h"

namespace mesora::test {

inline ::testing::AssertionResult ExtractPeriodToday() {
  char today[9] = {};
  HostTodayDate(today);
  ReportRangeRecord range{};
  range.kind = kRangeByDates;
  PutText(range.dateFrom, today);
  PutText(range.dateTo, today);
  if (StoreReportRange(kExtractRangeKey, range) != 0) return ::testing::AssertionFailure() << "period not stored";
  return ::testing::AssertionSuccess();
}

}  // namespace mesora::test
