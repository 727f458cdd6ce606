#pragma once
// A bill whose closing was cut short (its card charged, its receipt or
// document made) is owned by that closing until it is finished: its order
// is neither changed nor deleted meanwhile. The closings' journals are the
// bills' (module/billing/closing_journal.h); the order model asks them
// through the check they give, which the module's start-up installs.
#include "module/inc/order_records.h"

namespace mesora {

// Whether a closing cut short owns the bill of identDok.
using PendingClosingCheck = bool (*)(int identDok);
// Installs the check (null: none) and answers the one installed before.
PendingClosingCheck SetPendingClosingCheck(PendingClosingCheck check);
// The installed check's answer; without one no closing owns a bill.
bool BillOwnedByPendingClosing(int identDok);

// Whether b changes what a closing takes from a's header for its
// documents, its print-outs and its closed record: the order's number,
// place and waiter, its description, guests, driver, zone and tip, the
// customer, the buyer's tax number, the delivery data (the way, the day
// and hour, the texts) and the card. The payment split, the flags, the
// totals and the hotel stay (written by the hotel charge that begins the
// closing) are the closing's own to write.
bool ClosingFieldsDiffer(const OrderHeaderRecord& a, const OrderHeaderRecord& b);

// What a station is told when it tries to change a bill so owned (module
// code page).
const char* PendingClosingMessage();

}  // namespace mesora
