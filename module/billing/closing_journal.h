#pragma once
// The closing journal of a bill: a small register of its own per bill
// (replaced whole: written aside, synced, renamed) that makes a closing cut
// short by a kill resume without doing a money step twice. Before a step
// that reaches a peer (the card terminal, the fiscal printer, the document
// store, the hotel) it records the step and the key given to the peer;
// after it, the peer's answer. On the next try an answered step is skipped
// with its answer; a begun one is settled by asking the peer what became
// of it. Numbers and identifiers a closing draws are drawn once.
#include <cstdint>
#include <functional>
#include <string>

#include "hostapi/fiscal_records.h"
#include "module/inc/order_records.h"
#include "module/orders/pending_closing.h"

namespace mesora {

class ClosingJournal;

// The steps of a closing.
enum ClosingStep : int32_t {
  kClosingTerminal = 1,
  kClosingDocument = 2,
  kClosingHotel = 3,
  kClosingMove = 4,
  kClosingFiscal = 5,
  kClosingDocument2 = 6,  // the second document (a general invoice)
  kClosingPrint = 7,      // the print-outs on the module's printers
  kClosingPrint2 = 9,     // the second document's
  kClosingSteps = 8,      // room in the record (step ids are any numbers)
};

#pragma pack(push, 1)
struct ClosingStepEntry {
  int32_t step;       // 0: ClosingStep, 0 unused
  int32_t state;      // 4: kStepBegun, kStepAnswered
  int32_t answer;     // 8: the peer's answer
  char key[40];       // 12: what the peer was given to know the step by
  int32_t mark;       // 52: what the peer showed before the step (the printer's counter)
  double amount;      // 56: what the step is about (the receipt's total)
  int32_t number;     // 64: what the answer gave (the receipt's number)
  int32_t station;    // 68: the station that began it (ClosingStationKey; 0 not known)
  uint8_t reserved72[4];
};
static_assert(sizeof(ClosingStepEntry) == 76);

inline constexpr int kClosingDrawn = 6;

struct ClosingJournalRecord {
  char magic[4];                     // 0: "MZJ1"
  int32_t identDok;                  // 4
  int32_t generation;                // 8: written n-th time
  int32_t drawn[kClosingDrawn];      // 12: numbers and ids drawn once (0: not yet)
  char reference[40];                // 36: the key for the peers, drawn once
  int32_t references;                // 76: how many references were drawn (a refusal draws a new one)
  ClosingStepEntry steps[kClosingSteps];  // 80
  // 688: the host counter each drawn slot came from, written before the
  // draw (0: none; kDrawnDocumentId the document identifiers). A journal
  // stored without them (688 bytes) reads with none.
  int32_t counters[kClosingDrawn];
};
static_assert(sizeof(ClosingJournalRecord) == 80 + 8 * 76 + 4 * kClosingDrawn);
#pragma pack(pop)

// The counters slot of the document identifiers (HostNewDocumentIdOnce).
inline constexpr int32_t kDrawnDocumentId = -1;

inline constexpr int32_t kStepBegun = 1;
inline constexpr int32_t kStepAnswered = 2;

// What a settle answers besides the step's answer (>= 0).
inline constexpr int kSettleRunAgain = -1;  // the peer did not do it: run the step
inline constexpr int kSettleUnknown = -2;   // the peer cannot tell now: do nothing, ask on the next try

// This station's key in a step it begins: of the computer's name, never 0.
// A step whose peer is the station's own (its fiscal printer) is settled
// by that station alone.
int32_t ClosingStationKey();
// Whether the journal holds such a step begun on another station and not
// answered: that station's start finishes the closing with its printer.
bool BegunOnAnotherStation(const ClosingJournal& journal);

// A step's answer when its peer could not be settled.
inline constexpr int kStepUnsettled = -100;

// A begun step whose peer cannot tell what became of it, settled by the
// person at the station: the question (module code page) asked yes/no;
// yes gives doneAnswer, no kSettleRunAgain.
int SettleByAsking(const char* question, int doneAnswer);

// A bill's closing held by this thread against every other station,
// process and thread while it lasts (a kill ends it): a closing, the hotel
// charge before it and the resume at start each hold it, so no two of them
// work on one journal at once. Nested holds of one thread are one.
class ClosingClaim {
 public:
  explicit ClosingClaim(int identDok);
  ~ClosingClaim();
  ClosingClaim(const ClosingClaim&) = delete;
  ClosingClaim& operator=(const ClosingClaim&) = delete;
  bool Held() const { return held_; }
  // Another closing holds it (false also when the claim could not be made).
  bool Busy() const { return busy_; }

 private:
  int identDok_;
  bool held_ = false, busy_ = false;
};

// The journal of the whole-order return of the order of orderIdent: kept
// apart from the journals of bill closings (the module's start resumes
// those; a cut return is finished by the next return of its order).
inline int ReturnJournalIdent(int orderIdent) { return -0x40000000 - (orderIdent & 0x3FFFFFFF); }
// The journal of the invoice to receipts whose first receipt (of the
// smallest order identifier) is that of orderIdent: apart from the bills'
// closings and the returns (a cut one is finished by the next invoice to
// the same receipts).
inline int InvoiceToReceiptsJournalIdent(int orderIdent) { return -0x20000000 - (orderIdent & 0x1FFFFFFF); }

// Whether a closing cut short owns the bill: its journal is stored with a
// step begun or done (a charge, a receipt, a document), and this thread is
// not the one closing it. Such a bill's order is not changed (its lines
// saved: a line added, lines moved or split off, an order joined) or
// deleted until the closing is finished (a journal that cannot be read
// owns it too). The order model asks it through the check the start-up
// installs (SetPendingClosingCheck).
bool PendingClosingOwnsBill(int identDok);

// Whether the bill is owned so: then logged for what and the person told
// (a box with the message). Checked before any write of a change that
// touches two orders (a move, a split, a join), so none is half done.
bool RefusedForPendingClosing(int identDok, const char* what);

class ClosingJournal {
 public:
  explicit ClosingJournal(int identDok);

  // Reads the bill's journal (none stored: a fresh one). false when it
  // cannot be read or is not a journal of this bill: the closing must not
  // go on.
  bool Load();
  // Whether a journal is stored (a closing was begun and not finished).
  bool Stored() const { return stored_; }
  int IdentDok() const { return identDok_; }

  // A number or identifier drawn once (slot 0..5): the stored one, or
  // draw() stored before it is used. 0 when it could not be stored. With
  // later, it is stored with the next record of the journal (every step
  // records itself before it reaches its peer), which saves a write where
  // nothing reaches a peer in between.
  int32_t DrawOnce(int slot, const std::function<int32_t()>& draw, bool later = false);
  // A number of a host counter (or, with kDrawnDocumentId, a document
  // identifier) drawn once for slot: the counter is recorded in the
  // journal and the number drawn for the journal's key (the host keeps
  // whom it gave it), so a closing cut off before the number was kept
  // gets the same number again, and none is lost or given twice. It is
  // kept with the next record of the journal. 0 when it could not be drawn.
  int32_t DrawNumberOnce(int slot, int32_t counter);
  // Whether it holds a number of a document counter drawn (or perhaps
  // drawn: cut off before it was kept) for the bill's document, kept for
  // the bill's next closing while the bill is open.
  bool HoldsNumbers() const;
  // A drawn number or identifier (0: not drawn yet).
  int32_t Drawn(int slot) const { return slot >= 0 && slot < kClosingDrawn ? rec_.drawn[slot] : 0; }
  // Whether any step was begun (the closing did something a retry must
  // not do again).
  bool Begun() const;
  // The transaction record of the closing, kept beside the journal so a
  // closing resumed after its bill moved prints what it charged: true
  // when stored (or read).
  bool KeepTransaction(const TransactionRecord& rec);
  bool ReadTransaction(TransactionRecord& rec) const;

  // The key the peers know this closing's money steps by, drawn and stored
  // once; "" when it could not be stored. With later, as for DrawOnce.
  std::string Reference(bool later = false);
  // A step that did not happen (a declined card, a receipt not printed) is
  // forgotten, so the next try runs it again; after a refusal the peer
  // would give the first answer again, so the next try gets a new reference.
  bool Forget(int step, bool newReference);

  // A step. Answered before: its answer, run not called. Begun and not
  // answered (the process was cut off in between): settle asks the peer:
  // its answer (stored), kSettleRunAgain (run it), or kSettleUnknown
  // (answers kStepUnsettled and does nothing). Otherwise: the step is
  // recorded as begun with its key, mark and amount, run, and its answer
  // recorded. A step that cannot be recorded is not run (kStepUnsettled).
  int Step(int step, const std::string& key, int32_t mark, double amount, const std::function<int()>& run,
           const std::function<int(const ClosingStepEntry&)>& settle);
  // Records what the answer gave beside it (a receipt's number).
  bool SetNumber(int step, int32_t number);
  const ClosingStepEntry* Entry(int step) const;

  // The closing is whole: the journal (and its transaction record) goes.
  // A journal that did no step gives back the numbers it drew (those still
  // the last of their counters; a later one stays a gap, logged).
  bool Finish();

  // The journal's name in the data folder, and its transaction record's.
  static std::string FileName(int identDok);
  static std::string TransactionFileName(int identDok);
  // The folder of the journals (in the data folder) and the Ident_dok of a
  // journal's file name there (0 for any other name).
  static const char* Folder();
  static int IdentOfFileName(const char* name);

 private:
  ClosingStepEntry* Slot(int step, bool make);
  bool Save();

  int identDok_;
  bool stored_ = false;
  ClosingJournalRecord rec_{};
};

// The card part of a closing charged once: the reference of the journal
// goes into rec; a charge whose answer was lost is asked for by it. 0 paid,
// else the terminal's status (kTerminal*, or kStepUnsettled); a refusal
// draws a new reference for the next try.
int ChargeTerminalOnce(ClosingJournal& journal, TransactionRecord& rec, TerminalResult& result);

// A card charge of the journal whose answer is not known yet (begun) is
// asked for by its reference before the closing follows the bill's split:
// 0 charged (recorded so), 1 not charged (no charge begun, or one the
// terminal declined or does not know: forgotten), 2 the terminal cannot
// tell now (the closing waits).
int SettleBegunCharge(ClosingJournal& journal);

// The fiscal receipt of a closing printed at most once: print is the
// printing (0 printed). Before it the printer's counter is recorded; a
// print cut off is settled by the printer's counter and last total. 0
// printed, 1 not printed (also when the printer cannot tell: it is not
// printed again then, and the bill can be fiscalised later).
int PrintFiscalReceiptOnce(ClosingJournal& journal, TransactionRecord& rec, int printer,
                           const std::function<int()>& print);

}  // namespace mesora
