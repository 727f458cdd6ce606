// "Zwrot całości": the whole order given back in cash.
#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/closing_journal.h"
#include "module/billing/documents.h"
#include "module/core/log.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/core/messages.h"
#include "module/inc/closed_bill_record.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {

namespace {

constexpr const char* kRoutine = "CZamowienie2::ReturnWholeOrder";
constexpr int kReturnKind = 69;
constexpr int kYesNo = 0x2009;
constexpr int kYes = 0x5009;
constexpr int kWarningStyle = 0x3C008;
// The numbers of the return drawn once in its journal, and the answer to
// the print question (kPrintAsked: yes, kPrintDeclined: no).
constexpr int kDrawnReturnId = 0, kDrawnReturnNumber = 1, kDrawnPrintAnswer = 2;
constexpr int kPrintAsked = 1, kPrintDeclined = 2;

template <size_t N, size_t M>
void PutField(char (&to)[N], const char (&from)[M]) {
  PutText(to, std::string(from, strnlen(from, M)).c_str());
}

}  // namespace

int CZamowienie2::ReturnWholeOrder(int operatorNumber, const char* reason) {
  MESORA_TRACE(-31510);
  char description[51];
  PutText(description, reason);

  // The return goes through its own journal: a return cut short is
  // finished by the next one of the order, never made twice. The
  // identifier and number of the document are drawn once.
  const int orderIdent = Ident_dok;
  // Held against a return or a closing of the same order elsewhere.
  if (orderIdent <= 0) {
    ShowMessageBox("Uwaga", "Brak zapisanego zamówienia do zwrotu."_mz, kWarningStyle);
    return 1;
  }
  ClosingClaim claim(orderIdent);
  if (!claim.Held()) {
    ShowMessageBox("Uwaga", "Zwrot lub zamknięcie tego zamówienia jest wykonywane na innym stanowisku."_mz,
                   kWarningStyle);
    return 1;
  }
  if (PendingClosingOwnsBill(orderIdent)) {
    ShowMessageBox("Uwaga", PendingClosingMessage(), kWarningStyle);
    return 1;
  }
  ClosingJournal journal(ReturnJournalIdent(orderIdent));
  if (!journal.Load()) {
    ShowMessageBox("Uwaga", "Nie można odczytać dziennika zwrotu tego zamówienia."_mz, kWarningStyle);
    return 1;
  }
  const bool resumed = journal.Stored();
  // Drawn for the journal's key: a return cut off before it kept them gets
  // the same ones again, and a return that did nothing gives them back.
  const int32_t id = journal.DrawNumberOnce(kDrawnReturnId, kDrawnDocumentId);
  const int32_t number = id > 0 ? journal.DrawNumberOnce(kDrawnReturnNumber, hostdoc::kReceiptReturn) : 0;
  if (id <= 0 || number <= 0) {
    ShowMessageBox("Uwaga"_mz, "Błąd otwarcia dokumentu zwrotu"_mz, 0);
    if (!journal.Begun()) journal.Finish();
    return 1;
  }

  // 1. The return document; the order's own identifier is kept, the
  // return's number takes its place in the object. A document cut short
  // is there when the register holds it.
  int documentId = 0;
  char numberText[17] = {};
  const int issued = journal.Step(
      kClosingDocument, std::to_string(id), 0, 0,
      [&] { return IssueReturnDocument(*this, description, &documentId, numberText, id, number) == 0 ? 1 : 0; },
      [&](const ClosingStepEntry&) {
        hostdoc::ReturnHeader stored{};
        if (!ReadStoredDocument(hostdoc::kReceiptReturn, id, number, &stored, sizeof stored, nullptr, 0))
          return kSettleRunAgain;
        EnsureDocumentStock(hostdoc::kReceiptReturn, id, number);
        return 0;
      });
  Ident_dok = orderIdent;
  if (issued != 0) {
    if (issued != kStepUnsettled) journal.Forget(kClosingDocument, false);
    if (!journal.Begun()) journal.Finish();
    return 1;
  }
  const int documentNumber = number;
  documentId = id;
  if (!numberText[0]) {
    hostdoc::ReturnHeader stored{};
    if (ReadStoredDocument(hostdoc::kReceiptReturn, id, number, &stored, sizeof stored, nullptr, 0))
      PutField(numberText, stored.numberText);
  }

  // 2. Every line negated.
  double total = 0;
  for (int l = 0; l < kOrderLists; ++l)
    for (int i = 0; lists[l] && i < counts[l]; ++i) {
      lists[l][i].Ilosc = -lists[l][i].Ilosc;
      RecalcOrderItem(&lists[l][i], 0);
      total += lists[l][i].WartoscBrutto;
    }

  // 3. The negated lines stored under the return's identifier: the closed
  // bill of the return keeps them. Lines a cut return left there go first
  // (the lines are written whole each time).
  if (resumed) {
    char linesName[260] = {};
    ZamknijPlikZamowienia();
    if (BuildRegisterFileName(GASTRO_ZAMOWIENIE, documentId, linesName) &&
        HostDeleteRegisterFile(GASTRO_ZAMOWIENIE, linesName, documentId) < 0)
      ModuleLogStepF(kRoutine, 'X', "usunięcie pozycji zwrotu Ident_dok=%d"_mz, documentId);
  }
  if (RewriteItemRecords(nullptr, nullptr, documentId) != documentId)
    ModuleLogStepF(kRoutine, 'X', "zapis pozycji zwrotu Ident_dok=%d"_mz, documentId);

  // 4. The closed bill of the return.
  ClosedBillRecord closed;
  std::memset(&closed, 0, sizeof closed);
  HostTodayDate(closed.DataZamkniecia);
  HostCurrentTime(closed.GodzZamkniecia);
  closed.Wartosc = total;
  closed.Gotowka = total;
  closed.RodzajDok = kClosedKindReturn;
  PutText(closed.NrDok, numberText);
  closed.NrZamowienia = orderNumber;
  closed.NrRaportuZmiany = static_cast<int16_t>(ShiftNumberForNewOrder());
  closed.NrSali = static_cast<int16_t>(stoliki.currentHall);
  closed.NrStolika = static_cast<int16_t>(tableNumber);
  closed.NrOperatora = static_cast<int16_t>(operatorNumber);
  closed.NrOperatoraRozliczenia = static_cast<int16_t>(operatorNumber);
  PutText(closed.Opis, description);
  closed.IdentDok = documentId;
  closed.IdDokumentu = documentId;
  closed.KluczDokumentu = documentNumber;
  // Appended once: a record appended before a stop is found by its key.
  const int appended = journal.Step(
      kClosingMove, std::to_string(documentId), 0, total,
      [&] {
        int r = 1;
        if (OtworzPlikRachunkowZakonczonych() == 0) {
          r = AppendClosedBillRecord(closed);
          ZamknijPlikRachunkowZakonczonych();
        }
        return r;
      },
      [&](const ClosingStepEntry&) {
        const int at = FindClosedBill(documentId, nullptr);
        return at == -2 ? kSettleUnknown : at < 0 ? kSettleRunAgain : 0;
      });
  const int recorded = appended == 0 ? 0 : 1;
  ModuleLogStepF(kRoutine, recorded == 0, "dopisanie zwrotu %s do rachunków ZAKOŃCZONYCH"_mz, numberText);

  if (recorded != 0)
    ShowMessageBoxF("Uwaga", "Zwrot %s został wystawiony, ale nie zapisano go\nw rejestrze rachunków zamkniętych."_mz,
                    kWarningStyle, numberText);

  // 5. The print-out, when asked for (not for a return the closed bills
  // did not take). The answer is kept in the journal, so a return finished
  // after a stop asks no second time; the print is a step of the journal:
  // made once, and a print cut off midway is settled by the person at the
  // station, who sees what the printer gave.
  if (recorded == 0) {
    const int32_t wanted = journal.DrawOnce(kDrawnPrintAnswer, [] {
      return ShowMessageBox("Uwaga", "Czy wydrukować zwrot?"_mz, kYesNo) == kYes ? kPrintAsked : kPrintDeclined;
    });
    if (wanted == kPrintAsked) {
      OrderHeaderRecord header;
      std::memset(&header, 0, sizeof header);
      PutField(header.WynosNazwa, takeawayName);
      PutField(header.WynosAdres, takeawayAddress);
      PutField(header.WynosSymbol, takeawaySymbol);
      PutField(header.WynosInfo, takeawayInfo);
      const int printed = journal.Step(
          kClosingPrint, std::to_string(documentId), 0, 0,
          [&] { return printReturn ? printReturn(documentId, documentNumber, kReturnKind, operatorNumber, 0, &header) : -1; },
          [](const ClosingStepEntry&) { return SettleByAsking("Czy zwrot został wydrukowany?"_mz, 0); });
      if (printed != 0) ShowMessageBox("Uwaga", "Błąd wydruku zwrotu."_mz, kWarningStyle);
    } else if (wanted == 0) {
      ModuleLogStepF(kRoutine, 'X', "dziennik zwrotu %s: odpowiedź o wydruk"_mz, numberText);
    }
  }

  // 6. The order is given back: its open bill and its own file go (its
  // lines live on under the return), so that it can be neither billed nor
  // returned again. Only then the return is whole.
  Ident_dok = orderIdent;
  if (orderIdent != 0 && UsunPlikZamowienia() != 0)
    ModuleLogStepF(kRoutine, 'X', "usunięcie zamówienia Ident_dok=%d po zwrocie %s"_mz, orderIdent, numberText);
  Ident_dok = 0;
  if (!journal.Finish()) ModuleLogStepF(kRoutine, 'X', "dziennik zwrotu %s"_mz, numberText);
  return recorded == 0 ? 0 : 2;
}

}  // namespace mesora
