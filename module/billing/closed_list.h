#pragma once
// The closed-bills browser (31859): the closed bills, receipts, invoices,
// returns and cash records of the current shift, of one shift report or of
// all shifts; marks for an invoice to receipts, fiscalising and printing
// again, returns and the payment correction.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/sortsearch.h"
#include "module/orders/rachunki.h"
#include "module/operators/kelner.h"
#include "module/core/opcje.h"
#include "module/inc/closed_bill_record.h"
#include "module/inc/kept_read.h"

namespace mesora {

class SalesDocument;
class ClosingJournal;
class CZamowienie;

// A row appended as emplace_back(StreamedRow<T>{&record}) is copied with
// stores that go past the caches (a load writes up to a million rows it
// does not read back); another thread sees such rows only after
// FenceStreamedRows().
template <class T>
struct StreamedRow {
  const T* from;
};
void StreamRowBytes(void* to, const void* from, size_t bytes) noexcept;
void FenceStreamedRows() noexcept;

// Memory of the browser's rows: a large block is asked of the kernel in
// huge pages where it has them, so that filling a list of a million
// records faults in a few hundred pages, not a hundred thousand; the last
// large block freed is kept for the next list of about its size.
template <class T>
struct ClosedRowsAllocator {
  using value_type = T;
  ClosedRowsAllocator() = default;
  template <class U>
  ClosedRowsAllocator(const ClosedRowsAllocator<U>&) {}
  T* allocate(size_t n);
  void deallocate(T* p, size_t n) noexcept;
  void construct(T* p, StreamedRow<T> row) noexcept { StreamRowBytes(p, row.from, sizeof(T)); }
  // A row made room for by resize() is left as it is: it is written
  // whole before it is read.
  void construct(T*) noexcept {}
  template <class U>
  bool operator==(const ClosedRowsAllocator<U>&) const {
    return true;
  }
};
void* AllocateClosedRows(size_t bytes);
void FreeClosedRows(void* p) noexcept;
template <class T>
T* ClosedRowsAllocator<T>::allocate(size_t n) {
  return static_cast<T*>(AllocateClosedRows(n * sizeof(T)));
}
template <class T>
void ClosedRowsAllocator<T>::deallocate(T* p, size_t) noexcept {
  FreeClosedRows(p);
}

// One marked row of the browser.
struct MarkedDocument {
  int32_t orderIdent = 0;   // 494
  int32_t documentId = 0;   // 498
  int32_t documentKey = 0;  // 502
  int16_t kind = 0;         // 36
  double value = 0, cash = 0, card = 0, voucher = 0, cheque = 0;
  char number[17] = {};
  char date[9] = {};
};

// The mark of a closed record.
MarkedDocument MarkOf(const ClosedBillRecord& r);

// Shift filters of the browser (a positive number: that shift report).
inline constexpr int kShiftCurrent = -1;
inline constexpr int kShiftAll = -2;

// Rights the browser reads (words of WaiterRecord::rights, from 0).
inline constexpr int kRightsWordOperations = 2;
inline constexpr uint16_t kRightOthersClosedBills = 0x0100;
inline constexpr int kRightsWordProhibitions = 3;
inline constexpr uint16_t kProhibitRepeatFiscal = 0x1000;
inline constexpr uint16_t kProhibitReturn = 0x4000;
inline constexpr int kRightsWordBill = 5;
inline constexpr uint16_t kRightInvoice = 0x0002;
inline constexpr uint16_t kRightBlockRepeatInvoice = 0x0100;

// The host's field format that names a closed record's document kind.
inline constexpr int kClosedKindFormat = 152;

// The host register under which a kind's document is stored for printing
// (0: none); fiscalising takes only 24, 811 and 805 of them.
int ClosedKindPrintRegister(int kind);

class CListaZamknietych : public WDialogBase, public CSortSearchBase {
 public:
#pragma pack(push, 1)
  struct Data {
    uint16_t cursor;  // the list's row (before the run: the last row)
    char search[41];  // at most 40 characters
  };
#pragma pack(pop)
  static_assert(sizeof(Data) == 43);

  CListaZamknietych();
  ~CListaZamknietych() override;

  // Stores the filters, loads and runs 31859. The order identifier of the
  // row left with 0x5001 (copied into the closed-bills current record),
  // -1 when ended otherwise, or LoadList's negative answer.
  int RunList(int table, int hall, const char* title, int operatorNumber);
  // The rows of the filters: their count, 0 no register file, -3 out of
  // memory, -4 the register could not be opened. Unreadable records are
  // passed over and counted in `unreadable`.
  int LoadList();

  int HandleEvent(short controlId, short eventCode) override;
  intptr_t HandleSlot(int slot, short a, short b) override;
  // Row texts (module code page): -1 the count (as text), -2 the footer.
  const char* HandleEvent12(int row);
  int CompareSort(const void* a, const void* b) override;
  int CompareSearch(const void* key, const void* record) override;
  void UpdateButtons(int row);
  // 1 when the order is marked (the mark removed when remove is set), 0 not.
  int FindMark(int32_t orderIdent, int remove);
  void SortList();

  // Appends a document record issued from the browser (kind 5): 0 stored,
  // 1 the register refused it or could not be opened.
  int AppendClosedRecord(int32_t documentId, int32_t documentKey, int32_t contractor, const char* documentNumber,
                         int16_t kind, int16_t hall, int16_t table, int16_t shift);

  // The row's actions (rows present): "Fiskalizuj" and the two prints.
  int FiscaliseRow(int row);
  int PrintRow(int row, bool general);
  // "Faktura do paragonu", "Zwrot" and "Zawartość" on the row.
  int RowAction(int command, int row);
  // The return of the row's goods: 0 returned and recorded, 1 nothing
  // returned, 2 returned but its record not stored (said).
  int PrintReturn(int row);
  // The row's order on 31865 with its payment forms, tip and description.
  int CorrectPaymentSplit(int row);
  // One invoice for the marked receipts, or the receipt under the cursor
  // when none is marked: stored, linked, printed and recorded (kind 5).
  // 0x1002 when made, -2 otherwise (every refusal said).
  int IssueInvoiceToReceipts();
  // Its invoice stored once through its journal: true stored.
  bool StoreInvoiceToReceipts(ClosingJournal& journal, const std::vector<MarkedDocument>& chosen,
                              const std::vector<std::unique_ptr<CZamowienie>>& orders, int32_t drawnId,
                              int32_t drawnNumber);
  // The stored invoice's receipts linked, printed once and recorded once;
  // the journal goes when it is recorded. 0x1002, -2 when not stored.
  int FinishInvoiceToReceipts(ClosingJournal& journal, const std::vector<MarkedDocument>& chosen,
                              const ClosedBillRecord* single, const ClosedBillRecord* cursorRow);
  // The invoice's lines as one general line per VAT code (products flagged
  // 0x10 keep their lines).
  void CollapseToGeneralLines(SalesDocument& invoice);
  // "Zaznacz" on the row: -2 nothing to mark, else 0x1002.
  int ToggleMark(int row);
  // "-" / "+": the shift filter one report back or on.
  void StepShift(int step);
  // "Szukaj" with the data's search text.
  void Search();

  // The rights of the operator who opened the browser (none known: no
  // rights, every prohibition).
  bool OperatorKnown() const { return operatorFound; }
  bool HasRight(int word, uint16_t bit) const { return operatorFound && (op.rights[word] & bit) != 0; }
  bool Prohibited(int word, uint16_t bit) const { return !operatorFound || (op.rights[word] & bit) != 0; }
  bool IsManager() const { return operatorFound && op.type == 2; }
  std::string FooterText() const;

  Data data{};
  // When set (the browser opened on the screen), a load without a search
  // takes the rows the last such list of the same filters left, while the
  // register's files stand as the host vouched for before that list's read
  // (no process has changed them since); the list leaves its rows of the
  // current shift so when it closes, if no row action ran on them.
  bool keepRead = false;
  // Records of the register read by one thread at a time: a register
  // longer than one stretch is read by several threads, each filtering its
  // stretches, the rows joined in register order.
  int32_t stretchRecords = 16384;
  // Rows picked from the stretches are joined into the list's rows on the
  // same threads when there are at least this many.
  int32_t threadedJoinRows = 4096;
  std::vector<ClosedBillRecord, ClosedRowsAllocator<ClosedBillRecord>> rows;
  std::vector<MarkedDocument> marks;
  const char* title = nullptr;
  int tableFilter = -1, hallFilter = -1, operatorNumber = 0;
  int shiftFilter = kShiftCurrent;
  int listChanged = 0;
  int unreadable = 0;  // records the last load could not read
  int currentShift = 0;
  COpcjeOgolne options;
  CKelner operators;
  WaiterRecord op{};
  bool operatorFound = false;
  CRachunki bills;

 private:
  bool Matches(const ClosedBillRecord& r) const;
  template <class Append>
  static int32_t AppendMatching(const CListaZamknietych& list, const void* const* seen, int32_t have, Append& append);
  struct Stretch;
  // The rows of records 0 .. count - 1 read in stretches by several
  // threads; false when the stretches cannot be viewed so (the caller
  // reads the register itself). Throws std::bad_alloc.
  bool ReadInStretches(FILE* file, RegisterDescriptor* descriptor, int32_t count, bool every, bool& ordered);
  // The filters of a load, for its rows kept.
  struct LoadFilters {
    int shiftFilter = 0, currentShift = 0, hallFilter = 0, tableFilter = 0;
    bool operator==(const LoadFilters&) const = default;
  };
  struct KeptRows;
  static KeptRows& Kept();
  // Kept while the rows are what the load gave, unchanged since.
  KeptRead<LoadFilters> loaded;
  void Reload();
  void ReportUnreadable() const;
  std::string rowText;
};

// The handing out of a finished order at the counter (31934): the
// dialog's answer, -1 when the order cannot be read.
int IssueOrderQuantities(int32_t orderIdent);
// The positions of a stored sales document (by its identifier, the
// header's 1461), read only (31911).
void ShowSalesDocumentContents(int32_t documentId, int32_t documentRegister);

// Builds the browser on the settings and runs it (see RunList).
int ShowClosedBillsList(int table, int hall, const char* title, int operatorNumber);

}  // namespace mesora
