// The order window's choice lists of its waiters (the login panel and the
// operator choice with logging out) and the check behind the table-number
// pad.
#include <cstdio>
#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/floor/stoliki.h"
#include "module/inc/trace.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {

intptr_t CZamowienie2::WaiterRow(short row, const char* first) {
  if (row == -1) return LoadedCount() + 1;
  if (row == 0) return reinterpret_cast<intptr_t>(first);
  const WaiterRecord* w = GetOperator(row);
  if (!w) return 0;
  char name[sizeof w->name + 1] = {};
  std::memcpy(name, w->name, sizeof w->name);
  char text[64];
  std::snprintf(text, sizeof text, "%4d %s", w->number, name);
  rowText_ = text;
  return reinterpret_cast<intptr_t>(rowText_.c_str());
}

intptr_t CZamowienie2::HandleEvent22(short row, short /*eventCode*/) {
  MESORA_TRACE(-63530);
  return WaiterRow(row, " Proszę się zalogować!"_mz);
}

intptr_t CZamowienie2::HandleEvent30(short row, short /*eventCode*/) {
  MESORA_TRACE(-63531);
  return WaiterRow(row, "\001c\001Wyloguj się!"_mz);
}

int CZamowienie2::CheckTableNumber(int* table, char* message, int messageSize, int anyTable) {
  MESORA_TRACE(-63532);
  if (message && messageSize > 0) message[0] = 0;
  if (!table) return 0;
  if (anyTable) {
    // A hall whose waiters may take any number: the table has no hall.
    tableNumber = *table;
    stoliki.currentHall = 0;
    return 1;
  }
  char why[301];
  const int hall = FindHallOfTable(*table, why, sizeof why);
  if (hall >= 0) {
    stoliki.currentHall = hall;
    tableNumber = *table;
    return 1;
  }
  if (message && messageSize > 0) {
    const char* text = hall == -2 ? "\x02Stolik  znajduje  się\x01\n\x02na  wielu  salach!\x01"_mz
                                  : "\x02Nie  ma  takiego  stolika!\x01"_mz;
    // The pad shows it centred, in UTF-8 behind its byte-order mark.
    char utf8[256] = {};
    const int n = HostConvertCodePage(1, 6, text, static_cast<int>(std::strlen(text)), utf8, sizeof utf8 - 1);
    utf8[n > 0 ? n : 0] = 0;
    std::snprintf(message, static_cast<size_t>(messageSize), "%s\x01" "c%s", "\xEF\xBB\xBF", utf8);
  }
  return 0;
}

}  // namespace mesora
