/*
 * Turns a bill's payment split and goods lines into a transaction record and has the host print it
 * on the chosen fiscal printers. FillTransactionRecord comes first and rebuilds the record while
 * keeping the marks of earlier attempts. PrintFiscalReceipt then puts the cashier into the host's
 * print context, takes the card amount, selects the printers and prints, repeating a failed print
 * when the options demand it. Both work on the same record, whose cardTaken mark stops a second
 * deduction. The host's current records and print context are shared state, so they are copied
 * before printing.
 */
#include "module/billing/fiscal_receipt.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/operators/kelner.h"
#include "module/core/messages.h"
#include "module/inc/trace.h"

namespace mesora {

namespace {

// The record a host register holds as current, when it has one of at
// least size bytes.
uint8_t* CurrentRecord(int registerId, int size) {
  MESORA_TRACE(-626004);
  RegisterDescriptor* d = HostGetRegisterDescriptor(registerId);
  // Callers read and write up to size bytes of the buffer, so a register with shorter records
  // counts as having none.
  if (!d || d->recordSize < size) return nullptr;
  return static_cast<uint8_t*>(HostInitRegisterBuffer(d, 255));
}

// A nonzero handheld picks the handheld setting, otherwise the module's own applies. The result is
// never empty, so the host is always given a printer to try.
int32_t PrinterFlags(const FiscalReceiptOptions& o, int handheld) {
  MESORA_TRACE(-626005);
  switch (handheld ? o.handheldPrinter : o.modulePrinter) {
    case 1: return kTransactionMainPrinter;
    case 2: return kTransactionAuxiliaryPrinter;
    default: {
      // Both: those of the two that are defined (none: the main one, which
      // then says what is wrong).
      int32_t flags = 0;
      if (HostFiscalPrinterDefined(0) != 0) flags |= kTransactionMainPrinter;
      if (HostFiscalPrinterDefined(1) != 0) flags |= kTransactionAuxiliaryPrinter;
      return flags ? flags : kTransactionMainPrinter;
    }
  }
}

void TakeCardAmount(TransactionRecord* rec, double cardAmount) {
  MESORA_TRACE(-626002);
  if (std::fabs(cardAmount) < 0.1 || rec->cardTaken) return;
  // The 8 is the size of the balance, a double, so the whole field lies inside the record. Its
  // offset of 38 is not aligned for a double, hence the memcpy below.
  uint8_t* card = CurrentRecord(kCustomerCardRegister, kCustomerCardBalance + 8);
  if (!card) return;
  double balance;
  std::memcpy(&balance, card + kCustomerCardBalance, sizeof balance);
  balance -= cardAmount;
  std::memcpy(card + kCustomerCardBalance, &balance, sizeof balance);
  // Set after the balance has been written. If no card record was current, the mark stays 0 and a
  // later call with the same record can still take the amount.
  rec->cardTaken = 1;
}

}  // namespace

bool FillTransactionRecord(TransactionRecord& rec, int documentKind, int documentNumber, const ReceiptPayment& pay,
                           const ReceiptLine* lines, int lineCount) {
  MESORA_TRACE(-626003);
  // Checked before anything is touched, so a refused call leaves the record as it was.
  if (lineCount < 0 || lineCount > kTransactionLines) return false;
  char reference[sizeof rec.reference];
  std::memcpy(reference, rec.reference, sizeof reference);
  const int32_t cardTaken = rec.cardTaken, printedOn = rec.printedOn;
  std::memset(&rec, 0, sizeof rec);
  std::memcpy(rec.reference, reference, sizeof reference);
  rec.cardTaken = cardTaken;
  rec.printedOn = printedOn;
  rec.documentKind = documentKind;
  rec.documentNumber = documentNumber;
  rec.lineCount = lineCount;
  rec.total = pay.total;
  rec.cash = pay.cash;
  rec.card = pay.card;
  rec.voucher = pay.voucher;
  rec.cheque = pay.cheque;
  rec.foreign = pay.foreign;
  rec.foreignInBase = pay.foreignInBase;
  rec.transfer = pay.transfer;
  rec.term = pay.term;
  rec.currencyRate = pay.currencyRate;
  // Foreign money counts by its value in the base currency. Paying 600000 for a total of 550000
  // gives a change of 50000; paying too little gives 0.
  rec.paid = pay.cash + pay.card + pay.voucher + pay.cheque + pay.foreignInBase + pay.transfer;
  rec.change = rec.paid > pay.total ? rec.paid - pay.total : 0;
  rec.cashback = pay.cashback;
  for (int i = 0; i < lineCount; ++i) {
    TransactionLine l{};
    std::snprintf(l.name, sizeof l.name, "%s", lines[i].name ? lines[i].name : "");
    l.vat = lines[i].vat;
    l.quantity = lines[i].quantity;
    l.price = lines[i].price;
    l.value = lines[i].value;
    std::memcpy(&rec.lines[i], &l, sizeof l);
  }
  return true;
}

int PrintFiscalReceipt(int documentKind, int, int, TransactionRecord* rec, const WaiterRecord* cashier,
                       double cardAmount, const FiscalReceiptOptions& options, int handheld) {
  MESORA_TRACE(-626001);
  if (!rec) return 1;
  std::vector<uint8_t> header;
  if (uint8_t* h = CurrentRecord(kSalesDocumentRegister, kSalesDocumentHeaderSize))
    header.assign(h, h + kSalesDocumentHeaderSize);
  uint8_t* context = HostPrintContext();
  uint8_t keptContext[kPrintContextSize] = {};
  if (context) std::memcpy(keptContext, context, sizeof keptContext);
  if (cashier && context) {
    char name[sizeof cashier->name];
    std::memcpy(name, cashier->name, sizeof name);
    name[sizeof name - 1] = '\0';
    std::snprintf(reinterpret_cast<char*>(context) + 21, 33, "%.32s", name);
    std::snprintf(reinterpret_cast<char*>(context) + 54, kPrintContextSize - 54, "%d", cashier->number);
  }
  TakeCardAmount(rec, cardAmount);
  // Both printer bits are cleared first, so a record printed before does not keep its former
  // choice.
  rec->flags = (rec->flags & ~(kTransactionMainPrinter | kTransactionAuxiliaryPrinter)) | PrinterFlags(options, handheld);
  auto restoreHeader = [&] {
    if (uint8_t* h = header.empty() ? nullptr : CurrentRecord(kSalesDocumentRegister, kSalesDocumentHeaderSize))
      std::memcpy(h, header.data(), header.size());
  };
  int result = HostPrintFiscalReceipt(documentKind, 0, 0, rec, 0, -1);
  // Result 1 alone leads to a repeat; 2 ends the loop, as the receipt may already be on paper. The
  // first print is counted, so with unattendedTries 3 there are at most three prints: one above
  // and two here.
  for (int tries = 1; result == 1 && options.mustPrint; ++tries) {
    // Nobody answers on an unattended closing: it gives up after a few tries.
    if (options.unattended && tries >= options.unattendedTries) break;
    if (!options.unattended)
      ShowMessageBox("Uwaga"_mz,
                     "Do dalszej pracy wymagane jest poprawne wydrukowanie\nparagonu fiskalnego."_mz, 0);
    // The failed attempt may have changed the host's current header, so each repeat starts from
    // the saved one.
    restoreHeader();
    result = HostPrintFiscalReceipt(documentKind, 0, 0, rec, 0, -1);
  }
  if (context) std::memcpy(context, keptContext, sizeof keptContext);
  // Any code other than 0 and 2 is reported as not printed.
  return result == 0 || result == 2 ? result : 1;
}

}  // namespace mesora
