#pragma once
// The bill's documents in the host's document registers: the sales document
// (receipt 24, invoice 811 or 807, WZ 805), the internal issue RW (118) and
// the receipt return (69). A document is a header in the register of its
// kind and its lines in a content file of its own (hostapi/documents.h).
//
// Storing one (WriteDocumentToRegister) is ordered so that a failure leaves
// nothing behind that looks stored: the content file is written whole
// first, then the header is appended to the register, and only a stored
// document moves stock (its production and write-off are kept per document,
// so a repeated write-off moves nothing). A content file that cannot be
// created or written, or a header that cannot be appended, answers a
// failure and leaves no content file, no entry and no stock movement.
#include <cstdint>
#include <vector>

#include "hostapi/documents.h"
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

// Stores the document: kDocumentWritten (also for a document without
// lines, which stores nothing), kDocumentNotWritten when nothing was kept.
// Every step writes a module-log line "PC=%s: %c %s %s - %sUDANE".
int WriteDocumentToRegister(DocumentToWrite& d);

// The content file's name of a document (identifier, extension, file code)
// into name (260 bytes); false when the host cannot build it.
bool DocumentContentFileName(int32_t identifier, const char* extension, int fileCode, char* name);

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
// failed write).
int IssueReturnDocument(CZamowienie& order, const char* description, int* documentId, char* numberText);

// The return's lines built from the order lines (before numbering): the
// lines, or an empty list with *tooMany set at the 5,000th line.
std::vector<hostdoc::ReturnLine> BuildReturnLines(OrderItemRecord* const* lists, const int* counts, bool* tooMany);

// Stores a return whose header and lines are built (kind 69, content
// register 66, ".PAR"): kDocumentWritten or kDocumentNotWritten.
int ZapiszDokumentZwrotWRejestrze(hostdoc::ReturnHeader& header, std::vector<hostdoc::ReturnLine>& lines, int kind,
                                  int contentRegister, const char* extension);

}  // namespace mesora
