// The demo restaurant's guests from outside the hall: KWHotel's file
// exchange in "c:\Integracja" (a standing reservation of room 12 the
// waiter charges bills to), the delivery zones and streets of Radom and
// Anna Nowak, a regular customer who orders by phone.
#include "demo/demo_guests.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/hotels/hotel_config.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/core/settings_store.h"
#include "module/delivery/na_wynos.h"
#include "module/delivery/regular_customers.h"
#include "module/delivery/streets.h"
#include "module/inc/text_field.h"

namespace demo {

namespace {

using namespace mesora;

// "YYYY-MM-DD" of today moved by the days given.
std::string IsoDate(int days) {
  std::time_t t = std::time(nullptr) + static_cast<std::time_t>(days) * 86400;
  std::tm local{};
  localtime_r(&t, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

// KWHotel's side: the kind and folder, and the reservation file (UTF-8
// with its mark) holding a company's standing reservation of room 12 from
// yesterday for two years, limit 500.00, and a stay that ended.
bool WriteHotel() {
  if ((IniFileCall(2, "Gastro", "Hotel", "%d,%s", static_cast<int>(kHotelKWHotel), kHotelDefaultFolder) & 0xFFFF) != 0)
    return false;
  char folder[1024];
  if (HostLocalPath(folder, sizeof folder, kHotelDefaultFolder) < 0 || HostEnsureDirectory(kHotelDefaultFolder) != 0)
    return false;
  std::ofstream out(std::string(folder) + "/Rezerwacje.txt", std::ios::binary);
  out << "\xEF\xBB\xBF"
      << "12;Józef Wiśniewski;501;12;" << IsoDate(-1) << " 14:00;" << IsoDate(730) << " 12:00;0;0;500.00;0.00\r\n"
      << "14;Firma Delta;502;14;" << IsoDate(-10) << " 14:00;" << IsoDate(-3) << " 12:00\r\n";
  return static_cast<bool>(out.flush());
}

template <typename T>
bool PutRegister(int type, int descriptor, const std::vector<T>& records) {
  char name[260] = {};
  return BuildRegisterFileName(type, 0, name) &&
         HostWriteRegisterFile(name, ModuleDescriptor(descriptor), records.data(),
                               static_cast<int32_t>(records.size())) == 1;
}

// Two zones, their streets, and the regular customer at her old address.
bool WriteDelivery() {
  DeliveryZoneRecord centre{}, north{};
  centre.number = 1;
  PutText(centre.name, "Centrum");
  north.number = 2;
  PutText(north.name, "Osiedle Północ"_mz);
  north.deliveryCost = 50000;
  StreetZoneRecord kwiatowa{}, akacjowa{}, polna{};
  PutText(kwiatowa.name, "Kwiatowa");
  kwiatowa.zone = 1;
  PutText(polna.name, "Polna");
  polna.zone = 1;
  PutText(akacjowa.name, "Akacjowa");
  akacjowa.zone = 2;
  for (StreetZoneRecord* s : {&kwiatowa, &polna, &akacjowa}) PutText(s->town, "Radom");
  if (!PutRegister(GASTRO_STREFY_DOSTAW, 1281, std::vector<DeliveryZoneRecord>{centre, north}) ||
      !PutRegister(GASTRO_ULICE_STREF, 1283, std::vector<StreetZoneRecord>{kwiatowa, polna, akacjowa}))
    return false;
  ContractorRecord anna{};
  anna.number = 15;
  PutText(anna.symbol, "221234567");
  PutText(anna.name, "Anna Nowak");
  std::snprintf(anna.address, sizeof anna.address, "%-25.25s%-25.25s", "Polna 3", "Radom");
  anna.zone = 1;
  char file[260] = {};
  HostBuildRegisterFileName(kFirstCustomerRegister, file, "MMM", ".UNR", kCustomerFileKind);
  RegisterDescriptor d{};
  d.recordSize = sizeof anna;
  return HostWriteRegisterFile(file, &d, &anna, 1) == 1;
}

}  // namespace

bool WriteDemoGuests() { return WriteHotel() && WriteDelivery(); }

}  // namespace demo
