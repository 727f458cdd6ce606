/*
 * Turns elapsed time into quantities by up to three tariffs, and serves the settings page with row
 * editing, a test computation and a day report; the kitchen alarm is here too. ComputeTimeCharge
 * is the centre: the report button calls it once for the test result, and the day report calls it
 * again for each minute and each row with a group. Nothing is kept between calls here; results go
 * to the caller's rows or page, or to the report file.
 */
#include "module/core/time_charges.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/core/opcje.h"
#include "module/inc/trace.h"

namespace mesora {

int TariffUnitSeconds(int unit) {
  switch (unit) {
    case 1: return 3600;
    case 2: return 60;
    case 3: return 86400;
    case 4: return 1800;
    case 5: return 900;
    default: return 0;
  }
}

void TariffUnitPicked(TimeTariff* row) {
  MESORA_TRACE(-61506);
  if (row->unit != 0 && row->divisor == 0) row->divisor = 1;
}

int ContinueTariffRow(TimeTariff rows[3], int row) {
  MESORA_TRACE(-61507);
  if (row < 1 || row > 2) return 0;
  // Both rows are changed as copies and stored at the end, so a refusal leaves the caller's rows
  // untouched.
  TimeTariff prev, cur;
  std::memcpy(&prev, &rows[row - 1], sizeof prev);
  std::memcpy(&cur, &rows[row], sizeof cur);
  // Multiplier, constant and group are not looked at: a row with only these set counts as empty
  // and has them overwritten.
  if (cur.divisor != 0 || cur.unit != 0 || cur.from != 0 || cur.to != 0) return 0;
  // This also refuses a row open at the top, such as 4 to 0. A row of 0 to 0 passes and becomes 1
  // to 1 below, so the new row starts at 2.
  if (prev.unit == 0 || prev.from > prev.to) return 0;
  if (prev.from < 1) prev.from = 1;
  if (prev.to < 1) prev.to = 1;
  if (std::fabs(prev.multiplier) <= 0.00001) prev.multiplier = 10000;
  cur = prev;
  cur.from = static_cast<int16_t>(prev.to + 1);
  cur.to = 0;
  cur.constant = static_cast<int16_t>((prev.to - prev.from + 1) * prev.multiplier / 10000 + prev.constant);
  // The row before is stored too, since its bounds and multiplier may just have been given
  // defaults.
  std::memcpy(&rows[row - 1], &prev, sizeof prev);
  std::memcpy(&rows[row], &cur, sizeof cur);
  return 1;
}

int IsTimeChargedProduct(int16_t productGroup, const GlobalOptionsPage* globalOptions) {
  MESORA_TRACE(-61501);
  if (!globalOptions || !(globalOptions->timeOptions & kTimeChargeOn)) return 0;
  TimeTariff t[3];
  std::memcpy(t, globalOptions->tariffs, sizeof t);
  for (const TimeTariff& x : t)
    if (x.group == productGroup) return 1;
  return 0;
}

double ComputeTimeCharge(int flags, const char* startDate, const char* endDate, const char* startTime,
                         const char* endTime, const TimeTariff tariffs[3], int16_t group) {
  MESORA_TRACE(-61502);
  char today[9] = {}, now[9] = {};
  if (!endDate) endDate = HostTodayDate(today);
  if (!endTime) endTime = HostCurrentTime(now);
  const int seconds = HostDateTimeDiff(startDate, endDate, startTime, endTime);
  double total = 0;
  for (int i = 0; i < 3; ++i) {
    TimeTariff t;
    std::memcpy(&t, &tariffs[i], sizeof t);
    if (t.unit == 0) continue;
    const int length = TariffUnitSeconds(t.unit);
    // Whole units only: 2 h 59 min is 10740 s / 3600 = 2. An unknown unit gives 0 here instead of
    // a division by zero, and its constant still counts.
    int u = length ? seconds / length : 0;
    if (group > 0 && t.group != group) continue;
    if (t.divisor != 0) u /= t.divisor;
    // Added after the divisor, so it counts started blocks: 44 minutes in quarters by two are 2 /
    // 2 = 1, plus 1 = 2.
    if (flags & kEveryStartedUnit) u += 1;
    const bool noRange = t.from != 0 && t.to != 0 && t.from > t.to;
    if (!noRange) {
      if (t.from != 0 && u < t.from) continue;
      if (t.to != 0 && u > t.to) continue;
    }
    // Units count from the lower bound, so at u equal to from only the constant is left.
    const double value = static_cast<double>(u - t.from) * t.multiplier + t.constant * 10000.0;
    // A negative value is dropped and not taken off what the other tariffs gave.
    if (value >= -0.00001) total += value;
  }
  return HostRoundMoney(total, 1);
}

int WriteTimeChargeDayReport(const char* path, int flags, const char* date, const TimeTariff tariffs[3]) {
  MESORA_TRACE(-61503);
  std::remove(path);
  FILE* out = HostOpenFileNarrow(path, "w", 16, 0, 0);
  if (!out) return -1;
  HostProgressBegin("", 0, 1439);
  double q[3] = {0, 0, 0};
  double previous[3] = {0, 0, 0};
  int lines = 0;
  bool failed = false;
  for (int k = 0; k <= 1439; ++k) {
    HostProgressSetPosition(k);
    if (HostProgressCancelled(0)) break;
    const int s = k * 60;
    char t[16];
    std::snprintf(t, sizeof t, "%2d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    for (int i = 0; i < 3; ++i) {
      TimeTariff x;
      std::memcpy(&x, &tariffs[i], sizeof x);
      // The figure is the sum for the row's group, not for the row alone: two rows of one group
      // show the same number.
      if (x.group != 0) q[i] = ComputeTimeCharge(flags, date, date, " 0:00:00", t, tariffs, x.group);
    }
    bool changed = k == 0 || k == 1439;
    for (int i = 0; i < 3 && !changed; ++i) changed = std::fabs(q[i] - previous[i]) >= 0.00001;
    if (changed) {
      if (std::fprintf(out, "%s\t%d\t%d\t%.4f\t%.4f\t%.4f\n", t, k, k / 60, q[0] / 10000, q[1] / 10000,
                       q[2] / 10000) < 0)
        failed = true;
      ++lines;
    }
    // Copied every minute, written or not, so a change is always measured against the minute
    // before.
    std::memcpy(previous, q, sizeof q);
  }
  HostProgressEnd(0);
  // Output is buffered, so a full disk may show only at the close; its result counts as much as
  // that of the writes.
  if (HostCloseFile(out) != 0) failed = true;
  return failed ? -1 : lines;
}

int RunTimeChargeDayReport(GlobalOptionsPage* page, const char* folder) {
  MESORA_TRACE(-61504);
  char m[4][9];
  std::memcpy(m, page->testMoments, sizeof m);
  // A moment may fill all its 9 bytes, so the end is forced before the text is used.
  for (auto& x : m) x[8] = 0;
  TimeTariff tariffs[3];
  std::memcpy(tariffs, page->tariffs, sizeof tariffs);
  page->testResult = ComputeTimeCharge(page->timeOptions, m[0], m[1], m[2], m[3], tariffs, -1);
  if (ShowMessageBox("uwaga", "Czy pokazać przebieg zmian w czasie 24 godzin?"_mz, 0x2009) != 0x5009) return 0;
  char path[260];
  HostJoinPath(path, folder, "temp.txt");
  if (WriteTimeChargeDayReport(path, page->timeOptions, m[0], tariffs) < 0) return 0;
  HostShowReportFile(path, "Raport",
                     "c10Godz\rc13Czas w min.\rc13Czas w godz.\rp25Il. dla grupy 1\rp25Il. dla grupy 2\rp25Il. dla "
                     "grupy 3");
  return 1;
}

void COpcjeOgolne::PlayKitchenAlarm(int toneOnly) {
  MESORA_TRACE(-61505);
  if ((data_.local.alarmOptions & 1) || toneOnly == 1) {
    // Ten tones of three numbers each, and a 0 that ends the list.
    int32_t tones[31];
    for (int i = 0; i < 10; ++i) {
      tones[3 * i] = i % 2 == 0 ? 1800 : 2000;
      tones[3 * i + 1] = 60;
      tones[3 * i + 2] = 1;
    }
    tones[30] = 0;
    HostPlayTones(tones);
    if (toneOnly == 1) return;
  }
  char file[101];
  // The copy is ended by force, as the name may fill the whole field.
  std::memcpy(file, data_.local.alarmSound, sizeof file);
  file[100] = 0;
  if (file[0]) PlaySoundA(file, nullptr, 0x00020000 | 0x0001);
}

}  // namespace mesora
