// The internal issue (RW) of a bill: opened from the order's lines, given
// its destination and description, numbered and stored.
#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/document_fields.h"
#include "module/billing/documents.h"
#include "module/core/messages.h"
#include "module/inc/trace.h"
#include "module/orders/zamowienie.h"

namespace mesora {
namespace {

using namespace hostdoc;

// Turns an order's lines into an internal issue and stores it. Opening fills the header and lines
// in memory and sets state 1; saving settles destination and description, sets state 3, gets the
// number text and passes the document to the shared register writer. The header and lines are
// shared by these steps, so opening must come first. A cancelled or attempted save empties the
// lines, so another attempt needs a new opening.
const DocumentLogTexts kRwTexts = {
    "CRachunek::ZapiszDokumentRwWRejestrze",
    "próba zapisania pustego RW"_mz,
    "nie można utworzyć pliku RW"_mz,
    nullptr,
    "zapisanie zawartości RW"_mz,
    "RW nie będzie w rejestrze, choć jego zawartość została zapisana"_mz,
    "RW zostało poprawnie dopisane"_mz,
};

void TotalRw(DocumentToWrite& d) { HostCompleteRw(d.lines, d.count, d.header); }

}  // namespace

int RwDocument::Open(CZamowienie& order, int waiterNumber) {
  MESORA_TRACE(-71050);
  // Only an answer of exactly 1 lets the opening go on; this return comes before the clearing, so
  // earlier header and lines stay as they were.
  if (order.CheckAddOnsBeforeApprove(1) != 1) return 1;
  lines.clear();
  int total = 0;
  for (int list = 0; list < 3; ++list) total += order.counts[list];
  if (total == 0) return 1;
  header = RwHeader{};
  header.identifier = presetIdentifier != 0 ? presetIdentifier : HostNewDocumentId();
  // Without a valid identifier the number becomes -1 at once, so no number is drawn from the host
  // for a document that cannot open.
  header.number = header.identifier <= 0 ? -1 : presetNumber != 0 ? presetNumber : HostNextNumber(kInternalIssue);
  if (header.identifier <= 0 || header.number <= 0) {
    ShowMessageBox("Uwaga"_mz, "Błąd otwarcia RW"_mz, 0);
    return 1;
  }
  DocumentDate(header.documentDate);
  char waiter[16];
  std::snprintf(waiter, sizeof waiter, "%d", waiterNumber);
  PutField(header.waiterText, waiter);
  header.state = 1;
  header.openingMinute = OpeningMinute();
  lines.reserve(static_cast<size_t>(total));
  for (int list = 0; list < 3; ++list)
    for (int i = 0; i < order.counts[list]; ++i) {
      const OrderItemRecord& item = order.lists[list][i];
      // Separators take no position, because positions come from the lines already added and so
      // stay consecutive.
      if (item.Status & kItemCourseSeparator) continue;
      RwLine line{};
      line.one = 1;
      line.price = item.CenaBrutto;
      line.quantity = item.Ilosc;
      line.listQuantity[list] = item.Ilosc;
      // Converts price and quantity in opposite directions, so the value holds apart from
      // rounding: Mnoznik 500, price 600 and Ilosc 2000 give price 1200 and quantity 1000, and
      // both pairs are worth 1200. listQuantity keeps the unconverted 2000.
      if (item.Mnoznik != 0) {
        line.price = ToGrosze(line.price * 1000.0 / item.Mnoznik);
        line.quantity = static_cast<int32_t>(HostRoundToUnit(static_cast<double>(item.Mnoznik) * item.Ilosc / 1000.0, 1));
      }
      line.value = ToGrosze(line.price * line.quantity / 1000.0);
      PutField(line.name, item.Nazwa);
      PutField(line.symbol, item.Symbol);
      PutField(line.unit, item.Jm);
      line.vatCode = line.vatCode2 = static_cast<int16_t>(item.Vat);
      // A zero Identyfikator leaves warehouse and product at zero and marks the line as type 1.
      if (item.Identyfikator != 0) {
        line.warehouse = item.NrMag;
        char text[12];
        std::snprintf(text, sizeof text, "M%d", item.NrMag);
        PutField(line.warehouseText, text);
        line.product = item.Identyfikator;
        line.type = 2;
      } else {
        line.type = 1;
      }
      line.position = static_cast<int16_t>(lines.size() + 1);
      lines.push_back(line);
    }
  return 0;
}

void RwDocument::Total() {
  MESORA_TRACE(-71051);
  // Lines are added into the header only here; the hook used while storing runs just the
  // completing call.
  for (RwLine& l : lines) HostAddRwItem(&l, &header);
  HostCompleteRw(lines.data(), static_cast<int>(lines.size()), &header);
}

int RwDocument::SaveWithHotelTransfer(int showMessage, int askDescription, int* destinationKind,
                                      int32_t hotelReservation, int room, EditDescription edit,
                                      char* openBillDescription) {
  MESORA_TRACE(-71052);
  // 1. A hotel charge names its reservation and room.
  if (hotelReservation != 0) {
    char text[112];
    std::snprintf(text, sizeof text, "Nr rezerwacji: %lu", static_cast<unsigned long>(static_cast<uint32_t>(hotelReservation)));
    PutField(header.destination, text);
    std::snprintf(text, sizeof text, "Mesora->Hotel(%d)", room);
    PutField(header.description, text);
  }
  // 2-3. The destination and the description.
  int kind = 2;
  if (askDescription) {
    RwDestination chosen{};
    const int answer = HostChooseRwDestination(&chosen);
    if (answer == 1) {
      lines.clear();
      return 2;
    }
    // Any answer other than 0 or 1 keeps the present texts and kind 2. A chosen name replaces the
    // hotel description, but a reservation already in the destination stays.
    if (answer == 0) {
      PutField(header.description, chosen.name);
      if (!header.destination[0]) PutField(header.destination, chosen.text);
      kind = chosen.kind;
    }
    // 101 is the 100 characters allowed plus the terminator.
    if (edit && !edit(header.description, 101)) {
      lines.clear();
      return 2;
    }
  }
  // 4. Saved state, numbered.
  header.state = 3;
  // Set before storing, so the caller gets the kind even when the save answers 1, but not after a
  // cancel.
  if (destinationKind) *destinationKind = kind;
  if (!header.numberText[0])
    HostAssignDocumentNumber(HostGetRegisterDescriptor(kRwHeaderRegister), kInternalIssue, &header, 2, 0);
  // 5. Stored.
  const bool hadLines = !lines.empty();
  if (ZapiszDokumentRwWRejestrze(*this) != kDocumentWritten) return 1;
  // The value is divided by 10000 for display, so 125000 shows as 12.50.
  if (hadLines && showMessage)
    ShowMessageBoxF("Uwaga"_mz, "Zapisano RW: %s\nna kwotę: %.2f\n"_mz, 0, header.numberText, header.value / 10000.0);
  // The caller's buffer needs 21 bytes: 20 and the terminator.
  if (openBillDescription) std::snprintf(openBillDescription, 21, "%.20s", header.description);
  return 0;
}

int ZapiszDokumentRwWRejestrze(RwDocument& document) {
  MESORA_TRACE(-71053);
  // The writer works on pointers into this document, so the lines may be cleared only after it
  // returns; that happens on failure too.
  DocumentToWrite d(kInternalIssue, kInternalIssueContent, ".RWK", 114, &document.header, document.header.identifier,
                    document.lines.data(), static_cast<int>(document.lines.size()));
  d.headerRegister = kRwHeaderRegister;
  d.lineRegister = kRwLineRegister;
  d.total = TotalRw;
  d.numberText = document.header.numberText;
  d.stockFlags = document.header.flags;
  d.texts = kRwTexts;
  const int result = WriteDocumentToRegister(d);
  document.lines.clear();
  return result;
}

}  // namespace mesora
