// The host's document store: numbering of documents per kind, their totals,
// the stock the documents move (with recipes), contractors, customer cards,
// RW destinations, payment forms and currencies. Headers and contents are
// registers of the data folder (hostapi/document_records.h); every file is written
// whole through the register code (aside, then renamed), so a failed or
// killed write leaves the file as it was.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host/lodrik/documents/documents_store.h"
#include "host/lodrik/callerid/delivery_host.h"
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/dialogs/dialog_host.h"
#include "hostapi/document_records.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {
namespace {

using namespace hostdoc;

// Counters of NUMERY.DAT: document identifiers, and the program's own
// numbering per kind (mode -3 / -4).
constexpr int kDocumentIdCounter = 62200;
// First of six consecutive counters, one for each kind in the list inside
// HostAssignDocumentNumber: 62210 for receipts up to 62215 for receipt returns.
constexpr int kOwnNumberingCounter = 62210;

constexpr int kMaxPath = 260;
constexpr int kContractorRegister = 35;
constexpr size_t kContractorSize = 2048;
constexpr size_t kContractorAccount = 1532;

// Guards the shared state of this process: recipes, scripted answers, names, currencies and
// counters. It is not recursive, so a function that takes it, such as ProducedMoves, must not be
// called with it held. ReadAll and WriteAll do not take it themselves.
std::mutex g_mutex;
// Number of coming content writes that are to fail, set by HostTestFailDocumentStep; each forced
// failure takes one off.
int g_failContentWrite = 0;
int g_failStock = 0;
std::deque<int> g_contractorAnswers;
std::deque<int> g_destinationAnswers;
int g_cardTransactions = 0;
std::map<int, std::string> g_formNames;
std::map<int, std::pair<std::string, double>> g_currencies;

// Orders by warehouse first and then by product, so the same product number in two warehouses can
// have two different recipes.
struct RecipeKey {
  int warehouse, product;
  bool operator<(const RecipeKey& o) const { return warehouse != o.warehouse ? warehouse < o.warehouse : product < o.product; }
};
struct Component {
  int warehouse, product;
  int32_t quantity;  // per 1,000 of the product
};
// An entry always has at least one component: both places that fill the map keep empty recipes
// out, so finding a key is enough to know that the product is produced.
std::map<RecipeKey, std::vector<Component>> g_recipes;

// One stock movement of a document (quantities in thousandths).
#pragma pack(push, 1)
struct Movement {
  uint16_t marker;
  int16_t warehouse;
  int16_t product;
  int16_t kind;
  // Positive into the warehouse, negative out of it; HostTestStock gets the stock by adding these
  // up.
  int32_t quantity;
  int32_t reason;  // 1 production, 2 write-off, 3 return
};
#pragma pack(pop)
// Movements are written to and read from their file as raw bytes, so the packed size is the file's
// record size. Another size would no longer fit the movement files already stored.
static_assert(sizeof(Movement) == 16);

// What production found for the next write-off of this thread.
thread_local std::vector<Movement> t_produced;

// Rounds money to a hundredth of the currency unit, amounts being kept in ten-thousandths. Halves
// go away from zero: 12350 becomes 12400 and -12350 becomes -12400.
double Grosz(double money) { return std::round(money / 100.0) * 100.0; }

bool IsInvoiceKind(int kind) { return kind == kInvoice || kind == kInvoiceForeign; }

// Gives the letters that open a number text. A null also marks a kind this store does not number,
// on which HostAssignDocumentNumber refuses and RecountDocumentStock does nothing.
const char* Prefix(int kind) {
  switch (kind) {
    case kReceipt: return "PAR";
    case kInvoice: return "FV";
    case kInvoiceForeign: return "FVE";
    case kDeliveryNote: return "WZ";
    case kInternalIssue: return "RW";
    case kReceiptReturn: return "ZW";
    default: return nullptr;
  }
}

template <class T>
void CopyText(T& field, const std::string& text) {
  const size_t n = std::min(text.size(), sizeof field - 1);
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, sizeof field - n);
}

// An empty path stands for a name that could not be built; ReadAll then returns no records, the
// same as for an absent file.
std::string RegisterPath(int kind) {
  char name[kMaxPath] = {};
  return HostBuildRegisterFileName(kind, name, "MMM", ".UNR", 'u') ? std::string(name) : std::string();
}

// The records of a register file in file order (an absent file has none).
std::vector<std::vector<uint8_t>> ReadAll(const std::string& path, size_t size) {
  std::vector<std::vector<uint8_t>> out;
  if (path.empty() || access(path.c_str(), F_OK) != 0) return out;
  std::vector<uint8_t> buffer(size, 0);
  RegisterDescriptor d;
  d.recordSize = static_cast<uint16_t>(size);
  // The scan puts each record into this one buffer, so the loop stores a copy per record. The
  // buffer has to stay alive until the scan is closed.
  d.currentRecord = buffer.data();
  void* scan = HostOpenRegisterScan(path.c_str(), &d, 0);
  if (!scan) return out;
  while (HostNextRegisterRecord(scan) == 1) out.push_back(buffer);
  HostCloseRegisterScan(scan);
  return out;
}

// A whole register file written anew (aside and renamed): true when done.
bool WriteAll(const std::string& path, size_t size, const void* records, int32_t count) {
  RegisterDescriptor d;
  d.recordSize = static_cast<uint16_t>(size);
  return HostWriteRegisterFile(path.c_str(), &d, records, count) == 1;
}

bool AppendRecord(const std::string& path, size_t size, const void* record) {
  std::vector<uint8_t> buffer(size, 0);
  RegisterDescriptor d;
  d.recordSize = static_cast<uint16_t>(size);
  d.currentRecord = buffer.data();
  return Nowy_rekord(nullptr, nullptr, nullptr, nullptr, path.c_str(), 0, &d, record, 0) == 0;
}

// A kind that is neither an internal issue nor a receipt return is taken as a sales document, and
// this size is also the record size its register is read with.
size_t HeaderSizeOf(int kind) {
  if (kind == kInternalIssue) return sizeof(RwHeader);
  if (kind == kReceiptReturn) return sizeof(ReturnHeader);
  return sizeof(SalesHeader);
}

int32_t NumberOfHeader(const uint8_t* header, int kind) {
  int32_t n = 0;
  if (kind == kInternalIssue) std::memcpy(&n, header + offsetof(RwHeader, number), 4);
  else if (kind == kReceiptReturn) std::memcpy(&n, header + offsetof(ReturnHeader, number), 4);
  else std::memcpy(&n, header + offsetof(SalesHeader, number), 4);
  return n;
}

// Reads the whole register on each call, so its cost grows with the number of stored documents.
bool NumberTaken(int kind, int32_t number) {
  for (const auto& h : ReadAll(RegisterPath(kind), HeaderSizeOf(kind)))
    if (NumberOfHeader(h.data(), kind) == number) return true;
  return false;
}

// Lines of each document record kind, as the stock sees them.
struct LineView {
  int16_t warehouse, product;
  int32_t quantity;
};
// The layout is told by the record size alone, which works only while the three line structures
// differ in size. False also comes back for a line without product or quantity, so that such a
// line moves no stock.
bool ViewLine(const uint8_t* line, size_t size, LineView& v) {
  if (size == sizeof(SalesLine)) {
    SalesLine l;
    std::memcpy(&l, line, sizeof l);
    v = {l.warehouse, l.product, l.quantity};
  } else if (size == sizeof(RwLine)) {
    RwLine l;
    std::memcpy(&l, line, sizeof l);
    v = {l.warehouse, l.product, l.quantity};
  } else if (size == sizeof(ReturnLine)) {
    ReturnLine l;
    std::memcpy(&l, line, sizeof l);
    v = {l.warehouse, l.product, l.quantity};
  } else {
    return false;
  }
  return v.product != 0 && v.quantity != 0;
}

size_t LineSizeOfKind(int kind) {
  if (kind == kInternalIssue) return sizeof(RwLine);
  if (kind == kReceiptReturn) return sizeof(ReturnLine);
  return sizeof(SalesLine);
}

// The movements lie beside the content file, for example "X.PAR" and "X.PAR.MAG". The existence of
// the second file is the sign that the document has already moved its stock.
std::string MovementPathOf(const std::string& contentPath) { return contentPath + ".MAG"; }

// Nothing is read: the answer is 1 when the path exists and 0 when it does not.
int32_t ReadNamedFile(const char* path) { return access(path, F_OK) == 0 ? 1 : 0; }

}  // namespace

// ---- identifiers and numbers ----

int HostNewDocumentId() {
  const int n = HostNextNumber(kDocumentIdCounter);
  return n > 0 ? n : -1;
}

int HostNewDocumentIdOnce(const char* owner) {
  const int n = HostNextNumberOnce(kDocumentIdCounter, owner);
  return n > 0 ? n : -1;
}

int HostGiveBackDocumentId(const char* owner, int identifier) {
  return HostGiveBackNumber(kDocumentIdCounter, owner, identifier);
}

// Mode 3 settles a free number in the header, mode 2 writes the number's text, and -3 or -4 write
// a text from the program's own numbering. The result is the number used, or -1. The descriptor's
// record size must be that of the kind's header, since the fields are reached by byte offsets.
int HostAssignDocumentNumber(RegisterDescriptor* descriptor, int kind, void* header, int mode, int) {
  if (!descriptor || !header || !Prefix(kind)) return -1;
  const size_t size = descriptor->recordSize;
  if (size != HeaderSizeOf(kind)) return -1;
  auto* bytes = static_cast<uint8_t*>(header);
  // Where the number, its text and the document date are.
  size_t numberAt, textAt, textSize, dateAt;
  if (kind == kInternalIssue) {
    numberAt = offsetof(RwHeader, number), textAt = offsetof(RwHeader, numberText);
    textSize = sizeof(RwHeader::numberText), dateAt = offsetof(RwHeader, documentDate);
  } else if (kind == kReceiptReturn) {
    numberAt = offsetof(ReturnHeader, number), textAt = offsetof(ReturnHeader, numberText);
    textSize = sizeof(ReturnHeader::numberText), dateAt = offsetof(ReturnHeader, documentDate);
  } else {
    numberAt = offsetof(SalesHeader, number);
    // Invoices get their text in a field of their own and leave numberText as it was.
    textAt = IsInvoiceKind(kind) ? offsetof(SalesHeader, invoiceNumberText) : offsetof(SalesHeader, numberText);
    textSize = sizeof(SalesHeader::numberText), dateAt = offsetof(SalesHeader, documentDate);
  }
  int32_t number = 0;
  std::memcpy(&number, bytes + numberAt, 4);
  // The field is cleared before the text goes in, and the text is cut one byte short of the field,
  // so it always ends in a zero and keeps nothing of a longer earlier text.
  auto putText = [&](const std::string& text) {
    const size_t n = std::min(text.size(), textSize - 1);
    std::memset(bytes + textAt, 0, textSize);
    std::memcpy(bytes + textAt, text.data(), n);
  };
  if (mode == 3) {
    // A positive number already in the header is kept if no stored document has it. Otherwise
    // numbers are drawn until one is free: with 7 and 8 stored and the counter giving 7 next, the
    // document gets 9. The limit on tries keeps a counter far behind the register from looping on.
    for (int tries = 0; number <= 0 || NumberTaken(kind, number); ++tries) {
      if (tries > 1000) return -1;
      number = HostNextNumber(kind);
      if (number <= 0) return -1;
    }
    std::memcpy(bytes + numberAt, &number, 4);
    return number;
  }
  if (mode == 2) {
    // The text needs a number, so one is drawn when the header has none. Unlike mode 3, this does
    // not look whether the number is already in the register.
    if (number <= 0) {
      number = HostNextNumber(kind);
      if (number <= 0) return -1;
      std::memcpy(bytes + numberAt, &number, 4);
    }
    // The tenth byte stays zero and ends the date even when all nine copied bytes are filled. For
    // an empty date today is used in the text, while the header's own date field is left as it is.
    char date[10] = {};
    std::memcpy(date, bytes + dateAt, 9);
    if (!date[0]) HostTodayDate(date);
    char text[40];
    // The first two characters of the date are taken as the year: invoice 12 with a date starting
    // with "25" gives "FV 12/2025".
    std::snprintf(text, sizeof text, "%s %d/20%.2s", Prefix(kind), number, date);
    putText(text);
    return number;
  }
  if (mode == -3 || mode == -4) {
    int index = 0;
    // The place in this list picks the counter, so changing the order would let kinds continue
    // each other's numbering. A delivery note is at place 3 and uses 62213.
    for (int k : {kReceipt, kInvoice, kInvoiceForeign, kDeliveryNote, kInternalIssue, kReceiptReturn}) {
      if (k == kind) break;
      ++index;
    }
    const int own = HostNextNumber(kOwnNumberingCounter + index);
    if (own <= 0) return -1;
    char text[40];
    // For example "PAR/M/2/15" for station 2 and its own number 15. Only the text is written; the
    // header's number field is not changed, and the own number is returned.
    std::snprintf(text, sizeof text, "%s/M/%d/%d", Prefix(kind), HostStationNumber(), own);
    putText(text);
    return own;
  }
  return -1;
}

// Rounds to the nearest multiple of unit: 1234 with unit 50 is 24.68 units, so 25 of them, 1250. A
// unit of zero or less counts as 1, which also avoids a division by zero.
double HostRoundToUnit(double value, int unit) {
  if (unit <= 0) unit = 1;
  return std::round(value / unit) * unit;
}

double HostFromThousandths(int32_t value) { return value / 1000.0; }

int HostRegisterForCode(int kind) {
  switch (kind) {
    case kInvoice: return 812;
    case kInvoiceForeign: return 808;
    case kDeliveryNote: return kDeliveryNoteContent;
    default: return 0;
  }
}

// ---- totals ----

namespace {

// A code outside the table is counted under the last one, so that the amount is not lost from the
// totals. The entry is copied out and back, which works whatever the alignment of the caller's
// header.
void AddVat(VatTotal* totals, int code, double gross) {
  if (code < 0 || code >= kVatCodes) code = kVatCodes - 1;
  VatTotal t;
  std::memcpy(&t, &totals[code], sizeof t);
  t.gross += gross;
  std::memcpy(&totals[code], &t, sizeof t);
}

// The VAT of each code from its gross total (the tax is taken from the
// total of a rate, not line by line).
void FinishVat(VatTotal* totals, double* vatSum, double* netSum) {
  for (int code = 0; code < kVatCodes; ++code) {
    VatTotal t;
    std::memcpy(&t, &totals[code], sizeof t);
    const double rate = HostVatRate(code);
    // The tax is contained in the gross amount: 123000 at 23 percent gives 123000 * 23 / 123 =
    // 23000, leaving 100000 net.
    t.vat = Grosz(t.gross * rate / (100.0 + rate));
    // Taking net as the difference, not rounding it separately, keeps net plus tax equal to gross
    // for each code.
    t.net = t.gross - t.vat;
    std::memcpy(&totals[code], &t, sizeof t);
    // The sums are added to what the caller passes, so they must start at zero; null leaves one
    // out, as HostCompleteReturn does.
    if (vatSum) *vatSum += t.vat;
    if (netSum) *netSum += t.net;
  }
}

// The quantity is in thousandths: 1500 at 33300 makes 49950, rounded to 50000. Despite the price's
// name, HostCompleteDocument counts the result as gross. The value is also stored in the line, so
// callers working on a copy must write the line back.
double SalesLineValue(SalesLine& l) {
  l.value = Grosz(static_cast<double>(l.quantity) * l.netPrice / 1000.0);
  return l.value;
}

}  // namespace

// The line's value is worked out anew and written back in any case; add only decides whether it
// also goes into the header. The same line added twice counts twice there, until
// HostCompleteDocument sums everything again from zero.
int HostAddDocumentItem(int, void* line, void* header, int add) {
  if (!line || !header) return -1;
  SalesLine l;
  std::memcpy(&l, line, sizeof l);
  const double value = SalesLineValue(l);
  std::memcpy(line, &l, sizeof l);
  if (add) {
    SalesHeader h;
    std::memcpy(&h, header, sizeof h);
    h.value += value;
    std::memcpy(header, &h, sizeof h);
  }
  return 0;
}

int HostEndDocumentItems(void* header) { return header ? 0 : -1; }

// Works everything out from the lines, starting at zero, so calling it again gives the same
// totals. Lines get their values rewritten as well. A count of 0 is allowed with null lines and
// leaves a header whose totals are zero.
int HostCompleteDocument(void* lines, int count, void* header, int, int) {
  if (!header || (count > 0 && !lines) || count < 0) return -1;
  SalesHeader h;
  std::memcpy(&h, header, sizeof h);
  std::memset(h.vat, 0, sizeof h.vat);
  h.value = h.vatValue = h.netValue = 0;
  for (int i = 0; i < count; ++i) {
    auto* at = static_cast<uint8_t*>(lines) + static_cast<size_t>(i) * sizeof(SalesLine);
    SalesLine l;
    std::memcpy(&l, at, sizeof l);
    const double value = SalesLineValue(l);
    std::memcpy(at, &l, sizeof l);
    if (value == 0) continue;
    h.value += value;
    AddVat(h.vat, l.vatCode, value);
  }
  double vat = 0, net = 0;
  FinishVat(h.vat, &vat, &net);
  h.vatValue = vat;
  h.netValue = net;
  std::memcpy(header, &h, sizeof h);
  return 0;
}

int HostFinishDocument(void* header, int, void* lines, int count) { return header && (lines || count == 0) ? 0 : -1; }

// The discount is an amount of money, not a percentage. Lines are changed in a copy and written
// back at the end; header totals are not touched, so HostCompleteDocument has to follow for them
// to agree.
int HostApplyDocumentDiscount(void* lines, int count, double discount) {
  if (count <= 0 || !lines || discount == 0) return 0;
  std::vector<SalesLine> ls(static_cast<size_t>(count));
  std::memcpy(ls.data(), lines, ls.size() * sizeof(SalesLine));
  double total = 0;
  for (SalesLine& l : ls) total += SalesLineValue(l);
  // Without a positive total there is nothing to spread the discount over, and the shares below
  // would divide by zero.
  if (total <= 0) return 0;
  // Spread by value; the price of each line lowered by its share.
  double left = discount;
  int last = -1;
  // Finds the last line that can carry a share. It takes whatever is left, so that the rounded
  // shares add up to the discount: 10000 over three lines of equal value gives 3300, 3300 and
  // 3400.
  for (int i = 0; i < count; ++i)
    if (ls[static_cast<size_t>(i)].value > 0 && ls[static_cast<size_t>(i)].quantity != 0) last = i;
  for (int i = 0; i <= last; ++i) {
    SalesLine& l = ls[static_cast<size_t>(i)];
    if (l.value <= 0 || l.quantity == 0) continue;
    const double share = i == last ? left : Grosz(discount * l.value / total);
    left -= share;
    // The share of the whole line is turned into a share of one piece: 3400 off a line with
    // quantity 2000 lowers its price by 1700. The price is rounded before the line's value is
    // worked out from it again.
    l.netPrice = Grosz(l.netPrice - share * 1000.0 / l.quantity);
    SalesLineValue(l);
  }
  std::memcpy(lines, ls.data(), ls.size() * sizeof(SalesLine));
  return 0;
}

int HostPrepareReturnLine(int, void* line, int) {
  if (!line) return -1;
  ReturnLine l;
  std::memcpy(&l, line, sizeof l);
  l.value = Grosz(static_cast<double>(l.quantity) * l.price / 1000.0);
  std::memcpy(line, &l, sizeof l);
  return 0;
}

int HostCancelDocument(int, int, int, int, int) { return 0; }

// The counterpart of HostCompleteDocument for receipt returns, with their own header and line
// layout. It too starts from zero and rewrites the lines' values.
int HostCompleteReturn(void* lines, int count, void* header) {
  if (!header || (count > 0 && !lines) || count < 0) return -1;
  ReturnHeader h;
  std::memcpy(&h, header, sizeof h);
  std::memset(h.vat, 0, sizeof h.vat);
  h.value = 0;
  for (int i = 0; i < count; ++i) {
    auto* at = static_cast<uint8_t*>(lines) + static_cast<size_t>(i) * sizeof(ReturnLine);
    // The value must be stored in the caller's line before the line is copied out below, because
    // the sums are taken from that copy.
    HostPrepareReturnLine(0, at, 0);
    ReturnLine l;
    std::memcpy(&l, at, sizeof l);
    if (l.value == 0) continue;
    h.value += l.value;
    AddVat(h.vat, l.vatCode, l.value);
  }
  FinishVat(h.vat, nullptr, nullptr);
  h.registerValue = h.value;
  std::memcpy(header, &h, sizeof h);
  return 0;
}

int HostFinishReturn(void* header, void* lines, int count) { return header && (lines || count == 0) ? 0 : -1; }

int HostAddRwItem(void* line, void* header) { return line && header ? 0 : -1; }

// Adds up the values the lines already have, without working them out from price and quantity as
// the sales and return totals do. The lines are not changed, and no VAT is kept.
int HostCompleteRw(void* lines, int count, void* header) {
  if (!header || (count > 0 && !lines) || count < 0) return -1;
  RwHeader h;
  std::memcpy(&h, header, sizeof h);
  h.value = 0;
  for (int i = 0; i < count; ++i) {
    RwLine l;
    std::memcpy(&l, static_cast<uint8_t*>(lines) + static_cast<size_t>(i) * sizeof(RwLine), sizeof l);
    h.value += l.value;
  }
  std::memcpy(header, &h, sizeof h);
  return 0;
}

// ---- content files and stock ----

int Zachowaj_malloc(FILE* file, RegisterDescriptor* descriptor, const void* records, int32_t count) {
  // A count of 0 is valid and passes without records. The result is the number of records written,
  // so 0 means success with nothing to store and only -1 a failure.
  if (!file || !descriptor || descriptor->recordSize == 0 || count < 0 || (count > 0 && !records)) return -1;
  {
    std::lock_guard lock(g_mutex);
    // A forced failure is used up before any file is touched, so the content on disk is then still
    // the earlier one. The block ends the lock before the real writing starts.
    if (g_failContentWrite > 0) {
      --g_failContentWrite;
      return -1;
    }
  }
  // The open file serves only to learn its name: the records are not written through the handle,
  // but by WriteAll to a whole new file under that name.
  const char* name = HostGetOpenFileName(file);
  if (!name) return -1;
  const std::string path = name;
  if (!WriteAll(path, descriptor->recordSize, records, count)) return -1;
  return count;
}

// The close call takes the address of a pointer, so it gets that of a local copy and the caller's
// own pointer is left alone. A null file counts as closed.
int do_fclose_like(FILE* file) {
  if (!file) return 0;
  FILE* f = file;
  return HostCloseRegisterFiles(0, nullptr, &f, nullptr);
}

// Removes the content together with its movements. If the movements stayed behind,
// HostWriteOffDocument would take the stock of a document stored again under this name as already
// moved. The second file is tried even when the first could not be deleted.
int HostDiscardDocumentContent(const char* fileName) {
  if (!fileName || !*fileName) return -1;
  int failures = 0;
  for (const std::string& p : {std::string(fileName), MovementPathOf(fileName)}) {
    const int r = HostDeleteRegisterFile(0, p.c_str(), 0);
    if (r < 0) ++failures;
  }
  return failures ? -1 : 0;
}

namespace {
// The general settings' "Produkuj na bieżąco towary, na które są
// receptury": bit 0 of the 16-bit field at byte 605 of the general
// settings record (table 64), as stored.
constexpr int kGeneralSettingsTable = 64;
constexpr size_t kProductionOptionOffset = 605;
// Whatever keeps the option from being read (a failed sync, no descriptor, a record too short)
// counts as switched off, so goods are then only written off.
bool ProducesAsSold() {
  if (HostSyncSettingsRecord(-1) != 0) return false;
  RegisterDescriptor* d = HostGetRegisterDescriptor(kGeneralSettingsTable);
  const uint8_t* record = d ? static_cast<const uint8_t*>(HostInitRegisterBuffer(d, 255)) : nullptr;
  // The two bytes read below end at byte 607, so a shorter record must be turned away first.
  if (!record || d->recordSize < kProductionOptionOffset + 2) return false;
  uint16_t option = 0;
  std::memcpy(&option, record + kProductionOptionOffset, sizeof option);
  return (option & 1) != 0;
}
}  // namespace

namespace {

// The recipes the host program is started with (ORVANTA_RECIPES: recipes
// separated by ';', each "warehouse:product=warehouse:product:quantity"
// with its components separated by ','; quantities in thousandths of one
// piece of the product), taken once into the recipes. A recipe that does
// not read so is left out whole.
void TakeRecipesOfSetting() {
  // The caller must hold g_mutex, since neither this flag nor g_recipes is protected here. The
  // setting is read once, at the first need, and later changes of it have no effect.
  static bool taken = false;
  if (taken) return;
  taken = true;
  const char* setting = std::getenv("ORVANTA_RECIPES");
  if (!setting) return;
  std::string all(setting);
  // A missing separator makes find return its largest value, which min turns into the end of the
  // text. Moving one past the end then finishes the loop, also for an empty setting.
  for (size_t at = 0; at <= all.size();) {
    const size_t end = std::min(all.find(';', at), all.size());
    const std::string recipe = all.substr(at, end - at);
    at = end + 1;
    int warehouse = 0, product = 0, used = 0;
    // The count in used is stored only once the "=" has matched, so a zero there tells a recipe
    // that lacks it although both numbers were read.
    if (std::sscanf(recipe.c_str(), "%d:%d=%n", &warehouse, &product, &used) != 2 || used == 0) continue;
    std::vector<Component> components;
    bool whole = true;
    // In "1:5=2:9:250,2:10:30" product 5 of warehouse 1 takes 250 thousandths of product 9 and 30
    // of product 10, both from warehouse 2. The first component that does not read ends the loop.
    for (size_t c = static_cast<size_t>(used); c <= recipe.size() && whole;) {
      const size_t stop = std::min(recipe.find(',', c), recipe.size());
      int w = 0, p = 0, q = 0, read = 0;
      // The length comparison demands that the component was read to its end: "2:9:250x" yields
      // three numbers but is refused because of the "x".
      whole = std::sscanf(recipe.substr(c, stop - c).c_str(), "%d:%d:%d%n", &w, &p, &q, &read) == 3 &&
              read == static_cast<int>(stop - c) && q > 0;
      if (whole) components.push_back({w, p, q});
      c = stop + 1;
    }
    // A product named twice gets its last valid recipe, since the assignment replaces the earlier
    // one.
    if (whole && !components.empty()) g_recipes[{warehouse, product}] = components;
  }
}

}  // namespace

namespace {

// What production makes of the lines (the recipes' products in, their
// components out): nothing without the production option.
std::vector<Movement> ProducedMoves(int kind, const uint8_t* lines, int count) {
  std::vector<Movement> moves;
  // Asked before g_mutex is taken, so no settings are read under the lock.
  if (!ProducesAsSold()) return moves;
  const size_t size = LineSizeOfKind(kind);
  std::lock_guard lock(g_mutex);
  TakeRecipesOfSetting();
  for (int i = 0; i < count; ++i) {
    LineView v;
    // Lines with a negative quantity are not produced; AddWriteOffMoves still handles them.
    if (!ViewLine(lines + static_cast<size_t>(i) * size, size, v) || v.quantity <= 0) continue;
    auto it = g_recipes.find({v.warehouse, v.product});
    if (it == g_recipes.end()) continue;
    // The product comes in here and goes out again in AddWriteOffMoves, so a produced sale leaves
    // the product's stock level and lowers that of its components.
    moves.push_back({0, v.warehouse, v.product, static_cast<int16_t>(kind), v.quantity, 1});
    // A component of 250 per thousand, for a line quantity of 2000, goes out as -500. Recipes are
    // followed one level deep: a component with a recipe of its own is taken from stock, not
    // produced.
    for (const Component& c : it->second)
      moves.push_back({0, static_cast<int16_t>(c.warehouse), static_cast<int16_t>(c.product),
                       static_cast<int16_t>(kind),
                       -static_cast<int32_t>(std::llround(static_cast<double>(c.quantity) * v.quantity / 1000.0)), 1});
  }
  return moves;
}

// The write-off of the lines (records of size bytes): out, a return's in.
void AddWriteOffMoves(int kind, const uint8_t* lines, size_t size, int count, std::vector<Movement>* moves) {
  // A receipt return brings goods back, so its quantities keep their sign and get reason 3; other
  // kinds have them turned round, with reason 2.
  const int sign = kind == kReceiptReturn ? 1 : -1;
  for (int i = 0; i < count; ++i) {
    LineView v;
    if (!ViewLine(lines + static_cast<size_t>(i) * size, size, v)) continue;
    moves->push_back({0, v.warehouse, v.product, static_cast<int16_t>(kind), sign * v.quantity, sign > 0 ? 3 : 2});
  }
}

}  // namespace

// Works out the production movements but stores nothing: they wait in a variable of this thread
// for HostWriteOffDocument, which must therefore be called next on the same thread. The list is
// emptied first, so that a refused call leaves nothing of an earlier document.
int HostProduceForDocument(int kind, int count, void* lines, const char*, int, int) {
  t_produced.clear();
  if (count < 0 || (count > 0 && !lines)) return -1;
  // Without the production option the goods are only written off.
  t_produced = ProducedMoves(kind, static_cast<const uint8_t*>(lines), count);
  return 0;
}

int HostWriteOffDocument(int kind, RegisterDescriptor* lineDescriptor, void* lines, int count, FILE* contentFile, int,
                         int, int, void*, int, int, int) {
  std::vector<Movement> moves;
  // The waiting movements are taken before any check can return, so they can never end up in
  // another document. After a failure HostProduceForDocument has to be called again before a new
  // try, or the production is missing.
  moves.swap(t_produced);
  if (!lineDescriptor || !contentFile || count < 0 || (count > 0 && !lines)) return -1;
  const char* name = HostGetOpenFileName(contentFile);
  if (!name) return -1;
  const std::string path = MovementPathOf(name);
  // Moved once per document: a second write-off of it finds its movements.
  if (access(path.c_str(), F_OK) == 0) return 0;
  AddWriteOffMoves(kind, static_cast<const uint8_t*>(lines), lineDescriptor->recordSize, count, &moves);
  {
    std::lock_guard lock(g_mutex);
    if (g_failStock > 0) {
      --g_failStock;
      return -1;
    }
  }
  // Production and write-off go into one file in a single write, so neither is stored without the
  // other. The write is made even without movements, as the file itself marks the document as
  // done.
  return WriteAll(path, sizeof(Movement), moves.data(), static_cast<int32_t>(moves.size())) ? 0 : -1;
}

// ---- contractors ----

namespace {
RegisterDescriptor* ContractorDescriptor() {
  RegisterDescriptor* d = HostGetRegisterDescriptor(kContractorRegister);
  if (d) HostInitRegisterBuffer(d, 255);
  return d;
}
}  // namespace

// Looks for the account first in the contractor register and then among the delivery customers; -1
// stands for the contractor last chosen in HostSelectContractor. On success the record is in the
// register's shared buffer, where HostFillDocumentBuyer expects it, so a later load replaces it.
int HostLoadContractor(int number) {
  if (number == -1) number = HostContractorNumberRef();
  if (number <= 0) return 0;
  RegisterDescriptor* d = ContractorDescriptor();
  if (!d || !d->currentRecord) return 0;
  for (const auto& r : ReadAll(RegisterPath(kContractorRegister), kContractorSize)) {
    int32_t account = 0;
    std::memcpy(&account, r.data() + kContractorAccount, 4);
    if (account == number) {
      std::memcpy(d->currentRecord, r.data(), kContractorSize);
      return 1;
    }
  }
  // The delivery customers are contractors of the customer registers.
  return LoadCustomerRecord(number, d->currentRecord) ? 1 : 0;
}

// Takes the buyer from whatever contractor is in the shared buffer, so HostLoadContractor must
// have succeeded before. A buffer without a positive account is refused and the header stays
// unchanged.
int HostFillDocumentBuyer(void* header) {
  RegisterDescriptor* d = ContractorDescriptor();
  if (!header || !d || !d->currentRecord) return -1;
  const auto* c = static_cast<const uint8_t*>(d->currentRecord);
  int32_t account = 0;
  std::memcpy(&account, c + kContractorAccount, 4);
  if (account <= 0) return -1;
  SalesHeader h;
  std::memcpy(&h, header, sizeof h);
  // The contractor record keeps symbol, name, address and NIP where the
  // document header has them.
  std::memcpy(h.customerSymbol, c + offsetof(SalesHeader, customerSymbol), sizeof h.customerSymbol - 1);
  std::memcpy(h.customerName, c + offsetof(SalesHeader, customerName), sizeof h.customerName - 1);
  std::memcpy(h.customerAddress, c + offsetof(SalesHeader, customerAddress), sizeof h.customerAddress - 1);
  std::memcpy(h.nip, c + offsetof(SalesHeader, nip), sizeof h.nip - 1);
  h.contractorAccount = account;
  std::memcpy(header, &h, sizeof h);
  return 0;
}

int HostNoteContractorDocument(int, int, int) { return 0; }

namespace {

// The length is limited to the field, so text that fills it completely without a final zero is
// still read correctly.
std::string Field(const uint8_t* record, std::size_t offset, std::size_t size) {
  const char* p = reinterpret_cast<const char*>(record + offset);
  return std::string(p, strnlen(p, size));
}

// The contractor list in a window: the account chosen, -1 when it was
// closed, 0 when the register holds no contractor.
int ChooseContractorInWindow(int preset, const char* caption) {
  // The rows: symbol, name and NIP of each contractor of the register
  // (module code page).
  ListTextRows list;
  std::vector<int32_t> accounts;
  int start = 0;
  for (const auto& r : ReadAll(RegisterPath(kContractorRegister), kContractorSize)) {
    int32_t account = 0;
    std::memcpy(&account, r.data() + kContractorAccount, 4);
    // A record without an account appears in neither list. Rows and accounts must stay in step,
    // because the chosen row is used as an index into accounts.
    if (account <= 0) continue;
    // Places the selection on the contractor already set; when it is not in the register, the list
    // starts at its first row.
    if (account == preset) start = static_cast<int>(accounts.size());
    accounts.push_back(account);
    list.texts.push_back(Field(r.data(), offsetof(SalesHeader, customerSymbol), sizeof(SalesHeader::customerSymbol)) +
                                      "\r" + Field(r.data(), offsetof(SalesHeader, customerName), sizeof(SalesHeader::customerName)) +
                                      "\r" + Field(r.data(), offsetof(SalesHeader, nip), sizeof(SalesHeader::nip)) + "\r");
  }
  if (accounts.empty()) return 0;  // no contractor to choose: the document goes without one
  const std::string title =
      caption && *caption ? std::string(caption) : ConvertText(trubek::kUtf8, trubek::kMazovia, "Wybierz kontrahenta");
  const int row = HostChooseListRow(title.c_str(), ConvertText(trubek::kUtf8, trubek::kMazovia, "l14Symbol\rl-1Nazwa\rl14NIP\r").c_str(),
                                    &list, 0, start);
  return row >= 0 && static_cast<std::size_t>(row) < accounts.size() ? accounts[static_cast<std::size_t>(row)] : -1;
}

}  // namespace

// A scripted answer comes first, then the window, and without either the result is -1. A positive
// answer is also remembered, which is what lets HostLoadContractor(-1) load the choice.
int HostSelectContractor(int, int, int number, const char* caption, int) {
  int answer = -1;
  bool answered = false;
  {
    std::lock_guard lock(g_mutex);
    // The host program's scripted answers (ORVANTA_CONTRACTORS: numbers
    // separated by commas, one a list), taken before the first list.
    static bool scripted = false;
    if (!scripted) {
      scripted = true;
      if (const char* list = std::getenv("ORVANTA_CONTRACTORS"))
        for (const char* p = list; *p;) {
          char* end = nullptr;
          const long n = std::strtol(p, &end, 10);
          // No number at this place ends the reading, and the answers before it stay: "12,34,x"
          // leaves 12 and 34.
          if (end == p) break;
          g_contractorAnswers.push_back(static_cast<int>(n));
          p = *end == ',' ? end + 1 : end;
        }
    }
    if (!g_contractorAnswers.empty()) {
      // Answers are used in the order given, one for each call; once they run out the window takes
      // over if there is one.
      answer = g_contractorAnswers.front();
      g_contractorAnswers.pop_front();
      answered = true;
    }
  }
  // Headless without a scripted answer the list is cancelled; in a window
  // a person chooses from the list.
  if (!answered && DialogWindows()) answer = ChooseContractorInWindow(number, caption);
  if (answer > 0) HostContractorNumberRef() = answer;
  return answer;
}

int HostPriceLinesForContractor(void* header, void* lines, int count, int priceLevel, const char*) {
  if (count <= 0 || !lines || !header) return 0;
  SalesHeader h;
  std::memcpy(&h, header, sizeof h);
  const int32_t group = h.discountGroup;
  // The stand-in's price rules: discount group g takes g percent off the
  // goods; a price level keeps the lines' prices.
  (void)priceLevel;
  for (int i = 0; i < count; ++i) {
    auto* at = static_cast<uint8_t*>(lines) + static_cast<size_t>(i) * sizeof(SalesLine);
    SalesLine l;
    std::memcpy(&l, at, sizeof l);
    // Lines without a product and groups outside 1 to 99 keep their lines as they came in.
    if (l.product == 0 || group <= 0 || group >= 100) continue;
    // Percent in thousandths, so group 10 gives 10000. Price and value of the line are not touched
    // here.
    l.discount = group * 1000;
    std::memcpy(at, &l, sizeof l);
  }
  return 0;
}

// ---- small services ----

int HostIsValidNip(const char* text) {
  if (!text) return 0;
  std::string digits;
  for (const char* p = text; *p; ++p) {
    // Hyphens and spaces may stand anywhere; another character that is not a digit makes the
    // number invalid.
    if (*p == '-' || *p == ' ') continue;
    if (*p < '0' || *p > '9') return 0;
    digits += *p;
  }
  if (digits.size() != 10) return 0;
  static const int kWeights[9] = {6, 5, 7, 2, 3, 4, 5, 6, 7};
  int sum = 0;
  for (int i = 0; i < 9; ++i) sum += kWeights[i] * (digits[static_cast<size_t>(i)] - '0');
  // For 123-456-32-18 the weighted sum of the first nine digits is 118, and 118 % 11 = 8 equals
  // the last digit. A remainder of 10 has no digit to match, so such a number is invalid.
  const int check = sum % 11;
  return check != 10 && check == digits[9] - '0' ? 1 : 0;
}

// Answers 0 when the file exists and all bits set when it does not. A relative path is taken from
// the data folder, and the archive is searched by the bare file name, whatever folder was asked
// for.
uint32_t HostProbeFile(const char* path) {
  if (!path || !*path) return 0xFFFFFFFFu;
  namespace fs = std::filesystem;
  fs::path p(path);
  const fs::path data(Settings().dataFolder);
  if (p.is_relative()) p = data / p;
  if (ReadNamedFile(p.c_str())) return 0;
  // The archive of older months keeps files under their own names.
  const fs::path archived = data / "ARCHIWUM" / p.filename();
  return ReadNamedFile(archived.c_str()) ? 0 : 0xFFFFFFFFu;
}

// ---- customer cards ----

int HostPrepareCardLine(void* field418, int size, void* field423) {
  if (!field418 || size <= 0) return -1;
  std::memset(field418, 0, static_cast<size_t>(size));
  static_cast<uint8_t*>(field418)[0] = 1;  // a card line
  // No size is passed for this second buffer, so it must be as large as the line's cardPrepared2
  // field.
  if (field423) std::memset(field423, 0, sizeof(SalesLine::cardPrepared2));
  return 0;
}

int HostCardBegin() { return 0; }

// A found card gives its kind, 0 means no such card, -1 an expired one and -2 a blocked one. The
// card is copied out only when it can be used. Blocking is looked at first, so a card both blocked
// and expired gives -2.
int HostFindCustomerCard(const char* number, void* card) {
  if (!number || !*number) return 0;
  for (const auto& r : ReadAll(RegisterPath(kCustomerCardRegister), sizeof(CustomerCard))) {
    CustomerCard c;
    std::memcpy(&c, r.data(), sizeof c);
    if (c.text[0] == 0 || std::strncmp(c.text, number, sizeof c.text) != 0) continue;
    if (c.blocked) return -2;
    // A card without a date does not expire.
    if (c.validUntil[0]) {
      char today[9] = {};
      // One byte longer than the eight copied, so the date always ends in a zero.
      char last[9] = {};
      std::memcpy(last, c.validUntil, 8);
      HostTodayDate(today);
      // An equal comparison passes, so the card can still be used on its last day.
      if (HostCompareDates(today, last) > 0) return -1;
    }
    if (card) std::memcpy(card, &c, sizeof c);
    return c.kind;
  }
  return 0;
}

int32_t HostCardAmountForLines(void*, int, int, void*, int, int, int) {
  // The stand-in's cards carry no money of their own: nothing is paid from them.
  return 0;
}

int HostCardPayVoucher(void* card, int32_t*, double) { return card ? 0 : -1; }

int HostRecordCardTransaction(int, const char*, const char*, const char*, int, const char*, int, int, int, int32_t,
                              int) {
  std::lock_guard lock(g_mutex);
  ++g_cardTransactions;
  return 1;
}

// ---- RW destinations ----

// The destinations' list in a window (rw_destination_window.cpp).
int ChooseRwDestinationInWindow(const std::vector<std::vector<uint8_t>>& destinations);

// Answers 0 with the destination copied out, 1 when none was chosen and 2 when the register is
// empty. An answer is a position in the file's order, counted from 0, both from the window and
// from a script.
int HostChooseRwDestination(void* destination) {
  const auto all = ReadAll(RegisterPath(kRwDestinationRegister), sizeof(RwDestination));
  if (all.empty()) return 2;
  int answer = -1;
  {
    std::unique_lock lock(g_mutex);
    // The window opens only when no scripted answer waits and no dialog script is pending. The
    // lock is released before it, as other calls need g_mutex while a person is still choosing.
    if (g_destinationAnswers.empty() && DialogWindows() && !DialogScriptPending()) {
      lock.unlock();  // in a window a person chooses
      answer = ChooseRwDestinationInWindow(all);
    } else if (!g_destinationAnswers.empty()) {
      answer = g_destinationAnswers.front();
      g_destinationAnswers.pop_front();
    }
  }
  if (answer < 0 || answer >= static_cast<int>(all.size())) return 1;
  if (destination) std::memcpy(destination, all[static_cast<size_t>(answer)].data(), sizeof(RwDestination));
  return 0;
}

// ---- payment forms and currencies ----

const char* HostPaymentFormName(int form) {
  // Each thread keeps its own text, so the returned pointer holds only until the next call on the
  // same thread.
  static thread_local std::string keep;
  // The forms as the host names them until they are renamed.
  static const std::map<int, std::string> kDefaults = {
      {1, ConvertText(trubek::kUtf8, trubek::kMazovia, "Gotówka")}, {2, "Przelew"}, {3, "Czek"}, {12, "Karta"},
      {13, "Bon"}};
  std::lock_guard lock(g_mutex);
  // A renamed form goes before the built-in name. Forms 5 to 7 are numbered from 1, so 5 gives
  // "Inne 1", and an unknown form gives null.
  auto it = g_formNames.find(form);
  if (it != g_formNames.end()) keep = it->second;
  else if (auto d = kDefaults.find(form); d != kDefaults.end()) keep = d->second;
  else if (form >= 5 && form <= 7) keep = "Inne " + std::to_string(form - 4);
  else return nullptr;
  return keep.c_str();
}

// The host's payment forms in the order of its table: cash, transfer,
// cheque, card, voucher and the other forms 5-7. A form renamed to an
// empty name is not defined.
int HostPaymentFormIndex(int form) {
  // The result is the place in this list, so its order is part of what callers see: the card, form
  // 12, has index 3.
  static const int kForms[] = {1, 2, 3, 12, 13, 5, 6, 7};
  std::lock_guard lock(g_mutex);
  for (int i = 0; i < static_cast<int>(std::size(kForms)); ++i) {
    if (kForms[i] != form) continue;
    auto it = g_formNames.find(form);
    return it != g_formNames.end() && it->second.empty() ? -1 : i;
  }
  return -1;
}

namespace {
std::string* g_currencyName = nullptr;  // the test knob's, null: the setting's
}

// The second currency's name: [ORVANTA_CURRENCY_NAME] (UTF-8), default "EUR".
const char* HostCurrencyName() {
  static thread_local std::string keep;
  std::lock_guard lock(g_mutex);
  if (g_currencyName) {
    keep = *g_currencyName;
  } else {
    const char* setting = std::getenv("ORVANTA_CURRENCY_NAME");
    keep = setting ? ConvertText(trubek::kUtf8, trubek::kMazovia, setting) : std::string("EUR");
  }
  return keep.c_str();
}

void HostTestSetCurrencyName(const char* name) {
  // Null goes back to the name from the setting. The name is an owned copy, freed when the next
  // one is set, and the lock keeps HostCurrencyName from reading it meanwhile.
  std::lock_guard lock(g_mutex);
  delete g_currencyName;
  g_currencyName = name ? new std::string(name) : nullptr;
}

const char* HostCurrency(int code, double* rate) {
  static thread_local std::string keep;
  std::lock_guard lock(g_mutex);
  // Code 0 is the home currency with a rate of 10000, that is 1 in ten-thousandths. An unknown
  // code gives null and leaves rate as it was.
  if (code == 0) {
    if (rate) *rate = 10000;
    keep = "PLN";
    return keep.c_str();
  }
  auto it = g_currencies.find(code);
  if (it == g_currencies.end()) return nullptr;
  if (rate) *rate = it->second.second;
  keep = it->second.first;
  return keep.c_str();
}

// ---- the system printer ----

namespace {
struct SystemPrint {
  int32_t identifier;
  int kind, cashier;
};
std::vector<SystemPrint> g_systemPrints;
}  // namespace

namespace {

// A fixed-width text field as a string (up to its first zero).
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Amounts are in ten-thousandths of the currency unit: 123400 prints as "12.34".
std::string Money(double amount) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", amount / 10000.0);
  return text;
}

// One position: "n. name", then "quantity unit x price = value".
std::string PositionText(int n, const std::string& name, int32_t quantity, const std::string& unit, double price,
                         double value) {
  // Only the quantity, unit and amounts go through this fixed buffer; the name is joined as a
  // string and can have any length. A quantity of 1500 prints as 1.5.
  char text[96];
  std::snprintf(text, sizeof text, "%g %s x %.2f = %.2f\n", quantity / 1000.0, unit.c_str(), price / 10000.0,
                value / 10000.0);
  return std::to_string(n) + ". " + name + "\n   " + text;
}

// The document as the system printer prints it (module code page): its
// heading, buyer, every position, the total, the payments and the cashier.
// Empty when the document is not in its register.
std::string DocumentText(int32_t identifier, int kind, const char* cashierName, int cashierNumber) {
  const size_t size = HeaderSizeOf(kind);
  std::vector<uint8_t> header;
  for (auto& h : ReadAll(RegisterPath(kind), size)) {
    int32_t id = 0;
    const size_t at = kind == kInternalIssue ? offsetof(RwHeader, identifier)
                      : kind == kReceiptReturn ? offsetof(ReturnHeader, identifier)
                                               : offsetof(SalesHeader, identifier);
    std::memcpy(&id, h.data() + at, 4);
    if (id == identifier) header = std::move(h);
  }
  if (header.empty()) return {};
  // Extension and name letter must match those used when the content was stored: ".RWK" with 'r'
  // for internal issues, ".PAR" for receipts and their returns, ".FAK" for the rest, both with
  // 'f'.
  const char* extension = kind == kInternalIssue ? ".RWK" : (kind == kReceipt || kind == kReceiptReturn) ? ".PAR" : ".FAK";
  char name[kMaxPath] = {};
  std::vector<std::vector<uint8_t>> lines;
  if (HostBuildRegisterFileName(identifier, name, "MMM", extension, kind == kInternalIssue ? 'r' : 'f'))
    lines = ReadAll(name, LineSizeOfKind(kind));
  // Converts only the fixed words written here in UTF-8. Texts from the records are joined as they
  // are, being already in the module's code page.
  auto M = [](const char* utf8) { return ConvertText(trubek::kUtf8, trubek::kMazovia, utf8); };
  std::string out;
  double total = 0;
  int n = 0;
  if (kind == kInternalIssue) {
    RwHeader h;
    std::memcpy(&h, header.data(), sizeof h);
    out += "RW nr " + FieldText(h.numberText) + "\n" + M("Data: ") + FieldText(h.documentDate) + "\n";
    if (h.destination[0]) out += M("Odbiorca: ") + FieldText(h.destination) + "\n";
    if (h.description[0]) out += FieldText(h.description) + "\n";
    out += "\n";
    for (const auto& raw : lines) {
      RwLine l;
      std::memcpy(&l, raw.data(), sizeof l);
      out += PositionText(++n, FieldText(l.name), l.quantity, FieldText(l.unit), l.price, l.value);
    }
    total = h.value;
  } else if (kind == kReceiptReturn) {
    ReturnHeader h;
    std::memcpy(&h, header.data(), sizeof h);
    out += M("Zwrot nr ") + FieldText(h.numberText) + "\n" + M("Data: ") + FieldText(h.documentDate) + "\n";
    if (h.description[0]) out += FieldText(h.description) + "\n";
    out += "\n";
    for (const auto& raw : lines) {
      ReturnLine l;
      std::memcpy(&l, raw.data(), sizeof l);
      out += PositionText(++n, FieldText(l.name), l.quantity, FieldText(l.unit), l.price, l.value);
    }
    total = h.value;
  } else {
    SalesHeader h;
    std::memcpy(&h, header.data(), sizeof h);
    const bool invoice = kind == kInvoice || kind == kInvoiceForeign;
    const char* title = invoice ? "Faktura VAT nr " : kind == kDeliveryNote ? "WZ nr " : "Paragon nr ";
    // An invoice whose own number text is still empty is printed with the general one.
    out += M(title) + FieldText(invoice && h.invoiceNumberText[0] ? h.invoiceNumberText : h.numberText) + "\n";
    out += M("Data: ") + FieldText(h.documentDate) + M(", sprzedaż: ") + FieldText(h.saleDate) + "\n";
    if (h.customerName[0]) {
      out += M("Nabywca: ") + FieldText(h.customerName) + "\n";
      if (h.customerAddress[0]) out += FieldText(h.customerAddress) + "\n";
    }
    if (h.nip[0]) out += "NIP: " + FieldText(h.nip) + "\n";
    if (h.orderInfo[0]) out += FieldText(h.orderInfo) + "\n";
    out += "\n";
    for (const auto& raw : lines) {
      SalesLine l;
      std::memcpy(&l, raw.data(), sizeof l);
      out += PositionText(++n, FieldText(l.name), l.quantity, FieldText(l.unit), l.netPrice, l.value);
    }
    total = h.value;
    out += "\n" + M("Razem: ") + Money(total) + "\n";
    const struct {
      const char* name;
      double amount;
    } paid[] = {{"Gotówka", h.cash}, {"Karta", h.card}, {"Bon", h.voucher}, {"Czek", h.cheque}, {"Przelew", h.transfer}};
    // Payment forms that were not used are left out.
    for (const auto& p : paid)
      if (std::fabs(p.amount) >= 0.00001) out += M(p.name) + ": " + Money(p.amount) + "\n";
    if (h.transfer != 0 && h.termDays > 0) out += M("Termin płatności: ") + std::to_string(h.termDays) + " dni\n";
  }
  // Sales documents have printed their total already, above the payments, so only the other two
  // kinds get it here.
  if (kind == kInternalIssue || kind == kReceiptReturn) out += "\n" + M("Razem: ") + Money(total) + "\n";
  out += M("Kasjer: ") + (cashierName && *cashierName ? std::string(cashierName) + " " : std::string()) + "(" +
         std::to_string(cashierNumber) + ")\n";
  return out;
}

}  // namespace

int HostPrintDocument(int32_t identifier, int kind, int, const char* cashierName, int cashierNumber) {
  // The stand-in's system printer takes a document it finds in its register.
  const std::string text = DocumentText(identifier, kind, cashierName, cashierNumber);
  // An unknown document has an empty text and counts as not printed.
  if (text.empty()) return 0;
  // With a system printer named (ORVANTA_SYSTEM_PRINTER, a CUPS queue) the
  // whole document goes there as text (UTF-8); a queue that refuses the
  // job leaves the document not printed.
  if (const char* queue = std::getenv("ORVANTA_SYSTEM_PRINTER"); queue && *queue) {
    const std::string utf8 = ConvertText(trubek::kMazovia, trubek::kUtf8, text);
    if (HostRawPrinterPrint(queue, utf8.data(), static_cast<int>(utf8.size()), "MESORA") != 0) return 0;
  }
  // Reached only when the queue took the job or none is named, so the list holds just the
  // documents reported as printed.
  std::lock_guard lock(g_mutex);
  g_systemPrints.push_back({identifier, kind, cashierNumber});
  return 1;
}

// ---- test knobs ----

int HostTestSystemPrints(int clear, int32_t* identifier, int* kind, int* cashier) {
  std::lock_guard lock(g_mutex);
  const int n = static_cast<int>(g_systemPrints.size());
  if (n > 0) {
    if (identifier) *identifier = g_systemPrints.back().identifier;
    if (kind) *kind = g_systemPrints.back().kind;
    if (cashier) *cashier = g_systemPrints.back().cashier;
  }
  if (clear) g_systemPrints.clear();
  return n;
}

int HostTestDocumentCount(int kind) {
  return static_cast<int>(ReadAll(RegisterPath(kind), HeaderSizeOf(kind)).size());
}

// Returns how many lines the document has, even if capacity let fewer be copied, so a caller can
// ask for the count with null lines first. A position outside the register gives -1.
int HostTestReadDocument(int kind, int position, void* header, int size, void* lines, int capacity) {
  const size_t headerSize = HeaderSizeOf(kind);
  const auto all = ReadAll(RegisterPath(kind), headerSize);
  if (position < 0 || position >= static_cast<int>(all.size())) return -1;
  const auto& h = all[static_cast<size_t>(position)];
  if (header && size > 0) std::memcpy(header, h.data(), std::min(headerSize, static_cast<size_t>(size)));
  int32_t identifier = 0;
  size_t at = kind == kInternalIssue ? offsetof(RwHeader, identifier)
              : kind == kReceiptReturn ? offsetof(ReturnHeader, identifier)
                                       : offsetof(SalesHeader, identifier);
  std::memcpy(&identifier, h.data() + at, 4);
  const char* extension = kind == kInternalIssue ? ".RWK" : (kind == kReceipt || kind == kReceiptReturn) ? ".PAR" : ".FAK";
  char name[kMaxPath] = {};
  if (!HostBuildRegisterFileName(identifier, name, "MMM", extension, kind == kInternalIssue ? 'r' : 'f')) return 0;
  const size_t lineSize = LineSizeOfKind(kind);
  const auto ls = ReadAll(name, lineSize);
  for (size_t i = 0; lines && i < ls.size() && static_cast<int>(i) < capacity; ++i)
    std::memcpy(static_cast<uint8_t*>(lines) + i * lineSize, ls[i].data(), lineSize);
  return static_cast<int>(ls.size());
}

// No stock figure is stored anywhere here: the level is the sum of the movements in every ".MAG"
// file of the data folder. Quantities of 5000 in and 2000 out give 3000.
int32_t HostTestStock(int warehouse, int product) {
  const std::string folder = Settings().dataFolder.empty() ? "." : Settings().dataFolder;
  int64_t sum = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = e.path().string();
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".MAG") != 0) continue;
    for (const auto& r : ReadAll(name, sizeof(Movement))) {
      Movement m;
      std::memcpy(&m, r.data(), sizeof m);
      if (m.warehouse == warehouse && m.product == product) sum += m.quantity;
    }
  }
  return static_cast<int32_t>(sum);
}

// The kind is not given, so the three possible content names are tried; those without a movement
// file add nothing.
int HostTestDocumentMovements(int identifier) {
  int n = 0;
  for (const char* extension : {".PAR", ".FAK"}) {
    char name[kMaxPath] = {};
    if (HostBuildRegisterFileName(identifier, name, "MMM", extension, 'f'))
      n += static_cast<int>(ReadAll(MovementPathOf(name), sizeof(Movement)).size());
  }
  char name[kMaxPath] = {};
  if (HostBuildRegisterFileName(identifier, name, "MMM", ".RWK", 'r'))
    n += static_cast<int>(ReadAll(MovementPathOf(name), sizeof(Movement)).size());
  return n;
}

// Replaces one component of a recipe and leaves the others; a quantity of 0 removes it.
void HostTestSetRecipe(int warehouse, int product, int componentWarehouse, int componentProduct, int32_t quantity) {
  std::lock_guard lock(g_mutex);
  auto& components = g_recipes[{warehouse, product}];
  std::erase_if(components, [&](const Component& c) {
    return c.warehouse == componentWarehouse && c.product == componentProduct;
  });
  if (quantity != 0) components.push_back({componentWarehouse, componentProduct, quantity});
  // The lookup above creates the recipe when it is missing, so an empty one has to be taken out
  // again. The components reference must not be used after this.
  if (components.empty()) g_recipes.erase({warehouse, product});
}

// Step 2 makes the next count content writes fail and step 4 the next stock writes, while step 0
// ends both. Other steps change nothing.
void HostTestFailDocumentStep(int step, int count) {
  std::lock_guard lock(g_mutex);
  if (step == 2) g_failContentWrite = count;
  if (step == 4) g_failStock = count;
  if (step == 0) g_failContentWrite = g_failStock = 0;
}

namespace {
// A test's record (up to its size, the rest cleared) appended to a host
// register, with the key put at keyAt when keyAt is not negative.
int PutTestRecord(int registerId, size_t recordSize, const void* record, int size, long keyAt = -1, int32_t key = 0) {
  std::vector<uint8_t> r(recordSize, 0);
  if (record && size > 0) std::memcpy(r.data(), record, std::min(recordSize, static_cast<size_t>(size)));
  // Written after the record's bytes, so the key wins over whatever the record holds at that
  // place.
  if (keyAt >= 0) std::memcpy(r.data() + keyAt, &key, sizeof key);
  return AppendRecord(RegisterPath(registerId), recordSize, r.data()) ? 0 : -1;
}
}  // namespace

int HostTestPutContractor(int number, const void* record, int size) {
  return PutTestRecord(kContractorRegister, kContractorSize, record, size, kContractorAccount, number);
}

void HostTestScriptContractorChoice(int answer) {
  std::lock_guard lock(g_mutex);
  g_contractorAnswers.push_back(answer);
}

int HostTestPutCustomerCard(const void* record, int size) {
  return PutTestRecord(kCustomerCardRegister, sizeof(CustomerCard), record, size);
}

int HostTestCardTransactions(int clear) {
  std::lock_guard lock(g_mutex);
  const int n = g_cardTransactions;
  if (clear) g_cardTransactions = 0;
  return n;
}

int HostTestPutRwDestination(const void* record, int size) {
  return PutTestRecord(kRwDestinationRegister, sizeof(RwDestination), record, size);
}

void HostTestScriptRwDestination(int position) {
  std::lock_guard lock(g_mutex);
  g_destinationAnswers.push_back(position);
}

void HostTestSetPaymentFormName(int form, const char* name) {
  std::lock_guard lock(g_mutex);
  // An empty name is kept as an entry and makes HostPaymentFormIndex treat the form as not
  // defined. Null removes the entry, which brings the built-in name back.
  if (name) g_formNames[form] = name;
  else g_formNames.erase(form);
}

void HostTestSetCurrency(int code, const char* name, double rate) {
  std::lock_guard lock(g_mutex);
  if (name) g_currencies[code] = {name, rate};
  else g_currencies.erase(code);
}

// ---- stored documents by identifier ----

namespace {
size_t IdentifierAt(int kind) {
  return kind == kInternalIssue ? offsetof(RwHeader, identifier)
         : kind == kReceiptReturn ? offsetof(ReturnHeader, identifier)
                                  : offsetof(SalesHeader, identifier);
}
std::string ContentPathOf(int kind, int32_t identifier) {
  const char* extension = kind == kInternalIssue ? ".RWK" : (kind == kReceipt || kind == kReceiptReturn) ? ".PAR" : ".FAK";
  char name[kMaxPath] = {};
  if (!HostBuildRegisterFileName(identifier, name, "MMM", extension, kind == kInternalIssue ? 'r' : 'f')) return {};
  return name;
}
}  // namespace

// Stops at the first header with the identifier. True says only that the header was found; the
// lines may be empty when the content file is absent. Either output may be null.
bool ReadStoredDocument(int kind, int32_t identifier, std::vector<uint8_t>* header,
                        std::vector<std::vector<uint8_t>>* lines) {
  std::lock_guard lock(g_mutex);
  for (const auto& h : ReadAll(RegisterPath(kind), HeaderSizeOf(kind))) {
    int32_t id = 0;
    std::memcpy(&id, h.data() + IdentifierAt(kind), 4);
    // Identifier 0 never matches, so headers without an identifier cannot be fetched by it.
    if (id != identifier || identifier == 0) continue;
    if (header) *header = h;
    if (lines) *lines = ReadAll(ContentPathOf(kind, identifier), LineSizeOfKind(kind));
    return true;
  }
  return false;
}

bool ChangeStoredDocumentFlags(int kind, int32_t identifier, uint16_t set, uint16_t clear) {
  // These two kinds have headers of another layout, and the flags below are reached by their
  // offset in the sales header.
  if (kind == kInternalIssue || kind == kReceiptReturn) return false;
  std::lock_guard lock(g_mutex);
  const std::string path = RegisterPath(kind);
  if (path.empty() || access(path.c_str(), F_OK) != 0) return false;
  // The document's header changed where it is under the register's lock:
  // another station's document stored meanwhile stays (a whole file read
  // and written anew would drop it).
  FILE* file = HostOpenRegisterFile(0, path.c_str(), nullptr, nullptr);
  if (!file) return false;
  std::vector<uint8_t> header(sizeof(SalesHeader), 0);
  RegisterDescriptor d;
  d.recordSize = static_cast<uint16_t>(header.size());
  d.currentRecord = header.data();
  const int32_t keyAt = static_cast<int32_t>(IdentifierAt(kind));
  bool done = false;
  // Finds the record by its identifier and fills the header buffer; a negative position means it
  // was not found, and the file is then closed unchanged.
  const int32_t at = HostReadRecordKeyed(file, keyAt, &identifier, sizeof identifier, &d, header.data());
  if (at >= 0) {
    uint16_t flags;
    std::memcpy(&flags, header.data() + offsetof(SalesHeader, flags), 2);
    // Clearing comes before setting, so a bit given in both ends up set. Flags 0x801 with 0x800 to
    // clear become 0x001.
    flags = static_cast<uint16_t>((flags & ~clear) | set);
    std::memcpy(header.data() + offsetof(SalesHeader, flags), &flags, 2);
    done = HostWriteRecordKeyed(file, at, keyAt, &identifier, sizeof identifier, &d, header.data(), 0) == 1;
  }
  HostCloseRegisterFiles(0, nullptr, &file, nullptr);
  return done;
}

std::vector<std::vector<uint8_t>> StoredDocumentHeaders(int kind) {
  std::lock_guard lock(g_mutex);
  return ReadAll(RegisterPath(kind), HeaderSizeOf(kind));
}

// ---- the stock recount ----

int RecountDocumentStock(int kind, const char* fromDate, std::string* failed) {
  if (!Prefix(kind)) return 0;  // no documents of that kind here
  // Dates are compared as text, which gives their true order while they are written year first at
  // a fixed width. The starting day itself is included, and an empty date takes in all documents.
  std::string from = fromDate ? std::string(fromDate, strnlen(fromDate, 8)) : std::string();
  std::vector<std::vector<uint8_t>> headers;
  {
    // The lock covers only the reading of the headers. Held any longer it would block for good, as
    // ProducedMoves takes the same mutex in the loop.
    std::lock_guard lock(g_mutex);
    headers = ReadAll(RegisterPath(kind), HeaderSizeOf(kind));
  }
  const size_t dateAt = kind == kInternalIssue   ? offsetof(RwHeader, documentDate)
                        : kind == kReceiptReturn ? offsetof(ReturnHeader, documentDate)
                                                 : offsetof(SalesHeader, documentDate);
  const size_t lineSize = LineSizeOfKind(kind);
  int moved = 0;
  for (const auto& h : headers) {
    int32_t id = 0;
    std::memcpy(&id, h.data() + IdentifierAt(kind), 4);
    if (id == 0) continue;
    const char* date = reinterpret_cast<const char*>(h.data() + dateAt);
    if (!from.empty() && std::string(date, strnlen(date, 8)) < from) continue;
    const std::string content = ContentPathOf(kind, id);
    // A document moves stock once: one that has its movements keeps them.
    if (content.empty() || access(content.c_str(), F_OK) != 0 || access(MovementPathOf(content).c_str(), F_OK) == 0)
      continue;
    std::vector<uint8_t> lines;
    // The records are joined into one block, because the movement functions step through lines by
    // record size.
    for (const auto& l : ReadAll(content, lineSize)) lines.insert(lines.end(), l.begin(), l.end());
    const int count = static_cast<int>(lines.size() / lineSize);
    std::vector<Movement> moves;
    // Returned goods only come back into stock, so nothing is produced for them.
    if (kind != kReceiptReturn) moves = ProducedMoves(kind, lines.data(), count);
    AddWriteOffMoves(kind, lines.data(), lineSize, count, &moves);
    bool written = false;
    {
      std::lock_guard lock(g_mutex);
      if (g_failStock > 0) {
        --g_failStock;
      } else {
        written = WriteAll(MovementPathOf(content), sizeof(Movement), moves.data(), static_cast<int32_t>(moves.size()));
      }
    }
    // The recount ends at the first document that could not be written and hands back its number
    // text. Documents done before it keep their movement files, so a new run passes over them and
    // goes on from here.
    if (!written) {
      if (failed) {
        const size_t textAt = kind == kInternalIssue   ? offsetof(RwHeader, numberText)
                              : kind == kReceiptReturn ? offsetof(ReturnHeader, numberText)
                              : IsInvoiceKind(kind)    ? offsetof(SalesHeader, invoiceNumberText)
                                                       : offsetof(SalesHeader, numberText);
        const char* text = reinterpret_cast<const char*>(h.data() + textAt);
        *failed = std::string(text, strnlen(text, 17));
      }
      return -1;
    }
    // Counts the documents moved in this run, not those passed over because they had their
    // movements already.
    ++moved;
  }
  return moved;
}

}  // namespace lodrik
