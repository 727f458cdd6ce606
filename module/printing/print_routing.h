#pragma once
// Which printers take which order lines and print-outs: printers by role,
// the routing options of a printer, the printed-on marks, the dated print
// journal and the grouping of the host's document kinds.
#include <cstdint>

#include "module/inc/order_records.h"
#include "module/printer_settings/printer_record.h"

namespace mesora {

// Mask of the printers that are defined, active and have the role; the
// twelve records are filled on the way.
int PrintersWithRole(CDrukarki& holder, LocalPrinterRecord* records, int role);
int CountPrintersInMask(int mask);
// Whether the set component at the index has something to print.
bool SetComponentPending(const OrderItemRecord* list, int count, int index);
// Whether the line at the index is still to print for printer n (n < 0:
// for any printer).
bool StillToPrint(const OrderItemRecord* list, int count, int index, int printer);

// The routing options of printer n over the order's first three lists.
void ApplyPrinterRouting(OrderItemRecord* const* lists, const int* counts, const LocalPrinterRecord* record,
                         int printer);
void MarkExclusivePrinted(OrderItemRecord* const* lists, const int* counts, const LocalPrinterRecord* record,
                          int printer);
void SetPrintedOnMark(int set, OrderItemRecord* const* lists, const int* counts, int printer);

// Appends the journal file to "LOGS/MESORA_DR<n+1>/<date>.LOG" of the data
// folder. 0 done, 1 failed.
int ArchivePrinterLog(int printer, const char* journalFile);

// The row of the document kind groups holding the host kind, 0 for none.
int DocumentKindGroup(int kind);

}  // namespace mesora
