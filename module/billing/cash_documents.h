#pragma once
// Cash paid in (KP) and out (KW): the amount and description asked, the
// cash record in the closed-bills register, the fiscal printer's cash
// function or the non-fiscal document on the printers of role 0x800.
#include <cstdio>

#include "module/printer_settings/printers.h"

namespace mesora {

// Appends a cash record (flags 0x2000) to the closed-bills register unless
// both amounts are zero: the amount (signed, positive paid in) as the
// record's value, a card amount as its card payment. 0 written or nothing
// to write, 1 refused.
int AppendCashRecord(int kind, double amount, double cardAmount, int operatorNumber, int shift, const char* text,
                     int station);

// The KP or KW text of one copy into the open file: 0 written, 1 when the
// file or the company data is missing.
int WriteCashDocumentText(double amount, int withdrawal, const LocalPrinterRecord* printer, int copy,
                          const char* description, FILE* file);

// Asks the amount ("Kwota wypłaty" / "Kwota wpłaty") and description, then
// records and prints the movement. On the fiscal printer the movement is
// registered there first and recorded only when that succeeded. 0 done,
// 1 cancelled or failed (with a message).
int RegisterCashInOut(int withdrawal, int operatorNumber, int fiscal);

}  // namespace mesora
