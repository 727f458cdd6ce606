// The order written into its bill's header and read back from it, and its
// lines as the lines of the host's temporary sales document.
#include "module/orders/order_document.h"

#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "module/inc/trace.h"
#include "module/orders/zamowienie.h"

namespace mesora {
namespace {

constexpr uint16_t kWeightToConfirm = 0x1000;

using document_fields::PutAt;
using document_fields::PutTextAt;

// Copies a fixed count, the smaller array less one byte, without looking for a NUL: from 21 bytes
// into 31 it copies 20 and ends the text at to[20].
template <size_t N, size_t M>
void CopyText(char (&to)[N], const char (&from)[M]) {
  constexpr size_t n = (N < M ? N : M) - 1;
  std::memcpy(to, from, n);
  to[n] = 0;
}

}  // namespace

// The line is zeroed first, so a field skipped by a condition below reads as zero or empty. The
// row number at 513 also stays 0 until the caller sets it.
void OrderItemToDocumentLine(void* line, const OrderItemRecord* item, int serviceFlag) {
  MESORA_TRACE(-31241);
  std::memset(line, 0, kDocumentLineSize);
  // A multiplier other than 0 and 1000 together with a note makes the note the printed name: 500
  // with a note uses Uwagi, 1000 keeps Nazwa.
  const bool package = item->Mnoznik != 0 && item->Mnoznik != 1000 && item->Uwagi[0] != 0;
  PutTextAt(line, 2, package ? item->Uwagi : item->Nazwa, 121);
  PutTextAt(line, 123, item->Symbol, 17);
  PutAt(line, 140, item->Ilosc);
  PutTextAt(line, 144, item->Jm, 6);
  PutAt(line, 150, item->CenaBrutto);
  PutAt(line, 166, static_cast<int16_t>(item->Vat));
  if (item->CenaBezRabatu != 0) PutAt(line, 184, item->Rabat);
  // A service line gets no warehouse text and product number 0, but its warehouse number is still
  // written at 509.
  const bool service = serviceFlag && (item->FlagiTow & 0x10);
  if (item->Identyfikator != 0 && !service) {
    char warehouse[12];
    std::snprintf(warehouse, sizeof warehouse, "M%d", item->NrMag);
    PutTextAt(line, 188, warehouse, 12);
  }
  const bool bare = (item->Status & (kItemAddOn | kItemCancelled | kItemCourseSeparator | kItemDeducted)) ||
                    ((item->Status & kItemSetComponent) && !(item->Status & kItemSetMain));
  // A line without price-list marks starts from 2. Lines counted as bare then lose two of the mark
  // bits and gain one bit in flags3.
  uint32_t flags = item->ZnacznikiCennika ? item->ZnacznikiCennika : 2;
  uint32_t flags3 = item->Status3;
  if (bare) {
    flags &= ~(0x40000u | 0x10000u);
    flags3 |= 0x1000000u;
  }
  PutAt(line, 200, flags);
  PutAt(line, 204, item->CenaBezRabatu != 0 ? item->CenaBezRabatu : item->CenaBrutto);
  PutAt(line, 212, item->Kategoria);
  PutAt(line, 214, item->Grupa);
  PutTextAt(line, 216, item->Plu, 17);
  PutAt(line, 276, item->KlasaGtu);
  PutTextAt(line, 280, item->PKWIU, 15);
  if (item->CenaBezRabatu != 0) PutAt(line, 338, item->CenaBezRabatu);
  PutAt(line, 439, flags3);
  PutAt(line, 475, item->Mnoznik);
  PutAt(line, 509, item->NrMag);
  // PutAt writes as many bytes as the value's type has. The cast keeps the zero from widening the
  // expression to int, which would reach into the row number at 513.
  PutAt(line, 511, service ? static_cast<int16_t>(0) : item->Identyfikator);
}

// Does nothing when there is no current bill header.
void CZamowienie::CopyToHeader() const {
  MESORA_TRACE(-31249);
  if (OrderHeaderRecord* h = CRachunki::Current()) CopyToHeader(h);
}

// Needs a current bill header. It overwrites the order's own fields, so unsaved changes to them
// are lost, but it leaves the line lists alone.
void CZamowienie::LoadHeaderFields() {
  MESORA_TRACE(-6230);
  const OrderHeaderRecord& h = *CRachunki::Current();
  stoliki.currentHall = h.NrSali;
  tableNumber = h.NrStolika;
  stoliki.operatorNumber = h.NrOperatora;
  orderNumber = h.NrZamowienia;
  Ident_dok = h.IdentDok;
  status = h.StatusZam;
  driverNumber = h.NrKierowcy;
  zoneNumber = h.NrStrefy;
  guestCount = h.IloscOsob;
  paymentMethod = h.SposobPlatnosci;
  CopyText(opis, h.Opis);
  contractorId = h.IdentKon;
  amountLimit = h.LimitKwoty;
  hotelReservationId = h.IdRezerwacjiHotel;
  eventId = h.IdWydarzenia;
  CopyText(takeawaySymbol, h.WynosSymbol);
  CopyText(takeawayName, h.WynosNazwa);
  CopyText(takeawayAddress, h.WynosAdres);
  CopyText(takeawayInfo, h.WynosInfo);
  CopyText(takeawayTaxId, h.WynosNip);
  CopyText(takeawayTime, h.WynosGodz);
  CopyText(takeawayDay, h.WynosDzien);
  takeawayDeliveryMethod = h.WynosSposobDostawy;
  hasDeliveryData = h.DaneDostawy;
  serviceAmount = h.KwotaSerwisu;
  paidWithPoints = h.ZaplaconoPunktami;
}

}  // namespace mesora
