// Prepares a copy of the demo restaurant for the scripted walks, through
// the module's own stores (what a manager would have set in the host's
// lists, which the stand-in host does not show):
//   mesora_walks_seed FOLDER manager          the manager may open the
//                                             configuration screens
//   mesora_walks_seed FOLDER tables           every operator serves tables
//                                             1, 5 and 7 of hall 1
//   mesora_walks_seed FOLDER table7           an open order on table 7 (#0013)
//   mesora_walks_seed FOLDER table7printed    the same, its dish printed in the
//                                             kitchen already
//   mesora_walks_seed FOLDER table7finished   the same, paid and waiting to be
//                                             handed out at the counter
//   mesora_walks_seed FOLDER table7cut        the same, its closing cut short
//                                             after the card was charged
//   mesora_walks_seed FOLDER program "LINE"   the station's user program
//   mesora_walks_seed FOLDER delivery         three delivered orders (#0021-#0023)
//                                             not yet settled with their driver
//   mesora_walks_seed FOLDER printer PORT     printer 1 prints reports to
//                                             127.0.0.1:PORT
//   mesora_walks_seed FOLDER reportcom N      printer 2 prints reports on
//                                             the serial port COMN
//   mesora_walks_seed FOLDER declare          an operator declares his cash
//                                             before work
//   mesora_walks_seed FOLDER openz            Anna may make her waiter Z
//                                             and the manager the shift Z
//                                             while bills are open
//   mesora_walks_seed FOLDER annabill         Anna's closed bill of the
//                                             shift: #0031 on table 5,
//                                             80.00 = 50.00 cash + 30.00 card
//   mesora_walks_seed FOLDER kitchen PORT     printers 1 and 2 print kitchen
//                                             tickets to 127.0.0.1:PORT
//   mesora_walks_seed FOLDER fiscalkitchen N [MODEL]  printer 1 prints
//                                             kitchen tickets, a fiscal model
//                                             (MODEL, 11 unless given) on COMN
//   mesora_walks_seed FOLDER serialkitchen N MODEL FLOW  printer 1 prints
//                                             kitchen tickets and messages on
//                                             COMN, of MODEL with the flow
//                                             control setting FLOW
//   mesora_walks_seed FOLDER tcpkitchen PORT MODEL  printer 1 prints
//                                             kitchen tickets to 127.0.0.1:PORT,
//                                             of MODEL
//   mesora_walks_seed FOLDER quantities       Anna may change a line's quantity
//                                             by hand
//   mesora_walks_seed FOLDER cancels          Anna may lower and cancel lines
//                                             printed in the kitchen; the
//                                             window asks the reason
//   mesora_walks_seed FOLDER operators        prints the operators stored, one a
//                                             line: number, type, name and
//                                             whether a card or PIN is set
//   mesora_walks_seed FOLDER open             prints the open bills, one a line:
//                                             order, table, waiter and guests
//   mesora_walks_seed FOLDER closed           prints the closed bills, one a
//                                             line: order, table, waiter,
//                                             value, cash and card
//   mesora_walks_seed FOLDER rename W N NAME  product N of warehouse W is
//                                             named NAME (ASCII)
//   mesora_walks_seed FOLDER receipts PORT    printer 3 prints receipts to
//                                             127.0.0.1:PORT
//   mesora_walks_seed FOLDER documents PORT   printer 1 prints returns and
//                                             invoices to receipts to
//                                             127.0.0.1:PORT
//   mesora_walks_seed FOLDER returns          Anna (operator 1) may take
//                                             returns and print a fiscal
//                                             receipt again
//   mesora_walks_seed FOLDER transfers        Anna may take transfers (the
//                                             transfer field and its term)
//   mesora_walks_seed FOLDER hall YY.MM.DD  hall 1 dressed: a green
//                                             background, three decor
//                                             elements (the third turned
//                                             30 degrees), tables 3 and 4;
//                                             table 3 reserved from 18:30
//                                             to 21:00 that day, table 4's
//                                             order finished, table 7's
//                                             ready in the kitchen
//   mesora_walks_seed FOLDER serves W T       waiter W serves table T of
//                                             hall 1 (and no other there)
//   mesora_walks_seed FOLDER happy F T P      happy hours every day from
//                                             F to T (HH:MM:SS): P
//                                             thousandths of a percent off
//                                             every group
//   mesora_walks_seed FOLDER annalevel2       Anna sells at price level 2 only
//   mesora_walks_seed FOLDER pager N          the guests' pagers (GP-1000T) on
//                                             the serial port COMN
//   mesora_walks_seed FOLDER tv PORT          the ready-order display at
//                                             127.0.0.1:PORT
//   mesora_walks_seed FOLDER tickets          "Piwo jasne 0,5 l" is sold with
//                                             tickets, one a unit
//   mesora_walks_seed FOLDER happyhours       happy hours all day, every day:
//                                             everything at half price, but
//                                             not for home delivery
//   mesora_walks_seed FOLDER deliveryorder    an open delivery order (#0031,
//                                             a Kotlet schabowy for Jan Nowak)
//   mesora_walks_seed FOLDER deliverydue      the same order to ul. Polna 5 at
//                                             12:30 or sooner on 26.12.26
//   mesora_walks_seed FOLDER cardbill NUMBER  table 7's order (#0013) carries the
//                                             customer card NUMBER; the host's
//                                             cards: 5001 (cash forbidden),
//                                             5002 past its last day, 5003
//                                             blocked
//   mesora_walks_seed FOLDER archivedorder    table 7's order (#0013) lost from the
//                                             open bills, its order file kept
//                                             only in the archive of older
//                                             months (ARCHIWUM); a later order
//                                             (#0014) open on table 1
//   mesora_walks_seed FOLDER archivedorder cut     the same, the archived file
//                                             cut short in its first line
//   mesora_walks_seed FOLDER archivedorder missing the same, the archived file
//                                             gone
//   mesora_walks_seed FOLDER systemwz         the station prints WZ documents on
//                                             the system printer as well
//   mesora_walks_seed FOLDER tablewaiters     three open orders on table 7:
//                                             #0013 Bartek's opened at 12:00,
//                                             #0014 Bartek's at 10:00, #0015
//                                             Anna's at 11:00
//   mesora_walks_seed FOLDER option NAME VALUE  the station's option (through
//                                             the options' own store): content
//                                             (product buttons), font0-font2,
//                                             folder, scale, billsorder,
//                                             ownfirst, components, or colourN
//                                             (the colour table, RRGGBB hex)
//   mesora_walks_seed FOLDER kioskbuttons CONTENT SCALE FOLDER STYLE1
//                                             the kiosk's product buttons (its
//                                             settings "Produkty"; style "-"
//                                             the default)
//   mesora_walks_seed FOLDER kioskvariant     the kiosk's variant 1 offers both
//                                             warehouses and every group
//   mesora_walks_seed FOLDER kioskcategories N  variant 1 leaves category N out
//   mesora_walks_seed FOLDER messages PORT    printer 1 prints kitchen tickets
//                                             and messages to 127.0.0.1:PORT
//   mesora_walks_seed FOLDER bar LIST         Anna's function-button bar: the
//                                             command numbers of LIST (comma-
//                                             separated, set after set)
//   mesora_walks_seed FOLDER terminal          the kitchen terminal is on
//   mesora_walks_seed FOLDER kitchenrecords    prints the orders of the kitchen
//                                             register's and its archive's
//                                             records, one a line
//   mesora_walks_seed FOLDER hotelprograms    the settings of Roomadmin, PMS
//                                             Previo and Chart from the
//                                             environment (MESORA_SEED_HOTEL_WEB,
//                                             _HOTEL_CA, _CHART_PORT, _CHART_USER,
//                                             _CHART_PASSWORD); the program set
//                                             stays
//   mesora_walks_seed FOLDER stock W P       prints the stock of product P of
//                                             warehouse W as the documents
//                                             moved it ("Stan: W:P N")
// Several words may follow one another.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/demo_floor.h"
#include "hostapi/document_records.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/closed_list.h"
#include "module/billing/closing_journal.h"
#include "module/buttons/button_bars.h"
#include "module/buttons/order_commands.h"
#include "module/orders/rachunki.h"
#include "module/operators/kelner.h"
#include "module/core/opcje.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/delivery/dispatch.h"
#include "module/hotels/hotel_config.h"
#include "module/inc/text_field.h"
#include "module/kitchen/kuchnia.h"
#include "module/core/settings_store.h"
#include "module/floor/hall_elements.h"
#include "module/floor/hall_view.h"
#include "module/floor/rezerwacje.h"
#include "module/floor/stoliki.h"
#include "module/kiosk/self_service_config.h"
#include "module/kiosk/self_service_texts.h"
#include "module/inc/table_button_state.h"
#include "module/kitchen/pager.h"
#include "module/products/product_records.h"
#include "module/printing/print_jobs.h"
#include "module/products/product_records.h"
#include "module/printer_settings/printers.h"
#include "module/products/happy_hours.h"
#include "module/order_window/order_window.h"
#include "module/order_window/zamowienie2.h"
#include "module/reports/reports_menu.h"
#include "platform/canvas.h"

namespace {

using namespace mesora;

constexpr int kManager = 3;
constexpr int kConfigurationRights = 8;  // rights word 9: what the configuration screen forbids

// Operator `number`'s record changed by `change` and stored.
// Every operator of the register read into `operators`.
bool LoadOperators(CKelner& operators) {
  if (operators.OtworzPlikTabeliKelner() != 0) return false;
  const int read = operators.WczytajKelnerow(kAllOperatorTypes);
  operators.ZamknijPlikTabeliKelner();
  return read == 1;
}

template <class F>
bool ChangeOperator(int number, F change) {
  CKelner operators;
  WaiterRecord r{};
  if (!LoadOperators(operators) || operators.FindOperatorByNumber(&r, number) <= 0) return false;
  change(r);
  return operators.SaveOperator(&r) == 0;
}

bool ManagerMayConfigure() {
  return ChangeOperator(kManager, [](WaiterRecord& r) { r.rights[kConfigurationRights] = 0; });
}

// Anna may take transfers: rights word 6 (the bill's, at +196) no longer
// keeps the transfer field and its term closed.
bool AnnaTakesTransfers() {
  constexpr int kBillRights = 5;
  return ChangeOperator(1, [](WaiterRecord& r) { r.rights[kBillRights] &= static_cast<uint16_t>(~0x4000); });
}

bool PrintOperators() {
  CKelner operators;
  if (!LoadOperators(operators)) return false;
  for (int i = 1; i <= operators.LoadedCount(); ++i) {
    const WaiterRecord* r = operators.GetOperator(i);
    if (!r) return false;
    std::printf("Operator: %d %d %s %s\n", r->number, r->type, r->name, r->identifier[0] ? "karta" : "bez karty");
  }
  return true;
}

bool PrintClosedBills() {
  CRachunki bills;
  if (bills.OtworzPlikRachunkowZakonczonych() != 0) return false;
  bool read = true;
  for (int n = 0; n < bills.closedCount && read; ++n) {
    read = bills.OdczytajRekordRachunkuZakonczonego(n) == 0;
    const ClosedBillRecord* r = CRachunki::ClosedCurrent();
    if (read)
      std::printf("Zamkniety: #%04d stolik %d operator %d %.2f gotowka %.2f karta %.2f\n", r->NrZamowienia,
                  r->NrStolika, r->NrOperatora, r->Wartosc / 10000.0, r->Gotowka / 10000.0, r->Karta / 10000.0);
  }
  bills.ZamknijPlikRachunkowZakonczonych();
  return read;
}

// The host's product record written again with another name.
bool RenameProduct(const char* warehouse, const char* number, const char* name) {
  RegisterDescriptor* table = HostGetRegisterDescriptor(49);
  if (!table || !HostInitRegisterBuffer(table, 255)) return false;
  *HostCurrentWarehouseRef() = static_cast<int16_t>(std::atoi(warehouse));
  *HostCurrentProductNumberRef() = std::atoi(number);
  if (HostLoadProduct(-1, 0) != 1 || !table->currentRecord) return false;
  auto* record = static_cast<char*>(table->currentRecord);
  std::memset(record + host_product::kName, 0, 120);
  std::snprintf(record + host_product::kName, 120, "%s", name);
  return HostLoadProduct(2, 0) == 1;
}

bool PrintOpenBills() {
  CRachunki bills;
  if (bills.OtworzPlikRachunkow(1858) != 0 || bills.LoadOpenBills(0) != 1) return false;
  for (int n = 0; n < bills.billCount; ++n) {
    const OrderHeaderRecord& r = bills.bills[n];
    std::printf("Otwarty: #%04d stolik %d operator %d osoby %d\n", r.NrZamowienia, r.NrStolika, r.NrOperatora,
                r.IloscOsob);
  }
  return true;
}

// The hotel programs' own settings, kept beside the program set (the page
// chooses among them): Roomadmin and PMS Previo at the web address of
// MESORA_SEED_HOTEL_WEB (certificate MESORA_SEED_HOTEL_CA), Chart on
// 127.0.0.1 at MESORA_SEED_CHART_PORT as MESORA_SEED_CHART_USER with
// MESORA_SEED_CHART_PASSWORD (each left out when unset).
bool HotelProgramSettings() {
  const auto value = [](const char* name) -> std::string {
    const char* v = std::getenv(name);
    return v ? v : "";
  };
  HotelConfig kept{};
  ReadHotelConfig(kept);
  bool ok = true;
  const std::string web = value("MESORA_SEED_HOTEL_WEB");
  if (!web.empty()) {
    ok = ok && (IniFileCall(2, "HotelWWW", "PlikCA", "%s", value("MESORA_SEED_HOTEL_CA").c_str()) & 0xFFFF) == 0 &&
         (IniFileCall(2, "HotelWWW", "LimitCzasu", "%d", 10) & 0xFFFF) == 0 &&
         (IniFileCall(2, "HotelWWW", "RoomadminAdres", "%s", web.c_str()) & 0xFFFF) == 0;
    HotelConfig previo = kept;
    previo.type = kHotelPrevio;
    PutText(previo.previo.url, web.c_str());
    PutText(previo.previo.user, "");
    PutText(previo.previo.password, "");
    PutText(previo.previo.hotel, "318406");
    ok = ok && WriteHotelConfig(previo) == 0;
  }
  const std::string port = value("MESORA_SEED_CHART_PORT");
  if (!port.empty()) {
    ok = ok && (IniFileCall(2, "HotelChart", "Dialekt", "%d", 1) & 0xFFFF) == 0 &&
         (IniFileCall(2, "HotelChart", "Sterownik", "%s", "MySQL ODBC 5.1 Driver") & 0xFFFF) == 0 &&
         (IniFileCall(2, "HotelChart", "Port", "%d", std::atoi(port.c_str())) & 0xFFFF) == 0;
    HotelConfig chart = kept;
    chart.type = kHotelChart;
    PutText(chart.chart.server, "127.0.0.1");
    PutText(chart.chart.database, "dbo");
    PutText(chart.chart.user, value("MESORA_SEED_CHART_USER").c_str());
    PutText(chart.chart.password, value("MESORA_SEED_CHART_PASSWORD").c_str());
    ok = ok && WriteHotelConfig(chart) == 0;
  }
  // The program set stays as it was.
  return ok && (IniFileCall(2, "Gastro", "Hotel", "%d,%s", static_cast<int>(kept.type), kept.folder) & 0xFFFF) == 0;
}

// The stock of a product as the host's documents moved it.
bool PrintStock(const char* warehouse, const char* product) {
  const int w = std::atoi(warehouse), p = std::atoi(product);
  std::printf("Stan: %d:%d %d\n", w, p, HostTestStock(w, p));
  return true;
}

// The demo's waiters hold every prohibition of rights word 4.
bool AnnaTakesReturns() {
  return ChangeOperator(1, [](WaiterRecord& r) {
    r.rights[kRightsWordProhibitions] &= static_cast<uint16_t>(~(kProhibitRepeatFiscal | kProhibitReturn));
  });
}

bool AnnaSellsAtLevel2() {
  return ChangeOperator(1, [](WaiterRecord& r) { r.allowedPrices = 0x2; });
}

bool WaitersServeTables() {
  CStoliki tables;
  if (tables.Open(1) != 1) return false;
  const int loaded = tables.LoadAll(1);
  tables.Close();
  if (loaded <= 0) return false;
  for (int waiter : {1, 2, 3}) {
    tables.operatorNumber = waiter;
    tables.currentHall = 1;
    for (int32_t k = 0; k < tables.tableCount; ++k) tables.tables[k].number = 1;
    if (tables.SaveOperatorTables() != 1) return false;
  }
  return true;
}

// Waiter `waiter` serves table `table` of hall 1 (and no other there).
bool WaiterServesTable(int waiter, int table) {
  CStoliki tables;
  if (tables.Open(1) != 1) return false;
  const int loaded = tables.LoadAll(1);
  tables.Close();
  if (loaded <= 0) return false;
  tables.operatorNumber = waiter;
  tables.currentHall = 1;
  bool found = false;
  for (int32_t k = 0; k < tables.tableCount; ++k) {
    tables.tables[k].number = tables.tables[k].table == table ? 1 : 0;
    found |= tables.tables[k].number == 1;
  }
  return found && tables.SaveOperatorTables() == 1;
}

// Happy hours every day from `from` to `to`: `percent` (thousandths of a
// percent) off every group, as definition 1 with its options.
bool HappyHoursEveryDay(const char* from, const char* to, int percent, uint16_t options = 0) {
  CHappyDialog happy;
  HappyHourDefinition& d = happy.Definition(0);
  std::snprintf(d.timeFrom, sizeof d.timeFrom, "%s", from);
  std::snprintf(d.timeTo, sizeof d.timeTo, "%s", to);
  d.weekdays = 0x7F;
  d.percent = percent;
  d.options = options;
  return happy.SaveDefinitions() == 0;
}

bool Table7Order(bool printed) {
  const bool stored = demo::StoreOneDishOrder(7, 13, {"Kotlet schabowy", "K4", 4, 2, 320000, printed});
  COpcjeOgolne().NextOrderNumber(1);
  return stored;
}

// Table 7's order whose closing was cut short once the card was charged:
// its closing journal holds the answered charge.
bool Table7CutClosing() {
  if (!Table7Order(false)) return false;
  CRachunki bills;
  if (bills.OtworzPlikRachunkow(1858) != 0 || bills.LoadOpenBills(0) != 1) return false;
  int ident = 0;
  for (int n = 0; n < bills.billCount; ++n)
    if (bills.bills[n].NrStolika == 7) ident = bills.bills[n].IdentDok;
  bills.ZamknijPlikRachunkow();
  ClosingJournal journal(ident);
  return ident > 0 && journal.Load() &&
         journal.Step(kClosingTerminal, "M1", 0, 0, [] { return 0; },
                      [](const ClosingStepEntry&) { return kSettleRunAgain; }) == 0;
}

// Table 7's order paid and kept for the counter: its open bill marked
// finished, waiting to be handed out.
bool Table7Finished() {
  CZamowienie2 order;
  order.tableNumber = 7;
  order.stoliki.currentHall = 1;
  order.stoliki.operatorNumber = 1;
  order.orderNumber = 13;
  order.status = kOrderFinishedWaiting;
  OrderItemRecord line{};
  std::snprintf(line.Nazwa, sizeof line.Nazwa, "%s", "Kotlet schabowy");
  std::snprintf(line.Symbol, sizeof line.Symbol, "%s", "K4");
  std::snprintf(line.Jm, sizeof line.Jm, "%s", "szt");
  line.Identyfikator = 4;
  line.Grupa = 2;
  line.Drukarki = 1;
  line.NrCeny = 1;
  line.Ilosc = line.IloscKuchnia = 1000;
  line.Status = static_cast<uint16_t>(kItemKitchen | kItemPrinted);
  line.CenaBrutto = line.CenaBezRabatu = line.CenaOryginalna = 320000;
  RecalcOrderItem(&line, 0);
  order.lists[0] = static_cast<OrderItemRecord*>(std::calloc(2, sizeof(OrderItemRecord)));
  order.lists[0][0] = line;
  order.counts[0] = 1;
  std::memset(CRachunki::Current(), 0, sizeof(OrderHeaderRecord));
  const bool stored = order.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr) == 0 &&
                      (CRachunki::Current()->StatusZam & kOrderFinishedWaiting);
  order.UnlockBillRecords();
  COpcjeOgolne().NextOrderNumber(1);
  return stored;
}

// Table 7's order with a customer card's number, and the host's cards.
bool CardBill(const char* number) {
  if (!demo::StoreOneDishOrder(7, 13, {"Kotlet schabowy", "K4", 4, 2, 320000})) return false;
  OrderHeaderRecord* h = CRachunki::Current();
  std::memset(h->KartaRabatowa, 0, sizeof h->KartaRabatowa);
  std::snprintf(h->KartaRabatowa, sizeof h->KartaRabatowa, "%s", number);
  CZamowienie order;
  order.Ident_dok = h->IdentDok;
  const bool stored = order.ZapiszNaglowekZamowieniaWOtwartych(0, 1) == 0;
  order.UnlockBillRecords();
  COpcjeOgolne().NextOrderNumber(1);
  struct Card {
    const char* text;
    uint8_t forbidden;
    const char* lastDay;
    uint8_t blocked;
  };
  for (const Card& c : {Card{"5001", 0x1, "", 0}, Card{"5002", 0, "20.01.31", 0}, Card{"5003", 0, "", 1}}) {
    hostdoc::CustomerCard card{};
    std::snprintf(card.text, sizeof card.text, "%s", c.text);
    card.kind = 1;
    card.forbiddenForms = c.forbidden;
    std::snprintf(card.validUntil, sizeof card.validUntil, "%s", c.lastDay);
    card.blocked = c.blocked;
    if (HostTestPutCustomerCard(&card, sizeof card) != 0) return false;
  }
  return stored;
}

// Table 7's order whose open bill was lost and whose order file went into
// the archive of older months.
// How the archived order file of ArchivedOrder is left.
enum class ArchivedFile { kWhole, kCut, kMissing };

bool ArchivedOrder(const char* folder, ArchivedFile kept) {
  if (!demo::StoreOneDishOrder(7, 13, {"Kotlet schabowy", "K4", 4, 2, 320000})) return false;
  const int ident = CRachunki::Current()->IdentDok;
  COpcjeOgolne().NextOrderNumber(1);
  CRachunki bills;
  if (bills.OtworzPlikRachunkow(GASTRO_RACHUNKI) != 0) return false;
  const bool removed = bills.UsunRekordRachunku(ident) == 0;
  bills.ZamknijPlikRachunkow();
  char path[260] = {};
  if (!removed || !BuildRegisterFileName(GASTRO_ZAMOWIENIE, ident, path)) return false;
  const std::filesystem::path file(path);
  const std::filesystem::path archive = std::filesystem::path(folder) / "ARCHIWUM";
  std::error_code ec;
  std::filesystem::create_directories(archive, ec);
  const std::filesystem::path archived = archive / file.filename();
  std::filesystem::rename(file, archived, ec);
  if (ec) return false;
  if (kept == ArchivedFile::kCut) {
    const auto size = std::filesystem::file_size(archived, ec);
    if (ec || size < 2) return false;
    std::filesystem::resize_file(archived, size / 2, ec);
  } else if (kept == ArchivedFile::kMissing) {
    std::filesystem::remove(archived, ec);
  }
  if (ec) return false;
  // A later order stays open on table 1 (#0014).
  const bool later = demo::StoreOneDishOrder(1, 14, {"Kotlet schabowy", "K4", 4, 2, 320000});
  COpcjeOgolne().NextOrderNumber(1);
  return later;
}

// An open order of the Kotlet on table 7 of hall 1 for a waiter, opened
// at a moment of the host's clock.
bool StoreWaitersOrder(int orderNumber, int waiter, const char* opened) {
  if (HostTestFixClockAt("26.12.19", opened) != 0) return false;
  return demo::StoreOneDishOrder(7, orderNumber, {"Kotlet schabowy", "K4", 4, 2, 320000}, waiter);
}

bool TableOfWaiters() {
  const bool stored = StoreWaitersOrder(13, 2, "12:00:00") && StoreWaitersOrder(14, 2, "10:00:00") &&
                      StoreWaitersOrder(15, 1, "11:00:00");
  HostTestReleaseClock(0);
  COpcjeOgolne counters;
  for (int n = 0; n <= 15; ++n) counters.NextOrderNumber(1);
  return stored;
}

// One option of the station changed through the settings object, as the
// options pages store it.
bool StationOption(const std::string& name, const std::string& value) {
  COpcjeOgolne options;
  LocalOptionsPage& p = options.Data().local;
  const int number = std::atoi(value.c_str());
  auto text = [&](char* field, size_t size) {
    if (value.size() >= size) return false;
    std::memset(field, 0, size);
    std::memcpy(field, value.data(), value.size());
    return true;
  };
  if (name == "content") p.productButtonContent = static_cast<uint16_t>(number);
  else if (name.size() == 5 && name.compare(0, 4, "font") == 0 && name[4] >= '0' && name[4] <= '2') {
    if (!text(p.fontTexts[name[4] - '0'], sizeof p.fontTexts[0])) return false;
  } else if (name == "folder") {
    if (!text(p.pictureFolder, sizeof p.pictureFolder)) return false;
  } else if (name == "scale") p.pictureScale = static_cast<uint16_t>(number);
  else if (name == "billsorder") p.openBillsOrder = static_cast<uint16_t>(number);
  else if (name == "ownfirst") p.ownOrdersFirst = static_cast<uint16_t>(number);
  else if (name == "components") p.setComponentOrder = static_cast<uint16_t>(number);
  else if (name == "login") options.Data().login.loginMode = static_cast<uint16_t>(number);
  else if (name.size() == 7 && name.compare(0, 6, "colour") == 0 && name[6] >= '0' && name[6] <= '7') {
    const unsigned long rgb = std::strtoul(value.c_str(), nullptr, 16);
    const int32_t colour = static_cast<int32_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
    std::memcpy(&options.Data().colours[name[6] - '0'], &colour, sizeof colour);
  } else {
    return false;
  }
  return options.Save() == 0;
}

bool KioskButtons(const char* content, const char* scale, const char* folder, const char* style) {
  SelfServiceConfig config;
  SelfServiceTexts texts;
  ReadWriteSelfServiceConfig(-1, &config, &texts);
  config.buttonContents = static_cast<uint16_t>(std::atoi(content));
  config.pictureScale = static_cast<int16_t>(std::atoi(scale));
  if (std::strlen(folder) >= sizeof config.picturesFolder || std::strlen(style) >= sizeof config.style[0]) return false;
  std::snprintf(config.picturesFolder, sizeof config.picturesFolder, "%s", folder);
  // "-": style 1 as its default parts give it.
  std::snprintf(config.style[0], sizeof config.style[0], "%s", std::strcmp(style, "-") == 0 ? "" : style);
  return ReadWriteSelfServiceConfig(0, &config, &texts) == 0;
}

bool KioskVariant() {
  uint16_t warehouses[101] = {1, 1};
  uint8_t groups[57];
  std::memset(groups, 0xFF, sizeof groups);
  return HostReadWriteDataItem(0, WarehouseItemOfVariant(1), warehouses, sizeof warehouses) == 0 &&
         HostReadWriteDataItem(0, GroupItemOfVariant(1), groups, sizeof groups) == 0;
}

// The category choice of variant 1 as the host's item set keeps it: bit
// category + 32768.
bool KioskCategory(const char* category) {
  const int bit = std::atoi(category) + 32768;
  if (bit < 0 || bit >= 65536) return false;
  uint8_t set[8192] = {};
  set[bit / 8] = static_cast<uint8_t>(1u << (bit % 8));
  return HostReadWriteDataItem(0, CategoryItemOfVariant(1), set, sizeof set) == 0;
}

bool UnsettledDeliveries() {
  char name[260] = {};
  if (!BuildRegisterFileName(GASTRO_RACHUNKI_NIEROZLICZONE, 0, name)) return false;
  const struct {
    int16_t number;
    double amount, cash;
    const char* customer;
  } orders[] = {{21, 42.5, 42.5, "Jan Kowalski"}, {22, 30.0, 0, "Ewa Nowak"}, {23, 18.0, 18.0, "Piotr Wiśniewski"_mz}};
  for (const auto& o : orders) {
    OrderHeaderRecord h{};
    h.IdentDok = 100 + o.number;
    h.NrZamowienia = o.number;
    h.Wartosc = o.amount * 10000;
    h.Gotowka = o.cash * 10000;
    h.StatusZam = 0x300 | kFinishedFlag;
    h.WynosSposobDostawy = 1;
    h.NrKierowcy = 1;
    std::snprintf(h.DataOtwarcia, sizeof h.DataOtwarcia, "%s", "26.12.19");
    std::snprintf(h.GodzOtwarcia, sizeof h.GodzOtwarcia, "%s", "12:00:00");
    std::snprintf(h.WynosNazwa, sizeof h.WynosNazwa, "%s", o.customer);
    std::snprintf(h.WynosAdres, sizeof h.WynosAdres, "%s", "Polna 3");
    if (Nowy_rekord(nullptr, nullptr, nullptr, nullptr, name, GASTRO_RACHUNKI_NIEROZLICZONE, CRachunki::Descriptor(),
                    &h, -1) != 0)
      return false;
    // Its closed bill, which the settlement marks settled.
    ClosedBillRecord closed{};
    FillClosedBillRecord(&closed, &h);
    closed.IdentDok = h.IdentDok;
    closed.StatusZam = h.StatusZam | kOnTheWayFlag;
    CRachunki bills;
    if (bills.AppendClosedBillRecord(closed) != 0) return false;
  }
  return true;
}

// Printer `printer` of the station with the roles and name given, its
// connection set by `connect`.
template <class Connect>
bool StationPrinter(int printer, uint16_t roles, const char* name, Connect connect) {
  LocalPrinterRecord r{};
  r.model = 10;
  r.roles = static_cast<uint16_t>(kPrinterActive | roles);
  r.options = kPrinterKeptLocally;
  std::snprintf(r.name, sizeof r.name, "%s", name);
  connect(r);
  return SaveLocalPrinterSettings(&r, printer, nullptr) == 0;
}

// A printer of the station on 127.0.0.1:PORT with the roles given.
bool TcpPrinter(const char* port, int printer, uint16_t roles, const char* name) {
  const int number = std::atoi(port);
  if (number <= 0 || number > 65535) return false;
  return StationPrinter(printer, roles, name, [&](LocalPrinterRecord& r) {
    r.polishStandard = roles == kRoleKitchen ? 1 : 0;
    std::snprintf(r.tcpAddress, sizeof r.tcpAddress, "%s", "127.0.0.1");
    r.tcpPort = static_cast<int16_t>(number);
  });
}

bool ReportPrinter(const char* port) { return TcpPrinter(port, 0, kRoleReport, "Raporty"); }

// A second report printer, on a serial port.
bool SerialReportPrinter(const char* com) {
  const int number = std::atoi(com);
  if (number <= 0 || number > 255) return false;
  return StationPrinter(1, kRoleReport, "Raporty 2", [&](LocalPrinterRecord& r) {
    r.serialPort = static_cast<decltype(r.serialPort)>(number);
  });
}

bool ZWhileBillsAreOpen() {
  return ChangeOperator(1,
                        [](WaiterRecord& r) {
                          r.rights[kReportRightsWord] &= static_cast<uint16_t>(
                              ~(kRightNoWaiterZWhileStationOpen | kRightNoOwnWaiterZWhileOwnOpen));
                        }) &&
         ChangeOperator(kManager, [](WaiterRecord& r) {
           r.rights[kReportRightsWord] &= static_cast<uint16_t>(~kRightNoShiftZWhileStationOpen);
         });
}

bool AnnasClosedBill() {
  ClosedBillRecord b{};
  b.IdentDok = 131;
  b.RodzajDok = 1;
  b.NrZamowienia = 31;
  b.Wartosc = 800000;
  b.Gotowka = 500000;
  b.Karta = 300000;
  b.StatusZam = 0x4000;
  b.NrOperatora = 1;
  b.NrOperatoraRozliczenia = 1;
  b.NrSali = 1;
  b.NrStolika = 5;
  CRachunki bills;
  return bills.AppendClosedBillRecord(b) == 0;
}

bool CashDeclaredBeforeWork() {
  COpcjeOgolne o;
  o.Load();
  o.Data().global.numberingFlags = static_cast<uint16_t>(o.Data().global.numberingFlags | kCashDeclarationRequired);
  return o.Save() == 0;
}

// The kitchen and the pizza oven print on the one listener.
bool KitchenTerminalOn() {
  GastroOptionsRecord r{};
  HostReadWriteConfigRecord(-1, kGastroOptionsRecordNo, &r, sizeof r);
  r.kitchenSettings |= kKitchenTerminalOn;
  return HostReadWriteConfigRecord(1, kGastroOptionsRecordNo, &r, sizeof r) > 0;
}

bool PrintKitchenRecords() {
  for (const auto& [type, name] : {std::pair{GASTRO_KUCHNIA, "Kuchnia"}, std::pair{GASTRO_KUCHNIA_ARCHIWUM, "Archiwum"}}) {
    CKuchnia k;
    if (k.Open(type) != 0) {
      std::printf("%s: -\n", name);
      continue;
    }
    for (int n = 0; n < k.RecordCount(); ++n)
      if (k.ReadRecord(n) == 0) std::printf("%s: zamowienie %d %s\n", name, CKuchnia::Current()->identDok, CKuchnia::Current()->name);
    k.Close();
  }
  return true;
}

// Anna's bar: the numbers of the list set after set, the rest empty.
bool AnnasBar(const char* list) {
  uint8_t packed[kBarLayoutSize] = {};
  int n = 0;
  for (const char* p = list; *p && n < kBarLayoutSize;) {
    char* end = nullptr;
    const long command = std::strtol(p, &end, 10);
    if (end == p || command < 0 || command > OrderCommandCount()) return false;
    packed[n++] = static_cast<uint8_t>(command);
    p = *end == ',' ? end + 1 : end;
    if (*end && *end != ',') return false;
  }
  return n > 0 && ChangeOperator(1, [&](WaiterRecord& r) { std::memcpy(r.buttonLayout, packed, sizeof packed); });
}

bool KitchenPrinter(const char* port) {
  return TcpPrinter(port, 0, kRoleKitchen, "Kuchnia") && TcpPrinter(port, 1, kRoleKitchen, "Piec");
}

// A kitchen printer of a fiscal model (11 unless given): its tickets go to
// the host's fiscal printer.
bool FiscalKitchenPrinter(const char* com, int model) {
  const int number = std::atoi(com);
  if (number <= 0 || number > 98 || !IsFiscalPrinterModel(model)) return false;
  return StationPrinter(0, kRoleKitchen, "Bar", [&](LocalPrinterRecord& r) {
    r.model = static_cast<int16_t>(model);
    r.polishStandard = 1;
    r.serialPort = static_cast<decltype(r.serialPort)>(number);
  });
}

// A kitchen printer on a serial port, of the model and flow-control
// setting given.
bool SerialKitchenPrinter(const char* com, int model, int flowControl) {
  const int number = std::atoi(com);
  if (number <= 0 || number > 98 || model <= 0 || model > 53 || flowControl < 0 || flowControl > 2) return false;
  return StationPrinter(0, kRoleKitchen | kRoleMessage, "Kuchnia", [&](LocalPrinterRecord& r) {
    r.model = static_cast<int16_t>(model);
    r.polishStandard = 1;
    r.serialPort = static_cast<decltype(r.serialPort)>(number);
    r.flowControl = static_cast<int16_t>(flowControl);
  });
}

// A kitchen printer of the model given on 127.0.0.1:PORT.
bool TcpKitchenPrinterOfModel(const char* port, int model) {
  if (model <= 0 || model > 53) return false;
  return TcpPrinter(port, 0, kRoleKitchen, "Kuchnia") && [&] {
    LocalPrinterRecord r{};
    GetLocalPrinterSettings(&r, 0, nullptr);
    r.model = static_cast<int16_t>(model);
    return SaveLocalPrinterSettings(&r, 0, nullptr) == 0;
  }();
}

// The prohibitions "Stornowania/zmniejszania ilości", "Stornowania po
// wydruku w kuchni" and "Stornowanie po wydruku rach. wstępnego" lifted
// for Anna, who needs nobody's authorisation for it; "Pytaj o przyczynę
// stornowania" on.
bool CancelsWithReason() {
  constexpr int kProhibitions = 3;  // rights word 4, "Zakazy"
  constexpr int kAuthorisation = 2;  // rights word 3
  const bool changed = ChangeOperator(1, [](WaiterRecord& r) {
    r.rights[kProhibitions] = static_cast<uint16_t>(r.rights[kProhibitions] & ~(0x0008 | 0x0010 | 0x2000));
    // No one else's authorisation is asked for it.
    r.rights[kAuthorisation] = static_cast<uint16_t>(r.rights[kAuthorisation] & ~(0x0200 | 0x0400));
  });
  if (!changed) return false;
  // The option lives in the shared record 183 alone.
  GastroOptionsRecord record{};
  const int size = static_cast<int>(sizeof record);
  if (HostReadWriteConfigRecord(-1, kGastroOptionsRecordNo, &record, size) != size) return false;
  record.restaurantOptions = static_cast<uint16_t>(record.restaurantOptions | 0x0100);
  return HostReadWriteConfigRecord(1, kGastroOptionsRecordNo, &record, size) == size;
}

bool QuantitiesByHand() {
  constexpr int kProhibitions = 3;  // rights word 4, "Zakazy": 0x0004 no quantity by hand
  return ChangeOperator(1, [](WaiterRecord& r) {
    r.rights[kProhibitions] = static_cast<uint16_t>(r.rights[kProhibitions] & ~0x0004);
  });
}

// A picture of one colour (0xAARRGGBB) written as PNG.
bool WriteBox(const std::string& path, int width, int height, uint32_t argb) {
  const std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, argb);
  return platform::Image::FromArgb(width, height, pixels).WritePng(path);
}

// An order of hall 1 with the status given, without lines.
bool StoreBill(int ident, int table, uint32_t status, const char* date) {
  char name[260] = {};
  if (!BuildRegisterFileName(GASTRO_RACHUNKI, 0, name)) return false;
  OrderHeaderRecord h{};
  h.IdentDok = ident;
  h.NrZamowienia = static_cast<int16_t>(ident % 1000);
  h.NrSali = 1;
  h.NrStolika = static_cast<int16_t>(table);
  h.NrOperatora = 1;
  h.Wartosc = 250000;
  h.StatusZam = status;
  std::snprintf(h.DataOtwarcia, sizeof h.DataOtwarcia, "%s", date);
  std::snprintf(h.GodzOtwarcia, sizeof h.GodzOtwarcia, "%s", "18:00:00");
  return Nowy_rekord(nullptr, nullptr, nullptr, nullptr, name, GASTRO_RACHUNKI, CRachunki::Descriptor(), &h, -1) == 0;
}

HallElementRecord Element(int id, const char* picture, int x, int y, int rotation) {
  HallElementRecord r{};
  r.hall = 1;
  r.id = static_cast<int16_t>(id);
  r.layer = static_cast<int16_t>(id);
  r.x = static_cast<int16_t>(x);
  r.y = static_cast<int16_t>(y);
  r.scaleX = r.scaleY = 1000;
  r.rotation = rotation;
  std::snprintf(r.picture, sizeof r.picture, "%s", picture);
  return r;
}

bool DressedHall(const char* date) {
  const std::string module = ModuleFolderPath();
  if (module.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(module + "/SALA", ec);
  std::filesystem::create_directories(module + "/ELEMENTY", ec);
  if (!WriteBox(module + "/SALA/01.png", 100, 100, 0xFF008000u) ||
      !WriteBox(module + "/ELEMENTY/sofa.png", 120, 60, 0xFF0000C8u) ||
      !WriteBox(module + "/ELEMENTY/palma.png", 50, 50, 0xFFC8C800u) ||
      !WriteBox(module + "/ELEMENTY/bar.png", 200, 50, 0xFFC800C8u))
    return false;
  CPlikElementow elements;
  if (elements.Open(1) != 1) return false;
  bool saved = true;
  for (const HallElementRecord& r :
       {Element(1, "sofa.png", 2000, 5000, 0), Element(2, "palma.png", 8500, 4000, 0), Element(3, "bar.png", 5000, 7000, 30000)})
    saved = saved && elements.SaveElement(&r) != 0;
  elements.Close();
  if (!saved) return false;
  CStoliki tables;
  if (tables.Open(1) != 1) return false;
  for (int t : {3, 4}) {
    TableRecord r{};
    r.hall = 1;
    r.table = static_cast<int16_t>(t);
    r.slot = static_cast<int16_t>(t);
    r.seats = 4;
    saved = saved && tables.SaveTable(&r) >= 0;
  }
  tables.Close();
  return saved && StoreBill(9004, 4, kOrderFinishedWaiting, date) &&
         StoreBill(9007, 7, kOrderPrinted | kOrderKitchenReady, date) &&
         AddReservationNumbered(date, "18:30", date, "21:00", "Nowak", 1, 3, 1, 1, 1, nullptr, nullptr, nullptr) == 0;
}

bool GuestPagers(const char* com) {
  const int number = std::atoi(com);
  if (number <= 0 || number > 98) return false;
  PagerSettingsRecord s;
  s.type = 1;
  s.customerPort = static_cast<int16_t>(number);
  return WritePagerSettings(&s) == 0;
}

bool ReadyDisplay(const char* port) {
  const int number = std::atoi(port);
  if (number <= 0 || number > 65535) return false;
  return (IniFileCall(2, "Gastro", "MesoraTvAdres", "%s", "127.0.0.1") & 0xFFFF) == 0 &&
         (IniFileCall(2, "Gastro", "MesoraTvPort", "%d", number) & 0xFFFF) == 0;
}

// The beer's host record gets the ticket flags (one ticket a unit).
bool BeerWithTickets() {
  constexpr int kBeer = 5, kDrinks = 1;
  constexpr uint32_t kTickets = 0xC000;
  RegisterDescriptor* d = HostGetRegisterDescriptor(49);
  if (!d) return false;
  *HostCurrentProductNumberRef() = kBeer;
  *HostCurrentWarehouseRef() = kDrinks;
  if (HostLoadProduct(-1, 0) != 1) return false;
  auto* record = static_cast<char*>(d->currentRecord);
  uint32_t flags = 0;
  std::memcpy(&flags, record + host_product::kFlagWord, sizeof flags);
  flags |= kTickets;
  std::memcpy(record + host_product::kFlagWord, &flags, sizeof flags);
  return HostLoadProduct(2, 0) != 0;
}

bool HappyHoursNotForDelivery() {
  // Half price all day, not for home delivery.
  return HappyHoursEveryDay("00:00:00", "23:59:59", 50000, 0x2);
}

// The delivery order #0031; `due` gives it an address and the hour 12:30
// "or sooner" of 26.12.26.
bool OpenDeliveryOrder(bool due) {
  CZamowienie2 order;
  order.tableNumber = 0;
  order.stoliki.currentHall = 0;
  order.stoliki.operatorNumber = 1;
  order.orderNumber = 31;
  order.status = kOrderTakeaway;
  OrderItemRecord line{};
  std::snprintf(line.Nazwa, sizeof line.Nazwa, "%s", "Kotlet schabowy");
  std::snprintf(line.Symbol, sizeof line.Symbol, "%s", "K4");
  std::snprintf(line.Jm, sizeof line.Jm, "%s", "szt");
  line.Identyfikator = 4;
  line.Grupa = 2;
  line.Drukarki = 1;
  line.NrCeny = 1;
  line.Ilosc = 1000;
  line.CenaBrutto = line.CenaBezRabatu = line.CenaOryginalna = 320000;
  RecalcOrderItem(&line, 0);
  order.lists[0] = static_cast<OrderItemRecord*>(std::calloc(2, sizeof(OrderItemRecord)));
  order.lists[0][0] = line;
  order.counts[0] = 1;
  std::memset(CRachunki::Current(), 0, sizeof(OrderHeaderRecord));
  std::snprintf(CRachunki::Current()->WynosNazwa, sizeof CRachunki::Current()->WynosNazwa, "%s", "Jan Nowak");
  if (due) {
    std::snprintf(order.takeawayName, sizeof order.takeawayName, "%s", "Jan Nowak");
    std::snprintf(order.takeawayAddress, sizeof order.takeawayAddress, "%s", "ul. Polna 5");
    std::snprintf(order.takeawayTime, sizeof order.takeawayTime, "%s", "12:30:00");
    std::snprintf(order.takeawayDay, sizeof order.takeawayDay, "%s", "26.12.26");
    order.hasDeliveryData = 1;
  }
  const bool stored = order.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr) == 0;
  order.UnlockBillRecords();
  return stored;
}

bool UserProgram(const char* line) {
  return (IniFileCall(2, "Gastro", "UserProgram", "%s,%hd", line, int16_t(0)) & 0xFFFF) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: mesora_walks_seed FOLDER manager|tables|table7|program LINE|kitchen PORT|fiscalkitchen N|cancels ...\n");
    return 2;
  }
  HostTestSetDataFolder(argv[1]);
  InstallRegisterTypeHook();
  for (int i = 2; i < argc; ++i) {
    const std::string word = argv[i];
    bool done = false;
    if (word == "manager") done = ManagerMayConfigure();
    else if (word == "tables") done = WaitersServeTables();
    else if (word == "annalevel2") done = AnnaSellsAtLevel2();
    else if (word == "transfers") done = AnnaTakesTransfers();
    else if (word == "serves" && i + 2 < argc) {
      done = WaiterServesTable(std::atoi(argv[i + 1]), std::atoi(argv[i + 2]));
      i += 2;
    } else if (word == "happy" && i + 3 < argc) {
      done = HappyHoursEveryDay(argv[i + 1], argv[i + 2], std::atoi(argv[i + 3]));
      i += 3;
    } else if (word == "table7") done = Table7Order(false);
    else if (word == "table7printed") done = Table7Order(true);
    else if (word == "table7finished") done = Table7Finished();
    else if (word == "table7cut") done = Table7CutClosing();
    else if (word == "tablewaiters") done = TableOfWaiters();
    else if (word == "cardbill" && i + 1 < argc) done = CardBill(argv[++i]);
    else if (word == "archivedorder") {
      ArchivedFile kept = ArchivedFile::kWhole;
      if (i + 1 < argc && std::strcmp(argv[i + 1], "cut") == 0) kept = ArchivedFile::kCut;
      if (i + 1 < argc && std::strcmp(argv[i + 1], "missing") == 0) kept = ArchivedFile::kMissing;
      if (kept != ArchivedFile::kWhole) ++i;
      done = ArchivedOrder(argv[1], kept);
    }
    else if (word == "systemwz") {
      WriteSystemPrinterOptions(8, 0, 0);
      done = true;
    }
    else if (word == "kioskbuttons" && i + 4 < argc) {
      done = KioskButtons(argv[i + 1], argv[i + 2], argv[i + 3], argv[i + 4]);
      i += 4;
    } else if (word == "kioskcategories" && i + 1 < argc) {
      done = KioskCategory(argv[++i]);
    } else if (word == "kioskvariant") {
      done = KioskVariant();
    }
    else if (word == "option" && i + 2 < argc) {
      done = StationOption(argv[i + 1], argv[i + 2]);
      i += 2;
    }
    else if (word == "program" && i + 1 < argc) done = UserProgram(argv[++i]);
    else if (word == "delivery") done = UnsettledDeliveries();
    else if (word == "printer" && i + 1 < argc) done = ReportPrinter(argv[++i]);
    else if (word == "reportcom" && i + 1 < argc) done = SerialReportPrinter(argv[++i]);
    else if (word == "declare") done = CashDeclaredBeforeWork();
    else if (word == "openz") done = ZWhileBillsAreOpen();
    else if (word == "annabill") done = AnnasClosedBill();
    else if (word == "kitchen" && i + 1 < argc) done = KitchenPrinter(argv[++i]);
    else if (word == "fiscalkitchen" && i + 1 < argc) {
      // An optional model after the port.
      const bool modelGiven = i + 2 < argc && std::atoi(argv[i + 2]) > 0;
      done = FiscalKitchenPrinter(argv[i + 1], modelGiven ? std::atoi(argv[i + 2]) : 11);
      i += modelGiven ? 2 : 1;
    }
    else if (word == "serialkitchen" && i + 3 < argc) {
      done = SerialKitchenPrinter(argv[i + 1], std::atoi(argv[i + 2]), std::atoi(argv[i + 3]));
      i += 3;
    } else if (word == "tcpkitchen" && i + 2 < argc) {
      done = TcpKitchenPrinterOfModel(argv[i + 1], std::atoi(argv[i + 2]));
      i += 2;
    } else if (word == "cancels") done = CancelsWithReason();
    else if (word == "quantities") done = QuantitiesByHand();
    else if (word == "messages" && i + 1 < argc)
      done = TcpPrinter(argv[++i], 0, kRoleKitchen | kRoleMessage, "Kuchnia");
    else if (word == "bar" && i + 1 < argc) done = AnnasBar(argv[++i]);
    else if (word == "terminal") done = KitchenTerminalOn();
    else if (word == "kitchenrecords") done = PrintKitchenRecords();
    else if (word == "pager" && i + 1 < argc) done = GuestPagers(argv[++i]);
    else if (word == "tv" && i + 1 < argc) done = ReadyDisplay(argv[++i]);
    else if (word == "tickets") done = BeerWithTickets();
    else if (word == "happyhours") done = HappyHoursNotForDelivery();
    else if (word == "deliveryorder") done = OpenDeliveryOrder(false);
    else if (word == "deliverydue") done = OpenDeliveryOrder(true);
    else if (word == "operators") done = PrintOperators();
    else if (word == "closed") done = PrintClosedBills();
    else if (word == "open") done = PrintOpenBills();
    else if (word == "rename" && i + 3 < argc) {
      done = RenameProduct(argv[i + 1], argv[i + 2], argv[i + 3]);
      i += 3;
    }
    else if (word == "stock" && i + 2 < argc) {
      done = PrintStock(argv[i + 1], argv[i + 2]);
      i += 2;
    }
    else if (word == "hotelprograms") done = HotelProgramSettings();
    else if (word == "returns") done = AnnaTakesReturns();
    else if (word == "hall" && i + 1 < argc) done = DressedHall(argv[++i]);
    else if (word == "receipts" && i + 1 < argc) done = TcpPrinter(argv[++i], 2, kRoleReceipt, "Paragony");
    else if (word == "documents" && i + 1 < argc) done = TcpPrinter(argv[++i], 0, kRoleReturn | kRoleReceiptInvoice, "Raporty");
    if (!done) {
      std::fprintf(stderr, "mesora_walks_seed: \"%s\" could not be done in %s\n", word.c_str(), argv[1]);
      return 1;
    }
    std::printf("Seeded: %s\n", word.c_str());
  }
  return 0;
}
