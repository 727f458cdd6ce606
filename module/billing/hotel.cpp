// Bills charged to a hotel room.
#include "module/billing/hotel.h"

#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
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
  if ((IniFileCall(1, "Gastro", "Hotel", "%*s", static_cast<int>(sizeof value), value) & 0xFFFF) != 0) return;
  int type = 0;
  if (std::sscanf(value, "%d", &type) != 1) return;
  config.type = static_cast<int16_t>(type);
  const char* comma = std::strchr(value, ',');
  PutText(config.folder, comma ? comma + 1 : "");
}

int CHotelDialog::WriteConfig() {
  MESORA_TRACE(-5272);
  return IniFileCall(2, "Gastro", "Hotel", "%d,%s", static_cast<int>(config.type), config.folder) & 0xFFFF;
}

int CHotelDialog::GetBillReservation(HotelReservationRecord* out, OrderHeaderRecord* bill, int noLimitCheck) {
  MESORA_TRACE(-5273);
  ReadConfig();
  if (out) std::memset(out, 0, sizeof *out);
  if (config.type > kHotelLastKind || config.type < 0) {
    ShowMessageBox("Uwaga", "Nie ustawiono typu programu hotelowego", 0x2001);
    return 1;
  }
  // The host's own hotel module is reached through its stay functions,
  // which this host does not offer: no reservation can be read.
  if (config.type == kHotelHostModule)
    ModuleLogStepF("CHotelDialog::GetBillReservation", false, "moduł hotelowy programu niedostępny");
  return 1;
}

int CHotelDialog::ChooseReservation(OrderHeaderRecord* bill) {
  MESORA_TRACE(-5274);
  ReadConfig();
  if (config.type > kHotelLastKind || config.type < 0) {
    ShowMessageBox("Uwaga", "Nie ustawiono typu programu hotelowego", 0x2001);
    return 4;
  }
  if (config.type == kHotelHostModule) {
    ModuleLogStepF("CHotelDialog::ChooseReservation", false, "moduł hotelowy programu niedostępny");
    return 1;
  }
  return 0;
}

int CHotelDialog::SendBillToHotel(OrderHeaderRecord* bill, OrderItemRecord* const* lists, const int* counts,
                                  int interactive) {
  MESORA_TRACE(-5275);
  if (bill) ReadConfig();
  int answer = kHotelFailed;
  if (config.type > kHotelLastKind || config.type < 0) {
    answer = kHotelNoKind;
  } else if (config.type == kHotelAnyProgram) {
    // Only the room number is kept in the bill.
    if (!bill) {
      answer = kHotelFailed;
    } else {
      int offered = bill->NrPokoju > 0 ? bill->NrPokoju : bill->IdRezerwacjiHotel;
      if (interactive) offered = HostNumberPad("Podaj numer pokoju", 9999, 0, offered);
      if (offered < 1 || offered > 9999) {
        answer = kHotelCancelled;
      } else {
        bill->NrPokoju = static_cast<int16_t>(offered);
        bill->IdRezerwacjiHotel = offered;
        answer = kHotelCharged;
      }
    }
  } else {
    ModuleLogStepF("CHotelDialog::SendBillToHotel", false, "program hotelowy typu %d niedostępny",
                   static_cast<int>(config.type));
  }
  if (interactive) {
    if (answer == kHotelFailed) ShowMessageBox("Uwaga", "Błąd dopisania do rezerwacji hotelowej"_mz, 0x2001);
    if (answer == kHotelRoomEmpty) ShowMessageBox("Uwaga", "Pokój nie jest aktualnie zajęty."_mz, 0x2001);
    if (answer == kHotelNoKind) ShowMessageBox("Uwaga", "Nie ustawiono typu programu hotelowego", 0x2001);
  }
  return answer;
}

}  // namespace mesora
