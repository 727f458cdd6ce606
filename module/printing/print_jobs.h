#pragma once
// Print jobs other than kitchen tickets: each picks the printers whose role
// takes its print-out, renders a spool file per printer from that
// printer's templates, journals it and sends it. Jobs answer 0 when at
// least one printer printed, 1 otherwise.
#include <cstdio>
#include <string>

#include "module/inc/order_records.h"
#include "module/printing/print_context.h"
#include "module/printer_settings/printer_record.h"

namespace mesora {

// Printer roles of the print-outs.
enum PrinterRole : uint16_t {
  kRoleKitchen = 0x2, kRoleBill = 0x4, kRoleMessage = 0x8, kRoleReport = 0x10, kRoleInvoice = 0x20,
  kRoleDeliveryNote = 0x40, kRoleInternalIssue = 0x80, kRoleReturn = 0x100, kRoleTakeaway = 0x200,
  kRoleReceipt = 0x400, kRoleCash = 0x800, kRoleReceiptInvoice = 0x1000, kRoleHotel = 0x2000,
  kRoleAfterFiscal = 0x4000, kRoleTechnical = 0x8000,
};

// The order lists of a print job (the four lists of the order model).
struct PrintOrder {
  OrderItemRecord* lists[4] = {};
  int counts[4] = {};
  int hall = 0, table = 0, operatorNumber = 0, orderNumber = 0;
  int deliveryWord = 0;
  const char* description = nullptr;
  const OrderHeaderRecord* bill = nullptr;
};

// The first steps of every renderer: date, time, the job's numbers with
// the operator's name, the customer; with totals also the table's
// description, the delivery zone (zone, or the bill's when -1), the
// order's totals and the bill's data.
void BuildPrintContext(PrintContextRecord* context, const PrintOrder& order, bool totals, int zone = -1);
// The operator's name from the operators list (empty when not found).
void FillPrintContextOperator(PrintContextRecord* context);
// The description of the context's table from the tables register.
void FillPrintContextTable(PrintContextRecord* context);
// The delivery zone's number, name and price, only for an order with a
// customer (a phone or an address).
void FillPrintContextZone(PrintContextRecord* context, int zone, bool customer);
// The tables register belongs to the floor and the delivery zones to the
// deliveries, above the printing: the start-up installs what reads the
// table's description and the zone's name and price into the context
// (none: they stay empty).
using PrintContextTableSource = void (*)(PrintContextRecord* context);
using PrintContextZoneSource = void (*)(PrintContextRecord* context, int zone);
void SetPrintContextSources(PrintContextTableSource table, PrintContextZoneSource zone);
// true when the bill gives a phone or an address.
bool FillPrintContextCustomer(PrintContextRecord* context, int deliveryWord, const OrderHeaderRecord* bill);
void FillPrintContextFromBill(PrintContextRecord* context, const OrderHeaderRecord* bill);
void DeclaredPaymentWord(int16_t* word, const OrderHeaderRecord* bill);
void ExecutedPaymentWord(int16_t* word, const OrderHeaderRecord* bill);
// The sum of the prices of the set's other lines with a quantity.
double SetComponentsPrintPrice(const OrderItemRecord* lines, int count, int index);
// Whether a set's main line prints at its components' price (set-pricing
// codes 5, 6, 18 and 19).
bool PricedByComponents(const OrderItemRecord& line);
// The main line lines[index] as printed into *line: priced by its
// components (code 18: its own price and theirs), its values recomputed.
void PriceSetLineForPrint(OrderItemRecord* line, const OrderItemRecord* lines, int count, int index);

// Renderers: 0 lines printed, 1 nothing printed, -1 no file. group is the
// group's first template slot (kNaglowekRach, kNaglowekParFisk, kNaglowekNaWynos).
int RenderBill(CDrukarki& holder, const PrintOrder& order, FILE* spool, int group, int driver);
int RenderHotelTicket(CDrukarki& holder, const PrintOrder& order, FILE* spool, int room);
int RenderMessage(CDrukarki& holder, const PrintOrder& order, FILE* spool, const char* text);
int RenderReport(CDrukarki& holder, FILE* spool, const char* reportFile, int operatorNumber, int deliveryWord);
int RenderDocument(CDrukarki& holder, FILE* spool, const char* textFile, int operatorNumber, int codePage,
                   int deliveryWord);

int PrintBill(const PrintOrder& order, int noPreview);
int PrintReceiptCopy(const PrintOrder& order, int noPreview);
int PrintTakeawaySlip(const PrintOrder& order, int driver);
int PrintHotelCharge(const PrintOrder& order, int room);
int PrintReport(const char* reportFile, int operatorNumber, int deliveryWord);
int PrintTechnicalNotice(const char* text, int operatorNumber, int reportIfNothing);
int PrintTableChangeNotice(const PrintOrder& order, int previousTable, int reportIfNothing);

// A spool or work file's whole content appended to out; false when it
// cannot be read.
bool ReadFileText(const char* path, std::string* out);

// The journal step: 0 (no preview is shown here), -1 when a preview was
// cancelled. The spool file's lines go to "<station>/drklog.txt" of the
// data folder when the printer keeps a journal, then to its dated archive.
int PreviewAndLogSpoolFile(int printer, const char* path, const LocalPrinterRecord* record, int previewFlag);
int LogPrinterNote(int printer, const char* text, const LocalPrinterRecord* record);
// The journal step alone, without a preview: 0.
int LogSpoolFile(int printer, const char* path, const LocalPrinterRecord* record);

}  // namespace mesora
