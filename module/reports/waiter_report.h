#pragma once
// The waiter report X and Z of the current shift.
#include <cstdint>
#include <vector>

#include "module/inc/closed_bill_record.h"

namespace mesora {

// Options of the waiter report (dialog 31862, "Gastro"/"RaportKelnera").
inline constexpr int kWaiterBills = 0x1;
inline constexpr int kWaiterGroups = 0x2;
inline constexpr int kWaiterPrinters = 0x4;
inline constexpr int kWaiterProducts = 0x8;

// The table text of a closed bill: "------" without a hall, "Stolik:%d" in
// hall 1, else "Stolik:%d/%d".
const char* BillTableText(int16_t hall, int16_t table, char (&out)[32]);

class ReportLineBuffer;
struct SalesTallies;

// The sales sections of the waiter reports: by group, by printer (when
// any printer took a value) and by product (grouped when the groups are
// shown too).
void PrintWaiterSales(ReportLineBuffer* lines, SalesTallies& tallies, bool groups, bool printers, bool products);

// The bills under each of the nine payment forms they were paid with (cash
// less change, second currency, card, cheque, voucher, transfer, the three
// additional forms): the form's heading before its first bill, then each
// bill's running number, order number (and shift number), table and a "*"
// where the form paid only part of the bill, with the amount.
void ListBillsByPaymentForm(ReportLineBuffer* lines, const std::vector<ClosedBillRecord>& bills, bool withShift);

// 0 printed (or nothing to do after a "no"), 1 refused or cancelled, 2 the
// closed bills could not be opened.
int PrintWaiterReport(int operatorNo, int archiveMode, int zReport, int16_t shiftOptions);

}  // namespace mesora
