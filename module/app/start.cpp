// Module start and stop, and the module-wide services start-up creates.
// This layer sits above every subsystem: it wires them into the host and
// into each other, so that none of them needs to include another above it.
#include "module/app/start.h"

#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/register_descriptor.h"
#include "module/app/browse_callbacks.h"
#include "module/app/host_product_options.h"
#include "module/app/restaurant_screen.h"
#include "module/app/list_columns.h"
#include "module/app/menu_handlers.h"
#include "module/products/event_dialog.h"
#include "module/app/options_pages.h"
#include "module/callerid/config_dialog.h"
#include "module/core/register_catalogue.h"
#include "module/screen/screen_state_guard.h"
#include "module/screen/icon_lists.h"
#include "module/operators/kelner.h"
#include "module/operators/operator_list.h"
#include "module/login/editor_reader.h"
#include "module/core/messages.h"
#include "module/core/migration.h"
#include "module/screen/runmode.h"
#include "module/core/settings_store.h"
#include "module/delivery/delivery_board.h"
#include "module/delivery/delivery_form.h"
#include "module/delivery/settlement.h"
#include "module/hotels/hotel.h"
#include "module/billing/closing_journal.h"
#include "module/billing/rachunek.h"
#include "module/core/plugin.h"
#include "module/core/log.h"
#include "module/floor/operator_tables.h"
#include "module/floor/stoliki.h"
#include "module/delivery/na_wynos.h"
#include "module/printing/print_jobs.h"
#include "module/floor/restaurant_entry.h"
#include "module/floor/table_modes.h"
#include "module/handheld/exchange_window.h"
#include "module/handheld/settings.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"
#include "module/kiosk/kiosk_screen.h"
#include "module/kiosk/order_window_kiosk.h"
#include "module/kiosk/self_service_dialog.h"
#include "module/kiosk/web_orders.h"
#include "module/printing/config_files.h"
#include "module/kitchen_display/kitchen_options.h"
#include "module/kitchen_display/kitchen_terminal.h"
#include "module/kitchen/kitchen_web.h"
#include "module/kitchen/pager.h"
#include "module/printing/printer_dialog.h"
#include "module/orders/id_dok_zamowienia.h"
#include "module/buttons/product_buttons.h"
#include "module/order_window/order_window.h"
#include "module/order_window/order_window_entries.h"
#include "module/products/happy_hours.h"
#include "module/products/towary.h"
#include "module/reports/reports_menu.h"
#include "module/reports/shift_start.h"
#include "module/templates/templates.h"

namespace mesora {
namespace {

constexpr int kProductRecordSize = 1024;
// F11 and F12 as the host's list passes them (the key words sign-extended).
constexpr int kHostListF11 = -0x7B00, kHostListF12 = -0x7A00;

struct StartState {
  RegisterDescriptor* register49 = nullptr;
  RegisterBrowseCallback register49Browse = nullptr;
  HostScreenModeFn screenModeEntry = nullptr;
  int handler1508 = 0;  // the host window handlers of a run mode with a tag
  int handler103 = 0;
  HostRightsHookFn previousRightsHook = nullptr;
  HostMenuHookFn previousMenuHook = nullptr;
};

constexpr int kOpenBillsRegister = 1269;

const char* const kRights[] = {
    "Całkowity zakaz dostępu"_mz,
    "Zakaz dostępu do \"Restauracja\""_mz,
    "Zakaz dostępu do \"Otwarte rachunki\""_mz,
    "Zakaz dostępu do \"Zamknięte rachunki\""_mz,
    "Zakaz dostępu do \"Definicja sali\""_mz,
    "Zakaz dostępu do \"Operatorzy\""_mz,
    "Zakaz dostępu do \"Konfiguracja drukarek kuchennych\""_mz,
    "Zakaz dostępu do \"Konfiguracja drukarki systemowej\""_mz,
    "Zakaz dostępu do \"Opcje lokalne\""_mz,
    "Zakaz dostępu do \"Produkty\""_mz,
    "Zakaz dostępu do \"Archiwum raportów\""_mz,
    "Zakaz dostępu do \"Kuchnia\""_mz,
    "Zakaz dostępu do \"Kuchnia - bieżące zamówienia\""_mz,
    "Zakaz dostępu do \"Konfiguracja terminala kuchennego\""_mz,
    "Zakaz ponownego wystawienia faktury do paragonu"_mz,
    "Zakaz dostępu do \"Konfiguracji obsługi urządzeń mobilnych\""_mz,
    "Zakaz dostępu do \"Komunikacja z urządzeniami mobilnymi\""_mz,
    "Zakaz dostępu do \"Nierozliczone rachunki z dostawcami\""_mz,
    "Zakaz dostępu do \"Konfiguracja\""_mz,
    "Zakaz dostępu do \"Kuchnia - archiwum\""_mz,
    "Zakaz dostępu do \"Elementy wystroju sali\""_mz,
    "Zakaz dostępu do \"Imprezy\""_mz,
    "Zakaz dostępu do \"Imprezy - Archiwum\""_mz,
    "Zakaz dostępu do \"Raport rachunków zamkniętych\""_mz,
    "Zakaz dostępu do \"Rezerwacji\""_mz,
    "Zakaz dostępu do \"Przywoływacz dla klientów\""_mz,
    "Zakaz dostępu do \"Samoobsługa\""_mz,
    nullptr,
};

// The commands of the module's menus for the host (0 separates groups).
const int kModuleCommands[] = {28038, 25001, 25005, 25002, 25003, 25007, 25013, 25006, 25012,
                               25016, 28090, 25011, 25010, 0,     25021, 28180, 25025, 25039,
                               25042, 25050, 26160, 25047, 31941, 25051, 28202, 28236, -1};

// Menu handlers of the screens that take no parameter.
int MenuPrinterConfiguration(int) { return OpenPrinterConfiguration(); }
int MenuSystemPrinterOptions(int) { return OpenSystemPrinterOptions(); }
int MenuKitchenTerminalConfiguration(int) { return ConfigureKitchenTerminal(); }
int MenuHotelConfiguration(int) {
  ShowHotelConfiguration();
  return 0;
}
int MenuPagerConfiguration(int) {
  ShowPagerConfiguration();
  return 0;
}
int MenuCustomerPager(int) {
  ShowCustomerPagerPanel();
  return 0;
}
int MenuSelfServiceConfiguration(int) {
  RunSelfServiceConfiguration();
  return 0;
}

// The module's menu tables, as far as their handlers exist.
#define MESORA_LIST(caption, listId) {caption, HostEdge<&MenuHostList, -1>, listId, 0, nullptr}
const HostMenuItem kHappyHoursMenu[] = {{"Rabat nr ~1~", HostEdge<&OpenHappyHoursDefinition>, 0, 0, nullptr},
                                        {"Rabat nr ~2~", HostEdge<&OpenHappyHoursDefinition>, 1, 0, nullptr},
                                        {"Rabat nr ~3~", HostEdge<&OpenHappyHoursDefinition>, 2, 0, nullptr},
                                        {"Rabat nr ~4~", HostEdge<&OpenHappyHoursDefinition>, 3, 0, nullptr},
                                        {"Rabat nr ~5~", HostEdge<&OpenHappyHoursDefinition>, 4, 0, nullptr},
                                        {}};
const HostMenuItem kDeliveryZonesMenu[] = {MESORA_LIST("Definiowanie ~s~tref", 1872),
                                           MESORA_LIST("Definiowanie ~u~lic", 1874), {}};
const HostMenuItem kWebOrdersMenu[] = {
    {"~Z~amowienia internetowe", HostEdge<&MenuWebOrderSettings>, 0, 0, nullptr},
    {"~P~owiązania towarów Internet-Mesora"_mz, HostEdge<&MenuWebProductMapping>, 0, 0, nullptr},
    {}};
const HostMenuItem kConfigurationMenu[] = {{"~A~utoryzacja", HostEdge<&RunGeneralOptions>, kLoginPage, 0, nullptr},
                                           {"Opcje ~g~lobalne", HostEdge<&RunGeneralOptions>, kGlobalPage, 0, nullptr},
                                           {"Opc~j~e lokalne", HostEdge<&RunGeneralOptions>, kLocalPage, 0, nullptr},
                                           MESORA_LIST("~O~peratorzy", 1860),
                                           MESORA_LIST("~D~efinicja sali", 1857),
                                           MESORA_LIST("~E~lementy wystroju sali", 1875),
                                           {"~S~trefy dostaw do domu\t\x10", nullptr, 0, 0, kDeliveryZonesMenu},
                                           {"Konf~i~guracja drukarek kuchennych", HostEdge<&MenuPrinterConfiguration>, 0,
                                            0, nullptr},
                                           {"Konfiguracja drukarki s~y~stemowej", HostEdge<&MenuSystemPrinterOptions>, 0,
                                            0, nullptr},
                                           {"~P~rodukty", HostEdge<&OpenProductsDialog>, 1, 0, nullptr},
                                           MESORA_LIST("Rabaty definiowane", 1877),
                                           {"~R~abaty czasowe Happy Hours\t\x10", nullptr, 0, 0, kHappyHoursMenu},
                                           {"Konfig~u~racja terminala kuchennego i powiadamiacza"_mz,
                                            HostEdge<&MenuKitchenTerminalConfiguration>, 0, 0, nullptr},
                                           {"Identy~f~ikacja telefoniczna klientów"_mz,
                                            HostEdge<&OpenCallerIdConfiguration>, 0, 0, nullptr},
                                           {"Przy~w~oływacz"_mz, HostEdge<&MenuPagerConfiguration>, 0, 0, nullptr},
                                           {"Integracja z programem ~h~otelowym", HostEdge<&MenuHotelConfiguration>, 0,
                                            0, nullptr},
                                           {"Konfiguracja współpracy z bonownika~m~i"_mz,
                                            HostEdge<&MenuHandheldSettings>, 0, 0, nullptr},
                                           {"~Z~amówienia internetowe\t\x10"_mz, nullptr, 0, 0, kWebOrdersMenu},
                                           {"Samoo~b~sługa"_mz, HostEdge<&MenuSelfServiceConfiguration>, 0, 0, nullptr},
                                           {}};
const HostMenuItem kTopMenu[] = {{"~R~estauracja", HostEdge<&MenuRestauracja>, 0, 28038, nullptr},
                                 MESORA_LIST("~O~twarte rachunki", 1858),
                                 MESORA_LIST("~Z~amkniete rachunki", 1862),
                                 MESORA_LIST("~N~ierozliczone rachunki z kierowcami", 1868),
                                 {"I~m~prezy", HostEdge<&MenuImprezy>, 0, 0, nullptr},
                                 {"Im~p~rezy - Archiwum", HostEdge<&MenuImprezyArchiwum>, 0, 0, nullptr},
                                 MESORA_LIST("R~e~zerwacje stolików"_mz, 1876),
                                 {"Konfi~g~uracja\t\x10", nullptr, 0, 25039, kConfigurationMenu},
                                 MESORA_LIST("Arc~h~iwum raportów"_mz, 1865),
                                 MESORA_LIST("Raport rach~u~nków zamkniętych"_mz, 1871),
                                 {"~K~uchnia", HostEdge<&RunKitchenTerminal>, 0, 28090, nullptr},
                                 {"R~e~jestr zamówień kuchennych"_mz, HostEdge<&MenuHostList, -1>, 1863, 25011, nullptr},
                                 {"~A~rchiwum zamówień kuchennych"_mz, HostEdge<&MenuHostList, -1>, 1870, 25042, nullptr},
                                 {"~B~onowniki - obsługa"_mz, HostEdge<&MenuHandheldExchange>, 0, 28180, nullptr},
                                 {"Przywoływacz dla klientów"_mz, HostEdge<&MenuCustomerPager>, 0, 28202, nullptr},
                                 {"~S~amoobsługa"_mz, HostEdge<&MenuSamoobsluga>, 2, 28236, nullptr},
                                 {"~S~tolik - zamówienie"_mz, HostEdge<&MenuOrderOnTable>, 0, 0, nullptr},
                                 {"~Z~amówienia internetowe"_mz, HostEdge<&MenuInternetOrders>, 0, 28228, nullptr},
                                 {}};
#undef MESORA_LIST

}  // namespace

const HostMenuItem* ModuleTopMenu() { return kTopMenu; }

namespace {

StartState& State() {
  static StartState s;
  return s;
}

void EmptyScreenModeEntry(int) {}

// The plug-in's entry starts and stops the module through these, from the
// moment the library is loaded.
[[maybe_unused]] const bool kStartWired = [] {
  Plugin().moduleStart = &ModuleStart;
  Plugin().moduleStop = &ModuleStop;
  return true;
}();

}  // namespace

int HookHostRegister49(int on) {
  MESORA_TRACE(-1041);
  StartState& s = State();
  if (!on) {
    if (s.register49) s.register49->browse = s.register49Browse;
    s.register49 = nullptr;
    s.register49Browse = nullptr;
    return 0;
  }
  if (s.register49) return 0;
  RegisterDescriptor* d = HostGetRegisterDescriptor(49);
  if (d && d->recordSize == kProductRecordSize) {
    s.register49 = d;
    s.register49Browse = d->browse;
    d->browse = HostEdge<&ProductRegisterHook>;
    return 0;
  }
  AddRecordSizeMismatch(kProductRecordSize, d ? d->recordSize : 0, "k9");
  return -1;
}

int ProductRegisterHook(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
                        RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile,
                        short editKind, short* reload) {
  MESORA_TRACE(-1042);
  // F11 edits the restaurant options of the product under the cursor, F12
  // a set's components; then every code goes on to the host's list.
  if (code == kHostListF11 || code == kHostListF12) {
    const ListCall call{code, registerType, recordCount, records, recordBeforeEdit, descriptor, indexTable,
                        dataFile, indexFile, editKind, reload};
    if (const void* product = call.Current())
      EditHostProductOptions(*HostCurrentWarehouseRef(), code == kHostListF11 ? 0 : 1, product);
  }
  RegisterBrowseCallback kept = State().register49Browse;
  return kept ? kept(code, registerType, recordCount, records, recordBeforeEdit, descriptor, indexTable, dataFile,
                     indexFile, editKind, reload)
              : 0;
}

void AddOpenBillsToHostList() {
  MESORA_TRACE(-1046);
  int32_t* ids = HostRegisterIdList().ids;
  const int capacity = static_cast<int>(sizeof(HostRegisterIdListBlock::ids) / sizeof(int32_t));
  int i = 0;
  for (; i < capacity && ids[i] > 0; ++i)
    if (ids[i] == kOpenBillsRegister) return;
  if (i >= capacity || ids[i] < 0) return;
  // The list must stay ended by 0: without room for a new end nothing is added.
  if (i + 1 >= capacity) return;
  ids[i] = kOpenBillsRegister;
  ids[i + 1] = 0;
}

void RemoveOpenBillsFromHostList() {
  MESORA_TRACE(-1047);
  int32_t* ids = HostRegisterIdList().ids;
  const int capacity = static_cast<int>(sizeof(HostRegisterIdListBlock::ids) / sizeof(int32_t));
  for (int i = 0; i < capacity && ids[i] > 0; ++i) {
    if (ids[i] != kOpenBillsRegister) continue;
    // The entries after it move up, so none of them is lost behind a 0.
    for (int j = i; j + 1 < capacity && ids[j] != 0; ++j) ids[j] = ids[j + 1];
    ids[capacity - 1] = 0;
    return;
  }
}

int HostRightsHook(int request, int a, int b, int* handled) {
  MESORA_TRACE(-1048);
  if (request == 46) {
    if (handled) *handled = 1;
    return HostAddRightsGroup(46, a, b, "Moduł MESORA"_mz, kRights);
  }
  HostRightsHookFn previous = State().previousRightsHook;
  return previous ? previous(request, a, b, handled) : 0;
}

int HostMenuHook(int request, int a, int flags, int* handled) {
  MESORA_TRACE(-1049);
  if (request == 46) {
    if (handled) *handled = 1;
    HostAddModuleCommands(flags, kModuleCommands);
    if (flags & 1) HostRunCommand(25017);
  }
  HostMenuHookFn previous = State().previousMenuHook;
  return previous ? previous(request, a, flags, handled) : 0;
}

namespace {

// The host windows 1508 and 103 of a run mode with a tag: both take event
// -2 (0x1013); event 7 answers 0x4002 in 1508 and the host's own answer in 103.
int WindowHandler1508(int, int event) {
  if (event == -2) return 0x1013;
  return event == 7 ? 0x4002 : 0;
}

int WindowHandler103(int, int event) {
  if (event == -2) return 0x1013;
  return event == 7 ? HostEvent7Answer() : 0;
}

// The host's screen state for a run mode of its own: one hall "SALA",
// its word table and flags.
void PrepareHostForRunMode() {
  HostHallSettingsRecord& hall = HostHallSettings();
  std::memset(hall.bytes, 0, sizeof hall.bytes);
  std::memcpy(hall.bytes + 0x15, "SALA", 5);
  std::memcpy(hall.bytes + 0x36, "SALA", 5);
  const uint16_t three = 3, one = 1;
  std::memcpy(hall.bytes + 0x3D, &three, 2);
  HostSetHallMode(3);
  std::memcpy(hall.bytes + 0x4F, &one, 2);
  intptr_t answer = HostWordTable(100);
  int count = 100;
  if (answer >= 0 && answer < 0x10000) {
    count = answer > 100 ? 100 : static_cast<int>(answer);
    answer = HostWordTable(count);
  }
  if (answer >= 0x10000) {
    auto* words = reinterpret_cast<int32_t*>(answer);
    for (int i = 1; i < count; ++i) words[i] = 1;
    if (count > 1) words[1] = 32;
    if (count > 6) words[6] = 64;
    if (count > 59) words[59] = 0;
  }
  std::memset(HostSmallRecord().bytes, 0, sizeof(HostSmallRecordBlock::bytes));
  HostStartFlag() = 1;
}

}  // namespace

int MenuHostList(int listId) {
  MESORA_TRACE(-1181);
  // The host's list runs in touch mode with its on-screen keyboard; the
  // host's screen state comes back however the list ends.
  ScreenStateGuard touch;
  return HostRunListCommand(listId);
}

int ConfiguredCallerIdDeviceType() {
  MESORA_TRACE(-1058);
  int type = 0;
  if ((IniFileCall(8, "CallerID", "Param", "%d", &type) & 0xFFFF) != 0) return 0;
  return type;
}

int ShowConfigurationHint(void*) {
  MESORA_TRACE(-1043);
  ShowMessageBox("UWAGA", "Opcje konfiguracji Mesora są dostępne\nz poziomu menu głównego!"_mz, 0x2001);
  return 0;
}

void CallScreenModeEntry(int on) {
  HostScreenModeFn f = State().screenModeEntry;
  (f ? f : &EmptyScreenModeEntry)(on);
}

int ModuleStart() {
  MESORA_TRACE(-1044);
  PluginState& p = Plugin();
  // 1. The host must offer feature 4.
  if (!p.hostQuery || !(p.hostQuery(1, 4) & 4)) return -1;
  // 2.
  p.startAttempted = true;
  // 3. Features, build dates and record sizes.
  if (CheckModuleBuildDate() != 0) return -1;
  // A host that lacks some of the module's functions cannot run it: every
  // call through an unbound slot would fail. The report names them.
  if (CheckMissingHostFunctions(nullptr, 0) != 0) return -1;
  // 4. The host's product register must have the records the module expects.
  if (HookHostRegister49(1) != 0) return -1;
  // 5.
  AddOpenBillsToHostList();
  // Once per load, or again after a stop.
  StartState& st = State();
  if (!RegisterContext()) {
    // The register context with the module's descriptors.
    InstallBrowseCallbacks();
    SetOpenBillsHostListHooks(&RemoveOpenBillsFromHostList, &AddOpenBillsToHostList);
    // The restaurant entry opens the start screen, which leads on to the
    // working screen and the module's other screens.
    SetRestaurantScreenRunner([](CRestauracja* given) {
      if (given) return RunRestaurantScreen(given);
      CRestauracja screen;
      return RunRestaurantScreen(&screen);
    });
    // The several-users entry's kitchen choice opens the kitchen display.
    SetKitchenTerminalRunner(&RunKitchenTerminal);
    // A table's commands ask for the cash declaration the station requires.
    SetCashDeclarationCheck(&DeclareCashBeforeWork);
    CreateRegisterContext();
    // Deleting an operator empties the operator's table list on the floor;
    // the operator editor marks the tables on the floor's screen and has
    // the login's reader type into its fields.
    SetOperatorTableAssignments(&TheFloorOperatorTables());
    SetOperatorEditorReaderRunner(&RunWithEditorReader);
    // The print-outs name the table from the floor's register and the
    // delivery zone from the deliveries'.
    SetPrintContextSources(&DescribePrintedTable, &DescribePrintedZone);
    // The order model leaves a bill whose closing was cut short as it is,
    // by the bills' closing journals.
    SetPendingClosingCheck(&PendingClosingOwnsBill);
    // The open orders' list shows the deliveries' board, and a closed bill
    // keeps its zone's commission for the driver.
    SetDeliveryBoardRunner(&RunDeliveryBoardForWaiter);
    SetZoneCommissionSource(&DriverCommissionOfZone);
    // A delivery bill confirms its delivery data on the deliveries' form.
    SetBillDeliveryForm(&EditDeliveryAsOperator);
    // The floor's table modes open the order window, and the window the
    // self-service kiosk, each above the one that calls it.
    SetOrderWindowOpener(&TheOrderWindowEntries());
    SetSelfServiceKiosk(&TheOrderWindowKiosk());
    // The dialog templates.
    HostSetTemplateBlock(GetDialogTemplateBlock());
    // The descriptors the host's lists use (1279 is not among them).
    RegisterDescriptorsWithHost();
    // The register-type and record-layout hooks.
    InstallRegisterTypeHook();
    InstallRecordMigration();
    InstallRecordSizeHooks();
    // Two entries of the host's main menu.
    HostAddMenuEntry(" ~M~esora ", 25018, 9999, 0, MenuHintTable());
    HostAddMenuEntry("~M~esora - rachunki zamknięte"_mz, 25043, 9998, 1871, MenuHintTable());
    // The host's display modes of the bill and happy-hours templates.
    HostSetTemplateDisplayMode(31838, 5);
    HostSetTemplateDisplayMode(31893, 4);
    // The host's record buffers of the order contents, the open bills
    // and the operators: one current record each, module-wide.
    for (int id : {1270, 1269, 1271})
      if (RegisterDescriptor* d = HostGetRegisterDescriptor(id)) HostInitRegisterBuffer(d, 255);
    // The formats of the open-orders list.
    InitOrdersListGlobals();
    // The list window's fields and compound formats of the module's columns.
    InstallListColumns();
    // The rights group and the module's commands.
    st.previousRightsHook = HostRightsHookCell();
    HostRightsHookCell() = HostEdge<&HostRightsHook>;
    st.previousMenuHook = HostMenuHookCell();
    HostMenuHookCell() = HostEdge<&HostMenuHook>;
    // The printing configuration files in the host's list.
    RegisterPrintingConfigFiles();
    // The run mode and the first screen command.
    const int mode = ParseRunMode();
    // One program per screen of one computer: each program's record locks
    // are its own (the open-orders list was prepared before the mode was known).
    HostSetLockScope(mode == kRunModeMultiScreen ? 1 : 0);
    // Closings and a driver's settlement a stop cut short go on before the
    // station works (each screen's program does it, not their launcher).
    if (mode != kRunModeMultiScreen || ScreenNumber() >= 1) {
      ResumeCutClosings();
      FinishInterruptedSettlement();
    }
    if (mode) {
      PrepareHostForRunMode();
      switch (mode) {
        case kRunModeMultiScreen:
          if (ScreenNumber() < 1) {
            // The launcher: one program per screen, started by the run entry.
            p.runEntry = &MultiScreenEntry;
            return 0;
          }
          HostPostCommand(28038);
          break;
        case kRunModeKitchen: HostPostCommand(28090); break;
        case kRunModeHandheld:
          ++HandheldServiceCounter();
          HostPostCommand(28180);
          break;
        case kRunModeKiosk: HostPostCommand(28236); break;
        case kRunModeRestaurant: HostPostCommand(28038); break;
        default: break;
      }
    }
    // Caller identification, but not on kitchen, handheld or kiosk stations.
    if (mode != kRunModeKitchen && mode != kRunModeHandheld && mode != kRunModeKiosk) {
      CallerIdOn();
      HostModuleStartNotify(0);
    }
    // The host windows of a run mode with a tag.
    if (RunModeTag(ScreenNumber())) {
      st.handler1508 = HostInstallWindowHandler(1508, HostEdge<&WindowHandler1508>);
      st.handler103 = HostInstallWindowHandler(103, HostEdge<&WindowHandler103>);
    }
    // The module's handler of the host's list commands.
    HostSetListCommandHandler(HostEdge<&MenuHostList, -1>);
    // The module's menu under the host's entry " Mesora ".
    HostSetModuleMenu(kTopMenu);
  }
  // 7. The host's screen-mode entry, by export number.
  State().screenModeEntry =
      p.hostCore ? reinterpret_cast<HostScreenModeFn>(platform::GetProcAddress(p.hostCore, 29999u)) : nullptr;
  if (!State().screenModeEntry) State().screenModeEntry = &EmptyScreenModeEntry;
  SetKioskScreenModeEntry(&CallScreenModeEntry);
  // 8.
  p.configEntry = &ShowConfigurationHint;
  ModuleLogF("Start modułu %s (%s)"_mz, "Mesora", p.moduleFileName);
  return 0;
}

int ModuleStop() {
  MESORA_TRACE(-1045);
  ModuleLogF("Zatrzymanie modułu %s"_mz, "Mesora");
  StartState& st = State();
  HostReleaseMenuCommand(25018);
  HostReleaseMenuCommand(25043);
  HostSetModuleMenu(nullptr);
  SetKioskScreenModeEntry(nullptr);
  HookHostRegister49(0);
  CallerIdOff(ConfiguredCallerIdDeviceType());
  HostModuleStopNotify(0);
  if (st.handler1508) HostRemoveWindowHandler(st.handler1508);
  if (st.handler103) HostRemoveWindowHandler(st.handler103);
  st.handler1508 = st.handler103 = 0;
  ReleaseModuleIconLists();
  ResetOrderButtonFonts();
  if (RegisterContext()) {
    // The hooks come out of the host's cells again: a later start would
    // otherwise keep its own hook as the previous one and loop.
    if (HostRightsHookCell() == HostEdge<&HostRightsHook>) HostRightsHookCell() = st.previousRightsHook;
    if (HostMenuHookCell() == HostEdge<&HostMenuHook>) HostMenuHookCell() = st.previousMenuHook;
    st.previousRightsHook = nullptr;
    st.previousMenuHook = nullptr;
    RemoveCatalogueHooks();
    RemoveRecordMigration();
    SetOperatorTableAssignments(nullptr);
    SetOperatorEditorReaderRunner(nullptr);
    SetPrintContextSources(nullptr, nullptr);
    SetPendingClosingCheck(nullptr);
    SetDeliveryBoardRunner(nullptr);
    SetZoneCommissionSource(nullptr);
    SetBillDeliveryForm(nullptr);
    SetOrderWindowOpener(nullptr);
    SetSelfServiceKiosk(nullptr);
    DeleteRegisterContext();
  }
  return 0;
}

}  // namespace mesora
