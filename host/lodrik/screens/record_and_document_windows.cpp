// The host's record chooser, descriptions editor and sales document view
// as windows a person uses: host templates run by the dialog runtime (the
// lists through the host's list window, HostChooseListRow).
#include "host/lodrik/screens/record_and_document_windows.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "host/lodrik/documents/documents_store.h"
#include "hostapi/document_records.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/register_descriptor.h"
#include "hostapi/trubek.h"

namespace lodrik {
namespace {

std::string Local(const char* utf8) { return ConvertText(trubek::kUtf8, trubek::kMazovia, utf8); }

// A fixed-size text field of a raw record: the text ends at the first zero byte or after `size`
// bytes, so a field filled to its last byte needs no terminator. A record too short to hold the
// whole field gives an empty text instead of a read past its end.
std::string TextAt(const std::vector<uint8_t>& record, std::size_t offset, std::size_t size) {
  if (offset + size > record.size()) return {};
  const char* p = reinterpret_cast<const char*>(record.data() + offset);
  return std::string(p, strnlen(p, size));
}

// Copies the value out bytewise, because a field may lie at an offset not aligned for T. A field
// that does not fit in the record reads as zero.
template <typename T>
T ValueAt(const std::vector<uint8_t>& record, std::size_t offset) {
  T v{};
  if (offset + sizeof v <= record.size()) std::memcpy(&v, record.data() + offset, sizeof v);
  return v;
}

// ---- the record chooser: the products of every warehouse ----

constexpr int kProductRegister = 49;
constexpr int kWarehouses = 100;
constexpr std::size_t kProductName = 2, kProductNameSize = 121, kProductNumber = 1022;

// What a list row stands for. The list hands back only a row index, so these are kept in step with
// the texts shown.
struct ProductRow {
  int16_t warehouse = 0;
  int16_t number = 0;
};

}  // namespace

// Lists the products of every warehouse file found and returns 1 with the choice, or 0 when there
// is nothing to show or the list is closed. `id` carries only a product number, so the warehouse
// of the choice is passed back through the host's current warehouse; on 0 neither is changed.
int ChooseProductRecordInWindow(int32_t* id) {
  RegisterDescriptor* d = HostGetRegisterDescriptor(kProductRegister);
  if (!id || !d || d->recordSize <= 0) return 0;
  // The scans go through the product table's current record: it is kept.
  std::vector<uint8_t> kept;
  // Without a current record the copy stays empty, and nothing is put back after the scans.
  if (d->currentRecord)
    kept.assign(static_cast<const uint8_t*>(d->currentRecord), static_cast<const uint8_t*>(d->currentRecord) + d->recordSize);
  ListTextRows list;
  std::vector<ProductRow> products;
  int start = 0;
  for (int w = 0; w < kWarehouses; ++w) {
    char file[300] = {};
    // Warehouse numbers without a register file are passed over, so gaps in the numbering do no
    // harm.
    if (!HostBuildRegisterFileName(w, file, "MMM", ".MGR", 103) || !std::filesystem::exists(file)) continue;
    void* scan = HostOpenRegisterScan(file, d, 4);
    if (!scan) continue;
    while (HostNextRegisterRecord(scan) == 1) {
      // The row is read from a copy of the current record, which the next step of the scan
      // overwrites.
      const std::vector<uint8_t> r(static_cast<const uint8_t*>(d->currentRecord),
                                   static_cast<const uint8_t*>(d->currentRecord) + d->recordSize);
      const auto number = ValueAt<int16_t>(r, kProductNumber);
      if (number <= 0) continue;
      // The list opens on the product the caller already has. The warehouse must match as well,
      // since the same number may occur in several warehouses; with no match the first row is
      // taken.
      if (number == *id && w == *HostCurrentWarehouseRef()) start = static_cast<int>(products.size());
      // Both vectors grow together, after the skip of non-positive numbers, so a row index in one
      // is valid in the other.
      products.push_back({static_cast<int16_t>(w), number});
      list.texts.push_back(std::to_string(w) + "\r" + std::to_string(number) + "\r" +
                           TextAt(r, kProductName, kProductNameSize) + "\r");
    }
    HostCloseRegisterScan(scan);
  }
  // Put back before the list opens, so the caller's current record is in place on a cancel and on
  // an empty result too.
  if (!kept.empty() && d->currentRecord) std::memcpy(d->currentRecord, kept.data(), kept.size());
  if (products.empty()) return 0;
  const int row =
      HostChooseListRow(Local("Wybierz towar").c_str(), Local("r5Mag\rr7Nr\rl-1Nazwa\r").c_str(), &list, 0, start);
  if (row < 0 || static_cast<std::size_t>(row) >= products.size()) return 0;
  const ProductRow& chosen = products[static_cast<std::size_t>(row)];
  *id = chosen.number;
  *HostCurrentWarehouseRef() = chosen.warehouse;
  return 1;
}

// ---- the descriptions editor ----

namespace {

// Three entries of a text (120 characters) and a code (20), as the
// invoices' general descriptions lie in their record.
constexpr int kDescriptionEntries = 3;
constexpr int kDescriptionText = 120, kDescriptionCode = 20;
// Each text and code has one more byte for its terminator: 3 * (120 + 1 + 20 + 1) = 426.
constexpr std::size_t kDescriptionsSize = kDescriptionEntries * (kDescriptionText + 1 + kDescriptionCode + 1);
static_assert(kDescriptionsSize == 426);
// The internal issues' descriptions the host keeps (configuration record).
constexpr int kRwDescriptionsRecord = 9190;

TemplateControl TextField(int id, int x, int y, int width, int length) { return HostTextField(id, x, y, width, length); }

}  // namespace

// Edits the three entries in a copy and stores them only on OK. A null `record` means the host's
// own descriptions, read from and written to the configuration record; otherwise the caller's
// buffer must hold all 426 bytes. `kind` chooses nothing but the title.
int EditDescriptionsInWindow(int kind, void* record) {
  std::vector<uint8_t> edited(kDescriptionsSize, 0);
  const bool own = record == nullptr;
  if (own) HostReadWriteConfigRecord(-1, kRwDescriptionsRecord, edited.data(), static_cast<int>(edited.size()));
  else std::memcpy(edited.data(), record, kDescriptionsSize);
  DialogTemplate t;
  t.id = kEntryTemplate;
  t.title = Local(kind == 1 ? "Opisy rozchodów wewnętrznych RW" : "Opisy ogólne");
  t.width = 76;
  t.controls.push_back(HostLabel(0x4640, 14, 1, 40, "Opis"));
  t.controls.push_back(HostLabel(0x4641, 56, 1, 18, "PKWiU"));
  const char* labels[kDescriptionEntries] = {"VAT podst:", "VAT obniż:", "VAT pozost:"};
  for (int e = 0; e < kDescriptionEntries; ++e) {
    const int y = 2 + e;
    // Three identifiers per entry, following the two headings: entry 0 takes 0x4642 to 0x4644,
    // entry 2 takes 0x4648 to 0x464A. The text goes before the code, as in the record.
    t.controls.push_back(HostLabel(0x4642 + 3 * e, 2, y, 11, labels[e]));
    t.controls.push_back(TextField(0x4643 + 3 * e, 14, y, 40, kDescriptionText));
    t.controls.push_back(TextField(0x4644 + 3 * e, 56, y, 18, kDescriptionCode));
  }
  t.controls.push_back(HostButton(dialogs::kOk, 2, 6, 12, 1, "OK", 0x0D));
  t.controls.push_back(HostButton(dialogs::kCancel, 16, 6, 12, 1, "Anuluj", 0x1B));
  t.height = 8;
  // Leaving here drops the copy, so neither the caller's record nor the stored one is touched.
  if (RunDialogTemplate(t, edited.data(), nullptr) != dialogs::kOk) return dialogs::kCancel;
  // Every text ends inside its field.
  for (int e = 0; e < kDescriptionEntries; ++e) {
    // Entry 2 starts at 284; its text ends at 404 and its code at 425, the last byte of the
    // buffer.
    const std::size_t at = static_cast<std::size_t>(e) * (kDescriptionText + 1 + kDescriptionCode + 1);
    edited[at + kDescriptionText] = 0;
    edited[at + kDescriptionText + 1 + kDescriptionCode] = 0;
  }
  if (own) {
    // A failed write is reported to the caller as a cancel, after the box has told the person.
    if (HostReadWriteConfigRecord(1, kRwDescriptionsRecord, edited.data(), static_cast<int>(edited.size())) <= 0) {
      ShowBox("Uwaga", Local("Nie udało się zapisać opisów"), 0x3C008, 0);
      return dialogs::kCancel;
    }
  } else {
    std::memcpy(record, edited.data(), kDescriptionsSize);
  }
  return dialogs::kOk;
}

// ---- the sales document view ----

namespace {

// Where a kind's header and lines keep what the view shows.
struct DocumentLook {
  int kind;
  const char* name;  // UTF-8
  std::size_t number, date, value;       // header: number text (16), date (8), value
  std::size_t lineValue;                 // line: value (name at 2, quantity at 140 in every kind)
};
// The invoice kinds show their invoice number text, the others their plain number text. A kind
// missing here cannot be shown.
constexpr DocumentLook kLooks[] = {
    {hostdoc::kReceipt, "Paragon", offsetof(hostdoc::SalesHeader, numberText), offsetof(hostdoc::SalesHeader, documentDate),
     offsetof(hostdoc::SalesHeader, value), offsetof(hostdoc::SalesLine, value)},
    {hostdoc::kInvoice, "Faktura VAT", offsetof(hostdoc::SalesHeader, invoiceNumberText),
     offsetof(hostdoc::SalesHeader, documentDate), offsetof(hostdoc::SalesHeader, value), offsetof(hostdoc::SalesLine, value)},
    {hostdoc::kInvoiceForeign, "Faktura", offsetof(hostdoc::SalesHeader, invoiceNumberText),
     offsetof(hostdoc::SalesHeader, documentDate), offsetof(hostdoc::SalesHeader, value), offsetof(hostdoc::SalesLine, value)},
    {hostdoc::kDeliveryNote, "WZ", offsetof(hostdoc::SalesHeader, numberText), offsetof(hostdoc::SalesHeader, documentDate),
     offsetof(hostdoc::SalesHeader, value), offsetof(hostdoc::SalesLine, value)},
    {hostdoc::kInternalIssue, "RW", offsetof(hostdoc::RwHeader, numberText), offsetof(hostdoc::RwHeader, documentDate),
     offsetof(hostdoc::RwHeader, value), offsetof(hostdoc::RwLine, value)},
    {hostdoc::kReceiptReturn, "Zwrot", offsetof(hostdoc::ReturnHeader, numberText),
     offsetof(hostdoc::ReturnHeader, documentDate), offsetof(hostdoc::ReturnHeader, value),
     offsetof(hostdoc::ReturnLine, value)},
};

// Money (scaled by 10,000) and quantities (thousandths) as the screens show them.
std::string Decimal(double v, int digits) {
  // For example 12345 / 10000 with two digits gives "1,23", and a quantity of 1500 / 1000 with
  // three gives "1,500".
  std::string t = Format("%.*f", digits, v);
  for (char& c : t)
    if (c == '.') c = ',';
  return t;
}

}  // namespace

// Shows a stored document as a read-only list, one row per line and a total at the end. False
// means the kind is unknown or the document could not be read; closing the list still gives true.
bool ShowSalesDocumentInWindow(int kind, int32_t identifier) {
  const DocumentLook* look = nullptr;
  for (const DocumentLook& l : kLooks)
    if (l.kind == kind) look = &l;
  std::vector<uint8_t> header;
  std::vector<std::vector<uint8_t>> lines;
  if (!look || !ReadStoredDocument(kind, identifier, &header, &lines)) return false;
  ListTextRows list;
  int n = 0;
  for (const auto& line : lines) {
    list.texts.push_back(std::to_string(++n) + "\r" + TextAt(line, 2, 121) + "\r" +
                         Decimal(ValueAt<int32_t>(line, 140) / 1000.0, 3) + "\r" +
                         Decimal(ValueAt<double>(line, look->lineValue) / 10000.0, 2) + "\r");
  }
  // The total comes from the header, not from adding up the rows. The empty first and third cells
  // keep it under the value column.
  list.texts.push_back("\r" + Local("Razem") + "\r\r" + Decimal(ValueAt<double>(header, look->value) / 10000.0, 2) + "\r");
  const std::string title = Local(look->name) + " " + TextAt(header, look->number, 16) + " " + TextAt(header, look->date, 8);
  HostChooseListRow(title.c_str(), Local("r4Lp\rl-1Nazwa\rr10Ilość\rr12Wartość\r").c_str(), &list, 0, 0);
  return true;
}

}  // namespace lodrik
