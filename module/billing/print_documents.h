#pragma once
// Printing the documents stored in the host's document registers: the
// sales documents (receipt, invoice, WZ), the internal issues (RW) and the
// receipt returns on the module's printers whose roles take them, and a
// stored document on the station's system printer.
//
// Each document's text is written into "faktura%d.txt", wrapped with the
// printer's document header and footer into "dok%d.txt" and sent.
#include <cstdint>
#include <cstdio>
#include <functional>

#include "module/inc/order_records.h"
#include "module/printer_settings/printers.h"

namespace mesora {

struct WaiterRecord;

// One print job of a document text: for each active printer of the role
// (0: any active printer) `copies` copies, each written by writeText into
// "faktura%d.txt", wrapped with the printer's document header and footer
// into "dok%d.txt" (in the printer's code page when printerCodePage is set,
// else as it is), journalled with the preview flag previewFor gives (null:
// 4) and sent. 0 done, 1 when a text, a preview or a delivery failed.
int PrintDocumentCopies(uint16_t role, int copies, int operatorNumber, int deliveryWord, bool printerCodePage,
                        int (*previewFor)(const LocalPrinterRecord& printer, int copy),
                        const std::function<int(const LocalPrinterRecord* printer, FILE* file, int copy)>& writeText);

// A quantity in thousandths as printed: up to three decimals, no exponent
// ("1000", "2.5", "0.125"), right-aligned in width.
void FormatQuantity(char* out, size_t size, int32_t thousandths, int width);

// The texts of the documents into an open file: 0 written, 1 when the
// document is not in its register (the file is left empty) or a write
// failed. width is the printer's line width (RW and sales documents).
int WriteRwDocumentText(int32_t identifier, int32_t number, int width, const LocalPrinterRecord* printer, FILE* file);
int WriteReturnDocumentText(int32_t identifier, int32_t number, const LocalPrinterRecord* printer, FILE* file);
int WriteSalesDocumentText(int32_t identifier, int32_t number, int kind, int width, int printFlags,
                           const LocalPrinterRecord* printer, FILE* file);

// A stored sales document of the kind on the printers of its role:
// invoices (807, 811, 1836) on role 0x1000 when the invoice belongs to a
// receipt, else 0x20; receipts on 0x400 (one copy); WZ on 0x40; other
// kinds on every active printer. Two copies but for receipts. printFlags
// 0x80 leaves out lines of no value. 0 done, 1 a document text, preview
// or delivery failed.
int PrintSalesDocument(int32_t identifier, int32_t number, int kind, int operatorNumber, int deliveryWord,
                       int printFlags, int invoiceToReceipt, int fromHandheld, const OrderHeaderRecord* bill);
// The RW (118) on the printers of role 0x80, the return (69) on those of
// role 0x100, one copy each: 0 done, 1 a failure.
int PrintRwDocument(int32_t identifier, int32_t number, int kind, int operatorNumber, int contractor,
                    const OrderHeaderRecord* bill);
int PrintReturnDocument(int32_t identifier, int32_t number, int kind, int operatorNumber, int contractor,
                        const OrderHeaderRecord* bill);
// The stored document on the system printer when the station's options
// ([DrukSystemowy] "Opcje") ask for its kind: receipts bit 1, WZ bit 8,
// invoices to a receipt bit 32, other invoices bit 2. The host's answer
// (non-zero printed, 0 not printed), -1 when the options do not ask for
// the kind.
int PrintDocumentOnSystemPrinter(int32_t identifier, int kind, int invoiceToReceipt, const WaiterRecord* op);

}  // namespace mesora
