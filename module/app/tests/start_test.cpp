// Module start and stop against the stand-in host: hooks, menus, rights,
// commands and the host's list of register ids.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/binding.h"
#include "module/screen/icon_lists.h"
#include "module/operators/kelner.h"
#include "module/core/plugin.h"
#include "module/core/tests/log_fixture.h"
#include "module/core/tests/plugin_fixture.h"
#include "module/billing/closing_journal.h"
#include "module/billing/rachunek.h"
#include "module/delivery/delivery_board.h"
#include "module/delivery/delivery_form.h"
#include "module/delivery/na_wynos.h"
#include "module/orders/id_dok_zamowienia.h"
#include "module/orders/rachunki.h"
#include "module/floor/operator_tables.h"
#include "module/screen/runmode.h"
#include "module/core/settings_store.h"
#include "module/app/start.h"
#include "module/app/tests/scripted_screen_fixture.h"
#include "module/buttons/product_buttons.h"
#include "module/kiosk/order_window_kiosk.h"
#include "module/order_window/order_window_entries.h"

namespace mesora {
namespace {

using test::HostQuery;

std::vector<std::string> Lines(const char* text) {
  std::vector<std::string> out;
  std::stringstream s(text ? text : "");
  for (std::string l; std::getline(s, l);) out.push_back(l);
  return out;
}

// The host's count of the module's start and stop notices.
// The module starts in a data folder of its own (its log goes there).
// The plug-in's state and the run mode a start parsed from the command
// line go back after each test.
class ModuleStart : public test::PluginTest {
 protected:
  void TearDown() override {
    test::PluginTest::TearDown();
    HostRunMode() = 0;
  }
};

std::pair<int, int> Notices() {
  std::pair<int, int> n{-1, -1};
  std::sscanf(HostTestModuleRegistry(5), "start=%d stop=%d", &n.first, &n.second);
  return n;
}

TEST_F(ModuleStart, RightsGroupCommandsAndMenus) {
  const auto before = Notices();
  ASSERT_EQ(PluginEntry(HostQuery(), nullptr), 0);
  EXPECT_EQ(HostTestAskHooks(46, 0), 27);
  auto rights = Lines(HostTestModuleRegistry(0));
  ASSERT_EQ(rights.size(), 28u);
  EXPECT_EQ(rights[0], "Moduł MESORA");
  EXPECT_EQ(rights[1], "Całkowity zakaz dostępu");
  EXPECT_EQ(rights[27], "Zakaz dostępu do \"Samoobsługa\"");
  HostTestAskHooks(46, 1);
  EXPECT_EQ(std::string(HostTestModuleRegistry(1)),
            "28038 25001 25005 25002 25003 25007 25013 25006 25012 25016 28090 25011 25010 0 25021 28180 25025 "
            "25039 25042 25050 26160 25047 31941 25051 28202 28236 ");
  EXPECT_EQ(std::string(HostTestMenuEntries(0)),
            "9999 25018 0  ~M~esora \n9998 25043 1871 ~M~esora - rachunki zamknięte\n");
  EXPECT_EQ(std::string(HostTestModuleRegistry(2)), "31838=5 31893=4 ");
  const std::string files = HostTestConfigFiles(0);
  EXPECT_NE(files.find("/DrukLocal.ini|Konfiguracja drukarek w Mesora\n"), std::string::npos) << files;
  EXPECT_NE(files.find("/DrukKuch.ini|Schematy wyglądu wydruków w Mesora\n"), std::string::npos) << files;
  EXPECT_NE(files.find("\nwyrazy.ini|Słownik opisów potraw i komunikatów do kuchni\n"), std::string::npos) << files;
  // The host's menu opens a register's list through the module, in touch mode.
  HostTouchScreenFlag() = 0;
  HostTestScreenCalls(1);
  EXPECT_EQ(HostTestRunListCommandHandler(1858), 0);
  EXPECT_EQ(std::string(HostTestScreenCalls(1)), "Init(0);Place(-2);Select(-1);");
  EXPECT_EQ(HostTouchScreenFlag(), 0);
  EXPECT_NE(std::string(HostTestModuleRegistry(4)).find("-1858 "), std::string::npos);
  ASSERT_EQ(PluginEntry(nullptr, nullptr), 0);
  EXPECT_EQ(std::string(HostTestMenuEntries(0)), "");
  EXPECT_EQ(Notices(), std::make_pair(before.first + 1, before.second + 1));
}

TEST_F(ModuleStart, TheConfigurationMenuOpensThePrinterScreens) {
  const struct {
    const char* caption;
    const char* script;
    const char* shown;  // the template the entry runs, as journalled
  } cases[] = {
      {"Konf~i~guracja drukarek kuchennych", "expect-text 0 \"Drukarki konfiguracja\"\nkey Esc\n", "31842 "},
      {"Konfiguracja drukarki s~y~stemowej", "key Esc\n", "31868 "},
      {"Przy~w~oływacz"_mz, "expect-text 0 \"Konfiguracja przywoływacza\"\nkey Esc\n", "31921 "},
      {"Integracja z programem ~h~otelowym", "expect-text 0 \"Integracja z programem hotelowym\"\nkey Esc\n",
       "31912 "},
  };
  // The started module gives the host its menu and its screens.
  ASSERT_EQ(PluginEntry(HostQuery(), nullptr), 0);
  for (const auto& c : cases) {
    const HostMenuItem* entry = test::MenuEntry(ModuleTopMenu(), c.caption);
    ASSERT_NE(entry, nullptr) << c.caption;
    ASSERT_EQ(HostTestSetDialogScript(c.script), 0);
    HostTestDialogJournal(1);
    EXPECT_EQ(entry->handler(entry->parameter), 0) << c.caption;
    EXPECT_STREQ(HostTestDialogFailures(1), "") << c.caption;
    const std::string journal = HostTestDialogJournal(1);
    EXPECT_EQ(journal.rfind(c.shown, 0), 0u) << c.caption << ": " << journal;
  }
  ASSERT_EQ(PluginEntry(nullptr, nullptr), 0);
}

TEST_F(ModuleStart, DeletedOperatorsReachTheFloorsTableListsWhileTheModuleRuns) {
  ASSERT_EQ(InstalledOperatorTableAssignments(), nullptr);
  ASSERT_EQ(PluginEntry(HostQuery(), nullptr), 0);
  EXPECT_EQ(InstalledOperatorTableAssignments(), &TheFloorOperatorTables());
  ASSERT_EQ(PluginEntry(nullptr, nullptr), 0);
  EXPECT_EQ(InstalledOperatorTableAssignments(), nullptr);
}

// The floor opens the order window, and the window the kiosk, through what
// the start installs; after the stop neither reaches the layer above.
TEST_F(ModuleStart, TheOrderWindowAndTheKioskAreReachableWhileTheModuleRuns) {
  ASSERT_EQ(InstalledOrderWindowOpener(), nullptr);
  ASSERT_EQ(InstalledSelfServiceKiosk(), nullptr);
  ASSERT_EQ(PluginEntry(HostQuery(), nullptr), 0);
  EXPECT_EQ(InstalledOrderWindowOpener(), &TheOrderWindowEntries());
  EXPECT_EQ(InstalledSelfServiceKiosk(), &TheOrderWindowKiosk());
  ASSERT_EQ(PluginEntry(nullptr, nullptr), 0);
  EXPECT_EQ(InstalledOrderWindowOpener(), nullptr);
  EXPECT_EQ(InstalledSelfServiceKiosk(), nullptr);
  short op = 0;
  EXPECT_EQ(OpenOrderWindow(5, 1, &op, 0, 0, 0, 3, nullptr, 0), kNoOrderWindow);
  EXPECT_EQ(SplitTableOrder(5, 1, 0, nullptr), kNoOrderWindow);
}

// The order model asks the bills' closing journals whether a closing cut
// short owns a bill, and the deliveries for their board and a zone's
// commission; the bill asks the deliveries' form for a delivery bill's
// data: through what the start installs. After the stop they ask no one.
TEST_F(ModuleStart, TheOrderModelAndTheBillsReachTheRoomsAboveWhileTheModuleRuns) {
  // Each installed one, put back as it was.
  const auto installed = [](auto set) {
    const auto was = set(nullptr);
    set(was);
    return was;
  };
  ASSERT_EQ(installed(&SetPendingClosingCheck), nullptr);
  ASSERT_EQ(installed(&SetDeliveryBoardRunner), nullptr);
  ASSERT_EQ(installed(&SetZoneCommissionSource), nullptr);
  ASSERT_EQ(installed(&SetBillDeliveryForm), nullptr);
  ASSERT_EQ(PluginEntry(HostQuery(), nullptr), 0);
  EXPECT_EQ(installed(&SetPendingClosingCheck), &PendingClosingOwnsBill);
  EXPECT_EQ(installed(&SetDeliveryBoardRunner), &RunDeliveryBoardForWaiter);
  EXPECT_EQ(installed(&SetZoneCommissionSource), &DriverCommissionOfZone);
  EXPECT_EQ(installed(&SetBillDeliveryForm), &EditDeliveryAsOperator);
  ASSERT_EQ(PluginEntry(nullptr, nullptr), 0);
  EXPECT_EQ(installed(&SetPendingClosingCheck), nullptr);
  EXPECT_EQ(installed(&SetDeliveryBoardRunner), nullptr);
  EXPECT_EQ(installed(&SetZoneCommissionSource), nullptr);
  EXPECT_EQ(installed(&SetBillDeliveryForm), nullptr);
}

TEST_F(ModuleStart, StopSwitchesOffTheConfiguredCallerIdDevice) {
  for (int type : {0, 4, 7}) {
    if (type) ASSERT_EQ(IniFileCall(9, "CallerID", "Param", "%d,%s,%s", type, "t01s.txt", "baza.mdb") & 0xFFFF, 0);
    EXPECT_EQ(ConfiguredCallerIdDeviceType(), type);
    ASSERT_EQ(PluginEntry(HostQuery(), nullptr), 0);
    ASSERT_EQ(PluginEntry(nullptr, nullptr), 0);
    EXPECT_EQ(CallerIdSwitchedOffType(), type);
  }
}

TEST_F(ModuleStart, TheHostsListLeavesTouchModeAlsoWhenItFails) {
  const int slot = test::SlotOfOrdinal(34699);
  ASSERT_GE(slot, 0);
  void* kept = hostapi::g_hostSlots[slot];
  hostapi::g_hostSlots[slot] = nullptr;
  HostTouchScreenFlag() = 0;
  HostTestScreenCalls(1);
  EXPECT_THROW(MenuHostList(1858), UnboundHostFunction);
  hostapi::g_hostSlots[slot] = kept;
  EXPECT_EQ(HostTouchScreenFlag(), 0);
  EXPECT_EQ(std::string(HostTestScreenCalls(1)), "Init(0);Place(-2);Select(-1);");
}

int FailingRightsHook(int, int, int, int*) { throw std::runtime_error("inny hak uprawnień"); }
int FailingMenuHook(int, int, int, int*) { throw std::runtime_error("inny hak menu"); }

// The module's callbacks stop what fails under them: a hook of another
// plug-in below the module's hooks, the host's list command missing. The
// host's calls get the failure answers and the module keeps running.
TEST_F(ModuleStart, TheHostsCallsOfTheModulesCallbacksSeeFailuresAsAnswers) {
  const HostRightsHookFn rights = HostRightsHookCell();
  const HostMenuHookFn menu = HostMenuHookCell();
  HostRightsHookCell() = &FailingRightsHook;
  HostMenuHookCell() = &FailingMenuHook;
  ASSERT_EQ(PluginEntry(HostQuery(), nullptr), 0);
  EXPECT_EQ(HostTestAskHooks(46, 0), 27);  // the module's own request still answered
  EXPECT_EQ(HostTestAskHooks(47, 0), 0);
  EXPECT_EQ(HostTestAskHooks(47, 1), 0);
  const int slot = test::SlotOfOrdinal(34699);
  ASSERT_GE(slot, 0);
  void* kept = hostapi::g_hostSlots[slot];
  hostapi::g_hostSlots[slot] = nullptr;
  HostTouchScreenFlag() = 0;
  EXPECT_EQ(HostTestRunListCommandHandler(1858), -1);
  hostapi::g_hostSlots[slot] = kept;
  EXPECT_EQ(HostTouchScreenFlag(), 0);
  EXPECT_EQ(HostTestAskHooks(46, 0), 27);
  ASSERT_EQ(PluginEntry(nullptr, nullptr), 0);
  EXPECT_EQ(HostRightsHookCell(), &FailingRightsHook);
  HostRightsHookCell() = rights;
  HostMenuHookCell() = menu;
  const std::string log = Read(folder_ / "LOG" / "ORVANTA.EXC");
  for (const char* what : {"inny hak uprawnień", "inny hak menu", "34699"})
    EXPECT_NE(log.find(what), std::string::npos) << what << "\n" << log;
}

TEST_F(ModuleStart, StartStopStartDoesNotChainItsOwnHooks) {
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(PluginEntry(HostQuery(), nullptr), 0);
    // A request the module does not answer reaches the (empty) previous hook
    // once and comes back: no loop through the module's own hook.
    EXPECT_EQ(HostTestAskHooks(47, 0), 0);
    EXPECT_EQ(HostTestAskHooks(47, 1), 0);
    ASSERT_EQ(PluginEntry(nullptr, nullptr), 0);
    EXPECT_EQ(HostTestAskHooks(46, 0), 0) << "the rights hook stayed after stop";
  }
}

// The stop gives back the module's pictures and marks the order buttons'
// fonts to be made again; the next start uses both again.
TEST_F(ModuleStart, StopGivesBackThePicturesAndFontsAndTheNextStartUsesThemAgain) {
  GlobalnaListaIkon& list = ModuleIconList(kIconsOrderButton);
  const int table = list.IndexOf(28082);
  ASSERT_GE(table, 0);
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(PluginEntry(HostQuery(), nullptr), 0);
    EXPECT_NE(list.Icon(table), nullptr) << round;
    EXPECT_EQ(list.Icon(list.IndexOf(28141)), nullptr) << "not among the host's pictures";
    EXPECT_EQ(list.Icon(list.Count()), nullptr);
    SharedOrderButtonFonts();
    const int made = OrderButtonFontsMade();
    for (int which = 0; which < kModuleIconLists; ++which) ModuleIconList(which).Icon(0);
    ASSERT_EQ(PluginEntry(nullptr, nullptr), 0);
    for (int which = 0; which < kModuleIconLists; ++which) EXPECT_FALSE(ModuleIconList(which).Loaded()) << which;
    SharedOrderButtonFonts();
    EXPECT_EQ(OrderButtonFontsMade(), made + 1) << round;
  }
}

TEST_F(ModuleStart, RunModesWithATagInstallTheWindowHandlers) {
  struct Case {
    const char* sw;
    const char* handlers;
  } cases[] = {
      {"-wh=kuchnia", "1508:4115/16386 103:4115/0 "},
      {"-wh=kiosk", ""},
      {"-wh=mesora", "1508:4115/16386 103:4115/0 "},
  };
  for (const Case& c : cases) {
    const char* argv[] = {"orvanta", c.sw, nullptr};
    HostTestSetCommandLine(argv, 2);
    ResetRunModeState();
    ASSERT_EQ(PluginEntry(HostQuery(), nullptr), 0) << c.sw;
    EXPECT_EQ(std::string(HostTestModuleRegistry(3)), c.handlers) << c.sw;
    EXPECT_EQ(std::string(HostTestModuleRegistry(6)), "hall=3 start=1") << c.sw;
    ASSERT_EQ(PluginEntry(nullptr, nullptr), 0);
    EXPECT_EQ(std::string(HostTestModuleRegistry(3)), "") << c.sw;
    CloseInstanceMapping();
  }
  const char* none[] = {"orvanta", nullptr};
  HostTestSetCommandLine(none, 1);
  ResetRunModeState();
}

TEST_F(ModuleStart, OpenBillsInTheHostsRegisterList) {
  int32_t* ids = HostRegisterIdList().ids;
  const HostRegisterIdListBlock saved = HostRegisterIdList();
  ids[0] = 24;
  ids[1] = 44;
  ids[2] = 0;
  ids[3] = 77;  // beyond the end: must not become part of the list
  AddOpenBillsToHostList();
  EXPECT_EQ(ids[2], 1269);
  EXPECT_EQ(ids[3], 0);
  AddOpenBillsToHostList();
  EXPECT_EQ(ids[3], 0);
  ids[3] = 45;
  ids[4] = 0;
  RemoveOpenBillsFromHostList();
  EXPECT_EQ(ids[2], 45);
  EXPECT_EQ(ids[3], 0);
  // A negative entry before the end: nothing is added.
  ids[2] = -5;
  AddOpenBillsToHostList();
  EXPECT_EQ(ids[3], 0);
  HostRegisterIdList() = saved;
}

}  // namespace
}  // namespace mesora
