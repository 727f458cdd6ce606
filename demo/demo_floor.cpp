// The demo restaurant's floor: waiters with PINs, table 5 of hall 1 and its
// open order #0012 (a soup, not yet sent to the kitchen).
#include "demo/demo_floor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/operators/kelner.h"
#include "module/core/opcje.h"
#include "module/core/settings_store.h"
#include "module/floor/stoliki.h"
#include "module/order_window/order_window.h"
#include "module/order_window/zamowienie2.h"

namespace demo {

bool WriteDemoFloor() {
  using namespace mesora;
  // Waiters log in by PIN: the first of the general values; the kitchen's
  // messages are shown (the eighth); the others as they are.
  {
    int16_t v[22] = {};
    v[8] = 1;
    const char* format = "%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd";
    IniFileCall(1, "Gastro", "OpcjeOgolne", format, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8],
                &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &v[15], &v[16], &v[17], &v[18], &v[19], &v[20], &v[21]);
    v[0] = 1;
    // The kitchen's sends say how many lines were printed.
    v[7] = static_cast<int16_t>(v[7] | 0x10);
    IniFileCall(2, "Gastro", "OpcjeOgolne", format, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10],
                v[11], v[12], v[13], v[14], v[15], v[16], v[17], v[18], v[19], v[20], v[21]);
  }
  CKelner operators;
  struct Waiter {
    int number, type;
    const char* name;
    const char* pin;
  } waiters[] = {{1, kOperatorWaiter, "Anna", "1111"}, {2, kOperatorWaiter, "Bartek", "2222"},
                 {3, kOperatorTypeManager, "Kierownik", "3333"}};
  for (const Waiter& w : waiters) {
    WaiterRecord r{};
    r.number = static_cast<int16_t>(w.number);
    r.type = static_cast<int16_t>(w.type);
    std::snprintf(r.name, sizeof r.name, "%s", w.name);
    std::snprintf(r.identifier, sizeof r.identifier, "%s", w.pin);
    r.allowedPrices = 0x3FF;
    for (uint16_t& word : r.rights) word = 0xFFFF;
    // Word 9 forbids the configuration's screens: the manager may use them.
    if (w.type == kOperatorTypeManager) r.rights[8] = 0;
    if (operators.SaveOperator(&r) != 0) return false;
  }
  CStoliki tables;
  if (tables.Open(1) != 1) return false;
  for (int t : {1, 5, 7}) {
    TableRecord r{};
    r.hall = 1;
    r.table = static_cast<int16_t>(t);
    r.slot = static_cast<int16_t>(t);
    r.seats = 4;
    if (tables.SaveTable(&r) < 0) {
      tables.Close();
      return false;
    }
  }
  tables.Close();
  // Table 5's open order.
  const bool stored = StoreOneDishOrder(5, 12, {"Rosół z makaronem"_mz, "K1", 1, 1, 120000});
  // The next new order takes a number after it.
  COpcjeOgolne counters;
  for (int n = 0; n <= 12; ++n) counters.NextOrderNumber(1);
  return stored;
}

bool StoreOneDishOrder(int table, int orderNumber, const DemoDish& dish, int waiter) {
  using namespace mesora;
  CZamowienie2 order;
  order.tableNumber = table;
  order.stoliki.currentHall = 1;
  order.stoliki.operatorNumber = static_cast<int16_t>(waiter);
  order.orderNumber = static_cast<int16_t>(orderNumber);
  OrderItemRecord line{};
  std::snprintf(line.Nazwa, sizeof line.Nazwa, "%s", dish.name);
  std::snprintf(line.Symbol, sizeof line.Symbol, "%s", dish.symbol);
  std::snprintf(line.Jm, sizeof line.Jm, "%s", "szt");
  line.Identyfikator = dish.product;
  line.NrMag = 0;
  line.Grupa = dish.group;
  line.Drukarki = 1;
  line.NrCeny = 1;
  line.Ilosc = 1000;
  line.CenaBrutto = line.CenaBezRabatu = line.CenaOryginalna = dish.price;
  if (dish.printed) {
    line.IloscKuchnia = line.Ilosc;
    line.Status = static_cast<uint16_t>(line.Status | kItemKitchen | kItemPrinted);
  }
  RecalcOrderItem(&line, 0);
  order.lists[0] = static_cast<OrderItemRecord*>(std::calloc(2, sizeof(OrderItemRecord)));
  order.lists[0][0] = line;
  order.counts[0] = 1;
  std::memset(CRachunki::Current(), 0, sizeof(OrderHeaderRecord));
  const bool stored = order.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr) == 0;
  order.UnlockBillRecords();
  return stored;
}

}  // namespace demo
