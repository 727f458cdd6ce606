#pragma once
// The bill's documents in the host's document registers: the sales document
// (receipt 24, invoice 811 or 807, WZ 805), the internal issue RW (118) and
// the receipt return (69). A document is a header in the register of its
// kind and its lines in a content file of its own (hostapi/document_records.h).
//
// Storing one (WriteDocumentToRegister) is ordered so that a failure leaves
// nothing behind that looks stored: the content file is written whole
// first, then the header is appended to the register, and only a stored
// document moves stock (its production and write-off are kept per document,
// so a repeated write-off moves nothing). A content file that cannot be
// created or written, or a header that cannot be appended, answers a
// failure and leaves no content file, no entry and no stock movement.
#include <cstdint>
#include <functional>
#include <vector>

#include "hostapi/document_records.h"
#include "module/core/opcje.h"
#include "module/inc/order_records.h"

namespace mesora {

class CZamowienie;

// Answers of the writers.
inline constexpr int kDocumentWritten = 0;
inline constexpr int kDocumentNotWritten = 1;

// The texts one kind of document logs while it is stored.
struct DocumentLogTexts {
  const char* routine;       // the routine's name in the log
  const char* empty;         // a document without lines
  const char* noContent;     // the content file could not be created
  const char* produced;      // stock produced and written off (null: no line)
  const char* content;       // the content written
  const char* notInRegister; // content written, no entry
  const char* done;          // all stored
};

// What the writer stores: the header (its kind's record), the lines, the
// registers and the content file's extension and file code.
struct DocumentToWrite {
  DocumentToWrite(int kind_, int contentRegister_, const char* extension_, int fileCode_, void* header_,
                  int32_t identifier_, void* lines_, int count_)
      : kind(kind_), contentRegister(contentRegister_), extension(extension_), fileCode(fileCode_), header(header_),
        identifier(identifier_), lines(lines_), count(count_) {}
  int kind = 0;
  int contentRegister = 0;
  const char* extension = "";
  int fileCode = 'f';
  int headerRegister = hostdoc::kSalesHeaderRegister;
  int lineRegister = hostdoc::kSalesLineRegister;
  void* header = nullptr;
  int32_t identifier = 0;  // names the content file
  void* lines = nullptr;
  int count = 0;
  // Totals by the host's functions of the kind (before the content is written).
  void (*total)(DocumentToWrite& d) = nullptr;
  // Stock moved unless the local option says not to; production first
  // for the kinds that make goods from recipes.
  bool produce = true;
  const char* numberText = "";
  int stockFlags = 0;
  // The contractor whose documents the host counts (0: none).
  int32_t contractorAccount = 0;
  DocumentLogTexts texts{};
};

// One step of a document in the module log: "PC=%s: %c %s %s - %sUDANE"
// (with the result) or "PC=%s: %c %s %s".
void LogDocumentStep(const char* routine, char mark, const char* what, bool withResult, bool ok);

// Stores the document: kDocumentWritten (also for a document without
// lines, which stores nothing), kDocumentNotWritten when nothing was kept.
// Every step writes a module-log line "PC=%s: %c %s %s - %sUDANE".
int WriteDocumentToRegister(DocumentToWrite& d);

// Moves the stock of a stored document that a stop may have left behind
// its entry (production and write-off; for a return the goods back): a
// document whose stock was moved before moves nothing again. 0 done (or
// the local option keeps stock as it is), 1 the document is not stored or
// its stock could not be moved.
int EnsureDocumentStock(int kind, int32_t identifier, int32_t number);

// The content file's name of a document (identifier, extension, file code)
// into name (260 bytes); false when the host cannot build it.
bool DocumentContentFileName(int32_t identifier, const char* extension, int fileCode, char* name);

// Finds the stored document of the kind whose identifier and number are
// the ones given (number 0: any) and reads its header (headerSize bytes)
// and its lines (lineSize bytes each): true when found.
bool ReadStoredDocument(int kind, int32_t identifier, int32_t number, void* header, size_t headerSize,
                        std::vector<uint8_t>* lines, size_t lineSize);

// Today's date, or the shift's fixed date when the global option keeps it
// and a date is stored, into date (9 bytes).
void DocumentDate(char* date);
// Minutes since midnight now, 0 made 1.
int16_t OpeningMinute();

// ---- the receipt return ----

// The return of the lines of lists 0 to 2 of the order that have a
// quantity (the quantities to give back; a line with a negative quantity
// is goods given back earlier and takes its product and price off what
// is returned now, so an order is never refunded above what it sold):
// numbered (kind 69), stored with its content (".PAR") and the goods
// written back to stock. The return's identifier goes to *documentId and
// its number text (17 bytes) to numberText; its number becomes the order's
// Ident_dok. Answers the return's number, 0 when it was not stored ("Błąd
// otwarcia dokumentu zwrotu", 5,000 lines or more, nothing to return, or a
// failed write). An identifier and number drawn before (both above 0) are
// the return's in place of new ones.
int IssueReturnDocument(CZamowienie& order, const char* description, int* documentId, char* numberText,
                        int32_t presetId = 0, int32_t presetNumber = 0);

// The stored return of the order of orderIdent: its header into *header
// (when given) and true, false when none is stored.
bool FindReturnOfOrder(int32_t orderIdent, hostdoc::ReturnHeader* header);

// The return's lines built from the order lines (before numbering): the
// lines, or an empty list with *tooMany set at the 5,000th line.
std::vector<hostdoc::ReturnLine> BuildReturnLines(OrderItemRecord* const* lists, const int* counts, bool* tooMany);

// Stores a return whose header and lines are built (kind 69, content
// register 66, ".PAR"): kDocumentWritten or kDocumentNotWritten.
int ZapiszDokumentZwrotWRejestrze(hostdoc::ReturnHeader& header, std::vector<hostdoc::ReturnLine>& lines, int kind,
                                  int contentRegister, const char* extension);

// ---- the sales document: receipt, invoice, WZ ----

// The bill's customer card as its documents need it.
struct DocumentCard {
  const char* text = nullptr;  // the card's text; null or empty: no card
  double voucher = 0;          // the voucher amount paid
  int fromContractor = 0;      // the buyer was filled from a contractor
};

class SalesDocument {
 public:
  int kind = 0;
  hostdoc::SalesHeader header{};
  std::vector<hostdoc::SalesLine> lines;
  // Money taken off the whole document (add-ons taken off that outweigh
  // their main line); spread over the lines by the host at opening.
  double documentDiscount = 0;
  // An identifier and number drawn before the opening (a closing resumed
  // keeps the ones it drew): used instead of new ones when not 0.
  int32_t presetIdentifier = 0, presetNumber = 0;

  // Opens the document of the kind from lists 0 to 2 of the order (set
  // lines of kind 6 are priced into their set line there): 0 opened, 1 not
  // (no lines; or no identifier or number could be had, after "Błąd
  // otwarcia dokumentu sprzedaży"). A receipt takes receiptNumber when it
  // is not 0. The customer card's text adds a "karta rabatowa" line.
  int Open(CZamowienie& order, int documentKind, int serviceFlag, int receiptNumber, int waiterNumber,
           const char* cardText);
  // Numbers a document with lines and no number text yet (the host's
  // numbering, or the program's own when the global option says so).
  void AssignNumber();
  // The host's totals of the lines into the header.
  void Total();
  // Sums later lines of the same goods, warehouse, VAT, prices and discount
  // into the first; the later ones are left cleared (the count stays).
  void MergeEqualLines();
  void UseGeneralDescriptionsOnReceipt(const GeneralDescriptionsRecord& descriptions);
  // One line per VAT code with its general description; service lines, and
  // lines `keep` names, stay as they are.
  void UseGeneralDescriptionsOnInvoice(const GeneralDescriptionsRecord& descriptions,
                                       const std::function<bool(const hostdoc::SalesLine&)>& keep = nullptr);
  // Card transaction, then the document by its kind; with showMessage and
  // lines "Zapisano paragon: %s\nna kwotę: %.2f\n" (fakturę, WZ). 0 saved,
  // non-zero not.
  int Save(int showMessage, const DocumentCard& card);
  // The number text of the kind (+2 invoices, +19 the others).
  const char* NumberText() const;
};

// The payment-form flags of a sales header from its amounts, and the
// amount left for a transfer.
void SetDocumentPaymentFlags(hostdoc::SalesHeader& header);

// Stores a sales document (content register and extension of its kind):
// kDocumentWritten (also without lines) or kDocumentNotWritten.
int ZapiszDokumentSprzedazyWRejestrze(SalesDocument& document, int kind, int contentRegister, const char* extension);

// Reprices lists 0 to 2 of the order with the contractor's prices
// (contractor record of host register 35, 2,048 bytes).
void ApplyContractorPrices(CZamowienie& order, const void* contractor);

// ---- the internal issue RW ----

class RwDocument {
 public:
  hostdoc::RwHeader header{};
  std::vector<hostdoc::RwLine> lines;
  // As for the sales document: drawn before the opening when not 0.
  int32_t presetIdentifier = 0, presetNumber = 0;

  // 0 opened from lists 0 to 2 of the order, 1 not (add-ons not ready, no
  // lines, or "Błąd otwarcia RW").
  int Open(CZamowienie& order, int waiterNumber);
  void Total();
  // Lets the operator change the RW's description (up to 100 characters):
  // true when it was confirmed.
  using EditDescription = bool (*)(char* description, int size);
  // The RW of a bill (a hotel charge carries its reservation and room),
  // with the destination and description asked for when askDescription is
  // set: 0 saved (the description's first 20 characters then go to
  // openBillDescription when given), 1 not saved, 2 cancelled by the
  // operator. *destinationKind is the chosen destination's kind (2 when
  // none was chosen).
  int SaveWithHotelTransfer(int showMessage, int askDescription, int* destinationKind, int32_t hotelReservation,
                            int room, EditDescription edit, char* openBillDescription);
};

// Stores an RW (content register 119, ".RWK"): kDocumentWritten (also
// without lines) or kDocumentNotWritten; the lines are freed after it.
int ZapiszDokumentRwWRejestrze(RwDocument& document);

}  // namespace mesora
