#pragma once
// Settling marked delivery orders with their driver: the sums per payment
// form, tips and the zones' commission printed for signing; then the
// matching closed bills lose their unsettled and on-the-way marks and get
// the driver, and the orders leave register 1868.
#include <cstdint>

namespace mesora {

struct OrderHeaderRecord;

// 1 settled (or nothing to settle, or declined), -1 after a failure. The
// settlement is printed first: when it cannot be printed nothing is
// settled.
int SettleDriver(OrderHeaderRecord* rows, const int32_t* marks, int count, int operatorNumber);
// Rewrites the closed bill of each identifier that has a row (flags 0x800
// and 0x200 cleared, the row's driver): 0 done, 1 out of memory, 2 the
// closed bills could not be opened. The identifiers whose bill was
// rewritten are then at the array's start, the other positions 0.
int MarkClosedBillsSettled(const OrderHeaderRecord* rows, int32_t* identifiers, int identifierCount, int rowCount);

// Carries out a settlement cut short (a kill or power loss after its
// print-out), at the module's start and before a settlement or the board:
// 1 done, 0 there was none, -1 it could not be done (it stays for the next
// try).
int FinishInterruptedSettlement();

// Width of the settlement's date column for a line width.
int SettlementDateWidth(int lineWidth);

}  // namespace mesora
