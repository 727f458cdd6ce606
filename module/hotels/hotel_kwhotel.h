#pragma once
// KWHotel's reservation file, line by line: what a line holds, and the
// file with one reservation's use written in.
#include <cstdint>
#include <string>

#include "module/hotels/hotel.h"

namespace mesora {

// A line of "Rezerwacje.txt" (module code page) as a reservation; false,
// with the reason, when the line is not a whole reservation (fewer than
// six fields, a number, date, time or amount that is not one).
bool ParseKWHotelReservation(const std::string& line, HotelReservationRecord* r, std::string* why);

// "Rezerwacje.txt" with the first line of the reservation rewritten:
// field 7 one entry more, field 9 billValue (money x10,000) more, fields
// after 9 dropped, ';' after each; every other line byte for byte. False
// when no line holds the reservation. `line` is the rewritten line.
bool RewriteKWHotelReservations(const std::string& old, uint32_t reservation, double billValue, std::string* out,
                                std::string* line);

// The product catalogue as "Towary.txt" holds it (code page 3), each
// product once: warehouse, identifier, name, unit, the first price of the
// first and of the second price table, VAT rate.
std::string KWHotelProductsText();

}  // namespace mesora
