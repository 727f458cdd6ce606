// Print-outs of the documents in the host's document registers.
#include "module/billing/print_documents.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "hostapi/document_records.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/documents.h"
#include "module/core/opcje.h"
#include "module/operators/kelner.h"
#include "module/inc/money.h"
#include "module/inc/trace.h"
#include "module/printing/print_jobs.h"
#include "module/printing/print_sender.h"
#include "module/printing/print_template.h"
#include "module/printer_settings/printer_record.h"

namespace mesora {
namespace {

using namespace hostdoc;

// Turns stored documents into printed text. A Print function picks the printer role, the number of
// copies and the preview rule, then PrintDocumentCopies walks the printers and calls back a Write
// function, which reads the document from its register and lays it out through DocumentText. The
// finished text is rendered, journalled and sent, in that order, and the first failure stops the
// job. Money is held in ten-thousandths of a zloty and divided by 10000 on output; quantities are
// in thousandths. PrintDocumentOnSystemPrinter takes none of these steps and hands the document to
// the host.
constexpr int kDefaultWidth = 40;
// Returns ignore the printer's line width. An item line takes 7 + 5 + 1 + 10 + 13 = 36 characters
// and the totals line also 36, so both fit under a rule of 38.
constexpr int kReturnWidth = 38;
constexpr int kInvoiceKind1836 = 1836;
constexpr uint16_t kHandheldPreview = 0x10;
// Print options: "Na paragonach/fakturach nie drukować zerowych pozycji";
// the same bit of the print flags leaves those lines out.
constexpr int kNoZeroLines = 0x80;

// The document text being written: Polish letters converted for the
// printer, rules and line breaks as they are.
class DocumentText {
 public:
  // Borrows the printer record and the open file; the caller closes the file and must keep both
  // alive while the object is in use.
  DocumentText(const LocalPrinterRecord* printer, FILE* file) : printer_(printer), file_(file) {}
  void Text(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list ap;
    va_start(ap, format);
    // One call carries at most 511 bytes of formatted text, as vsnprintf cuts the rest; split
    // longer output over several calls.
    char buffer[512];
    std::vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    if (WriteConvertedText(buffer, printer_, static_cast<int>(std::strlen(buffer)), file_) < 0) ok_ = false;
  }
  // Bypasses the letter conversion, so it suits only plain ASCII such as rules and line breaks.
  void Raw(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) ok_ = false;
  }
  // The width must not be negative: cast to size_t it would become a huge length.
  void Rule(char c, int width, const char* end = "\n") { Raw(std::string(static_cast<size_t>(width), c) + end); }
  bool ok() const { return ok_; }

 private:
  const LocalPrinterRecord* printer_;
  FILE* file_;
  // Once false it stays false. The writers go on after a failed write and look at the flag only at
  // the end, through ok().
  bool ok_ = true;
};

// Net, VAT and gross of each VAT code the lines use.
struct VatRow {
  double net = 0, vat = 0, gross = 0;
};
// Adds up the gross per code first and derives VAT once from each sum, so rounding happens once
// per rate and not once per line. The map also keeps the printed rows in ascending order of code.
std::map<int, VatRow> VatRows(const std::vector<std::pair<int, double>>& codeAndGross) {
  std::map<int, VatRow> rows;
  for (const auto& [code, gross] : codeAndGross) rows[code].gross += gross;
  for (auto& [code, row] : rows) {
    const double rate = HostVatRate(code);
    // Takes the VAT out of the gross and rounds it to 100 units, one grosz. Gross 10.00 zł is
    // 100000; at 23% that gives 100000 * 23 / 123 = 18699.19, rounded to 18700, printed as 1.87.
    row.vat = std::round(row.gross * rate / (100.0 + rate) / 100.0) * 100.0;
    // Net comes by subtraction, so net and VAT add up exactly to the gross: 100000 - 18700 =
    // 81300, printed as 8.13.
    row.net = row.gross - row.vat;
  }
  return rows;
}
std::string VatName(int code) {
  char name[16];
  // Code 8 prints as "zw" instead of a percentage; the other codes show the host's rate, 23 as
  // "23%".
  if (code == 8) return "zw";
  std::snprintf(name, sizeof name, "%g%%", HostVatRate(code));
  return name;
}

// The VAT table and the totals row of an RW or a sales document.
void WriteVatTable(DocumentText& t, const std::map<int, VatRow>& rows, int w) {
  // The four columns take (q-3) + (q+2) + (q+2) + (q-1) = 4q characters: at w = 40 they are 7, 12,
  // 12 and 9. A width that is not a multiple of 4 leaves up to three characters free at the right.
  const int q = w / 4;
  t.Text("\n\nVAT:\n");
  VatRow total;
  for (const auto& [code, row] : rows) {
    t.Text("%-*.*s%*.2f%*.2f%*.2f\n", q - 3, q - 3, VatName(code).c_str(), q + 2, row.net / 10000.0, q + 2,
           row.vat / 10000.0, q - 1, row.gross / 10000.0);
    total.net += row.net, total.vat += row.vat, total.gross += row.gross;
  }
  t.Rule('-', w);
  t.Text("%-*.*s%*.2f%*.2f%*.2f\n", q - 3, q - 3, "Razem", q + 2, total.net / 10000.0, q + 2, total.vat / 10000.0,
         q - 1, total.gross / 10000.0);
}

// One item: its name, then quantity, unit, price and value in columns.
void WriteItem(DocumentText& t, const char* name, int32_t quantity, const char* unit, double price, double value,
               int w) {
  // At w = 40 the columns are quantity 7, unit 5, the star, price 10 and value 14, 37 characters
  // together. At w = 20 the unit column shrinks to nothing and the unit is left out.
  const int q = w / 4;
  char qty[32];
  FormatQuantity(qty, sizeof qty, quantity, q - 3);
  t.Text("%s\n", name);
  t.Text("%s%-*.*s*%*.2f%*.2f\n", qty, q - 5, q - 5, unit, q, price / 10000.0, q + 4, value / 10000.0);
  t.Rule('-', w);
}

template <class Header>
bool FindDocument(int kind, int32_t identifier, int32_t number, Header& header, std::vector<uint8_t>& bytes,
                  size_t lineSize) {
  return ReadStoredDocument(kind, identifier, number, &header, sizeof header, &bytes, lineSize);
}
template <class Line>
std::vector<Line> LinesOf(const std::vector<uint8_t>& bytes) {
  // The division drops an incomplete record at the end. The bytes are copied into real Line
  // objects rather than cast in place, and the empty case skips memcpy.
  std::vector<Line> lines(bytes.size() / sizeof(Line));
  if (!lines.empty()) std::memcpy(lines.data(), bytes.data(), lines.size() * sizeof(Line));
  return lines;
}

// A missing printer, or one with fewer than 20 characters per line, gets 40 columns, since the
// column arithmetic needs room.
int LineWidthOf(const LocalPrinterRecord* printer) {
  return printer && printer->charactersPerLine >= 20 ? printer->charactersPerLine : kDefaultWidth;
}

bool IsInvoiceKind(int kind) { return kind == kInvoice || kind == kInvoiceForeign || kind == kInvoiceKind1836; }

// Flag 4 goes with the first copy on each printer; the second copy of an invoice or WZ gets 0.
int PreviewFirstCopy(const LocalPrinterRecord&, int copy) { return copy == 0 ? 4 : 0; }
int PreviewFromHandheld(const LocalPrinterRecord& r, int) { return (r.previewFlags & kHandheldPreview) ? 0x10 : 0; }

}  // namespace

// Both spool files are rewritten for every copy. Printers are served in index order, and a failure
// ends both loops, so printers already served keep their copies and later ones get none. When no
// printer matches, the answer is 0, the same as for a finished job.
int PrintDocumentCopies(uint16_t role, int copies, int operatorNumber, int deliveryWord, bool printerCodePage,
                        int (*previewFor)(const LocalPrinterRecord& printer, int copy),
                        const std::function<int(const LocalPrinterRecord* printer, FILE* file, int copy)>& writeText) {
  MESORA_TRACE(-71068);
  CDrukarki holder;
  const std::string text = SpoolFilePath("faktura%d.txt"), document = SpoolFilePath("dok%d.txt");
  int result = 0;
  for (int p = 0; p < kPrinterCount && result == 0; ++p) {
    GetLocalPrinterSettings(&holder.Local(), p, nullptr);
    const LocalPrinterRecord& r = holder.Local();
    // Skips an entry without a model, an inactive printer and one lacking the role; role 0 lets
    // every active printer through.
    if (r.model == 0 || !(r.roles & kPrinterActive) || (role && !(r.roles & role))) continue;
    holder.LoadKitchenPrinter(&holder.Layout(), p, nullptr);
    for (int copy = 0; copy < copies && result == 0; ++copy) {
      FILE* f = std::fopen(text.c_str(), "wb");
      // A text file that cannot be opened counts as a failed text, and writeText is not called.
      const int written = f ? writeText(&r, f, copy) : 1;
      // Closing comes before rendering because RenderDocument opens the text by name. The result
      // of fclose matters, as buffered data may fail to reach the disk only at this point.
      if (f && std::fclose(f) != 0) result = 1;
      if (written != 0) result = 1;
      FILE* d = result == 0 ? std::fopen(document.c_str(), "wb") : nullptr;
      if (result == 0 &&
          (!d || RenderDocument(holder, d, text.c_str(), operatorNumber, printerCodePage ? r.polishStandard : -1,
                                deliveryWord) < 0))
        result = 1;
      if (d && std::fclose(d) != 0) result = 1;
      const int preview = previewFor ? previewFor(r, copy) : 4;
      // The journal step comes before sending, so a copy that fails here is not sent. Only -1 is a
      // failure.
      if (result == 0 && PreviewAndLogSpoolFile(p, document.c_str(), &r, preview) == -1) result = 1;
      if (result == 0 && WyslijDoDrukarek(holder, p, document.c_str(), 0) != 0) result = 1;
    }
  }
  // Reached after success and failure alike; removing a file that was never created does no harm.
  std::remove(text.c_str());
  std::remove(document.c_str());
  return result;
}

void FormatQuantity(char* out, size_t size, int32_t thousandths, int width) {
  MESORA_TRACE(-71060);
  char number[32];
  std::snprintf(number, sizeof number, "%.3f", thousandths / 1000.0);
  // Trailing zeros of the decimals go, and the point with them.
  std::string n = number;
  // Strips zeros only while a point is present, which protects the zeros of whole numbers: 10000
  // becomes "10.000", then "10." and finally "10", while 2500 becomes "2.5".
  while (n.find('.') != std::string::npos && (n.back() == '0' || n.back() == '.')) {
    const bool point = n.back() == '.';
    n.pop_back();
    if (point) break;
  }
  // The width is a minimum: a longer number is printed in full and pushes the later columns right.
  std::snprintf(out, size, "%*s", width, n.c_str());
}

int WriteRwDocumentText(int32_t identifier, int32_t number, int width, const LocalPrinterRecord* printer, FILE* file) {
  MESORA_TRACE(-71061);
  RwHeader h{};
  std::vector<uint8_t> bytes;
  if (!file || !FindDocument(kInternalIssue, identifier, number, h, bytes, sizeof(RwLine))) return 1;
  const int w = width > 0 ? width : kDefaultWidth;
  DocumentText t(printer, file);
  t.Text("RW\n");
  t.Text("Numer: %s\n", h.numberText);
  t.Text("\nData: %s\n", h.documentDate);
  t.Text("Opis:\n%s\nPrzeznaczenie:\n%s\n", h.description, h.destination);
  t.Rule('-', w);
  std::vector<std::pair<int, double>> vat;
  for (const RwLine& l : LinesOf<RwLine>(bytes)) {
    // Lines without quantity are left out of the list and so out of the VAT table below it.
    if (l.quantity == 0) continue;
    WriteItem(t, l.name, l.quantity, l.unit, l.price, l.value, w);
    // The unary plus makes a plain value of each field; emplace_back takes references, which
    // cannot bind to a field of a packed record.
    vat.emplace_back(+l.vatCode, +l.value);
  }
  WriteVatTable(t, VatRows(vat), w);
  t.Raw("\n\n");
  t.Rule('.', w);
  // Centres the six letters of "podpis": at w = 40 there are 17 spaces before them.
  t.Text("%*s%s\n", (w - 6) / 2, "", "podpis");
  t.Raw("\n");
  return t.ok() ? 0 : 1;
}

int WriteReturnDocumentText(int32_t identifier, int32_t number, const LocalPrinterRecord* printer, FILE* file) {
  MESORA_TRACE(-71062);
  ReturnHeader h{};
  std::vector<uint8_t> bytes;
  if (!file || !FindDocument(kReceiptReturn, identifier, number, h, bytes, sizeof(ReturnLine))) return 1;
  DocumentText t(printer, file);
  t.Text("Zwrot\n");
  t.Text("Numer: %s\n", h.numberText);
  if (h.description[0]) t.Text("Przyczyna zwrotu:\n%s\n\n", h.description);
  t.Text("\nData: %s\n", h.documentDate);
  t.Rule('-', kReturnWidth);
  std::vector<std::pair<int, double>> vat;
  for (const ReturnLine& l : LinesOf<ReturnLine>(bytes)) {
    if (l.quantity == 0) continue;
    char qty[32];
    FormatQuantity(qty, sizeof qty, l.quantity, 7);
    t.Text("%s\n", l.name);
    t.Text("%s%5.5s*%10.2f%13.2f\n", qty, l.unit, l.price / 10000.0, l.value / 10000.0);
    t.Rule('-', kReturnWidth);
    vat.emplace_back(+l.vatCode, +l.value);
  }
  VatRow total;
  // Only the totals are printed, but they are summed from the rows per code, so VAT is still
  // rounded once per rate, as on the other documents.
  for (const auto& [code, row] : VatRows(vat)) total.net += row.net, total.vat += row.vat, total.gross += row.gross;
  t.Text("Razem %10.2f%10.2f %9.2f\n", total.net / 10000.0, total.vat / 10000.0, total.gross / 10000.0);
  t.Raw("\n\n");
  t.Rule('.', kReturnWidth);
  t.Text("           Nazwisko i imię\n");
  t.Raw("\n\n\n\n\n\n\n");
  return t.ok() ? 0 : 1;
}

int WriteSalesDocumentText(int32_t identifier, int32_t number, int kind, int width, int printFlags,
                           const LocalPrinterRecord* printer, FILE* file) {
  MESORA_TRACE(-71063);
  SalesHeader h{};
  std::vector<uint8_t> bytes;
  if (!file || !FindDocument(kind, identifier, number, h, bytes, sizeof(SalesLine))) return 1;
  const int w = width > 0 ? width : kDefaultWidth;
  DocumentText t(printer, file);
  const bool invoice = IsInvoiceKind(kind);
  // Any kind that is neither an invoice nor a WZ gets the title "Paragon".
  t.Text("%s\n", invoice ? "Faktura VAT" : kind == kDeliveryNote ? "WZ - wydanie zewnętrzne" : "Paragon");
  t.Text("Numer: %s\n", invoice ? h.invoiceNumberText : h.numberText);
  t.Text("\nData wystawienia: %s\nData sprzedaży: %s\n", h.documentDate, h.saleDate);
  // Address and NIP depend on the name: without a customer name the whole buyer block is missing.
  if (h.customerName[0]) {
    t.Text("Nabywca:\n%s\n", h.customerName);
    if (h.customerAddress[0]) t.Text("%s\n", h.customerAddress);
    if (h.nip[0]) t.Text("NIP: %s\n", h.nip);
  }
  t.Rule('-', w);
  std::vector<std::pair<int, double>> vat;
  for (const SalesLine& l : LinesOf<SalesLine>(bytes)) {
    // Unlike on an RW, a line with no quantity stays when it has a value; it would otherwise be
    // missing from the VAT table.
    if (l.quantity == 0 && l.value == 0) continue;
    if ((printFlags & kNoZeroLines) && IsZeroAmount(l.value)) continue;
    WriteItem(t, l.name, l.quantity, l.unit, l.netPrice, l.value, w);
    vat.emplace_back(+l.vatCode, +l.value);
  }
  WriteVatTable(t, VatRows(vat), w);
  // The amount to pay comes from the document header and not from the lines printed above.
  t.Text("\nDo zapłaty: %.2f\n", hostdoc::DocumentValue(h) / 10000.0);
  if (h.orderInfo[0]) t.Text("%s\n", h.orderInfo);
  t.Raw("\n");
  return t.ok() ? 0 : 1;
}

int PrintSalesDocument(int32_t identifier, int32_t number, int kind, int operatorNumber, int deliveryWord,
                       int printFlags, int invoiceToReceipt, int fromHandheld, const OrderHeaderRecord* bill) {
  MESORA_TRACE(-71064);
  // The station's option can only add the bit; a caller that already set it keeps it.
  if (COpcjeOgolne().Data().local.printOptions & kNoZeroLines) printFlags |= kNoZeroLines;
  uint16_t role = 0;
  if (IsInvoiceKind(kind)) role = invoiceToReceipt ? kRoleReceiptInvoice : kRoleInvoice;
  else if (kind == kReceipt) role = kRoleReceipt;
  else if (kind == kDeliveryNote) role = kRoleDeliveryNote;
  const int copies = kind == kReceipt ? 1 : 2;
  // A receipt paid in cash opens the cash drawer with its first copy
  // (not for a handheld, which is not at the drawer).
  bool drawer = kind == kReceipt && bill && !fromHandheld && std::fabs(bill->Gotowka) >= 0.1;
  return PrintDocumentCopies(
      role, copies, operatorNumber, deliveryWord, true, fromHandheld ? PreviewFromHandheld : PreviewFirstCopy,
      [&](const LocalPrinterRecord* r, FILE* f, int copy) {
        // Runs inside the text callback, so the drawer opens only when a matching printer exists.
        // Copies are counted from 0 on each printer, and clearing the flag keeps a second printer
        // from opening it again.
        if (copy == 0 && drawer) {
          HostOpenCashDrawer();
          drawer = false;
        }
        return WriteSalesDocumentText(identifier, number, kind, LineWidthOf(r), printFlags, r, f);
      });
}

int PrintRwDocument(int32_t identifier, int32_t number, int kind, int operatorNumber, int, const OrderHeaderRecord*) {
  MESORA_TRACE(-71065);
  (void)kind;
  // Passes false for printerCodePage, so RenderDocument gets -1 instead of the printer's
  // polishStandard, which sales documents use.
  return PrintDocumentCopies(
      kRoleInternalIssue, 1, operatorNumber, 0, false, PreviewFirstCopy,
      [&](const LocalPrinterRecord* r, FILE* f, int) { return WriteRwDocumentText(identifier, number, LineWidthOf(r), r, f); });
}

int PrintReturnDocument(int32_t identifier, int32_t number, int kind, int operatorNumber, int,
                        const OrderHeaderRecord*) {
  MESORA_TRACE(-71066);
  (void)kind;
  return PrintDocumentCopies(
      kRoleReturn, 1, operatorNumber, 0, false, PreviewFirstCopy,
      [&](const LocalPrinterRecord* r, FILE* f, int) { return WriteReturnDocumentText(identifier, number, r, f); });
}

int PrintDocumentOnSystemPrinter(int32_t identifier, int kind, int invoiceToReceipt, const WaiterRecord* op) {
  MESORA_TRACE(-71067);
  int16_t options = 0, second = 0, third = 0;
  ReadSystemPrinterOptions(&options, &second, &third);
  int16_t bit = 0;
  if (kind == kReceipt) bit = 1;
  else if (kind == kDeliveryNote) bit = 8;
  else if (IsInvoiceKind(kind)) bit = invoiceToReceipt ? 32 : 2;
  // With options 9 (1 + 8) receipts and WZ go to the host, while an invoice answers -1. That
  // differs from the host's 0, so the caller can tell "not asked for" from "not printed".
  if (!bit || !(options & bit)) return -1;
  return HostPrintDocument(identifier, kind, options & 1, op ? op->name : "", op ? op->number : 0);
}

}  // namespace mesora
