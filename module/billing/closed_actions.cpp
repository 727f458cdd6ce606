// The closed-bills browser's actions on one row: fiscalising its document
// again, printing its document or its general document, and the changes of
// stored closed records they make.
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/closed_list.h"
#include "module/billing/closed_records.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/inc/table_button_state.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/billing/print_documents.h"

namespace mesora {

namespace {

// kYes is an answer compared with what ShowMessageBox returns; the other two are box styles passed
// to it.
constexpr int kYes = 0x5009, kYesNo = 0x2009, kOkBox = 0x2001;
constexpr int kShowData = 0x1002;

void Warn(const char* text) { ShowMessageBox("Uwaga", text, kOkBox); }

}  // namespace

// The two stored numbers swap roles for a return. With IdDokumentu 12 and KluczDokumentu 900, a
// receipt gives identifier 900 and number 12, a return identifier 12 and number 900. Both callers
// rely on this instead of reading the fields themselves.
StoredDocumentRef StoredDocumentOf(const ClosedBillRecord& r, bool general) {
  MESORA_TRACE(-24035);
  StoredDocumentRef d;
  d.kind = general ? r.RodzajDok2 : r.RodzajDok;
  const int32_t first = general ? r.IdDokumentu2 : r.IdDokumentu;
  const int32_t second = general ? r.KluczDokumentu2 : r.KluczDokumentu;
  const bool returned = d.kind == kClosedKindReturn;
  d.identifier = returned ? first : second;
  d.number = returned ? second : first;
  return d;
}

// Only the delivery texts and the payment amounts are carried over; every other field stays zero.
// The invoice to receipts later replaces the value, cash, card, voucher and cheque with its own
// sums.
OrderHeaderRecord DeliveryHeaderOf(const ClosedBillRecord& r) {
  MESORA_TRACE(-24034);
  OrderHeaderRecord bill{};
  PutText(bill.WynosAdres, FieldText(r.WynosAdres).c_str());
  PutText(bill.WynosNazwa, FieldText(r.WynosNazwa).c_str());
  PutText(bill.WynosSymbol, FieldText(r.WynosSymbol).c_str());
  PutText(bill.WynosInfo, FieldText(r.WynosInfo).c_str());
  bill.Wartosc = r.Wartosc;
  bill.Gotowka = r.Gotowka;
  bill.Karta = r.Karta;
  bill.Bon = r.Bon;
  bill.Czek = r.Czek;
  bill.Przelew = r.Przelew;
  return bill;
}

// Answers how many matching records hold the change, or -1 when none was found or a write failed.
// Writes made before a failure are not undone, so -1 does not mean the register is untouched.
int ChangeClosedRecords(const ClosedBillRecord& like, const std::function<void(ClosedBillRecord&)>& change) {
  MESORA_TRACE(-24030);
  // Records are found by their order, or (documents issued here carry
  // none) by their document and kind; every record found is changed.
  const bool byOrder = like.IdentDok != 0;
  // With both numbers zero the search below would match every record of this kind that has neither
  // order nor document.
  if (!byOrder && like.IdDokumentu == 0) return -1;
  CRachunki bills;
  if (bills.OtworzPlikRachunkowZakonczonych() != 0) return -1;
  RegisterDescriptor* descriptor = CRachunki::ClosedDescriptor();
  const int32_t count = HostCountRegisterRecords(bills.closedData);
  // The offset and the key value must name the same field, so both follow byOrder.
  const int32_t keyAt = static_cast<int32_t>(byOrder ? offsetof(ClosedBillRecord, IdentDok)
                                                     : offsetof(ClosedBillRecord, IdDokumentu));
  const int32_t key = byOrder ? like.IdentDok : like.IdDokumentu;
  int changed = 0;
  bool failed = false;
  for (int32_t i = 0; i < count; ++i) {
    ClosedBillRecord r;
    if (od_fseek(bills.closedData, i, nullptr, descriptor, &r) <= 0) continue;
    // Without an order the kind must agree too, and a record that has an order is passed over even
    // when its document number is the same.
    const bool same = byOrder ? r.IdentDok == like.IdentDok
                              : r.IdentDok == 0 && r.IdDokumentu == like.IdDokumentu && r.RodzajDok == like.RodzajDok;
    if (!same) continue;
    // The change is made on a copy, leaving r as read for the comparison below.
    ClosedBillRecord after = r;
    change(after);
    // A record that already holds the change counts as done without a write; otherwise setting a
    // flag already set would answer -1.
    if (std::memcmp(&after, &r, sizeof r) == 0) {
      ++changed;
      continue;
    }
    if (HostWriteRecordKeyed(bills.closedData, i, keyAt, &key, sizeof key, descriptor, &after, 0) == 1)
      ++changed;
    else
      failed = true;
  }
  bills.ZamknijPlikRachunkowZakonczonych();
  return failed || changed == 0 ? -1 : changed;
}

// Answers kShowData once the document counts as fiscalised, and kHandled whenever it stops
// earlier.
int CListaZamknietych::FiscaliseRow(int row) {
  MESORA_TRACE(-24031);
  // With the load dropped, the destructor does not hand these rows on to the next list.
  loaded.Drop();  // the row's action may change the rows
  if (row < 0 || row >= static_cast<int>(rows.size())) return dialogs::kHandled;
  ClosedBillRecord& r = rows[static_cast<size_t>(row)];
  // The second document takes precedence when the row has one; its kind then decides the case
  // below.
  const StoredDocumentRef document = StoredDocumentOf(r, r.IdDokumentu2 != 0);
  const int kind = document.kind;
  const int32_t identifier = document.identifier;
  int documentRegister = 0;
  switch (kind) {
    case kClosedKindReceipt:
    case kClosedKindInvoice:
    case kClosedKindWz:
      documentRegister = ClosedKindPrintRegister(kind);
      break;
    case kClosedKindInvoiceToReceipts:
      if (ShowMessageBox("Uwaga", "Faktury do paragonu nie należy fiskalizować\nCzy chesz mimo wszystko fiskalizować"_mz,
                         kYesNo) != kYes)
        return dialogs::kHandled;
      // The same register as a plain invoice, reached only after the user agrees.
      documentRegister = 811;
      break;
    case kClosedKindRw:
    case kClosedKindRwHotel:
    case kClosedKindRwRawMaterial:
    case kClosedKindRwGeneralInvoice:
      Warn("RW nie można fiskalizować?"_mz);
      return dialogs::kHandled;
    case kClosedKindReturn:
      Warn("Zwrotów nie można fiskalizować?"_mz);
      return dialogs::kHandled;
    default:
      return dialogs::kHandled;
  }
  // The flag belongs to the whole bill, whichever of its two documents is sent.
  const bool repeat = (r.StatusZam & kOrderFiscalised) != 0;
  if (repeat && Prohibited(kRightsWordProhibitions, kProhibitRepeatFiscal)) {
    Warn("Brak uprawnień do wielokrotnej fiskalizacji"_mz);
    return dialogs::kHandled;
  }
  const int mode = options.Data().local.fiscaliseDocuments;
  // Mode 1 gives variant 9, mode 2 gives 5, and any other setting gives 1.
  const int variant = mode == 1 ? 9 : mode == 2 ? 5 : 1;
  int answer = HostFiscalizeDocument(documentRegister, identifier, repeat ? 2 : 1, 0, 1, variant);
  if (answer == 3) {
    // The store knows the document as fiscalised though its record does
    // not say so (its flag was lost): a further receipt only when asked
    // for by one who may.
    if (Prohibited(kRightsWordProhibitions, kProhibitRepeatFiscal)) {
      Warn("Dokument był już fiskalizowany.\nBrak uprawnień do wielokrotnej fiskalizacji"_mz);
    } else if (ShowMessageBox("Uwaga", "Dokument był już fiskalizowany.\nCzy fiskalizować ponownie?"_mz, kYesNo) ==
               kYes) {
      answer = HostFiscalizeDocument(documentRegister, identifier, 2, 0, 1, variant);
    }
    // Still 3 here means no second receipt was made, whether for want of the right or because the
    // user said no; 0 lets the missing flag be stored below. Another nonzero answer becomes -1,
    // which ends the method without the error box.
    if (answer == 3) answer = 0;  // the record takes the flag the store has
    else if (answer != 0) answer = -1;
  }
  if (answer != 0) {
    if (answer > 0) ShowMessageBoxF("Uwaga", "Nie wydrukowano paragonu fiskalnego.\n%s"_mz, kOkBox, HostFiscalLastError());
    return dialogs::kHandled;
  }
  if (!repeat) {
    // The flag is added to the other status bits, in every record of the same order and not just
    // in this row.
    const int changed = ChangeClosedRecords(r, [](ClosedBillRecord& c) { c.StatusZam |= kOrderFiscalised; });
    if (changed > 0) {
      // The row in memory is flagged only after the register is, so the list does not show a flag
      // that was not stored.
      r.StatusZam |= kOrderFiscalised;
    } else {
      ModuleLogStepF("CListaZamknietych::FiscaliseRow", false, "znacznik fiskalizacji dokumentu %d nie zapisany",
                     identifier);
      Warn("Paragon wydrukowano, ale nie zapisano znacznika fiskalizacji rachunku.\n"
           "Ponowna fiskalizacja będzie wymagała potwierdzenia."_mz);
    }
  }
  listChanged = 1;
  HostSetControlFlag(0, dialogs::kRepaint, 1);
  return kShowData;
}

// Prints the row's second document when general is set, else its first. The outcome is told only
// by a message; the answer is kHandled either way.
int CListaZamknietych::PrintRow(int row, bool general) {
  MESORA_TRACE(-24032);
  loaded.Drop();  // the row's action may change the rows
  if (row < 0 || row >= static_cast<int>(rows.size())) return dialogs::kHandled;
  const ClosedBillRecord& r = rows[static_cast<size_t>(row)];
  const StoredDocumentRef document = StoredDocumentOf(r, general);
  // key is the document's number as StoredDocumentOf sorts it out, so for anything but a return it
  // is not KluczDokumentu.
  const int32_t identifier = document.identifier, key = document.number;
  const int kind = document.kind;
  // The test is on the stored id field itself, before any swap for returns: zero means the row has
  // no such document.
  if ((general ? r.IdDokumentu2 : r.IdDokumentu) == 0) return dialogs::kHandled;
  const int documentRegister = ClosedKindPrintRegister(kind);
  if (documentRegister == 0) return dialogs::kHandled;
  const OrderHeaderRecord bill = DeliveryHeaderOf(r);
  int failed = 0;
  if (documentRegister == 69) {
    failed = PrintReturnDocument(identifier, key, 69, operatorNumber, r.IdentKon, &bill);
  } else if (documentRegister == 118) {
    failed = PrintRwDocument(identifier, key, 118, operatorNumber, r.IdentKon, &bill);
  } else {
    // Plain invoices and invoices to receipts share register 811, so this flag is what tells the
    // printing calls which one it is.
    const int toReceipts = kind == kClosedKindInvoiceToReceipts ? 1 : 0;
    failed = PrintSalesDocument(identifier, key, documentRegister, operatorNumber, r.WynosSposobDostawy, 0, toReceipts,
                                0, &bill);
    // Called even when the print before it failed; only that first result decides the warning. The
    // operator is passed only if RunList found one.
    PrintDocumentOnSystemPrinter(identifier, documentRegister, toReceipts, operatorFound ? &op : nullptr);
  }
  if (failed) Warn("Nie wydrukowano dokumentu.");
  return dialogs::kHandled;
}

}  // namespace mesora
