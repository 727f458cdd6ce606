#pragma once
// The demo restaurant's floor: its waiters, hall 1 with table 5, and the
// open order of table 5 the waiter's script starts from.

namespace demo {

// Writes the waiters, the table and table 5's order into the data folder
// set for the host. true when all of it was stored.
bool WriteDemoFloor();

// One dish of the demo menu as an order line takes it.
struct DemoDish {
  const char* name;    // module code page
  const char* symbol;
  short product;
  short group;
  double price;        // money x 10,000
  bool printed = false;  // already printed in the kitchen
};

// An open order of one dish (not yet sent to the kitchen unless the dish
// says so) on a table of hall 1 for a waiter (1 unless given), stored with
// its number. true when it was stored.
bool StoreOneDishOrder(int table, int orderNumber, const DemoDish& dish, int waiter = 1);

}  // namespace demo
