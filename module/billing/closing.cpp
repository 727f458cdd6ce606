// The closing of a bill: its documents stored, the card charged, the bill
// moved to the closed bills, the fiscal receipt printed and the documents
// printed, each money step through the bill's closing journal so that a
// closing cut short resumes without doing any of them twice.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hostapi/document_records.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/closing_journal.h"
#include "module/billing/document_fields.h"
#include "module/billing/documents.h"
#include "module/billing/fiscal_receipt.h"
#include "module/hotels/hotel.h"
#include "module/billing/rachunek.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/opcje.h"
#include "module/core/register_catalogue.h"
#include "module/inc/table_button_state.h"
#include "module/inc/money.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/printing/print_documents.h"
#include "module/printing/print_jobs.h"

namespace mesora {

namespace {

using namespace hostdoc;

constexpr int kYes = 0x5009;
constexpr uint32_t kPaymentEntered = 0x1000;
constexpr uint32_t kFiscalisedOnHandheld = 0x4000;
constexpr uint32_t kNoTerminal = 0x400;
constexpr uint32_t kClosedFiscalised = 0x4000;
constexpr uint16_t kInvoiceToReceipt = 0x400;

// The document options, the "Co fiskalizować:" word and the others read here.
constexpr uint16_t kAlwaysGeneralInvoice = 0x01, kAskGeneralInvoice = 0x02, kAskFiscalise = 0x04,
                   kShowSavedDocument = 0x08, kAskPrint = 0x40, kGeneralDescriptionReceipts = 0x100,
                   kNoFiscalDelivery = 0x400;
constexpr uint16_t kFiscaliseReceipts = 0x01, kFiscaliseInvoices = 0x02, kFiscaliseWz = 0x08;
constexpr uint16_t kAddressBeforeFiscal = 0x200;
constexpr uint16_t kTerminalForDelivery = 0x04;

// What the journal draws once, by slot.
constexpr int kDrawnKey = 0, kDrawnId = 1, kDrawnNumber = 2, kDrawnFiscal = 3, kDrawnInvoiceId = 4,
              kDrawnInvoiceNumber = 5;
// The fiscal slot: 1 not fiscalised, a negative value the fiscal numbers
// of a fiscalised document.
constexpr int32_t kNotFiscalised = 1;

bool IsReceiptKey(int key) { return key == kCloseReceipt || key == kCloseNonFiscal || key == kCloseFiscalisedElsewhere; }
bool IsSalesKey(int key) { return IsReceiptKey(key) || key == kBillInvoice || key == kBillWz; }
bool IsRwKey(int key) { return key == kBillRw || key == kCloseRwAfterHotel; }

struct Settings {
  uint16_t printOptions = 0, otherOptions = 0, fiscalise = 0, generalWarehouse = 0, deliveryOptions = 0;
  uint32_t moveOptions = 0;
  int16_t station = 0;
  FiscalReceiptOptions fiscal;
};

Settings ReadSettings(int remote) {
  MESORA_TRACE(-5290);
  COpcjeOgolne o;
  const OptionsData& d = o.Data();
  Settings s;
  s.printOptions = d.local.printOptions;
  s.otherOptions = d.local.otherOptions;
  s.fiscalise = d.local.fiscaliseDocuments;
  s.generalWarehouse = d.local.generalInvoiceWarehouseDocument;
  s.deliveryOptions = d.global.deliveryOptions;
  s.moveOptions = d.global.restaurantOptions;
  s.station = d.local.stationNumber;
  s.fiscal.modulePrinter = d.global.modulePrinter;
  s.fiscal.handheldPrinter = d.global.handheldPrinter;
  s.fiscal.mustPrint = d.global.fiscalErrorMode == 1;
  s.fiscal.unattended = remote != 0;
  return s;
}

bool Ask(const char* text) { return ShowMessageBox("Uwaga", text, 0x2009) == kYes; }

// The VAT letter of the printer's rate table for a VAT code.
char VatLetter(int code) { return code == 33 ? 'A' : code == 18 ? 'B' : code == 5 ? 'C' : 'D'; }

PrintOrder ViewOf(CRachunek& r) {
  PrintOrder v;
  for (int i = 0; i < kOrderLists && i < 4; ++i) {
    v.lists[i] = r.lists[i];
    v.counts[i] = r.counts[i];
  }
  v.hall = r.bill.NrSali;
  v.table = r.bill.NrStolika;
  v.operatorNumber = r.bill.NrOperatora;
  v.orderNumber = r.orderNumber;
  v.deliveryWord = r.bill.WynosSposobDostawy;
  v.description = r.bill.Opis;
  v.bill = &r.bill;
  return v;
}

// The bill's journal loaded for a closing by key: the key its closing has
// (another one's once that closing did something; a journal of another
// key that did nothing is dropped), 0 when it cannot be read.
int TakeJournal(ClosingJournal& journal, int identDok, int key, const char* routine) {
  MESORA_TRACE(-5315);
  if (identDok < 1 || !journal.Load()) {
    ModuleLogStepF(routine, false, "dziennik zamknięcia rachunku o Ident_dok=%d jest nieczytelny"_mz, identDok);
    return 0;
  }
  const int32_t begunKey = journal.Drawn(kDrawnKey);
  if (begunKey == 0 || begunKey == key) return key;
  if (journal.Begun()) return begunKey;
  journal.Finish();
  journal = ClosingJournal(identDok);
  return key;
}

// The journal's document step: run stores the document; a step begun by a
// process cut short is done when the store holds the document (its stock
// is then mended), else it is run again.
int DocumentStep(ClosingJournal& j, int step, int kind, int32_t id, int32_t number, double value,
                 const std::function<int()>& run) {
  MESORA_TRACE(-5291);
  const int answer = j.Step(step, std::to_string(id), kind, value, run, [&](const ClosingStepEntry&) {
    std::vector<uint8_t> header(kind == kInternalIssue ? sizeof(RwHeader) : sizeof(SalesHeader));
    if (!ReadStoredDocument(kind, id, number, header.data(), header.size(), nullptr, 0)) return kSettleRunAgain;
    EnsureDocumentStock(kind, id, number);
    return 0;
  });
  // A document not stored is stored on the next try.
  if (answer != 0 && answer != kStepUnsettled) j.Forget(step, false);
  return answer;
}

// The move to the closed bills through the journal: a move cut short is
// done when the closed register holds the bill.
int MoveStep(CRachunek& r, ClosingJournal& j, int identDok, const std::function<int()>& move) {
  MESORA_TRACE(-5292);
  const int answer = j.Step(kClosingMove, std::to_string(identDok), 0, 0, move, [&](const ClosingStepEntry&) {
    // Done when the closed record is there and the open bill gone (or kept
    // paid on its table); a move stopped between the two is run again,
    // which finds the closed record and appends none.
    // Both looked up by key: a scan that another station's delete cuts
    // short would take an open bill for a moved one.
    const int closedAt = r.FindClosedBill(identDok, nullptr);
    if (closedAt == -2) return kSettleUnknown;
    if (closedAt < 0) return kSettleRunAgain;
    OrderHeaderRecord open;
    const int openAt = r.FindOpenBill(identDok, &open);
    if (openAt == -2) return kSettleUnknown;
    return openAt >= 0 && !(open.StatusZam & kOrderFinishedWaiting) ? kSettleRunAgain : kMoveDone;
  });
  if (!MoveClosedTheBill(answer) && answer != kStepUnsettled) j.Forget(kClosingMove, false);
  return answer;
}

// The print-outs of the module's printers once: a print cut short is not
// printed again.
int PrintStep(ClosingJournal& j, int step, const std::function<int()>& print) {
  MESORA_TRACE(-5293);
  const int answer = j.Step(step, "", 0, 0, print, [](const ClosingStepEntry&) { return 0; });
  return answer == kStepUnsettled ? 0 : answer;
}

}  // namespace

void CRachunek::TakeChargedSplit(const ClosingJournal& journal) {
  MESORA_TRACE(-5316);
  TransactionRecord kept;
  BillPaymentData& d = payment.data;
  if (!journal.ReadTransaction(kept) || std::fabs(kept.card - d.card) < 1) return;
  ModuleLogStepF("CRachunek::IssueFinalDocuments", true,
                 "rachunek o Ident_dok=%d zamykany z zapłaconym podziałem płatności (karta)"_mz, bill.IdentDok);
  d.cash = bill.Gotowka = kept.cash;
  d.card = bill.Karta = kept.card;
  d.voucher = bill.Bon = kept.voucher;
  d.cheque = bill.Czek = kept.cheque;
  d.transfer = bill.Przelew = kept.transfer;
  d.other1 = d.other2 = d.other3 = 0;
  for (int at : {550, 558, 566}) std::memset(reinterpret_cast<char*>(&bill) + at, 0, sizeof(double));
  payment.Summary();
  WriteBillHeader();
}

void CRachunek::TakeSplitFromBill() {
  MESORA_TRACE(-5294);
  BillPaymentData& d = payment.data;
  d.cash = bill.Gotowka;
  d.card = bill.Karta;
  d.voucher = bill.Bon;
  d.cheque = bill.Czek;
  d.foreignAmount = bill.Euro;
  d.transfer = bill.Przelew;
  int16_t term;
  std::memcpy(&term, reinterpret_cast<const char*>(&bill) + 448, sizeof term);
  d.termDays = term;
  std::memcpy(&d.other1, reinterpret_cast<const char*>(&bill) + 550, sizeof(double));
  std::memcpy(&d.other2, reinterpret_cast<const char*>(&bill) + 558, sizeof(double));
  std::memcpy(&d.other3, reinterpret_cast<const char*>(&bill) + 566, sizeof(double));
  PutText(d.nip, bill.WynosNip);
  d.total = LinesValue();
  payment.Summary();
}

void CRachunek::BuildOrderInfoText(char* out, int16_t* orderNo, int16_t* station) {
  MESORA_TRACE(-5295);
  COpcjeOgolne o;
  const int16_t stationNumber = o.Data().local.stationNumber;
  char left[64], right[64] = "";
  std::snprintf(left, sizeof left, "%s #%04d/%04d",
                (bill.StatusZam & kOrderTakeaway) ? "D. do domu:" : "Zamówienie:"_mz, orderNumber, stationNumber);
  if (customerCard && customerCard[4] != 0)
    std::snprintf(right, sizeof right, "Karta:%.40s", reinterpret_cast<const char*>(customerCard) + 4);
  else if (bill.Opis[0])
    std::snprintf(right, sizeof right, "%.20s", bill.Opis);
  char joined[128];
  std::snprintf(joined, sizeof joined, "%-50.50s%-50.50s", left, right);
  size_t n = std::strlen(joined);
  while (n && joined[n - 1] == ' ') joined[--n] = 0;
  std::memset(out, 0, 100);
  std::memcpy(out, joined, n < 99 ? n : 99);
  if (orderNo) *orderNo = static_cast<int16_t>(orderNumber);
  if (station) *station = stationNumber;
}

int CRachunek::ShouldFiscalise(int ask) {
  MESORA_TRACE(-5296);
  if (HasReturnedItems()) {
    if (ask) ShowMessageBox("Uwaga", "Są pozycje zwracane\nparagon fiskalny nie zostanie wydrukowany"_mz, 0x2001);
    return 0;
  }
  COpcjeOgolne o;
  const OptionsData& d = o.Data();
  const bool delivery = (bill.StatusZam & kOrderTakeaway) != 0;
  if (delivery && (d.local.otherOptions & kAddressBeforeFiscal)) PrintTakeawaySlip(ViewOf(*this), bill.NrKierowcy);
  if (delivery && (d.local.printOptions & kNoFiscalDelivery)) return 0;
  if (bill.StatusZam & kFiscalisedOnHandheld) return 0;
  if (ask && (d.local.printOptions & kAskFiscalise) && !Ask("Czy fiskalizować?"_mz)) return 0;
  return 1;
}

namespace {

// The payment split of the bill as the documents and the fiscal printer take it.
ReceiptPayment SplitOf(const CRachunek& r) {
  const BillPaymentData& d = r.payment.data;
  ReceiptPayment p;
  p.total = d.total;
  p.cash = d.cash + d.other1 + d.other2 + d.other3;
  p.card = d.card;
  p.voucher = d.voucher;
  p.cheque = d.cheque;
  p.foreign = d.foreignAmount;
  p.foreignInBase = IsNoAmount(d.foreignAmount) ? 0 : HostRoundToUnit(d.foreignAmount * r.currencyRate / 10000.0, 100);
  p.transfer = d.transfer;
  p.term = d.termDays;
  p.currencyRate = r.currencyRate;
  p.cashback = d.cashback;
  return p;
}

// The receipt's lines from the order's lines with a value: a line whose
// value is not its quantity times a price in grosze is sold as one piece
// of its value.
// The receipt's lines of the bill; with descriptions, a product's line is
// named by the general description of its VAT rate (as the document's).
std::vector<ReceiptLine> ReceiptLinesOf(const CRachunek& r, const GeneralDescriptionsRecord* descriptions) {
  std::vector<ReceiptLine> out;
  for (int list = 0; list < 3; ++list)
    for (int i = 0; i < r.counts[list]; ++i) {
      const OrderItemRecord& item = r.lists[list][i];
      if ((item.Status & kItemCourseSeparator) || item.Ilosc <= 0) continue;
      ReceiptLine l;
      l.name = item.Nazwa;
      if (descriptions && item.Identyfikator != 0) {
        const GeneralDescription& g = item.Vat == 33   ? descriptions->entries[0]
                                      : item.Vat == 18 ? descriptions->entries[1]
                                                       : descriptions->entries[2];
        if (g.text[0]) l.name = g.text;
      }
      l.vat = VatLetter(item.Vat);
      l.value = ToGrosze(item.WartoscBrutto);
      l.quantity = item.Ilosc;
      l.price = ToGrosze(l.value * 1000.0 / item.Ilosc);
      if (std::fabs(ToGrosze(l.price * l.quantity / 1000.0) - l.value) > 1) {
        l.quantity = 1000;
        l.price = l.value;
      }
      out.push_back(l);
    }
  return out;
}

}  // namespace

bool CRachunek::PrepareTransaction(ClosingJournal& journal, int kind, int number, TransactionRecord& rec,
                                   const GeneralDescriptionsRecord* descriptions) {
  MESORA_TRACE(-5297);
  // A closing resumed after a money step charges and prints what it kept;
  // one cut off before any starts again from the bill as it is now (it may
  // have been changed meanwhile).
  if (journal.Begun() && journal.ReadTransaction(rec)) return true;
  std::memset(&rec, 0, sizeof rec);
  std::vector<ReceiptLine> lines = ReceiptLinesOf(*this, descriptions);
  ReceiptPayment pay = SplitOf(*this);
  double sum = 0;
  for (const ReceiptLine& l : lines) sum += l.value;
  pay.total = sum;
  if (!FillTransactionRecord(rec, kind, number, pay, lines.data(), static_cast<int>(lines.size()))) {
    ModuleLogStepF("CRachunek::IssueFinalDocuments", false, "zbyt wiele pozycji paragonu (%d)", static_cast<int>(lines.size()));
    return false;
  }
  return journal.KeepTransaction(rec);
}

int CRachunek::RunClosing(int key, int identDok, const std::function<int(ClosingJournal&, int)>& close,
                          int notClosed) {
  MESORA_TRACE(-5300);
  static const char* const kRoutine = "CRachunek::IssueFinalDocuments";
  // One closing of a bill at a time, on every station.
  ClosingClaim claim(identDok);
  if (!claim.Held()) {
    ModuleLogStepF(kRoutine, false, "rachunek o Ident_dok=%d jest zamykany gdzie indziej", identDok);
    return notClosed;
  }
  ClosingJournal journal(identDok);
  const int begunKey = TakeJournal(journal, identDok, key, kRoutine);
  if (begunKey == 0) return notClosed;
  if (begunKey != key) {
    // A closing begun with another key goes on with its own key.
    ModuleLogStepF(kRoutine, true, "wznowienie zamknięcia rachunku o Ident_dok=%d klawiszem 0x%X"_mz, identDok, begunKey);
    key = begunKey;
  }
  // A bill closed already (by another station, or by a closing whose
  // journal is gone) is not closed again: nothing is charged or stored.
  if (const int closedAt = journal.Entry(kClosingMove) ? -1 : FindClosedBill(identDok, nullptr); closedAt != -1) {
    ModuleLogStepF(kRoutine, false, "rachunek o Ident_dok=%d jest już zamknięty"_mz, identDok);
    // A closed register that could not be read leaves the journal (and
    // the numbers it holds) for the next try.
    if (closedAt >= 0 && !journal.Begun()) journal.Finish();
    return notClosed;
  }
  // A bill another station is editing is not closed under it: what this
  // closing loaded could change before its first money step (after it,
  // the journal owns the bill). A closing begun goes on (its move waits
  // for the other station).
  if (!journal.Begun()) {
    char holder[64] = {};
    if (const int held = BillHeldElsewhere(identDok, holder); held != 0) {
      if (held > 0)
        ModuleLogStepF(kRoutine, false, "rachunek o Ident_dok=%d jest edytowany na innym stanowisku (%s)"_mz, identDok,
                       holder);
      else
        ModuleLogStepF(kRoutine, false, "odczyt rachunku o Ident_dok=%d", identDok);
      if (!journal.HoldsNumbers()) journal.Finish();
      return notClosed;
    }
  }
  if (journal.DrawOnce(kDrawnKey, [&] { return key; }, true) != key) {
    ModuleLogStepF(kRoutine, false, "zapisanie dziennika zamknięcia rachunku o Ident_dok=%d"_mz, identDok);
    return notClosed;
  }
  const int answer = close(journal, key);
  // Closed, or nothing done at all: the journal goes. A closing that did
  // a money step and stopped keeps it for the next try; one that drew its
  // document's number keeps it for the bill's next closing (so no number
  // is lost when another station drew one since; a closing by another
  // key, or the next start once the bill is gone, gives it back).
  if (answer != notClosed || (!journal.Begun() && !journal.HoldsNumbers())) journal.Finish();
  return answer;
}

int CRachunek::IssueFinalDocuments(int key, int identDok, int remote) {
  MESORA_TRACE(-5222);
  if (!IsSalesKey(key) && !IsRwKey(key)) return 1;
  return RunClosing(key, identDok, [&](ClosingJournal& journal, int k) {
    if (IsRwKey(k)) return CloseWithRw(journal, k, identDok, remote);
    SalesClosing how;
    how.key = k;
    switch (CloseWithSalesDocument(journal, how, identDok, remote)) {
      case kSalesFiscalPrinted: return 0;
      case kSalesClosed: return 3;
      case kSalesFiscalNotPrinted:
      case kSalesPrintFailed:
      case kSalesSystemPrintFailed: return 2;
      default: return 1;
    }
  }, 1);
}

int CRachunek::FiscaliseAndPrint(int fiscalise, int, int printDocument, OrderHeaderRecord* record) {
  MESORA_TRACE(-5301);
  if (record) bill = *record;
  SalesClosing how;
  how.key = kCloseReceipt;
  how.direct = true;
  how.fiscalise = fiscalise != 0;
  how.printDocument = printDocument != 0;
  // The customer card may ask for an invoice or a WZ, for its contractor.
  if (customerCard) {
    int32_t document = 0, contractor = 0;
    std::memcpy(&document, customerCard + 1277, 4);
    std::memcpy(&contractor, customerCard + 1281, 4);
    if (document == 1 || document == 3) {
      how.kind = document == 1 ? kInvoice : kDeliveryNote;
      how.key = document == 1 ? kBillInvoice : kBillWz;
      bill.IdentKon = contractor;
    }
  }
  const int answer = RunClosing(how.key, bill.IdentDok, [&](ClosingJournal& journal, int k) {
    how.key = k;
    switch (CloseWithSalesDocument(journal, how, bill.IdentDok, 0)) {
      case kSalesFiscalPrinted:
      case kSalesClosed: return 0;
      case kSalesNotOpened:
      case kSalesTerminalRefused: return 1;
      case kSalesFiscalNotPrinted: return 2;
      case kSalesNotSaved: return 3;
      case kSalesNotMoved: return 4;
      case kSalesPrintFailed: return 5;
      case kSalesSystemPrintFailed: return 6;
      case kSalesNoFiscalPrinter: return 7;
    }
    return 1;
  }, 1);
  if (record) *record = bill;
  return answer;
}

int ChargeCardBeforeClosing(int identDok, double amount) {
  MESORA_TRACE(-5316);
  static const char* const kRoutine = "ChargeCardBeforeClosing";
  if (identDok < 1) return kTerminalDeclined;
  if (HostPaymentTerminalRequired(0, amount, 0, 0) == 0) return kTerminalApproved;
  // As the bill's closing by its receipt will charge it: its journal, so
  // that the closing finds the charge answered, and a stop before the
  // closing is resumed as that closing.
  ClosingClaim claim(identDok);
  if (!claim.Held()) {
    ModuleLogStepF(kRoutine, false, "rachunek o Ident_dok=%d jest zamykany gdzie indziej", identDok);
    return kTerminalDeclined;
  }
  ClosingJournal journal(identDok);
  if (TakeJournal(journal, identDok, kCloseReceipt, kRoutine) != kCloseReceipt ||
      journal.DrawOnce(kDrawnKey, [] { return kCloseReceipt; }, true) != kCloseReceipt) {
    ModuleLogStepF(kRoutine, false, "dziennik zamknięcia rachunku o Ident_dok=%d"_mz, identDok);
    return kTerminalDeclined;
  }
  std::unique_ptr<TransactionRecord> rec(new TransactionRecord{});
  rec->total = rec->card = amount;
  TerminalResult result;
  const int charged = ChargeTerminalOnce(journal, *rec, result);
  ModuleLogStepF(kRoutine, charged == kTerminalApproved, "płatność terminalem rachunku o Ident_dok=%d (%d)"_mz,
                 identDok, charged);
  // A refused charge leaves nothing for the closing to go on with (the
  // numbers a closing of the bill drew before wait for its next closing).
  if (!journal.Begun() && !journal.HoldsNumbers()) journal.Finish();
  return charged;
}

int CRachunek::StoreRwAndMove(ClosingJournal& journal, int identDok, int remote, bool askDescription,
                              int16_t closedKind) {
  MESORA_TRACE(-5298);
  const Settings s = ReadSettings(remote);
  const bool local = remote == 0;
  const int32_t id = journal.DrawNumberOnce(kDrawnId, kDrawnDocumentId);
  const int32_t number = id > 0 ? journal.DrawNumberOnce(kDrawnNumber, kInternalIssue) : 0;
  if (id <= 0 || number <= 0) {
    ShowMessageBox("Uwaga", "Błąd otwarcia RW"_mz, 0);
    return 1;
  }
  const ClosingStepEntry* moved = journal.Entry(kClosingMove);
  if (moved && moved->state == kStepAnswered) return 0;
  // 1-2. The RW opened, totalled, described and stored.
  int destinationKind = 2;
  RwDocument rw;
  rw.presetIdentifier = id;
  rw.presetNumber = number;
  const int saved = DocumentStep(journal, kClosingDocument, kInternalIssue, id, number, 0, [&] {
    if (rw.Open(*this, waiterNumber) != 0) return 1;
    rw.Total();
    const int r = rw.SaveWithHotelTransfer(local && (s.printOptions & kShowSavedDocument), askDescription,
                                           &destinationKind, bill.IdRezerwacjiHotel, bill.NrPokoju, nullptr, nullptr);
    // The destination chosen is kept for a move after a stop.
    if (r == 0) journal.SetNumber(kClosingDocument, destinationKind);
    return r == 0 ? 0 : 1;
  });
  if (saved != 0) return 1;
  if (const ClosingStepEntry* e = journal.Entry(kClosingDocument); e && e->number != 0) destinationKind = e->number;
  RwHeader stored{};
  if (!ReadStoredDocument(kInternalIssue, id, number, &stored, sizeof stored, nullptr, 0)) return 1;
  // 3-4. The move.
  const int16_t kind = closedKind                   ? closedKind
                       : bill.IdRezerwacjiHotel != 0 ? 8
                       : destinationKind == 2        ? 3
                                                     : 10;
  const int answer = MoveStep(*this, journal, identDok, [&] {
    return PrzeniesZamowienieDoZamknietych(identDok, kind, stored.numberText, number, id, 0, "", 0, 0,
                                           static_cast<int16_t>(waiterNumber), s.station, 0, "", s.moveOptions);
  });
  return MoveClosedTheBill(answer) ? 0 : 1;
}

int CRachunek::CloseWithRw(ClosingJournal& journal, int key, int identDok, int remote) {
  MESORA_TRACE(-5307);
  const Settings s = ReadSettings(remote);
  const bool local = remote == 0;
  if (StoreRwAndMove(journal, identDok, remote, local && key == kBillRw, 0) != 0) return 1;
  // 5. The print-out.
  const int32_t id = journal.Drawn(kDrawnId), number = journal.Drawn(kDrawnNumber);
  if (local && (s.printOptions & kAskPrint) && !journal.Entry(kClosingPrint) && !Ask("Czy wydrukować RW?"_mz)) return 3;
  const int printed =
      PrintStep(journal, kClosingPrint, [&] { return PrintRwDocument(id, number, kInternalIssue, waiterNumber, 0, &bill); });
  if (printed != 0) {
    ShowMessageBox("Uwaga", "Błąd wydruku RW"_mz, 0x2001);
    return 2;
  }
  return 3;
}

namespace {
const char* CardTextOf(const uint8_t* card) {
  return card && card[4] ? reinterpret_cast<const char*>(card) + 4 : nullptr;
}
}  // namespace

int CRachunek::OpenSalesDocument(SalesDocument& doc, int kind, int serviceFlag, int32_t id, int32_t number,
                                 bool contractor, const GeneralDescriptionsRecord* descriptions) {
  MESORA_TRACE(-5308);
  static const char* const kRoutine = "CRachunek::IssueFinalDocuments";
  // 4-6. Opened, its buyer, numbered, totalled, the split.
  doc.presetIdentifier = id;
  doc.presetNumber = number;
  const char* cardText = CardTextOf(customerCard);
  if (doc.Open(*this, kind, serviceFlag, kind == kReceipt ? number : 0, waiterNumber, cardText) != 0) {
    ModuleLogStepF(kRoutine, false, "otwarcie dokumentu rachunku o Ident_dok=%d", bill.IdentDok);
    return 1;
  }
  // An invoice or WZ needs its buyer.
  if (contractor && HostFillDocumentBuyer(&doc.header) == 0) {
    doc.header.buyerFromContractor = 1;
    // The contractor as stored now: one changed since it was read fills
    // the buyer again.
    if (HostCheckContractorDocument(kind, &doc.header) == 1 && HostFillDocumentBuyer(&doc.header) != 0) {
      ModuleLogStepF(kRoutine, false, "nabywca dokumentu rachunku o Ident_dok=%d", bill.IdentDok);
      return 1;
    }
  } else if (kind != kReceipt) {
    ModuleLogStepF(kRoutine, false, "brak nabywcy dokumentu rachunku o Ident_dok=%d", bill.IdentDok);
    return 1;
  }
  if (bill.WynosAdres[0]) PutField(doc.header.customerAddress, bill.WynosAdres, 50);
  if (bill.WynosNazwa[0]) PutField(doc.header.customerName, bill.WynosNazwa, 100);
  if (bill.WynosSymbol[0]) PutField(doc.header.customerSymbol, bill.WynosSymbol, 16);
  if (bill.WynosNip[0]) PutField(doc.header.nip, bill.WynosNip, 13);
  if (descriptions) {
    // One line per VAT code with its general description.
    doc.Total();
    doc.UseGeneralDescriptionsOnInvoice(*descriptions);
  }
  doc.AssignNumber();
  BuildOrderInfoText(doc.header.orderInfo, &doc.header.orderNumber, &doc.header.stationNumber);
  if (cardText) PutField(doc.header.cardText, cardText, 24);
  doc.Total();
  const ReceiptPayment pay = SplitOf(*this);
  doc.header.cash = pay.cash;
  doc.header.card = pay.card;
  doc.header.cheque = pay.cheque;
  doc.header.voucher = pay.voucher;
  doc.header.transfer = pay.transfer;
  doc.header.termDays = static_cast<int16_t>(pay.term);
  SetDocumentPaymentFlags(doc.header);
  doc.Total();
  return 0;
}

namespace {

// A stored document is marked fiscalised once its receipt is confirmed
// (again on a resumed closing: marking twice is marking once).
void MarkDocumentFiscalised(int kind, int32_t id) {
  if (HostMarkDocumentFiscalised(kind, id, 1) != 0)
    ModuleLogStepF("MarkDocumentFiscalised", false, "oznaczenie dokumentu %d jako fiskalizowanego", id);
}

}  // namespace

int32_t CRachunek::DecideFiscal(ClosingJournal& journal, bool fiscalise) {
  MESORA_TRACE(-5309);
  if (const int32_t f = journal.Drawn(kDrawnFiscal)) return f;
  int32_t value = kNotFiscalised;
  if (fiscalise) {
    const int counter = HostFiscalCounter();
    value = -1 - (counter > 0 ? counter : 0);
  }
  return journal.DrawOnce(kDrawnFiscal, [&] { return value; }, true);
}

bool CRachunek::PrintFiscalOnce(ClosingJournal& journal, const SalesClosing& how, int kind, int32_t number,
                                int32_t cardAmount, int remote) {
  MESORA_TRACE(-5310);
  const Settings s = ReadSettings(remote);
  const ClosingStepEntry* done = journal.Entry(kClosingFiscal);
  // Printed before a stop (the transaction record may be gone already).
  if (done && done->state == kStepAnswered) return done->answer == 0;
  std::unique_ptr<TransactionRecord> rec(new TransactionRecord);
  if (!PrepareTransaction(journal, kind, number, *rec)) return false;
  const int printer = s.fiscal.modulePrinter == 2 ? 1 : 0;
  for (;;) {
    const int printed = PrintFiscalReceiptOnce(journal, *rec, printer, [&] {
      return PrintFiscalReceipt(kind, 0, 0, rec.get(), billWaiter.number ? &billWaiter : nullptr, cardAmount, s.fiscal,
                                remote);
    });
    if (printed == 0) return true;
    // The order window's finishing offers the print again; a printer that
    // cannot tell whether it printed is not asked again.
    if (!how.direct || journal.Entry(kClosingFiscal)) return false;
    if (!Ask("Paragon fiskalny nie został wydrukowany.\nCzy ponowić wydruk paragonu?\n"_mz)) return false;
  }
}

CRachunek::SalesOutcome CRachunek::PrintDocumentOnce(ClosingJournal& journal, int step, int kind, int32_t id,
                                                    int32_t number, int remote, bool direct) {
  MESORA_TRACE(-5311);
  const Settings s = ReadSettings(remote);
  const bool isInvoice = kind == kInvoice || kind == kInvoiceForeign;
  const char* question = isInvoice ? "Czy wydrukować fakturę?"_mz : kind == kDeliveryNote ? "Czy wydrukować WZ?"_mz
                                                                                          : "Czy wydrukować paragon?"_mz;
  if (remote == 0 && (s.printOptions & kAskPrint) && !journal.Entry(step) && !Ask(question)) return kSalesClosed;
  bool systemFailed = false;
  const int failed = PrintStep(journal, step, [&] {
    const int r = PrintSalesDocument(id, number, kind, waiterNumber, bill.WynosSposobDostawy, 0, 0, remote, &bill);
    // The system printer answers -1 when the station does not print the
    // kind there, 0 when it did not print it.
    systemFailed = PrintDocumentOnSystemPrinter(id, kind, (kind != kReceipt && journal.Drawn(kDrawnInvoiceId) == id) ? 1 : 0,
                                                billWaiter.number ? &billWaiter : nullptr) == 0;
    return r;
  });
  if (failed != 0) {
    if (!direct) ShowMessageBox("Uwaga", "Błąd wydruku dokumentu"_mz, 0x2001);
    return kSalesPrintFailed;
  }
  if (systemFailed) {
    if (!direct) ShowMessageBox("Uwaga", "Błąd wydruku dokumentu\nna drukarce systemowej"_mz, 0x2001);
    return kSalesSystemPrintFailed;
  }
  return kSalesClosed;
}

CRachunek::SalesOutcome CRachunek::CloseWithSalesDocument(ClosingJournal& journal, const SalesClosing& how,
                                                          int identDok, int remote) {
  MESORA_TRACE(-5299);
  const int key = how.key;
  static const char* const kRoutine = "CRachunek::IssueFinalDocuments";
  const Settings s = ReadSettings(remote);
  const bool local = remote == 0;
  int kind = how.kind ? how.kind : IsReceiptKey(key) ? kReceipt : key == kBillWz ? kDeliveryNote : kInvoice;
  const ClosingStepEntry* movedEntry = journal.Entry(kClosingMove);
  const bool moved = movedEntry && movedEntry->state == kStepAnswered;
  const ClosingStepEntry* savedEntry = journal.Entry(kClosingDocument);
  const bool saved = savedEntry && savedEntry->state == kStepAnswered;

  // 1. A general-description invoice, decided once.
  bool general = key == kBillInvoice && !how.direct && journal.Drawn(kDrawnInvoiceId) != 0;
  if (key == kBillInvoice && !how.direct && !general && !journal.Begun()) {
    COpcjeOgolne o;
    if (s.printOptions & kAlwaysGeneralInvoice) {
      if (!o.HasGeneralDescriptions()) {
        ShowMessageBox("Uwaga", "Zdefiniuj opisy ogólne i ponów.\n(konfiguracja - Opcje globalne)"_mz, 0x2001);
        return kSalesNotOpened;
      }
      general = true;
    } else if ((s.printOptions & kAskGeneralInvoice) && local && o.HasGeneralDescriptions()) {
      general = Ask("Faktura z opisem ogólnym?"_mz);
    }
  }

  // 2. The buyer: the bill's contractor, then the operator's choice (not
  // asked again once a document is stored).
  HostContractorNumberRef() = bill.IdentKon;
  if (!saved && local && !how.direct) {
    const int chosen = HostSelectContractor(3068, 3, bill.IdentKon, "Gastro", 0);
    if (chosen < 0) {
      ModuleLogStepF(kRoutine, false, "nie wybrano kontrahenta rachunku o Ident_dok=%d", identDok);
      return kSalesNotOpened;
    }
  }
  const bool contractor = HostContractorNumberRef() > 0 && HostLoadContractor(-1) == 1;
  if (contractor && !saved && local && !how.direct) {
    // The sign of the chosen contractor's account is remembered.
    ContractorTerms chosen;
    if (CurrentContractorTerms(&chosen)) RememberContractorSign(chosen.account);
  }
  if (kind == kInvoice && contractor) {
    RegisterDescriptor* d = HostGetRegisterDescriptor(35);
    const uint8_t* c = d ? static_cast<const uint8_t*>(d->currentRecord) : nullptr;
    if (c && c[171] > 4) kind = kInvoiceForeign;
  }
  const int invoiceKind = kind;
  if (general) {
    // The invoice's identifier is drawn first: the receipt of its goods
    // names it.
    if (journal.DrawNumberOnce(kDrawnInvoiceId, kDrawnDocumentId) <= 0) {
      ShowMessageBox("Uwaga"_mz, "Błąd otwarcia dokumentu sprzedaży"_mz, 0);
      return kSalesNotOpened;
    }
    const bool goodsOnRw = savedEntry ? savedEntry->mark == kInternalIssue : s.generalWarehouse != 0;
    if (goodsOnRw) {
      // 3. The goods on an RW, then the invoice.
      if (StoreRwAndMove(journal, identDok, remote, false, bill.IdRezerwacjiHotel != 0 ? 8 : 11) != 0)
        return kSalesNotMoved;
      return IssueGeneralInvoice(journal, how, identDok, remote, invoiceKind, contractor, false, false);
    }
    kind = kReceipt;
  }
  // A stored document keeps its kind (the contractor may be another now).
  if (savedEntry && savedEntry->mark != 0) kind = savedEntry->mark;
  const int32_t id = journal.DrawNumberOnce(kDrawnId, kDrawnDocumentId);
  // A receipt is numbered by its bill; the other kinds by their counter.
  const int32_t number = id <= 0                           ? 0
                         : kind == kReceipt && identDok > 0 ? journal.DrawOnce(kDrawnNumber, [&] { return identDok; }, true)
                                                            : journal.DrawNumberOnce(kDrawnNumber, kind);
  if (id <= 0 || number <= 0) {
    ShowMessageBox("Uwaga"_mz, "Błąd otwarcia dokumentu sprzedaży"_mz, 0);
    return kSalesNotOpened;
  }
  // 8. Fiscalisation, decided once.
  const bool due = key != kCloseNonFiscal && (!how.direct || how.fiscalise) &&
                   ((kind == kReceipt && (s.fiscalise & kFiscaliseReceipts)) ||
                    (kind != kReceipt && kind != kDeliveryNote && (s.fiscalise & kFiscaliseInvoices)) ||
                    (kind == kDeliveryNote && (s.fiscalise & kFiscaliseWz)));
  if (journal.Drawn(kDrawnFiscal) == 0 && how.direct && due && kind == kReceipt && HostFiscalPrinterDefined(0) == 0 &&
      HostFiscalPrinterDefined(1) == 0)
    return kSalesNoFiscalPrinter;
  int32_t fiscal = journal.Drawn(kDrawnFiscal);
  if (fiscal == 0) fiscal = DecideFiscal(journal, key == kCloseFiscalisedElsewhere || (due && ShouldFiscalise(local)));
  if (fiscal == 0) {
    ModuleLogStepF(kRoutine, false, "zapisanie dziennika zamknięcia rachunku o Ident_dok=%d"_mz, identDok);
    return kSalesNotOpened;
  }
  const bool markedFiscal = fiscal < 0;
  const bool printFiscal = markedFiscal && key != kCloseFiscalisedElsewhere;

  SalesHeader header{};
  GeneralDescriptionsRecord receiptDescriptions{};
  bool describedReceipt = false;
  if (!moved) {
    // A card charge whose answer was lost is settled first: charged, the
    // closing goes on with the split that was charged (also when the bill
    // was since set to be paid otherwise); not charged, with the bill's
    // split as it is now.
    const int charge = SettleBegunCharge(journal);
    if (charge == 2) {
      ModuleLogStepF(kRoutine, false, "terminal nie odpowiada o płatność rachunku o Ident_dok=%d"_mz, identDok);
      return kSalesTerminalRefused;
    }
    if (charge == 0) TakeChargedSplit(journal);
    SalesDocument doc;
    if (!saved) {
      if (OpenSalesDocument(doc, kind, 0, id, number, contractor, nullptr) != 0) return kSalesNotOpened;
      // Marked fiscalised once its receipt is confirmed (below).
      if (markedFiscal) doc.header.fiscalNumber1 = doc.header.fiscalNumber2 = static_cast<int16_t>(fiscal);
      // 7. The receipt of a general invoice names the invoice.
      if (general) doc.header.invoiceIdentifier = journal.Drawn(kDrawnInvoiceId);
      // "Paragony fiskalne drukuj z opisem ogólnym": the order window's
      // fiscal receipt takes the general descriptions when the waiter
      // confirms them.
      if (how.direct && printFiscal && kind == kReceipt && (s.printOptions & kGeneralDescriptionReceipts)) {
        COpcjeOgolne options;
        if (options.EditGeneralDescriptions(0) == 0) {
          receiptDescriptions = options.Data().descriptions;
          describedReceipt = true;
          doc.UseGeneralDescriptionsOnReceipt(receiptDescriptions);
        }
      }
    }
    // 9. The card terminal, charged once.
    std::unique_ptr<TransactionRecord> rec(new TransactionRecord);
    if (!PrepareTransaction(journal, kind, number, *rec, describedReceipt ? &receiptDescriptions : nullptr)) {
      ModuleLogStepF(kRoutine, false, "zapisanie transakcji rachunku o Ident_dok=%d", identDok);
      return kSalesNotOpened;
    }
    const BillPaymentData& d = payment.data;
    const bool delivery = (bill.StatusZam & kOrderTakeaway) != 0;
    if (HostPaymentTerminalRequired(d.cash, d.card, d.cheque, d.voucher) != 0 &&
        (how.direct || !(bill.StatusZam & (kFiscalisedOnHandheld | kNoTerminal))) &&
        (!delivery || (s.deliveryOptions & kTerminalForDelivery))) {
      TerminalResult result;
      const int charged = ChargeTerminalOnce(journal, *rec, result);
      if (charged != kTerminalApproved) {
        ModuleLogStepF(kRoutine, false, "płatność terminalem rachunku o Ident_dok=%d (%d)"_mz, identDok, charged);
        if (how.direct) {
          // The card part was not taken: the bill keeps no card amount.
          bill.Karta = 0;
          WriteBillHeader();
        }
        return kSalesTerminalRefused;
      }
    }
    // 10. Stored, then moved.
    if (!saved) {
      const DocumentCard card{CardTextOf(customerCard), d.voucher, doc.header.buyerFromContractor};
      const int stored = DocumentStep(journal, kClosingDocument, kind, id, number, doc.header.value,
                                      [&] { return doc.Save(local && (s.printOptions & kShowSavedDocument), card); });
      if (stored != 0) {
        if (!how.direct) ShowMessageBox("Uwaga", "Bład zapisania dokumentu sprzedaży"_mz, 0x2001);
        return kSalesNotSaved;
      }
    }
    if (!ReadStoredDocument(kind, id, number, &header, sizeof header, nullptr, 0)) {
      ModuleLogStepF(kRoutine, false, "dokument %d rachunku o Ident_dok=%d nie jest w rejestrze", id, identDok);
      return kSalesNotSaved;
    }
    if (printFiscal && !journal.Entry(kClosingPrint)) PrintReceiptCopy(ViewOf(*this), 1);
    const int16_t closedKind = kind == kReceipt ? 1 : kind == kDeliveryNote ? 4 : 2;
    const char* numberText = kind == kReceipt || kind == kDeliveryNote ? header.numberText : header.invoiceNumberText;
    const int answer = MoveStep(*this, journal, identDok, [&] {
      return PrzeniesZamowienieDoZamknietych(identDok, closedKind, numberText, number, id, 0, "", 0, 0,
                                             static_cast<int16_t>(waiterNumber), s.station,
                                             printFiscal ? kClosedFiscalised : 0, "", s.moveOptions);
    });
    if (!MoveClosedTheBill(answer)) {
      if (!how.direct)
        ShowMessageBoxF("Uwaga", "Bład przeniesienia dokumentu\ndo rejestru zakończonych\nNr błędu:%d"_mz, 0x2001, answer);
      return kSalesNotMoved;
    }
  } else if (!ReadStoredDocument(kind, id, number, &header, sizeof header, nullptr, 0)) {
    // Moved with its document: the print-outs go on without it.
    ModuleLogStepF(kRoutine, false, "dokument %d rachunku o Ident_dok=%d nie jest w rejestrze", id, identDok);
  }

  // 11. The fiscal receipt, printed at most once.
  SalesOutcome outcome = kSalesClosed;
  const bool fiscalPrinted = printFiscal && PrintFiscalOnce(journal, how, kind, number, header.cardAmount, remote);
  if (fiscalPrinted || (markedFiscal && !printFiscal)) MarkDocumentFiscalised(kind, id);
  if (printFiscal && !fiscalPrinted) {
    SetClosedBillFiscalised(identDok, 0);
    outcome = kSalesFiscalNotPrinted;
  }
  // 12. The document on the module's printers and the system printer.
  const bool printIt = how.direct ? how.printDocument && !fiscalPrinted
                                  : kind != kReceipt || !fiscalPrinted || IsNoAmount(bill.Wartosc);
  if (printIt) {
    const SalesOutcome printed = PrintDocumentOnce(journal, kClosingPrint, kind, id, number, remote, how.direct);
    if (printed != kSalesClosed && outcome == kSalesClosed) outcome = printed;
  }
  // 13. The general invoice of the receipt's goods.
  if (general) {
    const SalesOutcome invoice =
        IssueGeneralInvoice(journal, how, identDok, remote, invoiceKind, contractor, true, fiscalPrinted);
    if (invoice != kSalesClosed && invoice != kSalesFiscalPrinted && outcome == kSalesClosed) outcome = invoice;
  }
  if (outcome == kSalesClosed && fiscalPrinted) outcome = kSalesFiscalPrinted;
  return outcome;
}

CRachunek::SalesOutcome CRachunek::IssueGeneralInvoice(ClosingJournal& journal, const SalesClosing& how, int identDok,
                                                       int remote, int kind, bool contractor, bool onReceipt,
                                                       bool receiptFiscalPrinted) {
  MESORA_TRACE(-5312);
  const Settings s = ReadSettings(remote);
  const bool local = remote == 0;
  const int32_t id = journal.Drawn(kDrawnInvoiceId);
  const int32_t number = journal.DrawNumberOnce(kDrawnInvoiceNumber, kind);
  if (id <= 0 || number <= 0) {
    ShowMessageBox("Uwaga", "Bład zapisania dokumentu sprzedaży\nz opisem ogólnym"_mz, 0x2001);
    return kSalesPrintFailed;
  }
  // Fiscalised only with its goods on an RW (a receipt was fiscalised).
  int32_t fiscal = kNotFiscalised;
  if (!onReceipt) {
    fiscal = journal.Drawn(kDrawnFiscal);
    if (fiscal == 0) fiscal = DecideFiscal(journal, (s.fiscalise & kFiscaliseInvoices) && ShouldFiscalise(local) != 0);
  }
  const bool fiscalised = fiscal < 0;
  const ClosingStepEntry* savedEntry = journal.Entry(kClosingDocument2);
  if (!savedEntry || savedEntry->state != kStepAnswered) {
    COpcjeOgolne o;
    SalesDocument doc;
    int stored = 1;
    if (OpenSalesDocument(doc, kind, 1, id, number, contractor, &o.Data().descriptions) == 0) {
      if (onReceipt) doc.header.flags |= kInvoiceToReceipt;
      if (fiscalised) doc.header.fiscalNumber1 = doc.header.fiscalNumber2 = static_cast<int16_t>(fiscal);
      const DocumentCard card{nullptr, 0, doc.header.buyerFromContractor};
      stored = DocumentStep(journal, kClosingDocument2, kind, id, number, doc.header.value,
                            [&] { return doc.Save(local && (s.printOptions & kShowSavedDocument), card); });
    }
    if (stored != 0) {
      if (!how.direct) ShowMessageBox("Uwaga", "Bład zapisania dokumentu sprzedaży\nz opisem ogólnym"_mz, 0x2001);
      return kSalesPrintFailed;
    }
  }
  SalesHeader header{};
  ReadStoredDocument(kind, id, number, &header, sizeof header, nullptr, 0);
  bool printedFiscal = false;
  if (fiscalised) {
    printedFiscal = PrintFiscalOnce(journal, how, kind, number, header.cardAmount, remote);
    if (!printedFiscal) return kSalesFiscalNotPrinted;
    MarkDocumentFiscalised(kind, id);
  } else if (const SalesOutcome printed = PrintDocumentOnce(journal, kClosingPrint2, kind, id, number, remote, how.direct);
             printed != kSalesClosed) {
    return printed;
  }
  // The invoice is the closed bill's second document.
  const int written = ChangeClosedBill(identDok, [&](ClosedBillRecord& c) {
    c.RodzajDok2 = 2;
    PutText(c.NrDok2, header.invoiceNumberText);
    c.IdDokumentu2 = number;
    c.KluczDokumentu2 = id;
    if (receiptFiscalPrinted || printedFiscal)
      c.StatusZam |= kClosedFiscalised;
    else
      c.StatusZam &= ~kClosedFiscalised;
  });
  if (written != 0) return kSalesPrintFailed;
  return printedFiscal ? kSalesFiscalPrinted : kSalesClosed;
}

namespace {

// The bill of a finishing entry point: its record made current, the
// waiter, the order and the split it stores. false when the order cannot
// be loaded.
bool PrepareFinishing(CRachunek& r, int identDok, const OrderHeaderRecord* record, const void* customerCard) {
  MESORA_TRACE(-5302);
  r.customerCard = static_cast<const uint8_t*>(customerCard);
  if (r.LoadBill(identDok) != 0) return false;
  if (record) r.bill = *record;
  r.orderNumber = r.bill.NrZamowienia;
  r.waiterNumber = r.bill.NrOperatora;
  if (r.orderNumber == 0) {
    COpcjeOgolne o;
    r.orderNumber = o.NextOrderNumber(1);
    r.bill.NrZamowienia = static_cast<int16_t>(r.orderNumber);
  }
  r.TakeSplitFromBill();
  return true;
}

}  // namespace

int ZakonczZamowienieParagonFiskalizujDrukuj(int fiscalise, int ignored, int printDocument, int, int, int, int,
                                             int identDok, const void* customerCard, OrderHeaderRecord* bill) {
  MESORA_TRACE(-5303);
  if (identDok < 1) {
    ModuleLogF("ZakonczZamowienieParagonFiskalizujDrukuj() - Error: brak Ident_dok");
    return 1;
  }
  CRachunek r;
  if (!PrepareFinishing(r, identDok, bill, customerCard)) return 1;
  const int answer = r.FiscaliseAndPrint(fiscalise, ignored, printDocument, &r.bill);
  if (bill) *bill = r.bill;
  if (answer != 0) {
    ModuleLogF("Mesora fiskalizacja zam:#%04d Error nr: %d", r.orderNumber, answer);
  }
  return answer;
}

int PrintPreBill(OrderHeaderRecord* bill, int identDok, char* result, int /*handheld*/) {
  MESORA_TRACE(-5307);
  const auto say = [&](const char* text) {
    if (result) std::snprintf(result, 256, "%s", text);
  };
  CRachunek r;
  if (identDok < 1 || !PrepareFinishing(r, identDok, bill, nullptr)) {
    say("Błąd - nie wydrukowano rachunku wstępnego"_mz);
    return 1;
  }
  *CRachunki::Current() = r.bill;
  PrintOrder print;
  for (int l = 0; l < 4; ++l) {
    print.lists[l] = r.lists[l];
    print.counts[l] = r.lists[l] ? r.counts[l] : 0;
  }
  print.hall = r.bill.NrSali;
  print.table = r.bill.NrStolika;
  print.operatorNumber = r.bill.NrOperatora;
  print.orderNumber = r.bill.NrZamowienia;
  print.description = r.bill.Opis;
  print.bill = &r.bill;
  if (PrintBill(print, 1) != 0) {
    say("Błąd - nie wydrukowano rachunku wstępnego"_mz);
    return 1;
  }
  r.bill.StatusZam |= kOrderPreBill;
  *CRachunki::Current() = r.bill;
  r.ZapiszNaglowekZamowieniaWOtwartych(0, 1);
  if (bill) *bill = r.bill;
  say("OK");
  return 0;
}

int FinishOrderFromBillRecord(int, int, int, int, int, int, int identDok, const void* customerCard,
                              OrderHeaderRecord* bill) {
  MESORA_TRACE(-5304);
  if (identDok < 1) return 1;
  CRachunek r;
  if (!PrepareFinishing(r, identDok, bill, customerCard)) return 1;
  const int key = r.bill.IdRezerwacjiHotel != 0 || r.bill.NrPokoju != 0 ? kCloseRwAfterHotel : kBillRw;
  const int answer = r.IssueFinalDocuments(key, identDok, 0);
  return answer == 0 ? 0 : answer == 1 ? 1 : 2;
}

int FinishOrderForRemote(OrderHeaderRecord* bill, int identDok, char* result, int, int remote, int mode) {
  MESORA_TRACE(-5305);
  if (result) result[0] = 0;
  if (identDok < 1) return 1;
  const auto say = [&](const char* text) {
    if (result) std::snprintf(result, 256, "%s", text);
  };
  CRachunek r;
  if (!PrepareFinishing(r, identDok, bill, nullptr)) {
    say("Błąd - nie wydrukowano paragonu fiskalnego"_mz);
    return 1;
  }
  if (result && std::fabs(r.bill.Wartosc - r.LinesValue()) >= 0.1) {
    say("Błąd - nie zakończono paragonu bo niepoprawna wartość całego paragonu. Zsynchronizuj zamówienie z serwerem."_mz);
    return 1;
  }
  r.bill.Reszta = r.payment.data.change > 0 ? r.payment.data.change : 0;
  r.bill.StatusZam |= kPaymentEntered;
  if (mode == 4) r.bill.StatusZam |= kFiscalisedOnHandheld;
  *CRachunki::Current() = r.bill;
  r.ZapiszNaglowekZamowieniaWOtwartych(0, 1);
  const int key = mode == 1 ? kCloseReceipt : mode == 2 ? kBillRw : mode == 3 ? kCloseRwAfterHotel
                  : mode == 4 ? kCloseFiscalisedElsewhere : kCloseNonFiscal;
  const int answer = r.IssueFinalDocuments(key, identDok, remote ? remote : 1);
  if (bill) *bill = r.bill;
  if (answer == 1) {
    // Nothing closed: the bill is open again without its payment mark.
    r.bill.StatusZam &= ~(kPaymentEntered | (mode == 4 ? kFiscalisedOnHandheld : 0));
    *CRachunki::Current() = r.bill;
    r.ZapiszNaglowekZamowieniaWOtwartych(0, 1);
    say("Błąd - nie wydrukowano paragonu fiskalnego"_mz);
    return 1;
  }
  if (answer == 2) {
    say("Błąd - nie wydrukowano paragonu, ale rachunek został zakończony."_mz);
    return 1;
  }
  if (answer == 3 && mode == 4)
    say("OK - bez fiskalizacji (zafiskalizowany na bonowniku)"_mz);
  else if (answer == 3 && mode != 3)
    say("OK Uwaga - nie wydrukowano paragonu - np.drukowanie wyłączone w opcjach lokalnych"_mz);
  else
    say("OK");
  return 0;
}

int ResumeClosing(int identDok) {
  MESORA_TRACE(-5306);
  static const char* const kRoutine = "ResumeClosing";
  // Held for the whole resume: a closing of the bill on another station
  // goes on there.
  ClosingClaim claim(identDok);
  if (!claim.Held()) {
    ModuleLogStepF(kRoutine, false, "rachunek o Ident_dok=%d jest zamykany gdzie indziej", identDok);
    return 1;
  }
  ClosingJournal journal(identDok);
  if (!journal.Load()) return 1;
  if (!journal.Stored()) return 0;
  // A journal whose steps were all forgotten did nothing a retry must not
  // do again: the bill stays as it was, with the numbers drawn for its
  // document kept for its next closing while it is open.
  CRachunek r;
  if (!journal.Begun()) {
    if (journal.HoldsNumbers()) {
      // Kept while the bill is open; gone only when the register says it
      // is not there (looked up by key: a scan cut short by another
      // station's delete is no answer, and the register unreadable keeps
      // them for the next start).
      const int at = r.FindOpenBill(identDok, nullptr);
      if (at == -2) return 1;
      if (at >= 0) return 0;
    }
    return journal.Finish() ? 0 : 1;
  }
  const int key = journal.Drawn(kDrawnKey);
  if (r.LoadBill(identDok) == 0) {
    r.TakeSplitFromBill();
    // A hotel charge cut short: the hotel tells whether it has the bill;
    // when it has not, the charge is sent again (every send goes on where
    // its own steps stopped), unless the bill names no reservation or
    // room: then it was to be chosen, and the bill stays open.
    if (const ClosingStepEntry* hotel = journal.Entry(kClosingHotel); hotel && hotel->state != kStepAnswered) {
      CHotelDialog peer;
      const bool named = r.bill.IdRezerwacjiHotel != 0 || r.bill.NrPokoju != 0;
      const int charged = ChargeHotelOnce(
          identDok,
          [&] { return named ? peer.SendBillToHotel(&r.bill, r.lists, r.counts, 0) : kHotelCancelled; },
          [&] { return peer.ChargedBefore(identDok); });
      if (charged != kHotelCharged) {
        ModuleLogStepF(kRoutine, false, "obciążenie hotelu rachunkiem o Ident_dok=%d: %d"_mz, identDok, charged);
        ClosingJournal left(identDok);
        return left.Load() && !left.Stored() ? 0 : 1;
      }
    }
  } else {
    // Moved already: what the print-outs need comes from the closed record.
    ClosedBillRecord closed{};
    if (r.FindClosedBill(identDok, &closed) < 0 || key == 0) {
      // Nothing was moved and there is no bill to close: the journal of a
      // bill deleted meanwhile did no money step that could go on.
      ModuleLogStepF(kRoutine, false, "brak rachunku o Ident_dok=%d do zamknięcia"_mz, identDok);
      return 1;
    }
    r.bill.IdentDok = identDok;
    r.bill.NrOperatora = closed.NrOperatora;
    r.bill.NrSali = closed.NrSali;
    r.bill.NrStolika = closed.NrStolika;
    r.bill.NrZamowienia = closed.NrZamowienia;
    r.bill.Wartosc = closed.Wartosc;
    r.orderNumber = closed.NrZamowienia;
    r.waiterNumber = closed.NrOperatora;
    if (r.waiterNumber <= 0 || r.operators.FindOperatorByNumber(&r.billWaiter, r.waiterNumber) <= 0)
      std::memset(&r.billWaiter, 0, sizeof r.billWaiter);
  }
  const int answer = r.IssueFinalDocuments(key, identDok, 1);
  ModuleLogStepF(kRoutine, answer != 1, "wznowione zamknięcie rachunku o Ident_dok=%d: %d"_mz, identDok, answer);
  return answer == 1 ? 1 : 0;
}

int ChargeHotelOnce(int identDok, const std::function<int()>& send, const std::function<int()>& chargedBefore) {
  MESORA_TRACE(-5313);
  static const char* const kRoutine = "ChargeHotelOnce";
  ClosingClaim claim(identDok);
  if (!claim.Held()) {
    ModuleLogStepF(kRoutine, false, "rachunek o Ident_dok=%d jest zamykany gdzie indziej", identDok);
    return kHotelFailed;
  }
  // The charge begins the closing by the RW after a hotel charge; another
  // closing under way is finished first (by its own key).
  ClosingJournal journal(identDok);
  const int begunKey = TakeJournal(journal, identDok, kCloseRwAfterHotel, kRoutine);
  if (begunKey == 0) return kHotelFailed;
  if (begunKey != kCloseRwAfterHotel) {
    ModuleLogStepF(kRoutine, false, "rachunek o Ident_dok=%d ma rozpoczęte inne zamknięcie (0x%X)"_mz, identDok, begunKey);
    return kHotelFailed;
  }
  journal.DrawOnce(kDrawnKey, [] { return kCloseRwAfterHotel; }, true);
  const int answer = journal.Step(kClosingHotel, std::to_string(identDok), 0, 0, send, [&](const ClosingStepEntry&) {
    const int charged = chargedBefore();
    // A hotel that cannot tell: the person at the station knows.
    if (charged < 0)
      return SettleByAsking("Czy rachunek został już dopisany do rezerwacji hotelowej?"_mz, kHotelCharged);
    return charged > 0 ? kHotelCharged : kSettleRunAgain;
  });
  if (answer == kHotelCharged) return answer;
  // Not charged: the next try sends again; a hotel that cannot tell now is
  // asked on the next try.
  if (answer == kStepUnsettled) return kHotelFailed;
  journal.Forget(kClosingHotel, false);
  if (!journal.Begun() && !journal.HoldsNumbers()) journal.Finish();
  return answer;
}

void CRachunek::PrintHotelSlip() {
  MESORA_TRACE(-5314);
  PrintHotelCharge(ViewOf(*this), bill.NrPokoju);
}

}  // namespace mesora
