// Storing the bill's documents in the host's document registers, and the
// receipt return of an order.
#include "module/billing/documents.h"
#include "module/billing/document_fields.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/safefile.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/opcje.h"
#include "module/core/registers.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/orders/zamowienie.h"

namespace mesora {
namespace {

using namespace hostdoc;

// Keeps a document as two parts, a content file holding its lines and a header record in the
// register of its kind, and moves stock after both are stored. WriteDocumentToRegister runs that
// order of steps for a filled DocumentToWrite. ReadStoredDocument finds a stored document again,
// and EnsureDocumentStock uses it to repeat the stock step alone. The return half turns what is
// left of an order's sold lines into such a document and passes it down the same path;
// FindReturnOfOrder finds it later by the order's identifier.
constexpr uint16_t kNoStockUpdate = 0x0001;  // local stock option bit 0

}  // namespace

void LogDocumentStep(const char* routine, char mark, const char* what, bool withResult, bool ok) {
  MESORA_TRACE(-71037);
  if (withResult)
    ModuleLogF("PC=%s: %c %s %s - %sUDANE", GetCachedComputerName(), mark, routine, what, ok ? "" : "NIE");
  else
    ModuleLogF("PC=%s: %c %s %s", GetCachedComputerName(), mark, routine, what);
}

namespace {
void LogMarked(const char* routine, char mark, const char* what, bool withResult, bool ok) {
  LogDocumentStep(routine, mark, what, withResult, ok);
}
void LogOk(const char* routine, const char* what) { LogMarked(routine, '+', what, true, true); }
void LogFailed(const char* routine, const char* what) { LogMarked(routine, 'X', what, true, false); }

}  // namespace

// The name is emptied first, so an identifier of 0 or less leaves an empty string. A host call
// that succeeds but gives an empty name counts as a failure too. The callers here pass 260
// characters.
bool DocumentContentFileName(int32_t identifier, const char* extension, int fileCode, char* name) {
  MESORA_TRACE(-71030);
  name[0] = 0;
  return identifier > 0 && HostBuildRegisterFileName(identifier, name, "MMM", extension, fileCode) && name[0];
}

namespace {
// Reads every record of a register file in file order.
std::vector<uint8_t> ReadRegisterRecords(const char* path, size_t size) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> buffer(size, 0);
  RegisterDescriptor d;
  // The descriptor holds the size in 16 bits, so a record must stay below 65,536 bytes.
  d.recordSize = static_cast<uint16_t>(size);
  // The scan puts each record into this buffer, so it has to outlive the scan. The result is flat:
  // record i starts at byte i * size.
  d.currentRecord = buffer.data();
  void* scan = HostOpenRegisterScan(path, &d, 0);
  // A file that cannot be scanned gives the same empty result as a file without records; callers
  // cannot tell the two apart.
  if (!scan) return out;
  while (HostNextRegisterRecord(scan) == 1) out.insert(out.end(), buffer.begin(), buffer.end());
  HostCloseRegisterScan(scan);
  return out;
}
}  // namespace

// Scans the register of the kind and copies out the first record with this identifier; a number of
// 0 matches whatever number it has, any other must match as well. The header buffer must hold
// headerSize bytes, and that size must be the kind's own, since it is also the stride of the scan.
// True speaks for the header only: lines may come back empty. When nothing matches, header and
// lines are left as they were.
bool ReadStoredDocument(int kind, int32_t identifier, int32_t number, void* header, size_t headerSize,
                        std::vector<uint8_t>* lines, size_t lineSize) {
  MESORA_TRACE(-71038);
  char name[260] = {};
  if (!HostBuildRegisterFileName(kind, name, "MMM", ".UNR", 117)) return false;
  // Where each kind's record keeps its identifier and number.
  size_t idAt = offsetof(SalesHeader, identifier), numberAt = offsetof(SalesHeader, number);
  const char* extension = kind == kReceipt ? ".PAR" : ".FAK";
  int fileCode = 102;
  if (kind == kInternalIssue) {
    idAt = offsetof(RwHeader, identifier), numberAt = offsetof(RwHeader, number), extension = ".RWK", fileCode = 114;
  } else if (kind == kReceiptReturn) {
    idAt = offsetof(ReturnHeader, identifier), numberAt = offsetof(ReturnHeader, number), extension = ".PAR";
  }
  // A change a stopped writer left in the register is finished first (an
  // open of the register does it; a missing register is not made).
  if (FILE* f = HostOpenRegisterFile(0, name, nullptr, nullptr)) std::fclose(f);
  const std::vector<uint8_t> all = ReadRegisterRecords(name, headerSize);
  for (size_t at = 0; at + headerSize <= all.size(); at += headerSize) {
    int32_t id = 0, n = 0;
    // Copied out byte by byte because the records lie back to back in a byte vector, with no
    // alignment promised for an int32_t.
    std::memcpy(&id, all.data() + at + idAt, 4);
    std::memcpy(&n, all.data() + at + numberAt, 4);
    if (id != identifier || (number != 0 && n != number)) continue;
    std::memcpy(header, all.data() + at, headerSize);
    if (lines) {
      lines->clear();
      char content[260] = {};
      if (DocumentContentFileName(identifier, extension, fileCode, content)) *lines = ReadRegisterRecords(content, lineSize);
    }
    return true;
  }
  return false;
}

// The buffer needs nine characters, eight for the date and the closing zero. Today's date is put
// in first and stays unless the fixed shift date is switched on and a shift start is actually
// filled in.
void DocumentDate(char* date) {
  MESORA_TRACE(-71031);
  HostTodayDate(date);
  COpcjeOgolne options;
  const GlobalOptionsPage& g = options.Data().global;
  if ((g.numberingFlags & kFixedShiftDate) && g.shiftStartDate[0]) {
    std::memcpy(date, g.shiftStartDate, 8);
    date[8] = 0;
  }
}

// Minutes since midnight, but never 0 for a normal clock text: 13:45 gives 13 * 60 + 45 = 825,
// while 00:00 gives 1, the same as 00:01. A text that cannot be parsed leaves both parts at 0 and
// gives 1 as well.
int16_t OpeningMinute() {
  MESORA_TRACE(-71032);
  char now[16] = {};
  HostCurrentTime(now);
  int hh = 0, mm = 0;
  std::sscanf(now, "%d:%d", &hh, &mm);
  const int minute = hh * 60 + mm;
  return static_cast<int16_t>(minute == 0 ? 1 : minute);
}

namespace {
// Production (when asked) and write-off of a document's lines unless the
// local option keeps stock as it is: 1 moved (or moved before), 0 left
// alone by the option, -1 failed (nothing moved).
int MoveDocumentStock(int kind, void* lines, int count, RegisterDescriptor* lineDescriptor, FILE* content,
                      bool produce, const char* numberText, int flags) {
  COpcjeOgolne options;
  // Tested before anything else, so the option holds back production as well as the write-off.
  if (options.Data().local.stockOptions & kNoStockUpdate) return 0;
  if (produce && HostProduceForDocument(kind, count, lines, numberText, flags, 0) != 0) return -1;
  uint8_t work[44] = {};
  const int32_t none = -1;
  // The -1 fills bytes 38 to 41 of the work area. That offset is not a multiple of 4, hence the
  // memcpy instead of a store through an int32_t pointer.
  std::memcpy(work + 38, &none, sizeof none);
  return HostWriteOffDocument(kind, lineDescriptor, lines, count, content, 0, 0, 1, work, 0, 0, 0) == 0 ? 1 : -1;
}
}  // namespace

// Repeats the stock step for a document already in its register, relying on the host moving
// nothing for a write-off done before. 0 covers stock moved, stock left alone by the option and a
// document with no lines; 1 means the document was not found, its content could not be opened or
// the move failed.
int EnsureDocumentStock(int kind, int32_t identifier, int32_t number) {
  MESORA_TRACE(-71039);
  const bool rw = kind == kInternalIssue, ret = kind == kReceiptReturn;
  const size_t headerSize = rw ? sizeof(RwHeader) : ret ? sizeof(ReturnHeader) : sizeof(SalesHeader);
  const size_t lineSize = rw ? sizeof(RwLine) : ret ? sizeof(ReturnLine) : sizeof(SalesLine);
  std::vector<uint8_t> header(headerSize), lines;
  if (!ReadStoredDocument(kind, identifier, number, header.data(), headerSize, &lines, lineSize)) return 1;
  const int count = static_cast<int>(lines.size() / lineSize);
  if (count == 0) return 0;
  RegisterDescriptor* lineDescriptor =
      HostGetRegisterDescriptor(rw ? kRwLineRegister : ret ? kReturnLineRegister : kSalesLineRegister);
  const char* extension = rw ? ".RWK" : (kind == kReceipt || ret) ? ".PAR" : ".FAK";
  char name[260] = {};
  // The lines are already in memory; the content file is opened again because the write-off takes
  // its handle beside them.
  SAFEFILE content;
  int32_t existing = 0;
  if (lineDescriptor && DocumentContentFileName(identifier, extension, rw ? 114 : 102, name))
    OpenRegisterFile(&content, 0, name, lineDescriptor, &existing);
  if (!content.IsOpen()) return 1;
  // The number text and flags of the kind's header, for the production.
  char numberText[18] = {};
  // Returns keep the empty text and zero flags: MoveDocumentStock uses these two only when
  // producing, and a return produces nothing. For sales kinds 17 bytes are copied into 18, so the
  // last one stays a closing zero.
  int flags = 0;
  if (rw) {
    RwHeader h;
    std::memcpy(&h, header.data(), sizeof h);
    std::memcpy(numberText, h.numberText, sizeof h.numberText);
    flags = h.flags;
  } else if (!ret) {
    SalesHeader h;
    std::memcpy(&h, header.data(), sizeof h);
    std::memcpy(numberText, (kind == kInvoice || kind == kInvoiceForeign) ? h.invoiceNumberText : h.numberText, 17);
    flags = h.flags;
  }
  const int moved = MoveDocumentStock(kind, lines.data(), count, lineDescriptor, content.Get(), !ret, numberText, flags);
  do_fclose_like(content.Detach());
  return moved < 0 ? 1 : 0;
}

// The header record is the dividing line. A failure before it is in the register gives
// kDocumentNotWritten and the content is discarded if it was opened; once it is in, the answer is
// kDocumentWritten even when stock or the final close fails, and those failures are only logged.
// An empty document also answers kDocumentWritten, so a caller that must know the difference has
// to check the count itself.
int WriteDocumentToRegister(DocumentToWrite& d) {
  MESORA_TRACE(-71033);
  const DocumentLogTexts& t = d.texts;
  // 1. Nothing to store.
  if (d.count <= 0) {
    LogFailed(t.routine, t.empty);
    return kDocumentWritten;
  }
  RegisterDescriptor* headerDescriptor = HostGetRegisterDescriptor(d.headerRegister);
  RegisterDescriptor* lineDescriptor = HostGetRegisterDescriptor(d.lineRegister);
  // 2. The content file: a new, empty register of the lines.
  char contentName[260] = {};
  SAFEFILE content;
  int32_t existing = 0;
  if (headerDescriptor && lineDescriptor && DocumentContentFileName(d.identifier, d.extension, d.fileCode, contentName))
    OpenRegisterFile(&content, d.contentRegister, contentName, lineDescriptor, &existing);
  if (!content.IsOpen()) {
    // Nothing is stored yet: the caller is told, nothing needs undoing.
    LogFailed(t.routine, t.noContent);
    return kDocumentNotWritten;
  }
  // 3. The host's totals of the document.
  if (d.total) d.total(d);
  // 4. The lines, written whole: the file holds all of them or none.
  const int n = Zachowaj_malloc(content.Get(), lineDescriptor, d.lines, d.count);
  if (n <= 0) {
    LogFailed(t.routine, n < 0 ? "błąd w 'Zachowaj_malloc'"_mz : t.content);
    do_fclose_like(content.Detach());
    // The header is not written yet, so the content file is the only part to take back.
    HostDiscardDocumentContent(contentName);
    return kDocumentNotWritten;
  }
  LogOk(t.routine, t.content);
  // 5. The header into the register of the kind.
  char registerName[260] = {};
  // Starting at -1 sends a register name that could not be built through the same clean-up as a
  // failed insert.
  int r = -1;
  if (HostBuildRegisterFileName(d.kind, registerName, "MMM", ".UNR", 117))
    r = Nowy_rekord(nullptr, nullptr, nullptr, nullptr, registerName, d.kind, headerDescriptor, d.header, -1);
  if (r < 0) {
    LogFailed(t.routine, "błąd w 'Nowy_rekord'"_mz);
    LogFailed(t.routine, t.notInRegister);
    // A content file without its entry is no document: it goes.
    do_fclose_like(content.Detach());
    // Whether the discard worked shows only in the log; the caller gets kDocumentNotWritten either
    // way.
    const bool discarded = HostDiscardDocumentContent(contentName) == 0;
    LogMarked(t.routine, discarded ? '+' : 'X', "usunięcie zawartości bez wpisu w rejestrze"_mz, true, discarded);
    return kDocumentNotWritten;
  }
  LogOk(t.routine, "stworzenie rekordu w rejestrze"_mz);
  // 6. Stock, once the document is stored (a repeated write-off of the
  // same document moves nothing).
  const int stock = MoveDocumentStock(d.kind, d.lines, d.count, lineDescriptor, content.Get(), d.produce,
                                      d.numberText, d.stockFlags);
  // A 0, stock left alone by the option, counts as success here but is not logged as produced.
  const bool stockOk = stock >= 0;
  if (!stockOk)
    LogFailed(t.routine, "błąd produkcji i odpisania"_mz);
  else if (stock > 0 && t.produced)
    LogMarked(t.routine, ' ', t.produced, false, true);
  if (d.contractorAccount != 0) HostNoteContractorDocument(d.kind, 0, 1);
  // 7. The content file closed.
  const int c = do_fclose_like(content.Detach());
  if (c != 0) LogFailed(t.routine, "błąd w do_fclose_like"_mz);
  if (c == 0 && stockOk) LogOk(t.routine, t.done);
  return kDocumentWritten;
}

// ---- the receipt return ----

namespace {

// Filled by position, so the order must follow the fields of DocumentLogTexts; two swapped texts
// would still compile and log the wrong step.
const DocumentLogTexts kReturnTexts = {
    "CZamowienie::ZapiszDokumentZwrotWRejestrze",
    "próba zapisania pustego zwrotu"_mz,
    "błąd utworzenia pliku zwrotu"_mz,
    "wykonano produkcję i odpisanie zwrotu"_mz,
    "zapisanie zawartości zwrotu"_mz,
    "zwrotu nie będzie w rejestrze, choć jego zawartość została zapisana"_mz,
    "zwrot został poprawnie dopisany"_mz,
};

// Called through d.total before the lines and the header are written, so whatever the host changes
// in them is what gets stored.
void TotalReturn(DocumentToWrite& d) {
  HostCompleteReturn(d.lines, d.count, d.header);
  HostFinishReturn(d.header, d.lines, d.count);
}

// What earlier returns recorded on the order took back: a line with a
// negative quantity, by product, warehouse, name and price.
using ReturnKey = std::tuple<int, int, std::string, double>;
// The price is compared exactly: a return recorded at a different price does not reduce the sold
// line. The name is read up to the field's size in case it fills it without a closing zero.
ReturnKey KeyOf(const OrderItemRecord& l) {
  const int product = l.Identyfikator, warehouse = l.NrMag;
  const double price = l.CenaBrutto;
  return {product, warehouse, std::string(l.Nazwa, strnlen(l.Nazwa, sizeof l.Nazwa)), price};
}

}  // namespace

std::vector<ReturnLine> BuildReturnLines(OrderItemRecord* const* lists, const int* counts, bool* tooMany) {
  MESORA_TRACE(-71034);
  *tooMany = false;
  // Needs a full pass of its own, because a negative line may stand after the sale it takes back,
  // or in another of the three lists.
  std::map<ReturnKey, int64_t> returnedBefore;
  for (int list = 0; list < 3; ++list)
    for (int i = 0; i < counts[list]; ++i)
      if (lists[list][i].Ilosc < 0) returnedBefore[KeyOf(lists[list][i])] -= lists[list][i].Ilosc;
  std::vector<ReturnLine> out;
  for (int list = 0; list < 3; ++list)
    for (int i = 0; i < counts[list]; ++i) {
      const OrderItemRecord& item = lists[list][i];
      if (item.Ilosc <= 0) continue;
      int32_t quantity = item.Ilosc;
      auto before = returnedBefore.find(KeyOf(item));
      // Earlier returns are used up line by line. With 4 taken back and sold lines of 2 and 3
      // under one key, the first line drops to 0 and is skipped, leaving 2 to take; the second
      // becomes 3 - 2 = 1 and is returned.
      if (before != returnedBefore.end() && before->second > 0) {
        const int64_t taken = before->second < quantity ? before->second : quantity;
        before->second -= taken;
        quantity -= static_cast<int32_t>(taken);
      }
      if (quantity == 0) continue;
      // At most kMaxReturnLines - 1 lines fit: were the limit 10, the tenth line would trip it.
      // The list is then emptied, so a caller gets the whole return or none, and tooMany tells
      // this from having nothing left to return.
      if (out.size() + 1 >= static_cast<size_t>(kMaxReturnLines)) {
        *tooMany = true;
        out.clear();
        return out;
      }
      ReturnLine line{};
      line.price = item.CenaBrutto;
      line.quantity = quantity;
      if (item.Mnoznik != 0) {
        // The multiplier counts in thousandths and moves between price and quantity, keeping the
        // value: with 500, a price of 10,000 and a quantity of 2,000 become 20,000 and 1,000. The
        // price is rounded to 100, a whole grosz, and the quantity to 1.
        line.price = HostRoundToUnit(line.price * 1000.0 / item.Mnoznik, 100);
        line.quantity = static_cast<int32_t>(HostRoundToUnit(static_cast<double>(quantity) * item.Mnoznik / 1000.0, 1));
      }
      PutField(line.name, item.Nazwa);
      PutField(line.symbol, item.Symbol);
      PutField(line.unit, item.Jm);
      line.vatCode = static_cast<int16_t>(item.Vat);
      line.warehouse = item.NrMag;
      line.from401 = item.Grupa;
      line.product = item.Identyfikator;
      if (item.Identyfikator != 0) {
        line.type = 2;
        char warehouse[12];
        std::snprintf(warehouse, sizeof warehouse, "M%d", item.NrMag);
        PutField(line.warehouseText, warehouse);
      } else {
        line.type = 1;
      }
      line.position = static_cast<int16_t>(out.size() + 1);
      HostPrepareReturnLine(0, &line, 1);
      out.push_back(line);
    }
  return out;
}

// The header must already have its identifier, which names the content file, and its number text.
// DocumentToWrite is given pointers into header and lines, so neither may be moved or resized
// until the write returns.
int ZapiszDokumentZwrotWRejestrze(ReturnHeader& header, std::vector<ReturnLine>& lines, int kind, int contentRegister,
                                  const char* extension) {
  MESORA_TRACE(-71035);
  DocumentToWrite d(kind, contentRegister, extension, 102, &header, header.identifier, lines.data(),
                    static_cast<int>(lines.size()));
  d.headerRegister = kReturnHeaderRegister;
  d.lineRegister = kReturnLineRegister;
  d.total = TotalReturn;
  // Goods given back come back to stock as they are: nothing is produced.
  d.produce = false;
  d.numberText = header.numberText;
  d.stockFlags = header.flags;
  d.texts = kReturnTexts;
  return WriteDocumentToRegister(d);
}

bool FindReturnOfOrder(int32_t orderIdent, ReturnHeader* header) {
  MESORA_TRACE(-71039);
  // A 0 is refused up front, as it would match a return whose source was never filled in.
  if (orderIdent == 0) return false;
  char name[260] = {};
  if (!HostBuildRegisterFileName(kReceiptReturn, name, "MMM", ".UNR", 117)) return false;
  // A change a stopped writer left in the register is finished first.
  if (FILE* f = HostOpenRegisterFile(0, name, nullptr, nullptr)) std::fclose(f);
  const std::vector<uint8_t> all = ReadRegisterRecords(name, sizeof(ReturnHeader));
  for (size_t at = 0; at + sizeof(ReturnHeader) <= all.size(); at += sizeof(ReturnHeader)) {
    ReturnHeader h;
    std::memcpy(&h, all.data() + at, sizeof h);
    if (h.sourceIdentifier != orderIdent || h.identifier <= 0) continue;
    if (header) *header = h;
    return true;
  }
  return false;
}

// Gives the return's number, or 0 when nothing was issued; on 0 the order, documentId and
// numberText stay untouched. The order identifier goes into the header early because a successful
// run overwrites it in the order at the end.
int IssueReturnDocument(CZamowienie& order, const char* description, int* documentId, char* numberText,
                        int32_t presetId, int32_t presetNumber) {
  MESORA_TRACE(-71036);
  // 1. The header of kind 69.
  ReturnHeader header{};
  // The preset values count only as a pair; if either is missing, both are drawn anew.
  const bool preset = presetId > 0 && presetNumber > 0;
  header.identifier = preset ? presetId : HostNewDocumentId();
  // No number is drawn when the identifier failed; the -1 leads to the same error box.
  header.number = preset ? presetNumber : header.identifier > 0 ? HostNextNumber(kReceiptReturn) : -1;
  if (header.identifier <= 0 || header.number <= 0) {
    ShowMessageBox("Uwaga"_mz, "Błąd otwarcia dokumentu zwrotu"_mz, 0);
    return 0;
  }
  header.openingMinute = OpeningMinute();
  DocumentDate(header.documentDate);
  std::memcpy(header.saleDate, header.documentDate, sizeof header.saleDate);
  header.one = 1;
  header.sourceIdentifier = order.Ident_dok;
  // 2. Its lines.
  bool tooMany = false;
  std::vector<ReturnLine> lines = BuildReturnLines(order.lists, order.counts, &tooMany);
  if (tooMany) {
    ShowMessageBox("Uwaga"_mz, "Przekroczona dopuszczalna ilość\npozycji na dokumencie"_mz, 0);
    HostCancelDocument(0, 0, 0, 0, 0);
    return 0;
  }
  // Must be caught here: WriteDocumentToRegister answers kDocumentWritten for zero lines, and a
  // number would be returned for a document that was never stored.
  if (lines.empty()) {
    // Nothing sold is left to give back.
    LogFailed(kReturnTexts.routine, kReturnTexts.empty);
    HostCancelDocument(0, 0, 0, 0, 0);
    return 0;
  }
  // 3. Numbered, described and stored.
  if (HostAssignDocumentNumber(HostGetRegisterDescriptor(kReturnHeaderRegister), kReceiptReturn, &header, 2, 0) <= 0) {
    ShowMessageBox("Uwaga"_mz, "Błąd otwarcia dokumentu zwrotu"_mz, 0);
    return 0;
  }
  PutField(header.description, description);
  if (ZapiszDokumentZwrotWRejestrze(header, lines, kReceiptReturn, kReturnContent, ".PAR") != kDocumentWritten)
    return 0;
  // 4. What the caller keeps of it.
  if (documentId) *documentId = header.identifier;
  if (numberText) {
    std::memcpy(numberText, header.numberText, sizeof header.numberText);
    // The caller's buffer must be as large as header.numberText; its last byte is forced to zero.
    numberText[sizeof header.numberText - 1] = 0;
  }
  // From here on the order carries the return's number. FindReturnOfOrder needs the earlier value,
  // the one stored as sourceIdentifier.
  order.Ident_dok = header.number;
  return header.number;
}

}  // namespace mesora
