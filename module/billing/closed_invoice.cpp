// One invoice for the receipts marked in the closed-bills browser: the
// receipts checked, the customer chosen, the lines of all their orders (or
// one general line per VAT code), stored and numbered, the receipts linked
// to it, printed and recorded as a kind-5 closed record.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "hostapi/document_records.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/closed_list.h"
#include "module/billing/closing_journal.h"
#include "module/billing/closed_records.h"
#include "module/billing/document_fields.h"
#include "module/billing/documents.h"
#include "module/billing/receipt_register.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/register_files.h"
#include "module/inc/text_field.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"
#include "module/printing/print_documents.h"
#include "module/orders/zamowienie.h"
#include "module/products/product_catalogue.h"

namespace mesora {

namespace {

using hostdoc::SalesHeader;
using hostdoc::SalesLine;

constexpr int kYes = 0x5009, kYesNo = 0x2009, kOkBox = 0x2001;
constexpr int kShowData = 0x1002;
constexpr size_t kMostPositions = 5000;
constexpr size_t kReceiptCountAt = 1415;
constexpr uint16_t kInvoiceToReceipt = 0x400;
constexpr uint16_t kAlwaysGeneralInvoice = 0x01, kAskGeneralInvoice = 0x02;
constexpr uint16_t kKeepOffGeneral = 0x10;  // a product's flag: its lines keep their own text

void Warn(const char* text) { ShowMessageBox("Uwaga", text, kOkBox); }

// A notice without buttons shown while the receipts register is read,
// closed when the reading ends.
struct ReadingNotice {
  explicit ReadingNotice(const char* text) { ShowMessageBox("uwaga", text, 0x200); }
  ~ReadingNotice() { GuardedCallback([] { HostCloseMessageWindow(); }); }
  ReadingNotice(const ReadingNotice&) = delete;
  ReadingNotice& operator=(const ReadingNotice&) = delete;
};

// The receipt of a mark in the receipts register: its physical record, -1
// none.
int FindReceipt(ReceiptRegister& receipts, const MarkedDocument& m, SalesHeader* out) {
  for (int32_t i = 0; i < receipts.count; ++i) {
    if (!receipts.Read(i, out)) continue;
    // A receipt's closed record keeps its number (498) and identifier (502).
    if (out->number == m.documentId && out->identifier == m.documentKey) return i;
  }
  return -1;
}

// What the invoice's journal draws once, by slot.
constexpr int kDrawnSelection = 0, kDrawnId = 1, kDrawnNumber = 2;

// The receipts chosen, as one nonzero word: a journal begun for other
// receipts is not finished with these.
int32_t SelectionOf(const std::vector<MarkedDocument>& chosen) {
  std::vector<uint32_t> keys;
  for (const MarkedDocument& m : chosen) keys.push_back(static_cast<uint32_t>(m.documentKey));
  std::sort(keys.begin(), keys.end());
  uint32_t h = 2166136261u;
  for (uint32_t k : keys)
    for (int b = 0; b < 4; ++b) h = (h ^ ((k >> (8 * b)) & 0xFF)) * 16777619u;
  return static_cast<int32_t>(h & 0x7FFFFFFF) | 1;
}

// The invoice's kind-5 closed record is there (the record a stop cut
// short after its append).
bool HasInvoiceRecord(int32_t identifier) {
  bool found = false;
  if (!ForEachClosedRecord([&](const ClosedBillRecord& r) {
        found = found || (r.RodzajDok == kClosedKindInvoiceToReceipts && r.KluczDokumentu == identifier);
      }))
    return false;
  return found;
}

}  // namespace

int CListaZamknietych::IssueInvoiceToReceipts() {
  MESORA_TRACE(-24060);
  if (!operatorFound) return dialogs::kHandled;
  if (!HasRight(kRightsWordBill, kRightInvoice)) {
    Warn("Kelner nie ma uprawnień do wystawiania faktur"_mz);
    return dialogs::kHandled;
  }
  // No marks: the receipt under the cursor alone.
  std::vector<MarkedDocument> chosen = marks;
  const bool single = chosen.empty();
  const ClosedBillRecord* cursorRow =
      data.cursor < rows.size() ? &rows[data.cursor] : rows.empty() ? nullptr : &rows.back();
  if (single) {
    if (!cursorRow || cursorRow->RodzajDok != kClosedKindReceipt) {
      Warn("Fakturę do paragonu można wystawić tylko\ndo dokumentu typu paragon."_mz);
      return dialogs::kHandled;
    }
    chosen.push_back(MarkOf(*cursorRow));
  }
  for (const MarkedDocument& m : chosen)
    if (m.kind != kClosedKindReceipt) {
      Warn("Fakturę do paragonu można wystawić tylko na\npodst. paragonów - popraw zaznaczone dok.!"_mz);
      return dialogs::kHandled;
    }

  // The journal of this invoice: a kill anywhere leaves one invoice with
  // its numbers, printed once and recorded once, finished by the next
  // invoice to the same receipts.
  static const char* const kRoutine = "CListaZamknietych::IssueInvoiceToReceipts";
  int anchor = chosen.front().orderIdent;
  for (const MarkedDocument& m : chosen) anchor = std::min(anchor, m.orderIdent);
  const int32_t selection = SelectionOf(chosen);
  ClosingJournal journal(InvoiceToReceiptsJournalIdent(anchor));
  if (!journal.Load()) {
    ModuleLogStepF(kRoutine, false, "dziennik faktury do paragonu %s jest nieczytelny"_mz, chosen.front().number);
    Warn("Błąd otwarcia dokumentu sprzedaży"_mz);
    return dialogs::kHandled;
  }
  if (journal.Stored() && journal.Drawn(kDrawnSelection) != 0 && journal.Drawn(kDrawnSelection) != selection) {
    if (journal.Begun()) {
      ShowMessageBoxF("Uwaga",
                      "Wystawianie faktury do paragonu %s nie zostało dokończone.\n"
                      "Zaznacz te same paragony i wystaw fakturę ponownie."_mz,
                      kOkBox, chosen.front().number);
      return dialogs::kHandled;
    }
    journal.Finish();
    journal = ClosingJournal(InvoiceToReceiptsJournalIdent(anchor));
  }
  const ClosingStepEntry* savedEntry = journal.Entry(kClosingDocument);
  const bool saved = savedEntry && savedEntry->state == kStepAnswered;
  // The invoice this journal began: its receipts name it already.
  const int32_t ownInvoice = journal.Drawn(kDrawnId);

  // 1. The receipts: each must be stored; one invoiced already is asked
  // about, and the blocking right stops it.
  {
    ReadingNotice notice("Sprawdzanie paragonów do wystawienia faktury"_mz);
    ReceiptRegister receipts;
    if (!receipts.Open()) {
      Warn("Nie można otworzyć rejestru paragonów."_mz);
      return dialogs::kHandled;
    }
    for (const MarkedDocument& m : chosen) {
      SalesHeader h;
      if (FindReceipt(receipts, m, &h) < 0) {
        ShowMessageBoxF("Uwaga", "Nie znaleziono paragonu %s w rejestrze paragonów."_mz, kOkBox, m.number);
        return dialogs::kHandled;
      }
      if (h.invoiceIdentifier == 0 || (ownInvoice != 0 && h.invoiceIdentifier == ownInvoice)) continue;
      if (ShowMessageBoxF("Uwaga", "Na podstawie paragonu:%s wystawiono już fakturę.\nCzy chcesz zrobić to ponownie."_mz,
                          kYesNo, FieldText(h.numberText).c_str()) != kYes)
        return dialogs::kHandled;
      if (HasRight(kRightsWordBill, kRightBlockRepeatInvoice)) {
        Warn("Brak uprawnień do wielokrotnego wystawienia faktury do paragonu"_mz);
        return dialogs::kHandled;
      }
    }
  }

  // 2. The orders: each receipt's lines must be there (a purged order
  // would add its value and no goods).
  std::vector<std::unique_ptr<CZamowienie>> orders;
  for (const MarkedDocument& m : chosen) {
    auto order = std::make_unique<CZamowienie>();
    if (!LoadOrderOf(*order, m.orderIdent, true)) {
      ShowMessageBoxF("Uwaga", "Nie ma zamówienia paragonu %s.\nFaktura nie zostanie wystawiona."_mz, kOkBox,
                      m.number);
      return dialogs::kHandled;
    }
    orders.push_back(std::move(order));
  }

  // 3. The customer (not asked again once the invoice is stored).
  if (!saved) {
    HostContractorNumberRef() = 0;
    if (HostSelectContractor(3068, 3, 0, "Gastro", 0) < 0) return dialogs::kHandled;
    // The chosen contractor's record is the buyer (not one an earlier
    // closing left current).
    if (HostLoadContractor(-1) != 1) {
      Warn("Nie wybrano kontrahenta faktury."_mz);
      return dialogs::kHandled;
    }
  }

  // 4. The invoice: the lines of every order, one identifier and number,
  // drawn once (kept for the next try while nothing was stored).
  const int32_t drawnId = journal.DrawNumberOnce(kDrawnId, kDrawnDocumentId);
  const int32_t drawnNumber = drawnId > 0 ? journal.DrawNumberOnce(kDrawnNumber, hostdoc::kInvoice) : 0;
  if (drawnId <= 0 || drawnNumber <= 0 || journal.DrawOnce(kDrawnSelection, [&] { return selection; }, true) != selection) {
    Warn("Błąd otwarcia dokumentu sprzedaży"_mz);
    return dialogs::kHandled;
  }
  if (!saved && !StoreInvoiceToReceipts(journal, chosen, orders, drawnId, drawnNumber)) {
    // Refused with nothing stored: the numbers go back while they are the
    // last drawn (a kill leaves them to the next try instead).
    if (!journal.Begun()) journal.Finish();
    return dialogs::kHandled;
  }
  return FinishInvoiceToReceipts(journal, chosen, single ? cursorRow : nullptr, cursorRow);
}

bool CListaZamknietych::StoreInvoiceToReceipts(ClosingJournal& journal, const std::vector<MarkedDocument>& chosen,
                                               const std::vector<std::unique_ptr<CZamowienie>>& orders,
                                               int32_t drawnId, int32_t drawnNumber) {
  MESORA_TRACE(-24062);
  SalesDocument invoice;
  bool opened = false;
  double value = 0, cash = 0, card = 0, voucher = 0, cheque = 0;
  int16_t receiptCount = 0;
  for (size_t k = 0; k < orders.size(); ++k) {
    SalesDocument part;
    part.presetIdentifier = drawnId;
    part.presetNumber = drawnNumber;
    if (part.Open(*orders[k], hostdoc::kInvoice, 0, 0, operatorNumber, nullptr) == 0) {
      if (!opened) {
        invoice = part;
        invoice.lines.clear();
        invoice.documentDiscount = 0;
        opened = true;
      }
      for (SalesLine l : part.lines) {
        l.position = static_cast<int16_t>(invoice.lines.size() + 1);
        invoice.lines.push_back(l);
      }
      invoice.documentDiscount += part.documentDiscount;
    }
    if (invoice.lines.size() >= kMostPositions) {
      Warn("Przekroczona dopuszczalna ilość\npozycji na dokumencie"_mz);
      return false;
    }
    const MarkedDocument& m = chosen[k];
    value += m.value;
    cash += m.cash;
    card += m.card;
    voucher += m.voucher;
    cheque += m.cheque;
    ++receiptCount;
  }
  if (invoice.lines.empty() || invoice.header.identifier <= 0) {
    Warn("Paragony nie mają pozycji: faktura nie zostanie wystawiona."_mz);
    return false;
  }
  SalesHeader& h = invoice.header;
  h.paymentFlags = 0;
  if (HostFillDocumentBuyer(&h) != 0) {
    Warn("Nie wybrano kontrahenta faktury."_mz);
    return false;
  }
  h.two = 2;
  h.flags |= kInvoiceToReceipt;
  PutField(h.numberText, "DO PARAGONÓW"_mz);
  std::memcpy(reinterpret_cast<char*>(&h) + kReceiptCountAt, &receiptCount, sizeof receiptCount);
  std::string info = "Do par:";
  std::string saleDate;
  for (size_t k = 0; k < chosen.size(); ++k) {
    const MarkedDocument& m = chosen[k];
    if (saleDate.empty() || HostCompareDates(m.date, saleDate.c_str()) > 0) saleDate = m.date;
  }
  for (size_t k = 0; k < chosen.size(); ++k) {
    const std::string number = chosen[k].number;
    if (info.size() + number.size() + 1 < 101) {
      if (k > 0) info += ",";
      info += number;
    } else {
      if (info.size() + 5 < 101) info += ",...";
      break;
    }
  }
  PutField(h.orderInfo, info.c_str());
  PutField(h.saleDate, saleDate.c_str());

  // 5. General descriptions.
  const uint16_t printOptions = options.Data().local.printOptions;
  bool general = false;
  if (printOptions & kAlwaysGeneralInvoice) {
    if (!options.HasGeneralDescriptions())
      Warn("Nie są zdefinowane wszystkie opisy ogólne\nDokument będzie wydrukowany bez opisu ogólnego.\n"
           "(zdefiniuj w opcjach globalnych Mesora)"_mz);
    general = true;
  } else if (printOptions & kAskGeneralInvoice) {
    general = options.EditGeneralDescriptions(0) >= 0;
  }
  if (general) {
    // The lines' values first: the general lines are their sums.
    invoice.Total();
    CollapseToGeneralLines(invoice);
    if (invoice.lines.empty()) {
      Warn("Paragony nie mają pozycji: faktura nie zostanie wystawiona."_mz);
      return false;
    }
  }

  // 6. Sums, number, store.
  invoice.Total();
  h.billValue = value;
  h.cash = cash;
  h.card = card;
  h.voucher = voucher;
  h.cheque = cheque;
  invoice.AssignNumber();
  // Stored once: a store cut short is done when the register holds the
  // invoice (its stock then mended), else it is stored again.
  const int stored = journal.Step(
      kClosingDocument, std::to_string(drawnId), hostdoc::kInvoice, h.value,
      [&] { return ZapiszDokumentSprzedazyWRejestrze(invoice, hostdoc::kInvoice, 812, ".FAK") == kDocumentWritten ? 0 : 1; },
      [&](const ClosingStepEntry&) {
        SalesHeader kept;
        if (!ReadStoredDocument(hostdoc::kInvoice, drawnId, drawnNumber, &kept, sizeof kept, nullptr, 0))
          return kSettleRunAgain;
        EnsureDocumentStock(hostdoc::kInvoice, drawnId, drawnNumber);
        return 0;
      });
  if (stored != 0) {
    if (stored != kStepUnsettled) journal.Forget(kClosingDocument, false);
    Warn("Nie zapisano faktury do paragonów."_mz);
    return false;
  }
  return true;
}

int CListaZamknietych::FinishInvoiceToReceipts(ClosingJournal& journal, const std::vector<MarkedDocument>& chosen,
                                               const ClosedBillRecord* single, const ClosedBillRecord* cursorRow) {
  MESORA_TRACE(-24063);
  SalesHeader h;
  const int32_t drawnId = journal.Drawn(kDrawnId), drawnNumber = journal.Drawn(kDrawnNumber);
  if (!ReadStoredDocument(hostdoc::kInvoice, drawnId, drawnNumber, &h, sizeof h, nullptr, 0)) {
    ModuleLogStepF("CListaZamknietych::IssueInvoiceToReceipts", false, "faktura %d nie jest w rejestrze", drawnId);
    Warn("Nie zapisano faktury do paragonów."_mz);
    return dialogs::kHandled;
  }
  double value = 0, cash = 0, card = 0, voucher = 0, cheque = 0;
  for (const MarkedDocument& m : chosen) {
    value += m.value;
    cash += m.cash;
    card += m.card;
    voucher += m.voucher;
    cheque += m.cheque;
  }
  const int32_t identifier = h.identifier, invoiceNumber = h.number, contractor = h.contractorAccount;
  const std::string number = FieldText(h.invoiceNumberText);

  // 7. The receipts name their invoice; a receipt left unlinked is said.
  int unlinked = 0;
  {
    ReadingNotice notice("Przeglądanie rejestru paragonów"_mz);
    ReceiptRegister receipts;
    const bool open = receipts.Open();
    for (const MarkedDocument& m : chosen) {
      SalesHeader r;
      const int at = open ? FindReceipt(receipts, m, &r) : -1;
      r.invoiceIdentifier = identifier;
      if (at < 0 || !receipts.Write(at, &r)) ++unlinked;
    }
  }
  ModuleLogStepF("CListaZamknietych::IssueInvoiceToReceipts", unlinked == 0, "faktura %s do %d paragonów"_mz,
                 number.c_str(), static_cast<int>(chosen.size()));
  if (unlinked > 0)
    ShowMessageBoxF("Uwaga", "Faktura %s została wystawiona, ale %d paragonów\nnie ma przy sobie jej numeru."_mz,
                    kOkBox, number.c_str(), unlinked);

  // 8. Printed once (a print cut short is not printed again) and recorded
  // once (a record cut short after its append is there).
  OrderHeaderRecord bill = cursorRow ? DeliveryHeaderOf(*cursorRow) : OrderHeaderRecord{};
  bill.Wartosc = value;
  bill.Gotowka = cash;
  bill.Karta = card;
  bill.Bon = voucher;
  bill.Czek = cheque;
  journal.Step(
      kClosingPrint, "", 0, 0,
      [&] {
        if (PrintSalesDocument(identifier, invoiceNumber, hostdoc::kInvoice, operatorNumber, 0, 0, 1, 0, &bill) != 0)
          Warn("Nie wydrukowano faktury."_mz);
        PrintDocumentOnSystemPrinter(identifier, hostdoc::kInvoice, 1, &op);
        return 0;
      },
      [](const ClosingStepEntry&) { return 0; });
  const int16_t hall = single ? single->NrSali : 0, table = single ? single->NrStolika : 0;
  const int recorded = journal.Step(
      kClosingMove, std::to_string(identifier), 0, 0,
      [&] {
        return AppendClosedRecord(invoiceNumber, identifier, contractor, number.c_str(), kClosedKindInvoiceToReceipts,
                                  hall, table, static_cast<int16_t>(options.ShiftNumber(0)));
      },
      [&](const ClosingStepEntry&) { return HasInvoiceRecord(identifier) ? 0 : kSettleRunAgain; });
  if (recorded != 0) {
    if (recorded != kStepUnsettled) journal.Forget(kClosingMove, false);
    ShowMessageBoxF("Uwaga", "Faktura %s została wystawiona, ale nie zapisano jej\nw rejestrze rachunków zamkniętych."_mz,
                    kOkBox, number.c_str());
    return kShowData;
  }
  journal.Finish();
  return kShowData;
}

void CListaZamknietych::CollapseToGeneralLines(SalesDocument& invoice) {
  MESORA_TRACE(-24061);
  CTowaryGastro catalogue;
  catalogue.LoadCatalogue(0);
  invoice.UseGeneralDescriptionsOnInvoice(options.Data().descriptions, [&](const SalesLine& l) {
    const ProductEntry* p = catalogue.FindProduct(l.product, l.warehouse);
    return p && (p->flags & kKeepOffGeneral);
  });
}

}  // namespace mesora
