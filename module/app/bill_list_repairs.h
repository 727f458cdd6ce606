#pragma once
// The closed bills list's repairs against the host's receipts: receipts
// re-created from closed bills and closed bills re-created from receipts
// (with the order file the receipt names), and the host view that shows a
// closed bill's document.
#include <cstdint>

#include "module/app/browse_callbacks.h"
#include "module/inc/order_records.h"

namespace mesora {

// The host view of an accounting document type of a closed bill (24
// receipts, 811 invoices, 805 WZ, 69 returns, 118 RW); 0 for the types
// that have no view (7, 9) and unknown ones.
int ClosedDocumentView(int documentType);

// Ctrl+F2 of the closed bills: receipts from closed bills. 0.
int RebuildReceiptsFromClosedBills(const ListCall& call);
// Ctrl+F3 of the closed bills: closed bills from receipts. 0.
int RebuildClosedBillsFromReceipts(const ListCall& call);

// The header of a re-created closed bill from its order's lines (lists
// 0-2, in order): the lines with a product and a date count; the first
// gives the date, time, order number, hall, table and operator, a later
// line with a time that is earlier than the header's gives only its time,
// and a line later than the header (or any, while the header has no time)
// gives its order number, hall, table and operator. False when no line
// counts.
bool HeaderFromOrderLines(const OrderItemRecord* const lists[3], const int counts[3], OrderHeaderRecord* out);

}  // namespace mesora
