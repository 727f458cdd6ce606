// "Zwrot całości": the whole order given back in cash.
#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/documents.h"
#include "module/core/log.h"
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

template <size_t N, size_t M>
void PutField(char (&to)[N], const char (&from)[M]) {
  PutText(to, std::string(from, strnlen(from, M)).c_str());
}

}  // namespace

int CZamowienie2::ReturnWholeOrder(int operatorNumber, const char* reason) {
  MESORA_TRACE(-31510);
  char description[51];
  PutText(description, reason);

  // 1. The return document; the order's own identifier is kept, the
  // return's number takes its place in the object.
  const int orderIdent = Ident_dok;
  int documentId = 0;
  char numberText[17] = {};
  const int documentNumber = IssueReturnDocument(*this, description, &documentId, numberText);
  if (documentNumber == 0) {
    Ident_dok = orderIdent;
    return 1;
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
  // bill of the return keeps them.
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
  int recorded = 1;
  if (OtworzPlikRachunkowZakonczonych() == 0) {
    recorded = AppendClosedBillRecord(closed);
    ZamknijPlikRachunkowZakonczonych();
  }
  ModuleLogStepF(kRoutine, recorded == 0, "dopisanie zwrotu %s do rachunków ZAKOŃCZONYCH"_mz, numberText);

  // 5. The order is given back: its open bill and its own file go (its
  // lines live on under the return), so that it can be neither billed nor
  // returned again.
  Ident_dok = orderIdent;
  if (orderIdent != 0 && UsunPlikZamowienia() != 0)
    ModuleLogStepF(kRoutine, 'X', "usunięcie zamówienia Ident_dok=%d po zwrocie %s"_mz, orderIdent, numberText);
  Ident_dok = 0;
  if (recorded != 0)
    ShowMessageBoxF("Uwaga", "Zwrot %s został wystawiony, ale nie zapisano go\nw rejestrze rachunków zamkniętych."_mz,
                    kWarningStyle, numberText);

  // 6. The print-out, when asked for.
  if (ShowMessageBox("Uwaga", "Czy wydrukować zwrot?"_mz, kYesNo) == kYes) {
    OrderHeaderRecord header;
    std::memset(&header, 0, sizeof header);
    PutField(header.WynosNazwa, takeawayName);
    PutField(header.WynosAdres, takeawayAddress);
    PutField(header.WynosSymbol, takeawaySymbol);
    PutField(header.WynosInfo, takeawayInfo);
    const int printed =
        printReturn ? printReturn(documentId, documentNumber, kReturnKind, operatorNumber, 0, &header) : -1;
    if (printed != 0) ShowMessageBox("Uwaga", "Błąd wydruku zwrotu."_mz, kWarningStyle);
  }
  return recorded == 0 ? 0 : 2;
}

}  // namespace mesora
