// The waiter-reports window: report rights to buttons, the refusals of a
// closed shift and of open bills, the typed identifier, the operator rows,
// the archive menu's confirmation, and the open-bill count it relies on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/core/counters.h"
#include "module/operators/kelner.h"
#include "module/login/login_reader.h"
#include "module/core/opcje.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/core/settings_store.h"
#include "module/inc/text_field.h"
#include "module/reports/reports_menu.h"
#include "module/reports/tests/reports_fixture.h"

namespace mesora {
namespace {

class ReportsMenu : public test::ReportsFolder {
 protected:
  void SetUp() override {
    ReportsFolder::SetUp();
    WylogujOperatora();
  }
  void TearDown() override {
    WylogujOperatora();
    ReportsFolder::TearDown();
  }
  // Stores operators 1 (waiter) and 9 (manager) with these report rights.
  static void Operators(uint16_t waiterRights, uint16_t managerRights = 0xFFFF) {
    CKelner operators;
    for (auto [number, name] : {std::pair{1, "Ewa"}, std::pair{9, "Kierownik"}}) {
      WaiterRecord w{};
      w.number = static_cast<int16_t>(number);
      w.type = number == 9 ? kOperatorManager : kOperatorWaiter;
      w.rights[kReportRightsWord] = number == 9 ? managerRights : waiterRights;
      PutText(w.name, name);
      ASSERT_EQ(operators.SaveOperator(&w), 0);
    }
  }
  struct Open {
    int ident, waiter, station;
  };
  static void OpenBills(const std::vector<Open>& bills) {
    CRachunki r;
    ASSERT_EQ(r.OtworzPlikRachunkow(GASTRO_RACHUNKI), 0);
    r.ZamknijPlikRachunkow();
    std::vector<OrderHeaderRecord> records;
    for (const Open& b : bills) {
      OrderHeaderRecord h{};
      h.IdentDok = b.ident;
      h.NrZamowienia = static_cast<int16_t>(records.size() + 1);
      h.NrOperatora = static_cast<int16_t>(b.waiter);
      h.NrStanowiska = static_cast<int16_t>(b.station);
      records.push_back(h);
    }
    char name[260] = {};
    BuildRegisterFileName(GASTRO_RACHUNKI, 0, name);
    ASSERT_EQ(HostWriteRegisterFile(name, ModuleDescriptor(1269), records.data(),
                                    static_cast<int32_t>(records.size())),
              1);
  }
  // The index in the loaded list of the operator with that number.
  static int16_t IndexOf(int number) {
    CKelner operators;
    for (int i = 1; i <= operators.LoadedCount(); ++i)
      if (operators.GetOperatorNumber(i) == number) return static_cast<int16_t>(i);
    return 0;
  }
};

TEST_F(ReportsMenu, RightsBitsEnableTheirButtons) {
  // Each right alone: its button enabled and every other report button
  // disabled (bit 11 the waiter's X, bit 0 his Z, bits 12-15 no button).
  for (int bit = 0; bit < 16; ++bit) {
    SCOPED_TRACE(bit);
    Operators(static_cast<uint16_t>(1u << bit));
    std::string script;
    for (int b = 0; b < 16; ++b)
      if (const int16_t button = ReportRightButton(b))
        script += "expect-state " + std::to_string(button) + " 2 " + (b == bit ? "0" : "1") + "\n";
    script += "click 17409\n";
    ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    EXPECT_EQ(RunReportsMenu(IndexOf(1)), IndexOf(1));
    EXPECT_STREQ(HostTestDialogFailures(1), "");
  }
  EXPECT_EQ(ReportRightButton(11), kReportsWaiterX);
  EXPECT_EQ(ReportRightButton(0), kReportsWaiterZ);
  for (int bit : {12, 13, 14, 15}) EXPECT_EQ(ReportRightButton(bit), 0);
}

TEST_F(ReportsMenu, NobodySelectedHasEveryReportDisabled) {
  Operators(0xFFFF);
  ASSERT_EQ(HostTestSetDialogScript("expect-state 16653 2 1\nexpect-state 16645 2 1\nclick 17409\n"), 0);
  EXPECT_EQ(RunReportsMenu(0), 0);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
}

TEST_F(ReportsMenu, ClosedShiftRefusesWaiterAndShiftReports) {
  Operators(0xFFFF);
  SetShiftOpen(1);
  ASSERT_EQ(HostTestSetDialogScript("click 16642\nclick 16653\nclick 16644\nclick 16645\nclick 17409\n"), 0);
  RunReportsMenu(IndexOf(1));
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  const std::string refused = "Zmiana została zamknięta.\nNie można wykonać raportu.\n";
  EXPECT_EQ(Boxes(), refused + refused + refused + refused);
  EXPECT_TRUE(ArchiveRecords().empty());
}

TEST_F(ReportsMenu, OpenBillRulesOfTheWaiterZ) {
  const std::string station = "Nie masz uprawnień do wykonania raportu,\ngdy są nie zamknięte wszystkie rachunki.\n";
  const std::string own = "Nie masz uprawnień do wykonania swojego raportu,\ngdy masz niezamknięte rachunki\n";
  struct Case {
    uint16_t rule;
    std::vector<Open> bills;
    std::string refusal;  // empty: the report goes ahead
  } cases[] = {
      {kRightNoWaiterZWhileStationOpen, {{50, 9, 0}}, station},
      {kRightNoWaiterZWhileStationOpen, {{0, 9, 0}}, ""},  // a record without a bill
      {kRightNoOwnWaiterZWhileOwnOpen, {{50, 1, 0}}, own},
      {kRightNoOwnWaiterZWhileOwnOpen, {{50, 9, 0}}, ""},  // another's bill
      {0, {{50, 1, 0}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    SCOPED_TRACE(c.refusal);
    HostTestClearBoxes(0);
    Operators(static_cast<uint16_t>(0x1 | c.rule));
    OpenBills(c.bills);
    SetShiftOpen(0);
    COpcjeOgolne settings;
    settings.WaiterReportDone(&settings, -1);
    ASSERT_EQ(HostTestSetDialogScript("click 16653\nclick 17409\n"), 0);
    RunReportsMenu(IndexOf(1));
    const std::string boxes = Boxes();
    if (c.refusal.empty()) {
      // The report itself ran (it asks about its empty content).
      EXPECT_EQ(boxes.find("Nie masz uprawnień"), std::string::npos) << boxes;
      EXPECT_NE(boxes.find("Brak danych do wydrukowania."), std::string::npos) << boxes;
    } else {
      EXPECT_EQ(boxes, c.refusal);
    }
  }
}

TEST_F(ReportsMenu, OnlyAManagerIsAskedForAllOperators) {
  // With no voids at all each run ends at "no data": the question shows
  // who is asked.
  const std::string question = "Czy drukować raport dla wszystkich operatorów?\n";
  const std::string none = "Brak danych do wydrukowania\n";
  struct Case {
    int who;
    short button;
    std::string boxes;
  } cases[] = {
      {9, kReportsVoids, question + none},
      {9, kReportsOpenBills, question + none},
      {1, kReportsVoids, none},
      {1, kReportsOpenBills, none},
  };
  Operators(0xFFFF);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who * 100000 + c.button);
    HostTestClearBoxes(0);
    HostTestQueueAnswer(0x5009);  // "yes": all operators
    const std::string script = "click " + std::to_string(c.button) + "\nclick 17409\n";
    ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    RunReportsMenu(IndexOf(c.who));
    EXPECT_STREQ(HostTestDialogFailures(1), "");
    EXPECT_EQ(Boxes(), c.boxes);
  }
}

TEST_F(ReportsMenu, TypedCharactersAndOperatorRows) {
  Operators(0xFFFF);
  CRaportyKelnerskie window;
  char code[256] = {};
  // Lower-case letters and the list's own keys never reach the reader.
  for (char c : {'a', 'z', '<', '>', '_'}) {
    EXPECT_EQ(window.HandleEvent(c, dialogs::kTypedKey), dialogs::kDefault) << c;
    EXPECT_EQ(LogerGetInput(code), 0) << c;
  }
  EXPECT_NE(window.HandleEvent('4', dialogs::kTypedKey), dialogs::kDefault);
  EXPECT_NE(window.HandleEvent('2', dialogs::kTypedKey), dialogs::kDefault);
  ASSERT_NE(LogerGetInput(code), 0);
  EXPECT_STREQ(code, "42");

  EXPECT_EQ(window.HandleEvent22(-1), 3);
  EXPECT_STREQ(reinterpret_cast<const char*>(window.HandleEvent22(0)), " ");
  EXPECT_STREQ(reinterpret_cast<const char*>(window.HandleEvent22(IndexOf(9))), "   9 Kierownik");
  window.suppressRow = 1;
  EXPECT_EQ(window.HandleEvent22(1), 0);
  EXPECT_EQ(window.suppressRow, 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(window.HandleEvent30(0, 0)), "\x01" "c1Wyloguj się!"_mz);
  EXPECT_STREQ(reinterpret_cast<const char*>(window.HandleEvent30(IndexOf(1), 0)), "   1 Ewa");
}

// With PIN login the identifiers typed one after the other each name
// their operator: "1111" Ewa, then "9999" the manager (the first does not
// pile up before the second); an unknown one leaves nobody selected and
// every report disabled.
TEST_F(ReportsMenu, EachTypedIdentifierNamesItsOperator) {
  // Ewa may not make the periodic shift report (16647), the manager may;
  // both the periodic waiter report (16648).
  Operators(0xFFFF & ~0x20, 0xFFFF);
  {
    CKelner operators;
    for (auto [number, code] : {std::pair{1, "1111"}, std::pair{9, "9999"}}) {
      WaiterRecord w{};
      ASSERT_GT(operators.FindOperatorByNumber(&w, number), 0);
      PutText(w.identifier, code);
      ASSERT_EQ(operators.SaveOperator(&w), 0);
    }
  }
  COpcjeOgolne options;
  options.Load();
  options.Data().login.loginMode = 1;
  ASSERT_EQ(options.Save(), 0);
  COpcjeOgolne::ForgetLoaded();
  ASSERT_EQ(HostTestSetDialogScript("type \"1111\"\nexpect-state 16647 2 1\nexpect-state 16648 2 0\n"
                                    "type \"9999\"\nexpect-state 16647 2 0\n"
                                    "type \"1111\"\nexpect-state 16647 2 1\nexpect-state 16648 2 0\n"
                                    "type \"5555\"\nexpect-state 16648 2 1\nclick 17409\n"),
            0);
  RunReportsMenu(0);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  options.Data().login.loginMode = 0;
  ASSERT_EQ(options.Save(), 0);
  COpcjeOgolne::ForgetLoaded();
}

// "BEZ OPERATORA" of the operator list is operator 0, all operators: the
// periodic waiter report goes on to its period for all.
TEST_F(ReportsMenu, NoOperatorOfTheListMeansAllOperators) {
  Operators(0xFFFF);
  ASSERT_EQ(HostTestSetDialogScript("click 16648\nclick 17715\nexpect-text 0 \"Wprowadź zakres dat lub numerów\"\n"
                                    "key Esc\nclick 17409\n"),
            0);
  RunReportsMenu(IndexOf(9));
  EXPECT_STREQ(HostTestDialogFailures(1), "");
}

TEST_F(ReportsMenu, ArchiveShiftZAsksWhileBillsAreOpen) {
  Operators(0);
  SetShiftOpen(0);
  OpenBills({{50, 1, 0}});
  HostTestQueueAnswer(dialogs::kCancel);  // "no"
  ASSERT_EQ(HostTestSetDialogScript("key F4\nkey Esc\n"), 0);
  RunReportsMenuFromArchive();
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_EQ(Boxes(), "Nie wszystkie rachunki są zamknięte. Czy zakończyć zmianę?\n");
  EXPECT_TRUE(ArchiveRecords().empty());
  EXPECT_TRUE(IsShiftOpen());
}

TEST_F(ReportsMenu, OpenBillsCountedByStationAndOperator) {
  OpenBills({{10, 1, 1}, {11, 1, 2}, {12, 9, 2}, {0, 1, 2}});
  struct Case {
    int flags, station, operatorNo, count;
  } cases[] = {
      {0, 0, 0, 3}, {0, 0, 1, 2}, {0, 0, 9, 1}, {0, 0, 5, 0}, {0x10, 2, 0, 2}, {0x10, 2, 1, 1}, {0x10, 1, 9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags * 100 + c.station * 10 + c.operatorNo);
    ASSERT_EQ(IniFileCall(2, "RaportKasjerow", "NrStanowiska", "%d", c.station), 0);
    EXPECT_EQ(CountOpenBillsOfStation(1, c.flags, c.operatorNo), c.count);
  }
}

}  // namespace
}  // namespace mesora
