// The order window's hotel-credit opening, another waiter's order, an order
// of cancelled lines only, the sales simulation, the automatic-close value,
// the idle mark, the tickets of products and the window's small commands.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <cstring>
#include <string>
#include <thread>

#include "hostapi/host_slots.h"
#include "module/billing/closing_journal.h"
#include "module/orders/rachunki.h"
#include "module/core/settings_store.h"
#include "module/printing/phrase_dictionary.h"
#include "module/buttons/order_commands.h"
#include "module/order_window/tests/order_window_run_fixture.h"
#include "module/orders/tests/world_catalogue.h"
#include "module/order_window/window_services.h"
#include "platform/picture_files.h"

namespace mesora::test {
namespace {

// Each box text is followed by ";", so one string comparison checks the number, the order and the
// wording of the boxes at once. An empty string means that no box was shown.
std::string Boxes() {
  std::string all;
  for (int i = 0; i < HostTestBoxCount(0); ++i) all += std::string(HostTestBoxText(i, 1)) + ";";
  return all;
}

// The helpers read the bill back from its file rather than trust the window, so a test can tell a
// mark that was stored from one held only in memory.
class WindowServicesTest : public OrderWindowRun {
 protected:
  // The stored open bill of the order (its header), found by its Ident_dok.
  static OrderHeaderRecord StoredBill(int ident) {
    // FindBillByIdent leaves the header it finds in CRachunki::Current(), so reading a stored bill
    // also replaces the current header. A bill that is not found gives a zeroed record, not a
    // failure.
    CRachunki bills;
    EXPECT_EQ(bills.OtworzPlikRachunkow(1858), 0);
    OrderHeaderRecord h{};
    if (bills.FindBillByIdent(ident) >= 0) h = *CRachunki::Current();
    bills.ZamknijPlikRachunkow();
    return h;
  }
  // Opens the stored order in hotel-credit mode (its header current, as the
  // bill lists leave it).
  static int OpenHotelCredit(int ident) {
    *CRachunki::Current() = StoredBill(ident);
    HostTestSetDialogScript(nullptr);
    short op = 1;
    return PokazOknoZamowienia(5, 1, &op, kWindowHotelCredit, 0, 0, 3, nullptr, ident);
  }
};

// The cases run in order on one stored bill. "marked" leaves stay 7 on it, and the two removal
// cases after it need that stay, so moving a row changes what the later ones expect.
TEST_F(WindowServicesTest, HotelCreditMarksTheStoredBillOnlyWhenItsRecordIsWritten) {
  // The host's own hotel module with Jan Kowalski's stay 7 in room 12.
  ASSERT_EQ(IniFileCall(2, "Gastro", "Hotel", "%d,%s", 0, "") & 0xFFFF, 0);
  ASSERT_EQ(HostTestPutHotelStay(7, 12, 7, "Jan Kowalski"), 0);
  const int ident = StoreOrder(1);
  const char* const marked = "Oznaczono jako zamówienie na  kredyt hotelowy\nPokój:12\nLimit: 0.00;";
  // Of the removal answers, 0x5009 takes the hotel status off and 0x500A keeps it; 0 queues no
  // answer. The expected boxes also fix how often the bill is asked about.
  struct Case {
    const char* what;
    int chosenStay;     // the stay the chooser picks (0 cancelled)
    int failWrites;     // record writes failing
    int answer;         // the answer to the removal question
    int result;
    const char* boxes;
    int reservationAfter;
  } cases[] = {
      {"choice cancelled", 0, 0, 0, kOpenOnlyShown, "", 0},
      {"write fails", 7, 1, 0, kOpenNothing, "Błąd - nie można zapisać danych o rachunku!;", 0},
      {"marked", 7, 0, 0, kOpenRan, marked, 7},
      {"removal declined", 0, 0, 0x500A,  kOpenOnlyShown,
       "To zamówienie jest ustawione jako hotelowe.\nPokój: 12 Jan Kowalski\n"
       "Czy chcesz usunąć status zamówienia hotelowego?;", 7},
      {"removed", 0, 0, 0x5009, kOpenRan,
       "To zamówienie jest ustawione jako hotelowe.\nPokój: 12 Jan Kowalski\n"
       "Czy chcesz usunąć status zamówienia hotelowego?;", 0},
  };
  for (const Case& c : cases) {
    HostTestClearBoxes(0);
    HostTestDialogJournal(1);
    // A bill that already has a stay is asked the removal question instead of getting the chooser,
    // so a choice is scripted only while its reservation is 0.
    if (c.chosenStay >= 0 && StoredBill(ident).IdRezerwacjiHotel == 0) HostTestScriptStayChoice(c.chosenStay);
    if (c.answer) HostTestQueueAnswer(c.answer);
    // One failing write is set for "write fails" and the setting goes back to 0 right after the
    // opening, so neither the reading back nor the next case meets it.
    HostTestInjectFailures(6, c.failWrites);
    EXPECT_EQ(OpenHotelCredit(ident), c.result) << c.what;
    HostTestInjectFailures(6, 0);
    EXPECT_EQ(Boxes(), c.boxes) << c.what;
    EXPECT_EQ(+StoredBill(ident).IdRezerwacjiHotel, c.reservationAfter) << c.what;
    // The header in memory says what the file says.
    EXPECT_EQ(+CRachunki::Current()->IdRezerwacjiHotel, c.reservationAfter) << c.what;
    // The hotel status alone: the window is never run for a chosen order.
    EXPECT_EQ(std::string(HostTestDialogJournal(1)), "") << c.what;
  }
  // A bill gone from the register is said, and nothing is marked.
  HostTestClearBoxes(0);
  // The choice and the current header are both good here; only the number passed to the opening,
  // 1000 above the stored one, matches no bill.
  HostTestScriptStayChoice(7);
  *CRachunki::Current() = StoredBill(ident);
  short op = 1;
  EXPECT_EQ(PokazOknoZamowienia(5, 1, &op, kWindowHotelCredit, 0, 0, 3, nullptr, ident + 1000), kOpenNothing);
  EXPECT_EQ(Boxes(), "Błąd - nie można odczytać danych o rachunku!;");
}

// The same opening with the same choice is tried twice. It is refused and leaves the room and the
// stay at 0 while the closing is unfinished, and it marks the bill once the journal has finished
// it.
TEST_F(WindowServicesTest, ABillWhoseClosingWasCutShortKeepsItsHotelStatus) {
  ASSERT_EQ(IniFileCall(2, "Gastro", "Hotel", "%d,%s", 0, "") & 0xFFFF, 0);
  ASSERT_EQ(HostTestPutHotelStay(7, 12, 7, "Jan Kowalski"), 0);
  const int ident = StoreOrder(1);
  ClosingJournal journal = ClosingCutAfterTheCharge(ident);
  HostTestClearBoxes(0);
  HostTestScriptStayChoice(7);
  EXPECT_EQ(OpenHotelCredit(ident), kOpenNothing);
  ASSERT_EQ(HostTestBoxCount(0), 1);
  // rfind with start 0 matches only at the beginning of the text, so this checks how the message
  // opens and leaves its remaining words free.
  EXPECT_EQ(std::string(HostTestBoxText(0, 1)).rfind("Zamknięcie tego rachunku nie zostało dokończone", 0), 0u);
  EXPECT_EQ(+StoredBill(ident).IdRezerwacjiHotel, 0);
  EXPECT_EQ(+StoredBill(ident).NrPokoju, 0);
  ASSERT_TRUE(journal.Finish());
  HostTestClearBoxes(0);
  HostTestScriptStayChoice(7);
  EXPECT_EQ(OpenHotelCredit(ident), kOpenRan);
  EXPECT_EQ(+StoredBill(ident).IdRezerwacjiHotel, 7);
}

// Waiter 1 stores the order and waiter 2 opens it. The result kOpenOnlyShown and the single
// warning together show that he may look at it but does not run it as his own.
TEST_F(WindowServicesTest, AnotherWaitersOrderIsShownWithTheSharedWarning) {
  StoreOrder(1);
  HostTestClearBoxes(0);
  EXPECT_EQ(Open(2, "key Esc\n"), kOpenOnlyShown);
  EXPECT_EQ(Boxes(), "To zamówienie zostało utworzone\nprzez innego operatora!;");
}

// Opening the order and leaving it with Esc must be enough to move it from the open bills to the
// closed ones. The cash stored first gives the zero payments at the end something to prove.
TEST_F(WindowServicesTest, AnOrderOfCancelledLinesOnlyGoesToTheClosedBillsWithoutPayments) {
  const int ident = StoreOrder(1, 3);
  ASSERT_GT(ident, 0);
  {
    // Cash typed on the order before its lines were cancelled.
    CRachunki bills;
    ASSERT_EQ(bills.OtworzPlikRachunkow(1858), 0);
    const int n = bills.FindBillByIdent(ident);
    ASSERT_GE(n, 0);
    CRachunki::Current()->Gotowka = 50 * M;
    ASSERT_EQ(bills.ZapiszRekordRachunku(n), 0);
    bills.ZamknijPlikRachunkow();
  }
  EXPECT_EQ(Open(1, "key Esc\n"), kOpenRan);
  EXPECT_EQ(Failures(), "");
  EXPECT_TRUE(StoredHeaders().empty()) << "no open bill is left";
  CRachunki bills;
  ClosedBillRecord closed{};
  ASSERT_GE(bills.FindClosedBill(ident, &closed), 0);
  EXPECT_EQ(+closed.Gotowka, 0);
  EXPECT_EQ(closed.Karta + closed.Bon + closed.Czek + closed.Euro + closed.Reszta, 0);
}

TEST_F(WindowServicesTest, SimulationStepsPickOnlyWhatTheOrderAllows) {
  CZamowienie2 w;
  LogIn(w);
  // A line without its mandatory add-on: neither closing nor sending may
  // be picked until a step clears the marks.
  OrderItemRecord line = Line("pizza", 1, 1000, 20 * M);
  // Both marks lie within the mask 0x1430 tested below (0x0410 & 0x1430 is 0x0410). The whole
  // quantity is already in the kitchen, so nothing on the line is waiting to be sent.
  line.Status = 0x0400 | 0x0010;
  line.IloscKuchnia = line.Ilosc;
  Put(w, 0, {line});
  // Both start at -1, so the 0 expected below shows that TestStep writes the command even when it
  // has nothing to do.
  int command = -1, handled = -1;
  w.TestStep(&command, &handled, 5);
  EXPECT_EQ(command, 0) << "off: nothing";
  w.salesSimulation = 1;
  w.TestStep(&command, &handled, 0);
  EXPECT_EQ(command, 0) << "no tick counted yet";
  // A fixed seed makes the picks the same on every run, so 300 ticks either always reach the
  // clearing, a close and a send or always miss one.
  HostSeedRandom(7);
  bool cleared = false;
  int closes = 0, sends = 0;
  for (int tick = 1; tick <= 300; ++tick) {
    w.TestStep(&command, &handled, tick);
    // A handled step did its work on the lines itself: it clears the marks and gives no command
    // for the window to carry out.
    if (handled) {
      EXPECT_EQ(command, 0);
      EXPECT_EQ(+w.lists[0][0].Status & 0x1430, 0);
      cleared = true;
      continue;
    }
    // These two numbers are the commands for closing and for sending. Before the marks are cleared
    // neither may come out, which the check at the end of the loop body covers.
    if (command == 16747) ++closes;
    else if (command == 16795) ++sends;
    else EXPECT_EQ(command, 0) << "no products and no groups to press";
    if (!cleared) EXPECT_EQ(command, 0) << "refused by the add-on checks before the marks go";
  }
  EXPECT_TRUE(cleared);
  EXPECT_GT(closes, 0);
  EXPECT_GT(sends, 0);
}

// The same clearing is reached through the window's event procedure. Ticks are counted from 0
// after the simulation is switched on, so the final comparison also shows that the earlier tick,
// sent while it was off, was not counted.
TEST_F(WindowServicesTest, TheWindowsTickRunsTheSimulationStep) {
  CZamowienie2 w;
  LogIn(w);
  OrderItemRecord line = Line("pizza", 1, 1000, 20 * M);
  line.Status = 0x0400;
  Put(w, 0, {line});
  // Off: a tick is only a tick.
  EXPECT_EQ(w.HandleEvent(0, dialogs::kTick), dialogs::kHandled);
  EXPECT_EQ(+w.lists[0][0].Status, 0x0400);
  // On: ticks go to the steps until one clears the marks (the add-on
  // checks refuse the rest; no group or product to press).
  w.salesSimulation = 1;
  HostSeedRandom(3);
  int ticks = 0;
  // The limit of 200 ends the loop if no step ever clears the line; the check after it then fails
  // instead of the test hanging.
  while (w.lists[0][0].Status != 0 && ticks < 200) {
    w.HandleEvent(0, dialogs::kTick);
    ++ticks;
  }
  EXPECT_EQ(+w.lists[0][0].Status, 0);
  EXPECT_EQ(w.simulationTicks, ticks);
}

// Operator 2 is turned away without a question. Operator 3 is asked, and the simulation starts
// only when he agrees with 0x5009 and then gives a delay; a cancelled pad (-1) leaves it off.
TEST_F(WindowServicesTest, SimulationNeedsAManagerAndTakesItsKeyDelay) {
  const char* const question = "Czy przełączyć program w tryb demonstracyjny\nsymulacja sprzedaży na Mesora?;";
  struct Case {
    short op;
    int answer, padAnswer;  // 0: not asked
    const char* boxes;
    int on;
  } cases[] = {
      {2, 0, 0, "Symulacja sprzedaży wymaga uprawnień kierownika.;", 0},
      {3, 0x500A, 0, question, 0},
      {3, 0x5009, -1, question, 0},
      {3, 0x5009, 250 * 1000, question, 1},
  };
  for (const Case& c : cases) {
    CZamowienie2 w;
    w.operatorIndex = c.op;
    w.windowOperator = *w.GetOperator(c.op);
    HostTestClearBoxes(0);
    if (c.answer) HostTestQueueAnswer(c.answer);
    if (c.padAnswer) HostTestQueueNumberPad(c.padAnswer);
    EXPECT_EQ(w.HandleEvent(0x0001, dialogs::kCommand), dialogs::kHandled);
    EXPECT_EQ(Boxes(), c.boxes) << c.op;
    EXPECT_EQ(w.salesSimulation, c.on) << c.op;
  }
}

// For a self-service order 30 seconds give 30009, which is 30 * 1000 + 9. No limit gives 0, and so
// do the other modes tried, even with seconds set.
TEST(WindowServicesHelpers, AutoCloseTimeOnlyForAnAbandonedSelfServiceOrder) {
  struct Case {
    int mode, seconds, value;
  } cases[] = {{kWindowSelfService, 30, 30009}, {kWindowSelfService, 0, 0}, {0, 30, 0}, {kWindowHotelCredit, 5, 0}};
  for (const Case& c : cases) {
    CZamowienie2 w;
    w.windowMode = c.mode;
    w.abandonSeconds = c.seconds;
    EXPECT_EQ(w.DialogAutoCloseTime(), c.value) << c.mode << " " << c.seconds;
  }
}

TEST(WindowServicesHelpers, TheIdleMarkWaitsForAStartedProgramToEnd) {
  CZamowienie2 w;
  w.MarkIdleStart(0);
  EXPECT_NE(w.idleMoment, 0);
  // A program still running keeps the mark unset; one that ended sets it.
  const char* const sleeping[] = {"sleep", "5", nullptr};
  // A real child process is needed, because the mark depends on whether the program with this
  // process number has ended.
  const int running = HostSpawnProgramV(1, "/bin/sleep", sleeping);
  ASSERT_GT(running, 0);
  w.idleMoment = 0;
  w.startedProgram = running;
  w.MarkIdleStart(1);
  EXPECT_EQ(w.idleMoment, 0);
  kill(running, SIGKILL);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The end of a killed process is not seen at once, so the mark is tried again every 5 ms. After
  // 10 seconds the loop gives up and the check below fails.
  while (w.idleMoment == 0 && std::chrono::steady_clock::now() < until) {
    w.MarkIdleStart(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_NE(w.idleMoment, 0);
  EXPECT_EQ(w.startedProgram, 0);
  // A program ended by a signal reports 128 plus the signal number, here 128 + 9 = 137. A process
  // number that was never started gives -1.
  EXPECT_EQ(HostProgramExitCode(running), 128 + SIGKILL);
  EXPECT_EQ(HostProgramExitCode(123456789), -1);
}

TEST_F(WindowServicesTest, TicketsOfAProductCarryTheOrdersNumberAndTexts) {
  CTowaryGastro catalogue;
  LoadWorldCatalogue(catalogue, {{5, 10.0}});
  CZamowienie2 w;
  w.orderNumber = 12;
  std::memcpy(w.opis, "Urodziny", 8);
  std::memcpy(w.orderLabel, "VIP", 3);
  // The quantity is in thousandths, so 3000 is three units. Flag 0x4000 then gives one ticket for
  // the whole line and 0x8000 gives 3000 / 1000 = 3.
  OrderItemRecord line = Line("bilet", 5, 3000, 10 * M);
  EXPECT_EQ(TicketCopiesOfLine(line), 0) << "no ticket flags";
  line.Status3 = 0x4000;
  EXPECT_EQ(TicketCopiesOfLine(line), 1);
  line.Status3 = 0x8000;
  EXPECT_EQ(TicketCopiesOfLine(line), 3) << "one a whole unit";
  // The count of issued forms starts afresh here, so the 0 and the 1 below belong to the calls of
  // this test alone.
  HostTestIssuedForms(1);
  // Cancelled on the pad, or a product the host does not have: nothing.
  HostTestQueueNumberPad(-1);
  w.IssueItemTickets(3, 5, 0);
  HostTestQueueNumberPad(2);
  w.IssueItemTickets(3, 99, 0);
  EXPECT_EQ(HostTestIssuedForms(0), 0);
  HostTestQueueNumberPad(2);
  w.IssueItemTickets(3, 5, 0);
  ASSERT_EQ(HostTestIssuedForms(0), 1);
  int registerId = 0, copies = 0;
  const auto* record = static_cast<const char*>(HostTestLastIssuedForm(&registerId, &copies));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(registerId, 177);
  EXPECT_EQ(copies, 2);
  // The texts are read at fixed byte places of the issued record, so a change of its layout must
  // be followed here. Order number 12 appears twice, padded to four digits after "#" and plain.
  EXPECT_STREQ(record + 1451, "#0012");
  EXPECT_STREQ(record + 1484, "12");
  EXPECT_STREQ(record + 2115, "Urodziny");
  EXPECT_STREQ(record + 2326, "VIP");
  RemoveCatalogueHooks();
}

TEST_F(WindowServicesTest, ClockClipboardAndKitchenPreviewFromTheWindow) {
  CZamowienie2 w;
  LogIn(w);
  // The clock shows the watchdog's display.
  const int before = HostTestWidgetCounts(2);
  EXPECT_EQ(w.HandleEvent(kCmdClock, dialogs::kCommand), dialogs::kHandled);
  EXPECT_EQ(HostTestWidgetCounts(2), before + 1);
  EXPECT_TRUE(w.watchDog.Active());
  // Ctrl+V types what the clipboard holds, nothing when it is empty.
  HostTestTypedText(1);
  // 0x0016 is the control code of Ctrl+V. The typed text is compared only after the second press,
  // so it also shows that the empty clipboard added nothing.
  HostTestSetClipboardText("2*PIZ1");
  EXPECT_EQ(w.HandleEvent(0x0016, dialogs::kCommand), dialogs::kHandled);
  HostTestSetClipboardText(nullptr);
  EXPECT_EQ(w.HandleEvent(0x0016, dialogs::kCommand), dialogs::kHandled);
  EXPECT_STREQ(HostTestTypedText(1), "2*PIZ1");
  // The kitchen preview runs under the window's veil and shows it again.
  const int veils = HostTestWidgetCounts(1);
  // The preview answers kShowData where the other commands here answer kHandled. The widget
  // counters only grow, so the test compares them with the value taken just before.
  EXPECT_EQ(w.HandleEvent(kCmdKitchenPreview, dialogs::kCommand), dialogs::kShowData);
  EXPECT_EQ(HostTestWidgetCounts(1), veils + 1);
  EXPECT_EQ(HostTestWidgetCounts(0), 0);
}

TEST_F(WindowServicesTest, TheWindowsClockShowsTheHostsTime) {
  const std::filesystem::path pictures = folder_ / "pictures";
  std::filesystem::create_directories(pictures);
  HostTestSetPictureFolder(pictures.c_str());
  ASSERT_EQ(HostTestFixClockAt("2026-12-18", "09:41:00"), 0);
  StoreOrder(1);
  // The expected caption is split into separate literals because a hex escape takes every hex
  // digit after it: "\x01c" in one piece would be the single character 0x1C.
  EXPECT_EQ(Open(1, "expect-text 17856 \"\x01" "c\x01" "09:41\"\npng clock.png\nkey Esc\n"), kOpenRan);
  // The clock and the picture folder are given back before the first check on the picture, so a
  // failed ASSERT cannot leave them set for later tests.
  HostTestReleaseClock(0);
  HostTestSetPictureFolder(nullptr);
  EXPECT_EQ(Failures(), "");
  // Its face (cells 84-99 of rows 0-1) is light with dark digits.
  const platform::Image shot = platform::LoadPicture((pictures / "clock.png").string());
  ASSERT_EQ(shot.Width(), 900);
  int face = 0, ink = 0;
  // The area is drawn in by 2 pixels to miss the border: x 758 to 897 and y 28 to 63, 140 * 36 =
  // 5040 pixels. The limits of 1000 and 50 are low enough to allow for another font.
  for (int y = 26 + 2; y < 26 + 38; ++y)
    for (int x = 84 * 9 + 2; x < 100 * 9 - 2; ++x) {
      const COLORREF c = shot.Pixel(x, y);
      if (c == RGB(0xF0, 0xF0, 0xF0)) ++face;
      // A pixel counts as ink only when red, green and blue are all below 0x60, so a strongly
      // coloured pixel is not taken for a dark digit.
      if ((c & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && ((c >> 16) & 0xFF) < 0x60) ++ink;
    }
  EXPECT_GT(face, 1000);
  EXPECT_GT(ink, 50);
}

// Index -1 asks for the number of groups, and the valid indexes end one below it, so asking for
// the group at that number gives 0. The slot call must report the same count.
TEST_F(WindowServicesTest, PhraseDialogListsGroupNamesWithoutTheirStateCharacter) {
  Wiadomosc dialog("WYRAZY_W18.INI", "Grupa%d", "Wyraz%d");
  dialog.Dictionary().SetGroupName(1, "Dodatki");
  EXPECT_EQ(dialog.HandleEvent30(-1, 0), kDictionaryGroups);
  EXPECT_STREQ(reinterpret_cast<const char*>(dialog.HandleEvent30(1, 0)), "Dodatki");
  EXPECT_EQ(dialog.HandleEvent30(kDictionaryGroups, 0), 0);
  EXPECT_EQ(dialog.HandleSlot(Wiadomosc::kGroupNamesSlot, -1, 0), kDictionaryGroups);
}

}  // namespace
}  // namespace mesora::test
