// The demo restaurant set up for a whole evening (see demo_evening.h).
#include "demo/demo_evening.h"

#include <cstdio>

#include "module/core/opcje.h"
#include "module/core/settings_store.h"
#include "module/floor/stoliki.h"
#include "module/kitchen/kuchnia.h"
#include "module/kitchen_display/kitchen_options.h"
#include "module/printing/print_jobs.h"
#include "module/printer_settings/printer_record.h"
#include "module/printer_settings/printers.h"

namespace demo {

// Works on the hall loaded into memory: the number field of each table serves as the mark, 1 for a
// table in the list and 0 for the others, and SaveOperatorTables then stores the marks for the
// operator and hall set here. A listed table that the hall does not have is skipped, and the
// result can still be true.
bool ServeTables(int waiter, const int* tables, int count) {
  using namespace mesora;
  CStoliki floor;
  if (floor.Open(1) != 1) return false;
  const int loaded = floor.LoadAll(1);
  floor.Close();
  // The hall must already hold tables: an empty one counts as a failure.
  if (loaded <= 0) return false;
  floor.operatorNumber = waiter;
  floor.currentHall = 1;
  for (int32_t k = 0; k < floor.tableCount; ++k) {
    floor.tables[k].number = 0;
    for (int i = 0; i < count; ++i)
      if (floor.tables[k].table == tables[i]) floor.tables[k].number = 1;
  }
  return floor.SaveOperatorTables() == 1;
}

bool LoopbackPrinter(int printer, int port, uint16_t roles, const char* name) {
  using namespace mesora;
  if (port <= 0 || port > 65535) return false;
  LocalPrinterRecord r{};
  r.model = 10;
  r.roles = static_cast<uint16_t>(kPrinterActive | roles);
  r.options = kPrinterKeptLocally;
  r.polishStandard = roles & kRoleKitchen ? 1 : 0;
  std::snprintf(r.name, sizeof r.name, "%s", name);
  std::snprintf(r.tcpAddress, sizeof r.tcpAddress, "%s", "127.0.0.1");
  // The field is a signed 16-bit one, so a port above 32767 is kept by its bits: 40000 is stored
  // as -25536.
  r.tcpPort = static_cast<int16_t>(port);
  // The model's settings and default layouts, as "Ustaw domyślnie" gives
  // them.
  CDrukarki defaults;
  // The record has to be in Local() before the next call, which is given only the model and the
  // printer's index.
  defaults.Local() = r;
  return defaults.SetPrinterDefaults(r.model, printer) == 0;
}

bool WriteDemoEvening(int kitchenPort, int barPort, int billPort) {
  using namespace mesora;
  const int anna[] = {1, 5}, bartek[] = {7}, manager[] = {1, 5, 7};
  // The first failure ends the set-up; what was stored before it stays in the folder.
  if (!ServeTables(1, anna, 2) || !ServeTables(2, bartek, 1) || !ServeTables(3, manager, 3)) return false;
  if (!LoopbackPrinter(kKitchenPrinter, kitchenPort, kRoleKitchen | kRoleMessage, "Kuchnia") ||
      !LoopbackPrinter(kOvenPrinter, kitchenPort, kRoleKitchen, "Piec") ||
      !LoopbackPrinter(kBarPrinter, barPort, kRoleKitchen, "Bar") ||
      !LoopbackPrinter(kBillPrinter, billPort, kRoleBill | kRoleReport, "Rachunki"))
    return false;
  // The kitchen terminal gets what the kitchen and the oven print; a dish
  // done there tells its waiter.
  GastroOptionsRecord record{};
  const int size = static_cast<int>(sizeof record);
  // Read first, so that the write below changes one bit and keeps the rest of the record.
  if (HostReadWriteConfigRecord(-1, kGastroOptionsRecordNo, &record, size) != size) return false;
  record.kitchenSettings = static_cast<uint16_t>(record.kitchenSettings | kKitchenTerminalOn);
  if (HostReadWriteConfigRecord(1, kGastroOptionsRecordNo, &record, size) != size) return false;
  CKlasaWlasciwosciKuchni kitchen;
  kitchen.Load();
  // The mask is replaced as a whole (bits 0 and 1, so 3), while the messages word below only gains
  // a bit.
  kitchen.Block().printers = (1u << kKitchenPrinter) | (1u << kOvenPrinter);
  kitchen.Block().messages = static_cast<uint16_t>(kitchen.Block().messages | kitchen_options::kDishTellsWaiter);
  kitchen.Save();
  return true;
}

}  // namespace demo
