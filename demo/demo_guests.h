#pragma once
// The demo restaurant's guests from outside the hall: a hotel next door
// whose guests have their bills charged to their rooms, and the delivery
// area with a regular customer who orders by phone.

namespace demo {

// Writes the hotel's settings and reservation file, the delivery zones,
// their streets and the regular customer into the data folder set for the
// host. true when all of it was stored.
bool WriteDemoGuests();

}  // namespace demo
