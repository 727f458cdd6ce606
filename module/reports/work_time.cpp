// The waiters' work-time report.
#include "module/reports/work_time.h"

#include <cstdio>
#include <cstring>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/operators/kelner.h"
#include "module/core/messages.h"
#include "module/core/register_catalogue.h"
#include "module/core/settings_store.h"
#include "module/inc/trace.h"
#include "module/reports/report_common.h"
#include "module/reports/report_lines.h"

namespace mesora {

// Whole minutes only, leftover seconds are dropped: 7325 s gives 2 h, then 7325 % 3600 = 125 and
// 125 / 60 = 2 min.
void FormatWorkTime(int seconds, char (&out)[32]) {
  const int s = seconds > 0 ? seconds : 0;
  std::snprintf(out, sizeof out, "%5d h %2d min", s / 3600, s % 3600 / 60);
}

// Scans the whole work-time register once per loaded operator, so the lines come out grouped by
// operator whatever order the records are stored in. An empty result also answers 0, after a
// message.
int PrintWorkTimeReport(const WaiterRecord* op, int quiet) {
  MESORA_TRACE(-644001);
  CKelner operators;
  int16_t range[2] = {0, 0};
  int from = 0, to = 0;
  // The stored range is taken only when both numbers fit a non-negative int16_t, since the casts
  // below would otherwise change them; failing that the dialog starts at 0 - 0.
  if ((IniFileCall(1, "Gastro", "RaportCzasuPracy", "%d,%d", &from, &to) & 0xFFFF) == 0 && from >= 0 && to >= 0 &&
      from <= 32767 && to <= 32767) {
    range[0] = static_cast<int16_t>(from);
    range[1] = static_cast<int16_t>(to);
  }
  if (HostRunDataDialog(31930, range, nullptr) != dialogs::kOk) return 1;
  // Stored before the register is opened, so the range is remembered even when the opening fails
  // or nothing matches; a cancelled dialog leaves the old one.
  IniFileCall(2, "Gastro", "RaportCzasuPracy", "%d,%d", +range[0], +range[1]);
  if (operators.OpenWorkTimeFile() != 0) {
    if (quiet)
      HostMessageBox("Uwaga", "Błąd otwarcia tabeli czasu pracy"_mz, 0x2001);
    else
      ShowMessageBox("Uwaga", "Błąd otwarcia tabeli czasu pracy"_mz, 0x2001);
    return -1;
  }
  ReportLineBuffer lines;
  lines.Clear();
  char text[128], name[41];
  lines.AddLine(nullptr);
  lines.AddLine("* CZAS PRACY KELNERÓW *"_mz);
  if (op) {
    std::snprintf(text, sizeof text, "Operator:%d %s", op->number, OperatorNameText(op->number, name));
    lines.AddLine(text);
  } else {
    lines.AddLine("Wszyscy operatorzy");
  }
  std::snprintf(text, sizeof text, "Zakres nr zmiany:%d - %d", range[0], range[1]);
  lines.AddLine(text);
  lines.AddLine(nullptr);
  int printed = 0;
  // Operators are numbered from 1 here, while the work-time records below start at 0.
  for (int k = 1; k <= operators.LoadedCount(); ++k) {
    const WaiterRecord* w = operators.GetOperator(k);
    if (!w) continue;
    int total = 0;
    bool any = false;
    for (int i = 0; operators.ReadWorkTimeRecord(i) == 0; ++i) {
      WorkTimeRecord r;
      // The record just read lies in the host's buffer for register 1282, so it is copied out
      // before it is used.
      std::memcpy(&r, CurrentRecordOf(1282), sizeof r);
      // Both ends of the shift range are included.
      if (r.operatorNumber != w->number || r.shiftNumber < range[0] || r.shiftNumber > range[1]) continue;
      const int seconds = HostDateTimeDiff(r.startDate, r.endDate, r.startTime, r.endTime);
      // A span of no time, or one ending before it starts, is no work.
      if (seconds <= 0) continue;
      // The name waits for the first accepted record, so an operator without work leaves neither
      // heading nor total.
      if (!any) lines.AddLine(w->name);
      any = true;
      ++printed;
      // Seconds are summed, not the printed minutes: two spans of 90 s show 1 min each but total 3
      // min.
      total += seconds;
      char date[11] = {};
      HostConvertDateText(date, r.startDate);
      std::snprintf(text, sizeof text, "%s %.5s %3d - %5d h %2d min", date, r.startTime, r.shiftNumber,
                    seconds / 3600, seconds % 3600 / 60);
      lines.AddLine(text);
    }
    if (any) {
      char span[32];
      FormatWorkTime(total, span);
      std::snprintf(text, sizeof text, "Razem czas pracy: %s", span);
      lines.AddLine(text);
      lines.AddLine(nullptr);
    }
  }
  lines.AddLine("");
  // Closed before the messages and the printing, so the register is not held open while the user
  // answers.
  operators.CloseWorkTimeFile();
  if (printed == 0) {
    if (quiet)
      HostMessageBox("Uwaga", "Brak zapisów w zadanym zakresie raportów zmiany"_mz, 0x2001);
    else
      ShowMessageBox("Uwaga", "Brak zapisów w zadanym zakresie raportów zmiany"_mz, 0x2001);
    return 0;
  }
  if (lines.Reindex() != 0) return 0;
  FinishReport(lines, kReportWorkTime, op ? op->number : 0, op ? op->number : 0, quiet);
  return 0;
}

}  // namespace mesora
