#pragma once
// The fiscal receipt of a closing: the transaction record filled from the
// payment split and the goods lines, printed on the fiscal printers the
// options choose.
#include <cstdint>

#include "hostapi/fiscal_records.h"

namespace mesora {

struct WaiterRecord;

// The payment split of a bill (money scaled by 10,000).
struct ReceiptPayment {
  double total = 0;
  double cash = 0;  // cash plus the other forms
  double card = 0;
  double voucher = 0;
  double cheque = 0;
  double foreign = 0;
  double foreignInBase = 0;  // rounded to 0.01
  double transfer = 0;
  int32_t term = 0;
  double currencyRate = 0;
  double cashback = 0;
};

// One goods line (the name in the module's code page).
struct ReceiptLine {
  const char* name = "";
  char vat = 'A';
  int32_t quantity = 0;  // thousandths
  double price = 0;
  double value = 0;
};

// Fills rec (all of it) from the split and the lines: the sum paid and the
// change computed, the reference, the card-taken mark and the printers
// that printed it kept as they were. false when there are more lines than the record holds.
bool FillTransactionRecord(TransactionRecord& rec, int documentKind, int documentNumber, const ReceiptPayment& pay,
                           const ReceiptLine* lines, int lineCount);

// The options PrintFiscalReceipt follows.
struct FiscalReceiptOptions {
  int modulePrinter = 0;    // 1 the main printer only, 2 the auxiliary only, else both
  int handheldPrinter = 0;  // the same for closings from handhelds
  bool mustPrint = false;   // "~Z~akaz dalszej pracy po błędzie wydruku fiskalnego"
  bool unattended = false;  // a remote closing: nobody is there to answer a box
  int unattendedTries = 3;  // how often an unattended closing tries when it must print
};

// Prints the receipt of rec: 0 printed, 1 not printed. The current sales
// document's header and the host's print context are kept and given back;
// the cashier's name and number go into the print context for the print.
// The card amount comes off the current customer card once per
// transaction record (rec.cardTaken), however often the print is tried.
// With mustPrint a local closing repeats until printed (the operator is
// told each time); an unattended one gives up after unattendedTries. 0
// printed, 1 not, 2 perhaps printed (the end of the receipt went unanswered
// and the printer could not tell): never printed again then.
int PrintFiscalReceipt(int documentKind, int reserved1, int reserved2, TransactionRecord* rec,
                       const WaiterRecord* cashier, double cardAmount, const FiscalReceiptOptions& options,
                       int handheld);

// The host's register of the current sales-document header and of the
// customer cards, and the card's balance field.
inline constexpr int kSalesDocumentRegister = 44;
inline constexpr int kSalesDocumentHeaderSize = 1469;
inline constexpr int kCustomerCardRegister = 221;
inline constexpr int kCustomerCardBalance = 38;
inline constexpr int kPrintContextSize = 109;

}  // namespace mesora
