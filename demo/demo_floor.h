#pragma once
// The demo restaurant's floor: its waiters, hall 1 with table 5, and the
// open order of table 5 the waiter's script starts from.

namespace demo {

// Writes the waiters, the table and table 5's order into the data folder
// set for the host. true when all of it was stored.
bool WriteDemoFloor();

}  // namespace demo
