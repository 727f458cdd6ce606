// Writes the demo restaurant's menu into a data folder through the host's
// own functions: two warehouses, product groups, products with options,
// sets and barcodes, and the "Gastro" settings that switch them on. With
// --show it loads the folder's catalogue as the order screen does when it
// opens, which writes what the catalogue holds to the module log.
// With --evening it sets a made folder up for a whole evening (the
// waiters' tables, the station's printers on 127.0.0.1 at the ports given,
// the drinks routed to the bar, the kitchen terminal).
//   mesora_make_demo FOLDER
//   mesora_make_demo --show FOLDER
//   mesora_make_demo --evening FOLDER KITCHEN-PORT BAR-PORT BILL-PORT
#include <cstdio>
#include <cstdlib>
#include <string>

#include "demo/demo_evening.h"
#include "demo/demo_floor.h"
#include "demo/demo_guests.h"
#include "demo/product_world.h"
#include "hostapi/host_slots.h"
#include "module/core/register_catalogue.h"
#include "module/core/log.h"
#include "module/core/settings_store.h"
#include "module/products/order_screen_catalogue.h"
#include "module/products/product_catalogue.h"

namespace {

int ShowCatalogue(const char* folder) {
  HostTestSetDataFolder(folder);
  mesora::ReopenLogPaths();
  mesora::InstallRegisterTypeHook();
  mesora::CTowaryGastro catalogue;
  const int result = mesora::LoadOrderScreenCatalogue(catalogue);
  mesora::ReleaseLogPaths();
  if (result != 0) {
    std::fprintf(stderr, "mesora_make_demo: the catalogue of %s could not be loaded (%d)\n", folder, result);
    return 1;
  }
  std::printf("Catalogue loaded: %d products\n", catalogue.ProductTotal());
  return 0;
}

// The menu; the drinks print on the printers given (none: 0).
// The number of products, 0 when it could not be written.
size_t WriteDemoMenu(uint16_t drinkPrinters) {
  mesora::IniFileCall(2, "Gastro", "Magazyny", "%s", "11");

  demo::ProductWorld w;
  w.AddWarehouse(0, "Kuchnia");
  w.AddWarehouse(1, "Bar");
  const char* groups[] = {"", "Zupy", "Dania główne", "Pizza", "Dodatki", "Napoje", "Desery", "Zestawy"};
  for (int g = 1; g <= 7; ++g) w.AddGroup(g, groups[g]);

  struct Item {
    int16_t warehouse, id, group;
    const char* name;
    double price;
    int16_t type;
    uint16_t printers;
    const char* barcode;
  };
  const Item items[] = {
      {0, 1, 1, "Rosół z makaronem", 120000, 0, 1, nullptr},
      {0, 2, 1, "Żurek staropolski", 140000, 0, 1, nullptr},
      {0, 3, 1, "Barszcz czerwony", 110000, 0, 1, nullptr},
      {0, 4, 2, "Kotlet schabowy", 320000, 0, 1, nullptr},
      {0, 5, 2, "Pierogi ruskie", 240000, 0, 1, nullptr},
      {0, 6, 2, "Placki ziemniaczane", 260000, 0, 1, nullptr},
      {0, 7, 3, "Pizza Margherita", 290000, 4, 2, nullptr},
      {0, 8, 3, "Pizza Capricciosa", 340000, 4, 2, nullptr},
      {0, 9, 4, "Frytki", 90000, 3, 1, nullptr},
      {0, 10, 4, "Surówka z kapusty", 60000, 1, 1, nullptr},
      {0, 11, 4, "Sos czosnkowy", 30000, 2, 0, nullptr},
      {0, 12, 4, "Dodatkowy ser", 50000, 1, 2, nullptr},
      {1, 1, 5, "Woda mineralna 0,5 l", 60000, 0, drinkPrinters, "5900000000017"},
      {1, 2, 5, "Sok pomarańczowy", 80000, 0, drinkPrinters, "5900000000024"},
      {1, 3, 5, "Kawa czarna", 90000, 0, drinkPrinters, nullptr},
      {1, 4, 5, "Herbata", 70000, 0, drinkPrinters, nullptr},
      {1, 5, 5, "Piwo jasne 0,5 l", 120000, 0, drinkPrinters, "5900000000031"},
      {0, 13, 6, "Sernik", 150000, 0, 0, nullptr},
      {0, 14, 6, "Szarlotka z lodami", 160000, 0, 0, nullptr},
      {0, 15, 7, "Zestaw obiadowy", 0, 5, 1, nullptr},
  };
  for (const Item& it : items) {
    demo::Product p;
    p.warehouse = it.warehouse;
    p.id = it.id;
    p.group = it.group;
    p.name = it.name;
    p.symbol = (it.warehouse ? "B" : "K") + std::to_string(it.id);
    p.code = std::to_string(100 * it.warehouse + it.id);
    p.gross = it.price;
    p.net = it.price * 100 / 108;
    p.vat = 1;
    p.stock = 100000;
    // The tea is of category 4 (a kiosk variant may leave the category out).
    if (it.warehouse == 1 && it.id == 4) p.category = 4;
    w.AddProduct(p);
    mesora::ProductOptionRecord option = demo::Option(it.warehouse, it.id, it.type, 0, it.printers);
    // The Pierogi's buttons take colour 1 of the colour table.
    if (it.warehouse == 0 && it.id == 5) option.colour = 1;
    w.AddOption(option);
    if (it.barcode) w.AddBarcode(it.warehouse, it.id, it.barcode, 1000);
  }
  w.AddBarcode(1, 1, "5900000000062", 6000, 330000, 0, "Zgrzewka 6 szt.");
  // The dinner set: a soup, a main course and a drink; pizzas take add-ons.
  mesora::ProductSetRecord dinner{};
  dinner.warehouse = 0;
  dinner.productId = 15;
  dinner.slots[0] = {0, 1, 0, 1000};
  dinner.slots[1] = {0, 4, 0, 1000};
  dinner.slots[2] = {1, 2, mesora::kComponentOptional, 1000};
  w.AddSet(dinner);
  mesora::ProductSetRecord pizza{};
  pizza.warehouse = 0;
  pizza.productId = 7;
  pizza.slots[0] = {0, 12, mesora::kComponentOptional, 1000};
  pizza.slots[1] = {0, 11, mesora::kComponentOptional, 1000};
  w.AddSet(pizza);
  return w.Write() ? sizeof items / sizeof items[0] : 0;
}

int SetUpEvening(char** argv) {
  HostTestSetDataFolder(argv[2]);
  mesora::InstallRegisterTypeHook();
  if (WriteDemoMenu(demo::kBarPrinterBit) == 0 ||
      !demo::WriteDemoEvening(std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]))) {
    std::fprintf(stderr, "mesora_make_demo: the evening could not be set up in %s\n", argv[2]);
    return 1;
  }
  std::printf("Demo evening set up: Anna tables 1 and 5, Bartek table 7, printers on 127.0.0.1:%s %s %s\n", argv[3],
              argv[4], argv[5]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--show") return ShowCatalogue(argv[2]);
  if (argc == 6 && std::string(argv[1]) == "--evening") return SetUpEvening(argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: mesora_make_demo [--show] FOLDER | --evening FOLDER KITCHEN BAR BILL\n");
    return 2;
  }
  HostTestSetDataFolder(argv[1]);
  mesora::InstallRegisterTypeHook();
  const size_t products = WriteDemoMenu(0);
  if (products == 0) {
    std::fprintf(stderr, "mesora_make_demo: the menu could not be written into %s\n", argv[1]);
    return 1;
  }
  std::printf("Demo menu written: %zu products, 7 groups, 2 warehouses\n", products);
  if (!demo::WriteDemoFloor()) {
    std::fprintf(stderr, "mesora_make_demo: the waiters, tables and orders could not be written into %s\n", argv[1]);
    return 1;
  }
  std::printf("Demo floor written: 3 waiters, 3 tables, the order of table 5\n");
  if (!demo::WriteDemoGuests()) {
    std::fprintf(stderr, "mesora_make_demo: the hotel and the delivery customers could not be written into %s\n",
                 argv[1]);
    return 1;
  }
  std::printf("Demo guests written: KWHotel's room 12, 2 delivery zones, 3 streets, 1 regular customer\n");
  return 0;
}
