// Bills charged to a hotel room.
#include "module/billing/hotel.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/hotel_records.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/settings_store.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {

CHotelDialog::CHotelDialog() { MESORA_TRACE(-5270); }

void CHotelDialog::ReadConfig() {
  MESORA_TRACE(-5271);
  // "type,folder"; the folder may be empty.
  char value[160] = {};
  // The low 16 bits carry the answer. A nonzero one, or a value that does not start with a number,
  // leaves the configuration as it was.
  if ((IniFileCall(1, "Gastro", "Hotel", "%*s", static_cast<int>(sizeof value), value) & 0xFFFF) != 0) return;
  int type = 0;
  if (std::sscanf(value, "%d", &type) != 1) return;
  config.type = static_cast<int16_t>(type);
  const char* comma = std::strchr(value, ',');
  // The value "1,abc" gives type 1 and folder abc; without a comma the folder is emptied.
  PutText(config.folder, comma ? comma + 1 : "");
}

int CHotelDialog::WriteConfig() {
  MESORA_TRACE(-5272);
  return IniFileCall(2, "Gastro", "Hotel", "%d,%s", static_cast<int>(config.type), config.folder) & 0xFFFF;
}

int CHotelDialog::GetBillReservation(HotelReservationRecord* out, OrderHeaderRecord* bill, int noLimitCheck) {
  MESORA_TRACE(-5273);
  ReadConfig();
  // Cleared before any check, so the caller does not see old data whichever answer comes back.
  if (out) std::memset(out, 0, sizeof *out);
  if (config.type > kHotelLastKind || config.type < 0) {
    ShowMessageBox("Uwaga", "Nie ustawiono typu programu hotelowego", 0x2001);
    return 1;
  }
  if (config.type != kHotelHostModule || !bill || !out) return 1;
  // The host's own hotel module: the stay of the bill's reservation.
  out->room = bill->NrPokoju;
  out->amountLimit = bill->LimitKwoty;
  out->reservation = bill->IdRezerwacjiHotel;
  hosthotel::StayRecord stay{};
  if (HostFindStayByReservation(&stay, bill->IdRezerwacjiHotel) != 0) return 3;
  std::memcpy(out->guest, stay.guest, sizeof out->guest);
  out->guest[sizeof out->guest - 1] = 0;
  return 0;
}

int CHotelDialog::ChooseReservation(OrderHeaderRecord* bill) {
  MESORA_TRACE(-5274);
  ReadConfig();
  if (config.type > kHotelLastKind || config.type < 0) {
    ShowMessageBox("Uwaga", "Nie ustawiono typu programu hotelowego", 0x2001);
    return 4;
  }
  if (config.type == kHotelHostModule) {
    hosthotel::StayRecord stay{};
    const int answer = HostChooseHotelStay(&stay);
    // The bill changes after a successful choice alone. It may be null, and then the choice is
    // made without being kept.
    if (answer == 0 && bill) {
      bill->IdRezerwacjiHotel = stay.number;
      bill->NrPokoju = stay.room;
    }
    return answer;
  }
  return 0;
}

int CHotelDialog::SendBillToHotel(OrderHeaderRecord* bill, OrderItemRecord* const* lists, const int* counts,
                                  int interactive) {
  MESORA_TRACE(-5275);
  // Without a bill the configuration held in the object is used as it stands and is not read
  // again.
  if (bill) ReadConfig();
  // Failure is the starting answer, and kinds 2 to 7 keep it: they are logged as unavailable and
  // send nothing.
  int answer = kHotelFailed;
  if (config.type > kHotelLastKind || config.type < 0) {
    answer = kHotelNoKind;
  } else if (config.type == kHotelHostModule) {
    answer = SendToHostHotel(bill, lists, counts);
  } else if (config.type == kHotelAnyProgram) {
    // Only the room number is kept in the bill.
    if (!bill) {
      answer = kHotelFailed;
    } else {
      // The room comes first, then the reservation, as the number to suggest. Without an operator
      // this number is used directly, so a bill with neither is answered as cancelled.
      int offered = bill->NrPokoju > 0 ? bill->NrPokoju : bill->IdRezerwacjiHotel;
      if (interactive) offered = HostNumberPad("Podaj numer pokoju", 9999, 0, offered);
      if (offered < 1 || offered > 9999) {
        answer = kHotelCancelled;
      } else {
        bill->NrPokoju = static_cast<int16_t>(offered);
        // Both fields receive the room number, so the bill refers to the same room whichever of
        // them is read. The range check above makes it fit into 16 bits.
        bill->IdRezerwacjiHotel = offered;
        answer = kHotelCharged;
      }
    }
  } else {
    ModuleLogStepF("CHotelDialog::SendBillToHotel", false, "program hotelowy typu %d niedostępny",
                   static_cast<int>(config.type));
  }
  // A cancelled entry gets no message, because the operator caused it.
  if (interactive) {
    if (answer == kHotelFailed) ShowMessageBox("Uwaga", "Błąd dopisania do rezerwacji hotelowej"_mz, 0x2001);
    if (answer == kHotelRoomEmpty) ShowMessageBox("Uwaga", "Pokój nie jest aktualnie zajęty."_mz, 0x2001);
    if (answer == kHotelNoKind) ShowMessageBox("Uwaga", "Nie ustawiono typu programu hotelowego", 0x2001);
  }
  return answer;
}

int CHotelDialog::SendToHostHotel(const OrderHeaderRecord* bill, OrderItemRecord* const* lists, const int* counts) {
  MESORA_TRACE(-5276);
  // 1. The stay: the bill's reservation, else its room; without a bill
  // the operator picks one (the configuration's test).
  hosthotel::StayRecord stay{};
  if (!bill) {
    if (const int answer = HostChooseHotelStay(&stay)) return answer;
    return kHotelCharged;
  }
  if (bill->IdRezerwacjiHotel != 0) {
    // The reservation decides when the bill has one; if its stay is not found, the room number is
    // not tried instead.
    if (HostFindStayByReservation(&stay, bill->IdRezerwacjiHotel) != 0) return kHotelRoomEmpty;
  } else if (bill->NrPokoju != 0) {
    if (HostFindStayByRoom(&stay, bill->NrPokoju) != 0) return kHotelRoomEmpty;
  } else {
    return kHotelRoomEmpty;
  }
  // 2-5. One charge per line, all stored or none.
  std::vector<hosthotel::ChargeRecord> charges;
  for (int list = 0; list < 3; ++list)
    for (int i = 0; lists && counts && i < counts[list]; ++i) {
      const OrderItemRecord& item = lists[list][i];
      hosthotel::ChargeRecord c{};
      // One byte less than the field is copied into a zeroed record, so the name stays terminated.
      std::memcpy(c.name, item.Nazwa, sizeof c.name - 1);
      c.quantity = item.Ilosc;
      c.price = item.CenaBrutto;
      c.vat = static_cast<int16_t>(item.Vat);
      c.room = stay.room;
      c.orderNumber = bill->NrZamowienia;
      c.identDok = bill->IdentDok;
      c.warehouse = item.NrMag;
      c.product = static_cast<int16_t>(item.Identyfikator);
      HostFillStayCharge(&c, &stay);
      charges.push_back(c);
    }
  // Nothing to charge counts as success; this covers an order without items as well as null lists
  // or counts.
  if (charges.empty()) return kHotelCharged;
  // All charges go to the host in one call after the list is complete, so a problem met earlier
  // leaves nothing charged.
  return HostAppendStayCharges(&stay, charges.data(), static_cast<int>(charges.size())) == 0 ? kHotelCharged
                                                                                              : kHotelFailed;
}

// Meant to be asked before sending a bill, since a second sending to the host's module would
// append the same charges again.
int CHotelDialog::ChargedBefore(int identDok) {
  MESORA_TRACE(-5277);
  ReadConfig();
  // Only the host's module keeps what was charged; the other kinds send
  // nothing a second sending would double.
  if (config.type != kHotelHostModule) return 0;
  return HostStayChargeCount(identDok);
}

}  // namespace mesora
