// The order behind a closed bill reopened in a bill object: the return of
// goods (31884), the preview with the payment correction (31865) and the
// issue of a finished order at the counter (31934).
#include <cmath>
#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/closed_list.h"
#include "module/billing/closed_records.h"
#include "module/billing/closing_journal.h"
#include "module/billing/documents.h"
#include "module/billing/rachunek.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/billing/print_documents.h"

namespace mesora {

namespace {

constexpr int kYes = 0x5009, kYesNo = 0x2009, kOkBox = 0x2001;
constexpr int kShowData = 0x1002;
constexpr int kReturnList = 3;  // the cancelled lines: never returned
// What a return draws once in its journal: its document's identifier and
// number, the identifier its negated lines are kept under and the answer
// to the print question; the step that keeps the lines.
constexpr int kDrawnId = 0, kDrawnNumber = 1, kDrawnLines = 2, kDrawnPrint = 3;
constexpr int kReturnLinesStep = 10;
constexpr int kPrintAsked = 1, kPrintDeclined = 2;

void Warn(const char* text) { ShowMessageBox("Uwaga", text, kOkBox); }
bool IsZero(double v) { return std::fabs(v) < 0.00001; }

void TakeRowIntoBill(CRachunek& bill, const ClosedBillRecord& row) {
  bill.orderNumber = row.NrZamowienia;
  bill.CZamowienie::orderNumber = row.NrZamowienia;
  bill.tableNumber = row.NrStolika;
  bill.waiterNumber = row.NrOperatora;
  bill.bill.NrZamowienia = row.NrZamowienia;
  bill.bill.NrSali = row.NrSali;
  bill.bill.NrStolika = row.NrStolika;
  bill.bill.NrOperatora = row.NrOperatora;
}

bool LinesChanged(const CZamowienie& order) {
  for (int l = 0; l < kOrderLists; ++l) {
    if (order.counts[l] != order.savedCounts[l]) return true;
    if (order.counts[l] > 0 && (!order.savedLists[l] || std::memcmp(order.lists[l], order.savedLists[l],
                                                                    sizeof(OrderItemRecord) * order.counts[l]) != 0))
      return true;
  }
  return false;
}

// Takes off the lines what the earlier returns of the order gave back
// (their lines carry negative quantities): the same product at the same
// price, first lines first.
void TakeOffEarlierReturns(CRachunek& bill, int32_t identDok) {
  std::vector<int32_t> returns;
  ForEachClosedRecord([&](const ClosedBillRecord& r) {
    if (r.RodzajDok == kClosedKindReturn && r.IdentDok != 0 && ReturnedOrderOf(r) == identDok)
      returns.push_back(+r.IdentDok);
  });
  for (int32_t ident : returns) {
    CRachunek earlier;
    if (!LoadOrderOf(earlier, ident, true)) continue;
    for (int el = 0; el < kOrderLists; ++el)
      for (int ei = 0; earlier.lists[el] && ei < earlier.counts[el]; ++ei) {
        const OrderItemRecord& given = earlier.lists[el][ei];
        int32_t left = -given.Ilosc;
        for (int l = 0; l < 3 && left > 0; ++l)
          for (int i = 0; bill.lists[l] && i < bill.counts[l] && left > 0; ++i) {
            OrderItemRecord& line = bill.lists[l][i];
            if (line.Identyfikator != given.Identyfikator || line.Ilosc <= 0 ||
                std::fabs(line.CenaBrutto - given.CenaBrutto) >= 0.5 ||
                std::strncmp(line.Nazwa, given.Nazwa, sizeof line.Nazwa) != 0)
              continue;
            const int32_t take = std::min<int32_t>(left, +line.Ilosc);
            line.Ilosc -= take;
            left -= take;
            RecalcOrderItem(&line, 0);
          }
      }
  }
}

}  // namespace

bool LoadOrderOf(CZamowienie& order, int32_t identDok, bool quiet, int orderNumber) {
  MESORA_TRACE(-24044);
  if (identDok == 0) {
    if (!quiet) Warn("Ten dokument nie ma zamówienia."_mz);
    return false;
  }
  char name[260] = {};
  BuildRegisterFileName(GASTRO_ZAMOWIENIE, identDok, name);
  if (!HostFileStamp(name, nullptr, nullptr)) {
    if (!quiet) Warn("Nie ma już pliku zamówienia tego rachunku\n(zamówienie usunięte z archiwum)."_mz);
    return false;
  }
  order.Ident_dok = identDok;
  // The model names the order it reads by the current bill's number: the
  // closed bill's for the time of the read.
  struct ShownNumber {
    OrderHeaderRecord* current = CRachunki::Current();
    int16_t before = current->NrZamowienia;
    ~ShownNumber() { current->NrZamowienia = before; }
  } shown;
  if (orderNumber >= 0) shown.current->NrZamowienia = static_cast<int16_t>(orderNumber);
  const bool read = order.OtworzPlikZamowienia(identDok) == 0 && order.WczytajZamowienie() == 0;
  order.ZamknijPlikZamowienia();
  if (!read && !quiet) Warn("Nie można odczytać zamówienia tego rachunku."_mz);
  return read;
}

int32_t ReturnedOrderOf(const ClosedBillRecord& r) {
  int32_t v;
  std::memcpy(&v, reinterpret_cast<const char*>(&r) + kReturnedOrderAt, sizeof v);
  return v;
}

void SetReturnedOrder(ClosedBillRecord& r, int32_t identDok) {
  std::memcpy(reinterpret_cast<char*>(&r) + kReturnedOrderAt, &identDok, sizeof identDok);
}

bool ForEachClosedRecord(const std::function<void(const ClosedBillRecord&)>& take) {
  MESORA_TRACE(-24040);
  CRachunki bills;
  if (bills.OtworzPlikRachunkowZakonczonych() != 0) return false;
  const int32_t count = HostCountRegisterRecords(bills.closedData);
  for (int32_t i = 0; i < count; ++i) {
    ClosedBillRecord r;
    if (od_fseek(bills.closedData, i, nullptr, CRachunki::ClosedDescriptor(), &r) > 0) take(r);
  }
  bills.ZamknijPlikRachunkowZakonczonych();
  return true;
}

int CListaZamknietych::PrintReturn(int rowIndex) {
  MESORA_TRACE(-24041);
  if (rowIndex < 0 || rowIndex >= static_cast<int>(rows.size())) return 1;
  const ClosedBillRecord row = rows[static_cast<size_t>(rowIndex)];
  if (Prohibited(kRightsWordProhibitions, kProhibitReturn)) {
    Warn("Brak uprawnień do zwrotu."_mz);
    return 1;
  }
  if (row.RodzajDok == kClosedKindReturn || row.RodzajDok == kClosedKindInvoiceToReceipts) return 1;
  // The return goes through a journal of its own: one cut short is
  // finished by the next return of the bill, never made twice, and its
  // document's identifier and number are drawn once (none lost, none
  // given twice). Held against a return of the same bill elsewhere.
  ClosingClaim claim(row.IdentDok);
  if (!claim.Held()) {
    Warn("Zwrot lub zamknięcie tego zamówienia jest wykonywane na innym stanowisku."_mz);
    return 1;
  }
  ClosingJournal journal(ReturnJournalIdent(row.IdentDok));
  if (!journal.Load()) {
    Warn("Nie można odczytać dziennika zwrotu tego zamówienia."_mz);
    return 1;
  }
  const ClosingStepEntry* kept = journal.Entry(kReturnLinesStep);
  const bool resumed = kept && kept->state == kStepAnswered && kept->answer == 0;
  CRachunek bill;
  bill.SetActingOperator(operatorNumber);
  char description[101] = {};
  if (resumed) {
    // The lines of the return cut short, kept negated under their own
    // identifier: given back as they were chosen.
    Warn("Poprzedni zwrot tego rachunku został przerwany.\nZostanie teraz dokończony."_mz);
    if (!LoadOrderOf(bill, journal.Drawn(kDrawnLines), false, row.NrZamowienia)) return 1;
    bill.Ident_dok = row.IdentDok;
    TakeRowIntoBill(bill, row);
    for (int l = 0; l < kOrderLists; ++l)
      for (int i = 0; bill.lists[l] && i < bill.counts[l]; ++i) {
        bill.lists[l][i].Ilosc = -bill.lists[l][i].Ilosc;
        RecalcOrderItem(&bill.lists[l][i], 0);
      }
  } else {
    // Nothing of a return cut before its lines were kept is left but its
    // numbers: this return takes them.
    const auto dropped = [&] {
      if (!journal.Begun()) journal.Finish();
      return 1;
    };
    if (!LoadOrderOf(bill, row.IdentDok, false, row.NrZamowienia)) return dropped();
    TakeRowIntoBill(bill, row);
    // The cancelled lines were never sold: nothing of them is returned.
    for (int i = 0; bill.lists[kReturnList] && i < bill.counts[kReturnList]; ++i) bill.lists[kReturnList][i].Ilosc = 0;
    TakeOffEarlierReturns(bill, row.IdentDok);
    int64_t left = 0;
    for (int l = 0; l < 3; ++l)
      for (int i = 0; bill.lists[l] && i < bill.counts[l]; ++i) left += std::max<int32_t>(0, +bill.lists[l][i].Ilosc);
    if (left == 0) {
      Warn("Towary tego rachunku zostały już zwrócone."_mz);
      return dropped();
    }
    bill.KeepSoldQuantities();
    const int key = bill.RunReturnDialog();
    if (key == dialogs::kOk || key == dialogs::kCancel || key < 0) return dropped();
    PutText(description, FieldText(bill.returnData.description).c_str());
  }
  const int32_t documentId = journal.DrawNumberOnce(kDrawnId, kDrawnDocumentId);
  const int32_t documentNumber = documentId > 0 ? journal.DrawNumberOnce(kDrawnNumber, hostdoc::kReceiptReturn) : 0;
  const int32_t linesIdent = documentNumber > 0 ? journal.DrawOnce(kDrawnLines, [] { return NextIdentDok(); }) : 0;
  if (documentId <= 0 || documentNumber <= 0 || linesIdent <= 0) {
    Warn("Błąd otwarcia dokumentu zwrotu"_mz);
    if (!journal.Begun()) journal.Finish();
    return 1;
  }
  const auto negate = [&] {
    for (int l = 0; l < kOrderLists; ++l)
      for (int i = 0; bill.lists[l] && i < bill.counts[l]; ++i) {
        bill.lists[l][i].Ilosc = -bill.lists[l][i].Ilosc;
        RecalcOrderItem(&bill.lists[l][i], 0);
      }
  };
  const auto dropLines = [&] {
    char name[260] = {};
    bill.ZamknijPlikZamowienia();
    if (BuildRegisterFileName(GASTRO_ZAMOWIENIE, linesIdent, name) &&
        HostDeleteRegisterFile(GASTRO_ZAMOWIENIE, name, linesIdent) < 0)
      ModuleLogStepF("CListaZamknietych::PrintReturn", false, "usunięcie pozycji zwrotu Ident_dok=%d"_mz, linesIdent);
  };
  // 1. The negated lines under their own identifier (written whole: what
  // a cut write left there goes first).
  const int32_t orderIdent = bill.Ident_dok;
  const int linesKept = journal.Step(
      kReturnLinesStep, std::to_string(linesIdent), 0, 0,
      [&] {
        dropLines();
        negate();
        const int written = bill.RewriteItemRecords(nullptr, nullptr, linesIdent);
        bill.ZamknijPlikZamowienia();
        negate();
        return written == linesIdent ? 0 : 1;
      },
      [](const ClosingStepEntry&) { return kSettleRunAgain; });
  bill.Ident_dok = orderIdent;
  if (linesKept != 0) {
    if (linesKept != kStepUnsettled) journal.Forget(kReturnLinesStep, false);
    if (!journal.Begun()) journal.Finish();
    Warn("Nie można zapisać pozycji zwrotu."_mz);
    return 1;
  }
  // 2. The return document: one cut short is there when the register
  // holds it. One that cannot be made takes its lines away again.
  char numberText[17] = {};
  int issuedId = 0;
  const int issued = journal.Step(
      kClosingDocument, std::to_string(documentId), 0, 0,
      [&] {
        return IssueReturnDocument(bill, description, &issuedId, numberText, documentId, documentNumber) == 0 ? 1 : 0;
      },
      [&](const ClosingStepEntry&) {
        hostdoc::ReturnHeader stored{};
        if (!ReadStoredDocument(hostdoc::kReceiptReturn, documentId, documentNumber, &stored, sizeof stored, nullptr, 0))
          return kSettleRunAgain;
        EnsureDocumentStock(hostdoc::kReceiptReturn, documentId, documentNumber);
        return 0;
      });
  bill.Ident_dok = orderIdent;
  if (issued != 0) {
    if (issued != kStepUnsettled) {
      journal.Forget(kClosingDocument, false);
      dropLines();
      journal.Forget(kReturnLinesStep, false);
      if (!journal.Begun()) journal.Finish();
    }
    return 1;
  }
  {
    hostdoc::ReturnHeader stored{};
    if (ReadStoredDocument(hostdoc::kReceiptReturn, documentId, documentNumber, &stored, sizeof stored, nullptr, 0)) {
      if (!numberText[0]) PutText(numberText, FieldText(stored.numberText).c_str());
      if (!description[0]) PutText(description, FieldText(stored.description).c_str());
    }
  }
  negate();
  double total = 0;
  for (int l = 0; l < kOrderLists; ++l)
    for (int i = 0; bill.lists[l] && i < bill.counts[l]; ++i) total += bill.lists[l][i].WartoscBrutto;
  // 3. The closed record of the return, appended once: one appended
  // before a stop is found by its key.
  ClosedBillRecord r{};
  r.NrZamowienia = row.NrZamowienia;
  r.NrZmiany = static_cast<int16_t>(options.ShiftNumber(0));
  r.NrStanowiska = options.Data().local.stationNumber;
  r.NrSali = row.NrSali;
  r.NrStolika = row.NrStolika;
  r.NrOperatora = r.NrOperatoraRozliczenia = static_cast<int16_t>(operatorNumber);
  HostTodayDate(r.DataZamkniecia);
  HostCurrentTime(r.GodzZamkniecia);
  r.Wartosc = r.Gotowka = total;
  r.IdentDok = linesIdent;
  r.RodzajDok = kClosedKindReturn;
  r.IdDokumentu = documentId;
  r.KluczDokumentu = documentNumber;
  PutText(r.NrDok, numberText);
  PutText(r.Opis, description);
  SetReturnedOrder(r, row.IdentDok);
  const int appended = journal.Step(
      kClosingMove, std::to_string(linesIdent), 0, total,
      [&] {
        CRachunki local;
        if (local.OtworzPlikRachunkowZakonczonych() != 0) return 1;
        const int a = local.AppendClosedBillRecord(r);
        local.ZamknijPlikRachunkowZakonczonych();
        return a == 0 ? 0 : 1;
      },
      [&](const ClosingStepEntry&) {
        const int at = CRachunki().FindClosedBill(linesIdent, nullptr);
        return at == -2 ? kSettleUnknown : at < 0 ? kSettleRunAgain : 0;
      });
  const bool recorded = appended == 0;
  ModuleLogStepF("CListaZamknietych::PrintReturn", recorded, "zwrot %s rachunku zamówienia %d (%.2f)"_mz, numberText,
                 row.IdentDok, total / 10000.0);
  if (!recorded)
    ShowMessageBoxF("Uwaga", "Zwrot %s został wystawiony, ale nie zapisano go\nw rejestrze rachunków zamkniętych."_mz,
                    kOkBox, numberText);
  // 4. The print-out, asked for once; a print cut off midway is settled
  // by the person at the station, who sees what the printer gave.
  const int32_t wanted = journal.DrawOnce(kDrawnPrint, [] {
    return ShowMessageBox("Uwaga", "Czy wydrukować zwrot?"_mz, kYesNo) == kYes ? kPrintAsked : kPrintDeclined;
  });
  if (wanted == kPrintAsked) {
    // The return's print-out carries the delivery texts only.
    ClosedBillRecord texts{};
    std::memcpy(texts.WynosSymbol, row.WynosSymbol, sizeof texts.WynosSymbol);
    std::memcpy(texts.WynosNazwa, row.WynosNazwa, sizeof texts.WynosNazwa);
    std::memcpy(texts.WynosAdres, row.WynosAdres, sizeof texts.WynosAdres);
    std::memcpy(texts.WynosInfo, row.WynosInfo, sizeof texts.WynosInfo);
    OrderHeaderRecord header = DeliveryHeaderOf(texts);
    const int printed = journal.Step(
        kClosingPrint, std::to_string(documentId), 0, 0,
        [&] { return PrintReturnDocument(documentId, documentNumber, 69, operatorNumber, 0, &header) != 0 ? 1 : 0; },
        [](const ClosingStepEntry&) { return SettleByAsking("Czy zwrot został wydrukowany?"_mz, 0); });
    if (printed != 0) Warn("Błąd wydruku zwrotu"_mz);
  }
  // A return whose closed record could not be written keeps its journal:
  // the next return of the bill writes it.
  if (recorded && !journal.Finish())
    ModuleLogStepF("CListaZamknietych::PrintReturn", false, "dziennik zwrotu %s"_mz, numberText);
  return recorded ? 0 : 2;
}

int CListaZamknietych::CorrectPaymentSplit(int rowIndex) {
  MESORA_TRACE(-24042);
  if (rowIndex < 0 || rowIndex >= static_cast<int>(rows.size())) return 1;
  ClosedBillRecord& row = rows[static_cast<size_t>(rowIndex)];
  CRachunek bill;
  bill.SetActingOperator(operatorNumber);
  if (!LoadOrderOf(bill, row.IdentDok, false, row.NrZamowienia)) return 1;
  bill.SaveItemSnapshot();
  TakeRowIntoBill(bill, row);
  bill.tip = row.Napiwek;
  bill.issueData.cash = row.Gotowka;
  bill.issueData.card = row.Karta;
  bill.issueData.cheque = row.Czek;
  bill.issueData.voucher = row.Bon;
  PutText(bill.issueData.description, FieldText(row.Opis).c_str());
  // What the four forms of the dialog must make up: the value less what
  // was paid otherwise (transfer, second currency, forms 5-7).
  const double others = row.Przelew + row.Euro + row.Forma5 + row.Forma6 + row.Forma7;
  const double due = row.Wartosc - others;
  bool keepForms = false;
  for (;;) {
    bill.RunPaymentCorrectionDialog();
    const double sum = bill.issueData.cash + bill.issueData.card + bill.issueData.cheque + bill.issueData.voucher;
    // Forms left as they were need no check: a bill paid with change holds
    // more cash than its value and is right as it stands.
    const bool untouched = IsZero(bill.issueData.cash - row.Gotowka) && IsZero(bill.issueData.card - row.Karta) &&
                           IsZero(bill.issueData.cheque - row.Czek) && IsZero(bill.issueData.voucher - row.Bon);
    if (untouched || IsZero(sum - due)) break;
    if (ShowMessageBoxF("Uwaga",
                        "Suma płatności nie zgadza się z wartością rachunku.\nSuma płatności musi wynosić: %.2f\n"
                        "Czy chcesz poprawić?"_mz,
                        kYesNo, due / 10000.0) == kYes)
      continue;
    // Payments that do not make up the bill are never stored.
    keepForms = true;
    Warn("Formy płatności nie zostały zmienione."_mz);
    break;
  }
  ClosedBillRecord after = row;
  if (!keepForms) {
    after.Gotowka = bill.issueData.cash;
    after.Karta = bill.issueData.card;
    after.Czek = bill.issueData.cheque;
    after.Bon = bill.issueData.voucher;
  }
  after.Napiwek = bill.tip;
  PutText(after.Opis, FieldText(bill.issueData.description).c_str());
  const bool formsChanged = !IsZero(after.Gotowka - row.Gotowka) || !IsZero(after.Karta - row.Karta) ||
                            !IsZero(after.Czek - row.Czek) || !IsZero(after.Bon - row.Bon);
  const bool changed = formsChanged || !IsZero(after.Napiwek - row.Napiwek) || FieldText(after.Opis) != FieldText(row.Opis);
  if (changed && (row.FlagiRaportu & 0x02)) {
    Warn("Rachunek jest już w raporcie zmiany:\njego płatności, napiwku i opisu nie można zmienić."_mz);
  } else if (changed) {
    const double change = after.Gotowka + after.Karta + after.Czek + after.Bon + others - row.Wartosc;
    const int written = ChangeClosedRecords(row, [&](ClosedBillRecord& c) {
      c.Gotowka = after.Gotowka;
      c.Karta = after.Karta;
      c.Czek = after.Czek;
      c.Bon = after.Bon;
      if (formsChanged) c.Reszta = change;
      c.Napiwek = after.Napiwek;
      std::memcpy(c.Opis, after.Opis, sizeof c.Opis);
    });
    if (written < 0) {
      Warn("Błąd otwarcia rachunków zakończonych"_mz);
    } else {
      ModuleLogStepF("CListaZamknietych::CorrectPaymentSplit", true,
                     "korekta płatności zamówienia %d%s: G %.2f->%.2f K %.2f->%.2f B %.2f->%.2f C %.2f->%.2f "
                     "napiwek %.2f->%.2f (operator %d)"_mz,
                     row.IdentDok, (row.StatusZam & 0x4000) ? " (zafiskalizowany)" : "", row.Gotowka / 1e4,
                     after.Gotowka / 1e4, row.Karta / 1e4, after.Karta / 1e4, row.Bon / 1e4, after.Bon / 1e4,
                     row.Czek / 1e4, after.Czek / 1e4, row.Napiwek / 1e4, after.Napiwek / 1e4, operatorNumber);
      const double keptChange = row.Reszta;
      row = after;
      row.Reszta = keptChange;
      listChanged = 1;
    }
  }
  if (LinesChanged(bill)) bill.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr);
  return 0;
}

int IssueOrderQuantities(int32_t orderIdent) {
  MESORA_TRACE(-24043);
  CRachunek bill;
  if (!LoadOrderOf(bill, orderIdent)) return -1;
  bill.SaveItemSnapshot();
  // Number, hall, table and waiter are the order's own: its closed bill,
  // else its open bill.
  ClosedBillRecord closed{};
  if (bill.FindClosedBill(orderIdent, &closed) >= 0) {
    TakeRowIntoBill(bill, closed);
  } else if (bill.OtworzPlikRachunkow(GASTRO_RACHUNKI) == 0) {
    if (bill.FindBillByIdent(orderIdent) >= 0) {
      const OrderHeaderRecord h = *CRachunki::Current();
      bill.orderNumber = h.NrZamowienia;
      bill.CZamowienie::orderNumber = h.NrZamowienia;
      bill.tableNumber = h.NrStolika;
      bill.bill = h;
    }
    bill.ZamknijPlikRachunkow();
  }
  const int answer = bill.RunIssueDialog();
  if (LinesChanged(bill)) bill.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr);
  return answer;
}

int CListaZamknietych::RowAction(int command, int row) {
  MESORA_TRACE(-24033);
  loaded.Drop();  // the row's action may change the rows
  if (row < 0 || row >= static_cast<int>(rows.size())) return dialogs::kHandled;
  const ClosedBillRecord& r = rows[static_cast<size_t>(row)];
  HostShowScreenKeyboard(0);
  int answer = kShowData;
  if (command == 0x3D00) {
    PrintReturn(row);
    Reload();
    UpdateButtons(data.cursor);
  } else if (command == 0x4200) {
    // The operator must be known; another's bill needs the right.
    if (!HasRight(kRightsWordOperations, kRightOthersClosedBills) &&
        (!operatorFound || r.NrOperatoraRozliczenia != operatorNumber)) {
      Warn("Brak uprawnień do poglądu zamówienia\nnie zakończonego przez Ciebie"_mz);
      answer = dialogs::kHandled;
    } else if (r.RodzajDok == kClosedKindInvoiceToReceipts) {
      ShowSalesDocumentContents(StoredDocumentOf(r, false).identifier, 811);
    } else {
      CorrectPaymentSplit(row);
    }
  } else if (command == 0x4100) {
    IssueInvoiceToReceipts();
    Reload();
    UpdateButtons(data.cursor);
  }
  HostShowScreenKeyboard(1);
  return answer;
}

}  // namespace mesora
