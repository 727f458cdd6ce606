// The closed-bills browser's host side: a stored sales document fiscalised
// again on the fiscal printers, and the names of the closed records'
// document kinds.
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "host/lodrik/documents/documents_store.h"
#include "host/lodrik/devices/fiscal_shared.h"
#include "host/lodrik/core/lodrik.h"
#include "hostapi/document_records.h"
#include "hostapi/fiscal_records.h"
#include "hostapi/lodrik_exports.h"

namespace lodrik {
namespace {

using namespace hostdoc;

constexpr uint16_t kStoredFiscalised = 0x800;

std::mutex g_mutex;
struct Fiscalized {
  int documentRegister;
  int32_t identifier;
};
// Grows by one entry for each document that HostFiscalizeDocument printed;
// HostMarkDocumentFiscalised changes the stored flag without adding here. Guarded by g_mutex.
std::vector<Fiscalized> g_fiscalized;

// The printer's rate letter of a VAT code (as the module's receipts do).
char VatLetter(int code) { return code == 33 ? 'A' : code == 18 ? 'B' : code == 5 ? 'C' : 'D'; }

}  // namespace

// The names of the closed records' document kinds (UTF-8; the caller
// converts them).
const char* ClosedDocumentKindName(int kind) {
  // The position is the kind: 0 gives an empty name, 11 the last one, and a number outside 0 to 11
  // gives "?".
  static const char* const kNames[] = {"",         "Paragon",    "Faktura",     "RW",
                                       "WZ",       "Fakt.par.",  "Zwrot",       "KP/KW",
                                       "RW Hotel", "Stan Pocz.", "RW surowiec", "RW fak.ogólna"};
  return kind >= 0 && kind < static_cast<int>(sizeof kNames / sizeof kNames[0]) ? kNames[kind] : "?";
}

// Answers 0 when printed, 1 when the printer call failed, 2 when the document is of another kind,
// not found or without positions, and 3 when it already carries the fiscalised flag. Mode 2 passes
// over that flag.
int HostFiscalizeDocument(int documentRegister, int32_t identifier, int mode, int, int, int variant) {
  if (documentRegister != kReceipt && documentRegister != kInvoice && documentRegister != kDeliveryNote) {
    fiscal::SetLastError("Dokumentu tego rodzaju nie można fiskalizować");
    return 2;
  }
  std::vector<uint8_t> bytes;
  std::vector<std::vector<uint8_t>> lines;
  if (!ReadStoredDocument(documentRegister, identifier, &bytes, &lines) || bytes.size() < sizeof(SalesHeader)) {
    fiscal::SetLastError("Nie znaleziono dokumentu");
    return 2;
  }
  SalesHeader header;
  std::memcpy(&header, bytes.data(), sizeof header);
  if ((header.flags & kStoredFiscalised) && mode != 2) {
    fiscal::SetLastError("Dokument był już fiskalizowany");
    return 3;
  }
  TransactionRecord t{};
  // Both printers: those of the two that are defined.
  const bool both = variant == 9, mainDefined = HostFiscalPrinterDefined(0) != 0,
             auxDefined = HostFiscalPrinterDefined(1) != 0;
  // Variant 5 takes the auxiliary printer and variant 9 both. With 9 and only the main printer
  // defined the receipt goes to the main one, with only the auxiliary defined to that one. Other
  // variants take the main printer.
  t.flags = variant == 5 || (both && !mainDefined) ? kTransactionAuxiliaryPrinter
            : both && auxDefined                 ? kTransactionMainPrinter | kTransactionAuxiliaryPrinter
                                                 : kTransactionMainPrinter;
  t.documentKind = documentRegister;
  t.documentNumber = header.number;
  double total = 0;
  for (const auto& raw : lines) {
    if (t.lineCount >= kTransactionLines) break;
    SalesLine l;
    std::memcpy(&l, raw.data(), sizeof l);
    if (l.quantity == 0) continue;
    TransactionLine& out = t.lines[t.lineCount++];
    std::strncpy(out.name, l.name, sizeof out.name - 1);
    out.vat = VatLetter(l.vatCode);
    out.quantity = l.quantity;
    // Money is in ten-thousandths, so this rounds to a hundredth: 12345 becomes 12300.
    out.value = std::round(l.value / 100.0) * 100.0;
    // The price is worked back from the rounded value so that price times quantity agrees with it:
    // 12300 for a quantity of 1500 (1.5 pieces) gives 8200.
    out.price = l.quantity ? out.value * 1000.0 / l.quantity : 0;
    total += out.value;
  }
  if (t.lineCount == 0) {
    fiscal::SetLastError("Dokument nie ma pozycji");
    return 2;
  }
  t.total = total;
  t.card = header.card;
  t.voucher = header.voucher;
  t.cheque = header.cheque;
  // Cash is what the other three payments leave of the total: 100000 with 60000 by card leaves
  // 40000. When they exceed the total, the next line makes it zero.
  t.cash = total - t.card - t.voucher - t.cheque;
  if (t.cash < 0) t.cash = 0;
  t.paid = total;
  if (HostPrintFiscalReceipt(documentRegister, 0, 0, &t, 0, -1) != 0) return 1;
  // The flag is set only after the receipt was printed, so a failed print leaves the document open
  // to another try without mode 2.
  ChangeStoredDocumentFlags(documentRegister, identifier, kStoredFiscalised);
  std::lock_guard lock(g_mutex);
  g_fiscalized.push_back({documentRegister, identifier});
  return 0;
}

int HostMarkDocumentFiscalised(int documentRegister, int32_t identifier, int fiscalised) {
  if (documentRegister != kReceipt && documentRegister != kInvoice && documentRegister != kDeliveryNote) return -1;
  const bool done = fiscalised ? ChangeStoredDocumentFlags(documentRegister, identifier, kStoredFiscalised)
                               : ChangeStoredDocumentFlags(documentRegister, identifier, 0, kStoredFiscalised);
  return done ? 0 : -1;
}

// Reports how many documents are listed and, through the pointers, the latest one. With an empty
// list the outputs are left untouched; clearing comes after the reading.
int HostTestFiscalizedDocuments(int clear, int* documentRegister, int32_t* identifier) {
  std::lock_guard lock(g_mutex);
  const int n = static_cast<int>(g_fiscalized.size());
  if (n > 0) {
    if (documentRegister) *documentRegister = g_fiscalized.back().documentRegister;
    if (identifier) *identifier = g_fiscalized.back().identifier;
  }
  if (clear) g_fiscalized.clear();
  return n;
}

}  // namespace lodrik
