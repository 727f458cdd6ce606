// The restaurant's start screen run by the host from a script: the rights
// on the work buttons for nobody, a waiter and a cook (checked on the
// painted picture too), the operator list's rows and the shift question.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/app/restaurant_screen.h"
#include "module/orders/rachunki.h"
#include "module/core/register_catalogue.h"
#include "module/reports/manager_tools.h"
#include "module/core/counters.h"
#include "module/operators/kelner.h"
#include "module/app/tests/scripted_screen_fixture.h"
#include "module/templates/templates.h"
#include "platform/canvas.h"

namespace mesora {
namespace {

// The pictures go into the build folder.
std::string PictureFolder() { return std::string(MESORA_BIN_DIR) + "/.."; }

constexpr COLORREF kInk = RGB(20, 20, 20);
constexpr COLORREF kGreyInk = RGB(150, 150, 150);
constexpr int kCellsHigh = 30;

// Whether a control's cells (x, y, w, h) of the painted screen hold the colour.
bool AreaShows(const platform::Image& p, int x, int y, int w, int h, COLORREF colour) {
  const int top = p.Height() - kCellsHigh * 20;
  for (int py = top + y * 20; py < top + (y + h) * 20; ++py)
    for (int px = x * 9; px < (x + w) * 9 && px < p.Width(); ++px)
      if (p.Pixel(px, py) == colour) return true;
  return false;
}

WaiterRecord Operator(int type, const char* name, uint16_t rights1) {
  WaiterRecord w{};
  w.type = static_cast<int16_t>(type);
  std::snprintf(w.name, sizeof w.name, "%s", name);
  std::snprintf(w.identifier, sizeof w.identifier, "%d%d%d%d", type, type, type, type);
  for (uint16_t& r : w.rights) r = 0xFFFF;
  w.rights[0] = rights1;
  return w;
}

class StartScreen : public test::ScriptedScreenTest {
 protected:
  // Stores the operators as numbers 1, 2, ... in the order saved.
  void Save(WaiterRecord w) {
    w.number = static_cast<int16_t>(++saved_);
    CKelner operators;
    ASSERT_EQ(operators.SaveOperator(&w), 0);
  }
  int saved_ = 0;
};

TEST_F(StartScreen, RightsOnTheButtonsForNobodyAWaiterAndACook) {
  // Operator 1 is always kept a manager: the waiter and the cook follow.
  Save(Operator(kOperatorManager, "Szef", 0xFFFF));
  Save(Operator(kOperatorWaiter, "Anna", 0xFF7F));  // every right but the exit
  Save(Operator(kOperatorCook, "Kucharz", 0xFFFF));
  const int work[] = {kRsTables, kRsConfiguration, kRsReports, kRsManager, kRsFastFood, kRsWebOrders,
                      kRsOpenBills, kRsClosedBills, kRsHomeBills, kRsDriverSettlement, kRsDeliveryAddresses};
  struct Case {
    const char* who;
    int current;
    bool workOn, otherOn;
  } cases[] = {{"nobody", 0, false, false}, {"waiter", 2, true, true}, {"cook", 3, false, true}};
  HostTestSetPictureFolder(PictureFolder().c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    CRestauracja screen;
    ASSERT_EQ(screen.LoadedCount(), 3);
    screen.SetCurrentOperator(c.current);
    std::string script = "expect-text 0 \"Mesora - Restauracja\"\n";
    for (int id : work) script += "expect-state " + std::to_string(id) + " 0x2 " + (c.workOn ? "0" : "1") + "\n";
    script += "expect-state " + std::to_string(kRsOther) + " 0x2 " + (c.otherOn ? "0" : "1") + "\n";
    script += "expect-state " + std::to_string(kRsExit) + " 0x2 1\n";
    script += std::string("png start-screen-") + c.who + ".png\nend 0x5002\n";
    ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    EXPECT_EQ(RunRestaurantScreen(&screen), dialogs::kCancel);
    EXPECT_STREQ(HostTestDialogFailures(1), "");
    const platform::Image p = platform::Image::LoadPng(PictureFolder() + "/start-screen-" + c.who + ".png");
    ASSERT_FALSE(p.Empty());
    // F2 "Obsługa sali" in dark ink when enabled, grey when not; "Inne" the same.
    EXPECT_EQ(AreaShows(p, 34, 9, 31, 3, kInk), c.workOn);
    EXPECT_EQ(AreaShows(p, 34, 9, 31, 3, kGreyInk), !c.workOn);
    EXPECT_EQ(AreaShows(p, 2, 26, 30, 3, kInk), c.otherOn);
  }
}

TEST_F(StartScreen, TheOnlyOperatorKeepsConfigurationWithoutItsRight) {
  Save(Operator(kOperatorWaiter, "Szef", 0x0001));
  CRestauracja screen;
  screen.SetCurrentOperator(1);
  ASSERT_EQ(HostTestSetDialogScript("expect-state 15872 0x2 0\nexpect-state 17408 0x2 1\n"
                                    "expect-state 15360 0x2 0\nend 0x5002\n"),
            0);
  RunRestaurantScreen(&screen);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
}

TEST_F(StartScreen, OperatorListRows) {
  Save(Operator(kOperatorWaiter, "Anna", 0xFFFF));
  Save(Operator(kOperatorManager, "Basia", 0xFFFF));
  CRestauracja screen;
  EXPECT_EQ(screen.HandleEvent22(-1), 3);
  EXPECT_STREQ(reinterpret_cast<const char*>(screen.HandleEvent22(0)), " ");
  EXPECT_STREQ(reinterpret_cast<const char*>(screen.HandleEvent22(2)), "   2 Basia");
  EXPECT_EQ(screen.HandleEvent22(3), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(screen.HandleEvent30(0)), "\x01" "c1Wyloguj się!"_mz);
  EXPECT_STREQ(reinterpret_cast<const char*>(screen.HandleEvent30(1)), "   1 Anna");
}

TEST_F(StartScreen, NoShiftOpenAndTheAnswerNoLeavesItClosed) {
  Save(Operator(kOperatorWaiter, "Anna", 0xFFFF));
  SetShiftOpen(1);
  ASSERT_EQ(IsShiftOpen(), 0);
  CRestauracja screen;
  screen.SetCurrentOperator(1);
  // The question is answered no; the screen stays and is then left.
  ASSERT_EQ(HostTestSetDialogScript("answer 0x500A\nclick 16128\nexpect-text 0 \"Mesora - Restauracja\"\nend 0x5002\n"), 0);
  EXPECT_EQ(RunRestaurantScreen(&screen), dialogs::kCancel);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_EQ(IsShiftOpen(), 0);
}

TEST_F(StartScreen, IdleOperatorLoggedOutAtTheFortyFirstTickAndAnyEventRestartsTheCount) {
  Save(Operator(kOperatorWaiter, "Anna", 0xFFFF));
  CRestauracja screen;
  screen.SetCurrentOperator(1);
  screen.Options().Data().login.loginMode = 0;
  screen.Options().Data().login.autoLogout = 2;  // 40 seconds
  // 40 ticks, a click on the title, 40 more: still logged in; one more logs out.
  ASSERT_EQ(HostTestSetDialogScript("tick 40000\nexpect-state 15360 0x2 0\nclick 17930\n"
                                    "tick 40000\nexpect-state 15360 0x2 0\n"
                                    "tick 1000\nexpect-state 15360 0x2 1\nexpect-state 16675 0x2 1\nend 0x5002\n"),
            0);
  RunRestaurantScreen(&screen);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_EQ(screen.CurrentOperator(), 0);
}

TEST_F(StartScreen, ADigitTypedOpensTheCodeReadAndALowerCaseLetterDoesNot) {
  Save(Operator(kOperatorWaiter, "Anna", 0xFFFF));
  CRestauracja screen;
  // The digit is given back to the input and opens the code read; the
  // letter leaves the start screen as it was.
  HostTestPostedKeys(1);
  ASSERT_EQ(HostTestSetDialogScript("key 0x0035\nexpect-text 0 \"Wprowadź kod operatora\"\nend 0x5002\n"
                                    "key 0x0061\nexpect-text 0 \"Mesora - Restauracja\"\nend 0x5002\n"),
            0);
  EXPECT_EQ(RunRestaurantScreen(&screen), dialogs::kCancel);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_STREQ(HostTestPostedKeys(1), "0035;");
  EXPECT_EQ(screen.CurrentOperator(), 0);
}

TEST_F(StartScreen, OtherFunctionsLookForAnOpenOrderByNumberOrItemCode) {
  Save(Operator(kOperatorWaiter, "Anna", 0xFFFF));
  struct Case {
    const char* command;  // the button of "Funkcje kelnera"
    const char* typed;
    const char* told;
  } cases[] = {
      {"0x6000", "  12 ", "Nie znaleziono zamówienia nr 12"},
      {"0x6100", " PIWO", "Nie znaleziono pozycji o kodzie PIWO\nw otwartych zamówieniach"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    CRestauracja screen;
    screen.SetCurrentOperator(1);
    const std::string script = std::string("click 16675\nexpect-text 0 \"Funkcje kelnera\"\nclick ") + c.command +
                               "\nexpect-text 0 \"Wprowadź szukany numer\"\nset 16385 \"" + c.typed +
                               "\"\nclick 0x5001\nexpect-text 0 \"Mesora - Restauracja\"\nend 0x5002\n";
    ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunRestaurantScreen(&screen), dialogs::kCancel);
    const std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_STREQ(HostTestDialogFailures(1), "");
    EXPECT_NE(shown.find(c.told), std::string::npos) << shown;
  }
}

TEST_F(StartScreen, EscLeavesTheScreenOutsideARunMode) {
  Save(Operator(kOperatorWaiter, "Anna", 0xFFFF));
  CRestauracja screen;
  ASSERT_EQ(HostTestSetDialogScript("key Esc\n"), 0);
  const int end = RunRestaurantScreen(&screen);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_EQ(end, dialogs::kCancel);
}

TEST_F(StartScreen, OperatorButtonLogsOutInAReaderModeAndRefusesAFunctionToAWaiter) {
  Save(Operator(kOperatorManager, "Szef", 0xFFFF));
  Save(Operator(kOperatorWaiter, "Anna", 0xFFFF));
  CRestauracja screen;
  screen.SetCurrentOperator(2);
  screen.Options().Data().login.loginMode = 2;
  // F12 is a manager's; "OPERATOR" then logs the waiter out.
  ASSERT_EQ(HostTestSetDialogScript("click 34304\nexpect-state 16675 0x2 0\nclick 17415\n"
                                    "expect-state 16675 0x2 1\nexpect-state 15360 0x2 1\nend 0x5002\n"),
            0);
  HostTestClearBoxes(0);
  RunRestaurantScreen(&screen);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_STREQ(HostTestBoxText(0, 1), "Funkcja dostępna wyłącznie dla menedżera");
  EXPECT_EQ(screen.CurrentOperator(), 0);
}

}  // namespace
}  // namespace mesora

namespace mesora {
namespace {

PartyEvent g_readyParty;
bool ChooseReadyParty(PartyEvent* out) {
  *out = g_readyParty;
  return true;
}
bool StoreStatus(int32_t, int16_t) { return true; }
const PartySource kReadyParty{&ChooseReadyParty, &StoreStatus};

// "Funkcja menadżera" works for the operator's number, not his place in
// the list: the manager, number 7 but second in the list, realises a
// party and the open bill is his.
TEST_F(StartScreen, TheManagerToolsWorkForTheOperatorsNumber) {
  WaiterRecord waiter = Operator(kOperatorWaiter, "Anna", 0xFFFF);
  waiter.number = 1;
  WaiterRecord manager = Operator(kOperatorManager, "Szef", 0xFFFF);
  manager.number = 7;
  CKelner operators;
  ASSERT_EQ(operators.SaveOperator(&waiter), 0);
  ASSERT_EQ(operators.SaveOperator(&manager), 0);
  g_readyParty = PartyEvent{};
  g_readyParty.id = 4711;
  g_readyParty.status = kPartyReady;
  std::strcpy(g_readyParty.name, "Wesele");
  SetPartySource(&kReadyParty);
  CRestauracja screen;
  screen.SetCurrentOperator(2);
  HostTestQueueAnswer(0x5009);  // "Czy chcesz realizować tą imprezę?"
  HostTestQueueNumberPad(12);
  ASSERT_EQ(HostTestSetDialogScript("click 34304\nkey F6\nkey Esc\nend 0x5002\n"), 0);
  RunRestaurantScreen(&screen);
  SetPartySource(nullptr);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  std::vector<OrderHeaderRecord> open;
  CRachunki bills;
  ASSERT_EQ(bills.OtworzPlikRachunkow(GASTRO_RACHUNKI), 0);
  bills.ForEachOpenBill(
      [](const OrderHeaderRecord* bill, void* data) {
        static_cast<std::vector<OrderHeaderRecord>*>(data)->push_back(*bill);
        return 1;
      },
      &open);
  bills.ZamknijPlikRachunkow();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(+open[0].IdWydarzenia, 4711);
  EXPECT_EQ(+open[0].NrOperatora, 7);
}

}  // namespace
}  // namespace mesora

namespace mesora {
namespace {

// Every control of the start screen pressed by a manager with every
// right: each opens what it leads to (that screen seen, then left) or does
// its own in place, and the start screen is there again after it; only Esc
// leaves it (EscLeavesTheScreenOutsideARunMode).
TEST_F(StartScreen, EveryControlDoesItsOwnAndTheScreenStays) {
  Save(Operator(kOperatorManager, "Szef", 0xFFFF));   // identifier 2222
  Save(Operator(kOperatorWaiter, "Anna", 0xFFFF));    // identifier 1111
  SetShiftOpen(0);
  struct Case {
    const char* what;
    int loginMode;
    std::string steps;  // the press and what it leads to
    int opened;         // the template it opens, 0 none
    int operatorAfter;  // the operator logged in afterwards
    const char* box = "";  // what the one box it shows says, "" none
    const char* service = "";  // a service of the host it asks for, "" none
  };
  auto leave = [](const char* title) { return std::string("expect-text 0 \"") + title + "\"\nend 0x5002\n"; };
  const std::vector<Case> cases = {
      {"the title", 0, "click 17930\n", 0, 1},
      {"the clock", 0, "click 17856\n", 0, 1},
      {"the operator list", 0, "choose 16673 2\n", 0, 2},
      {"OPERATOR: the operator choice", 0, "click 17415\nend 0x5002\n", 32197, 1},
      {"OPERATOR in the PIN mode", 1, "pad 1111\nclick 17415\n", 0, 2},
      {"PIN in the PIN mode", 1, "pad 1111\nclick 16674\n", 0, 2},
      {"PIN in the list mode", 0, "click 16674\n", 0, 1},
      {"F2 Obsługa sali", 0, "key F2\n" + leave("Obsługa sali"), 32200, 1},
      {"F3 Zamówienia z internetu: the service is off", 0, "key F3\n", 0, 1,
       "System zamówień internetowych\njest wyłączony lub niezdefiniowany."},
      {"F4 Konfiguracja", 0, "key F4\n" + leave("Dane podstawowe - Szef"), 31832, 1},
      {"F5 Fast-food", 0, "key F5\n" + leave("Wskaż rachunek"), 31822, 1},
      {"F6 Otwarte rachunki", 0, "key F6\n" + leave("Wskaż rachunek"), 31822, 1},
      {"F7 Zamknięte rachunki", 0, "key F7\n" + leave("Rachunki zamknięte"), 31859, 1},
      {"F8 Otwarte rachunki 'do domu'", 0, "key F8\n" + leave("Wskaż rachunek"), 31822, 1},
      {"F10 Raporty kelnerskie", 0, "key F10\n" + leave("Raporty kelnerskie"), 31848, 1},
      {"F12 Funkcje menadżera", 0, "key F12\n" + leave("Funkcje menadżera"), 31915, 1},
      {"Inne", 0, "click 16675\n" + leave("Funkcje kelnera"), 31955, 1},
      {"Inne, then its exit", 0, "click 16675\nexpect-text 0 \"Funkcje kelnera\"\nkey F12\n", 31955, 1},
      {"Inne, then the calculator", 0, "click 16675\nclick 0x5F00\n", 31955, 1, "", "calculator"},
      {"Ctrl+F3 from the keyboard", 0, "key 0x6000\n" + leave("Wprowadź szukany numer"), 31909, 1},
      {"the exit only in a run mode", 0, "expect-state 17409 0x2 1\n", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRestauracja screen;
    screen.SetCurrentOperator(1);
    screen.Options().Data().login.loginMode = static_cast<decltype(screen.Options().Data().login.loginMode)>(c.loginMode);
    HostTestClearBoxes(0);
    HostTestSetDialogScript(nullptr);
    HostTestDialogJournal(1);
    HostTestStartServicesLog(1);
    ASSERT_EQ(HostTestSetDialogScript((c.steps + "expect-text 0 \"Mesora - Restauracja\"\nend 0x5002\n").c_str()), 0);
    EXPECT_EQ(RunRestaurantScreen(&screen), dialogs::kCancel);
    EXPECT_STREQ(HostTestDialogFailures(1), "");
    EXPECT_EQ(screen.CurrentOperator(), c.operatorAfter);
    const std::string services = HostTestStartServicesLog(1);
    if (*c.service) EXPECT_NE(services.find(c.service), std::string::npos) << services;
    const std::string journal = HostTestDialogJournal(1);
    if (c.opened) EXPECT_NE(journal.find(";" + std::to_string(c.opened) + " -2 0"), std::string::npos) << journal;
    // Nothing but the start screen and what the press opened.
    for (std::size_t at = 0; at < journal.size();) {
      const std::size_t next = journal.find(';', at);
      const std::string entry = journal.substr(at, next - at);
      const int id = std::atoi(entry.c_str());
      EXPECT_TRUE(id == kRestaurantScreenTemplate || id == c.opened) << entry;
      at = next == std::string::npos ? journal.size() : next + 1;
    }
    // The web orders' waiting notice comes before the box that counts.
    const int boxes = HostTestBoxCount(0);
    if (*c.box) {
      ASSERT_GE(boxes, 1);
      EXPECT_STREQ(HostTestBoxText(boxes - 1, 1), c.box);
    } else {
      EXPECT_EQ(boxes, 0);
    }
  }
}

}  // namespace
}  // namespace mesora
