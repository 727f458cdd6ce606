// The end of time charging of an order's lines.
#include <cstdio>
#include <cstring>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/core/time_charges.h"
#include "module/inc/trace.h"
#include "module/orders/zamowienie.h"

namespace mesora {
namespace {

constexpr uint16_t kTimeChargeRunning = 0x0008;  // Status2

void ErrorTones() {
  static const int32_t tones[] = {1800, 60, 1, 2000, 60, 1, 1800, 60, 1, 2000, 60, 1, 1800, 60, 1, 2000, 60, 1, 0};
  HostPlayTones(tones);
}

}  // namespace

// The charge is taken from the line's stored start before the line changes, and the recalculation
// comes last so that it sees the new quantity. A charge of 125000 gives a quantity of 12500, which
// is 12.5; the cast drops any remainder.
void CZamowienie::EndTimeChargeOfLine(OrderItemRecord* line) {
  MESORA_TRACE(-31223);
  const double charge = TimeChargeSoFar(*line);
  // The charge is counted in ten-thousandths, the line's quantity in thousandths.
  line->Ilosc = static_cast<int32_t>(charge / 10.0);
  line->Status2 = static_cast<uint16_t>(line->Status2 & ~kTimeChargeRunning);
  WriteElapsedTimeNote(line);
  RecalcOrderItem(line, 0);
}

// Writes the time since the line's start into its note. 7500 seconds give 2 hours and, from the
// remaining 300 seconds, 5 minutes; from 48 hours on, days and hours are written instead, so 50
// hours become 2 days 2 hours.
void CZamowienie::WriteElapsedTimeNote(OrderItemRecord* line) {
  MESORA_TRACE(-31227);
  char date[9] = {}, time[9] = {};
  // The stored date and hour are 8 characters with no closing zero, hence the zeroed 9-byte
  // buffers.
  std::memcpy(date, line->Data, 8);
  std::memcpy(time, line->Godz, 8);
  char today[16] = {}, now[16] = {};
  HostTodayDate(today);
  HostCurrentTime(now);
  int seconds = HostDateTimeDiff(date, today, time, now);
  // A start later than the station's clock counts as no time elapsed.
  if (seconds < 0) seconds = 0;
  const int hours = seconds / 3600;
  char text[64];
  if (hours >= 48)
    std::snprintf(text, sizeof text, "Czas:%d dni %d godz", hours / 24, hours % 24);
  else
    std::snprintf(text, sizeof text, "Czas:%d godz %d min od %s", hours, (seconds % 3600) / 60, time);
  HostCopyText(line->Uwagi, text, 40);
  // Ends the text at the field's limit however long it was; Uwagi must have at least 41 bytes.
  line->Uwagi[40] = 0;
}

double CZamowienie::TimeChargeSoFar(const OrderItemRecord& line) {
  MESORA_TRACE(-31226);
  char date[9] = {}, time[9] = {};
  std::memcpy(date, line.Data, 8);
  std::memcpy(time, line.Godz, 8);
  const GastroOptionsRecord& r = opcje.Record();
  return ComputeTimeCharge(r.timeOptions, date, nullptr, time, nullptr, r.tariffs, line.Grupa);
}

// Works in two passes. The first ends the charge of the first running line with the given code and
// stops there, so two running lines of one product take two calls. Only when none is running does
// the second offer to charge the finished ones again.
void CZamowienie::EndTimeCharge() {
  MESORA_TRACE(-31224);
  char code[41] = {};
  const int r = HostRunDataDialog(31956, code, nullptr);
  if (r == dialogs::kCancel || r == -1) return;
  code[40] = 0;
  // The length test keeps a code that fills or exceeds the symbol field from matching on its
  // leading characters alone.
  auto matches = [&code](const OrderItemRecord& line) {
    return strncmp(line.Symbol, code, sizeof line.Symbol) == 0 && std::strlen(code) < sizeof line.Symbol;
  };
  for (int l = 0; l < 3; ++l)
    for (int i = 0; i < counts[l]; ++i)
      if ((lists[l][i].Status2 & kTimeChargeRunning) && matches(lists[l][i])) {
        EndTimeChargeOfLine(&lists[l][i]);
        return;
      }
  bool any = false;
  for (int l = 0; l < 3; ++l)
    for (int i = 0; i < counts[l]; ++i) {
      OrderItemRecord& line = lists[l][i];
      if (!matches(line)) continue;
      // Set before the question is asked, so refusing to charge again does not lead to the "not
      // found" message below.
      any = true;
      char name[sizeof line.Nazwa + 1] = {};
      std::memcpy(name, line.Nazwa, sizeof line.Nazwa);
      if (ShowMessageF("Uwaga",
                       "Pozycja %d: %s ma już zatwierdzoną ilość\u00A0wg\u00A0czasu.\nCzy naliczyć czas ponownie?"_mz, 0x2009,
                       i + 1, name) == 0x5009)
        EndTimeChargeOfLine(&line);
    }
  if (!any) {
    ErrorTones();
    ShowMessageF("Uwaga", "Nie znaleziono pozycji do zatwierdzenia\nz kodem towaru:%s"_mz, 0x2001, code);
  }
}

}  // namespace mesora
