/*
 * Walks the printers in order and, for each one that is defined and switched on but lacks the
 * kitchen role, searches the four lists for a line routed to it with quantity still to send. The
 * first such line asks the waiter, and the answer ends the whole search.
 */
#include "module/kitchen/disabled_printers.h"

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/core/opcje.h"
#include "module/inc/trace.h"
#include "module/kitchen/kuchnia.h"
#include "module/printing/print_jobs.h"
#include "module/printer_settings/printers.h"

namespace mesora {

int CheckDisabledKitchenPrinters(OrderItemRecord* const* lists, const int* counts) {
  MESORA_TRACE(-41049);
  GastroOptionsRecord gastro{};
  HostReadWriteConfigRecord(-1, kGastroOptionsRecordNo, &gastro, sizeof gastro);
  if (gastro.kitchenSettings & kKitchenTerminalOn) return 0;
  for (int p = 0; p < kPrinterCount; ++p) {
    LocalPrinterRecord r{};
    GetLocalPrinterSettings(&r, p, nullptr);
    if (r.model == 0 || !(r.roles & kPrinterActive) || (r.roles & kRoleKitchen)) continue;
    for (int l = 0; l < 4; ++l) {
      for (int i = 0; lists[l] && i < counts[l]; ++i) {
        const OrderItemRecord& line = lists[l][i];
        // With Ilosc 2000 and IloscKuchnia 2000 or 3000 the line is passed over, as it has no new
        // quantity for this printer.
        if (line.Ilosc <= line.IloscKuchnia || !(line.Drukarki & (1 << p))) continue;
        const int answer = ShowMessageBoxF(
            "Uwaga", "Wyłączona drukarka #%d w konfiguracji, wydruk\nproduktu w kuchni niemożliwy. Anulować druk?"_mz,
            0x16006, p + 1);
        return answer == 0x5009 ? 1 : 2;
      }
    }
  }
  return 0;
}

}  // namespace mesora
