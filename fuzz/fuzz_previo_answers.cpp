// The hotel web service's answers: the reservation list and the guests of
// one reservation read from any bytes. Every row stays inside its fields,
// room numbers fit the bill's 16 bits, a refused guest list leaves no
// rows.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_data_folder.h"
#include "hostapi/host_slots.h"
#include "module/hotels/hotel_previo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string folder = FuzzDataFolder("previo-answers");
  const std::string path = folder + "/answer.json";
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  HostTestQueueAnswer(0);
  std::vector<mesora::PrevioReservationRow> rows;
  const int listed = mesora::ParsujOdpowiedz_ReservationsCurrentListaRezerwacji(path.c_str(), &rows);
  if (!listed && !rows.empty()) __builtin_trap();
  for (const mesora::PrevioReservationRow& r : rows) {
    if (strnlen(r.guests, sizeof r.guests) == sizeof r.guests) __builtin_trap();
    if (r.room < 0 || r.room > INT16_MAX) __builtin_trap();
    std::vector<mesora::PrevioGuestRow> guests;
    if (!mesora::ParseReservationGuests(path.c_str(), r.room, r.reservation, &guests) && !guests.empty()) __builtin_trap();
    for (const mesora::PrevioGuestRow& g : guests) {
      if (strnlen(g.name, sizeof g.name) == sizeof g.name) __builtin_trap();
      if (g.room != r.room) __builtin_trap();
    }
  }
  HostTestClearBoxes(0);
  return 0;
}
