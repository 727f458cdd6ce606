// The table modes of the working screen, driven through its dialog: the
// waiter picks a mode, taps tables, and the orders change as the mode says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "floor_helpers.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/closing_journal.h"
#include "module/orders/rachunki.h"
#include "module/operators/kelner.h"
#include "module/core/migration.h"
#include "module/core/opcje.h"
#include "module/floor/main_view.h"
#include "module/floor/reservations_list.h"
#include "module/floor/rezerwacje.h"
#include "module/floor/stoliki.h"
#include "module/floor/table_modes.h"
#include "module/orders/id_dok_zamowienia.h"
#include "module/orders/order_window_opener.h"
#include "module/orders/tests/order_fixture.h"

namespace mesora::test {
namespace {

// Control numbers of the table buttons, consecutive in the order of the slots given in SetUp: slot
// 1 holds table 5, so a script's "click 17665" taps table 5. The numbers mean a table only while
// the working screen is in front. In the operators' list, 17667 is a row of that list.
constexpr int kTable5 = 17665, kTable6 = 17666, kTable7 = 17667;

// A table of hall 1, the hall that Run shows. Fields not set here stay zero through the empty
// initializer, and the narrowing casts are explicit because the record holds 16-bit numbers.
TableRecord Table(int table, int slot) {
  TableRecord r{};
  r.hall = 1;
  r.table = static_cast<int16_t>(table);
  r.slot = static_cast<int16_t>(slot);
  r.appearance = 2;
  r.seats = 4;
  return r;
}

// Each test stores orders, runs the working screen over a text script through Run, then reads the
// files back with Stored and Lines, the messages with Boxes and the locks with FreeForOthers.
// Scripts and stored files outlive a single Run, so a test that loops over cases has to clear the
// boxes, and either leave its orders unchanged or drop them before storing the same ident again.
class TableModes : public OrderDialogTest {
 protected:
  void SetUp() override {
    // The base fixture goes first, since everything below writes records into the environment it
    // prepares. TearDown undoes the steps in reverse, with the base last.
    OrderDialogTest::SetUp();
    InstallRecordMigration();
    SaveWaiter(1, 0);
    SaveWaiter(2, 0);
    StoreTables({Table(5, 1), Table(6, 2), Table(7, 3)});
    // Tables 5 and 6 are the first waiter's; 7 is nobody's.
    CStoliki s;
    ASSERT_GT(s.Refresh(1), 0);
    // The owner is set on the loaded tables in memory and reaches the file only through
    // SaveOperatorTables, called for operator 1. Number 0 means that no waiter has the table,
    // which the tests of table rights rely on for table 7.
    for (int k = 0; k < s.tableCount; ++k) s.tables[k].number = s.tables[k].table != 7 ? 1 : 0;
    s.operatorNumber = 1;
    ASSERT_EQ(s.SaveOperatorTables(), 1);
  }
  void TearDown() override {
    // The hall is held outside the view object, so it would carry over into the next test if it
    // were not put back to 0.
    MainViewHall() = 0;
    RemoveRecordMigration();
    OrderDialogTest::TearDown();
  }
  // Writes waiter n with the name "Kelner n" and an identifier of four equal digits, such as 1111
  // for waiter 1. The first two rights words are full, so a test varies only the third. Calling it
  // again for the same number replaces the rights, as the test of other waiters' orders does for
  // each case. The ASSERT inside leaves only this helper, not the calling test.
  static void SaveWaiter(int number, uint16_t furtherRights) {
    CKelner k;
    WaiterRecord w{};
    w.number = static_cast<int16_t>(number);
    w.type = kOperatorWaiter;
    std::snprintf(w.name, sizeof w.name, "Kelner %d", number);
    std::snprintf(w.identifier, sizeof w.identifier, "%d%d%d%d", number, number, number, number);
    w.rights[0] = 0xFFFF;
    w.rights[1] = 0xFFFF;
    w.rights[2] = furtherRights;
    ASSERT_EQ(k.SaveOperator(&w), 0);
  }
  // An open order's header in hall 1. The order number is the ident's last three digits, so 1101
  // gets 101. Amounts are in ten-thousandths: 100000 stands for 10.00.
  static OrderHeaderRecord Bill(int ident, int table, int waiter, double value) {
    OrderHeaderRecord h{};
    h.IdentDok = ident;
    h.NrZamowienia = static_cast<int16_t>(ident % 1000);
    h.NrSali = 1;
    h.NrStolika = static_cast<int16_t>(table);
    h.NrOperatora = static_cast<int16_t>(waiter);
    h.Wartosc = value;
    h.StatusZam = 0x1;
    std::strcpy(h.DataOtwarcia, "26.12.19");
    std::strcpy(h.GodzOtwarcia, "12:00:00");
    return h;
  }
  // An order of items numbered as given, in sets as given (list 0).
  void StoreOrder(int ident, int table, int waiter, const std::vector<std::pair<int, int>>& itemsAndSets) {
    // Builds one line per pair, the first number being the item and the second its set, with 0 for
    // no set. The header's value follows the count: three pairs give 300000, that is 30.00. A test
    // that needs another value or status rewrites the stored header afterwards.
    std::vector<OrderItemRecord> lines;
    for (auto [item, set] : itemsAndSets) {
      OrderItemRecord l = Line("Zupa", 3, 1000, 100000);
      l.NrTowaru = static_cast<int16_t>(item);
      l.NrZestawu = static_cast<int16_t>(set);
      l.NrStolika = static_cast<int16_t>(table);
      l.NrSali = 1;
      lines.push_back(l);
    }
    StoreLines(ident, lines);
    AppendHeader(Bill(ident, table, waiter, 100000.0 * double(lines.size())));
  }
  static std::vector<OrderItemRecord> Lines(int ident) { return StoredLines(ident); }
  // Reads the headers anew on each call, so the result shows what is in the file now. The pointer
  // goes into stored_ and dies with the next call to Stored; keep it only as long as no other
  // order is looked up. Null means that no header has this ident.
  const OrderHeaderRecord* Stored(int ident) {
    stored_ = StoredHeaders();
    for (const auto& h : stored_)
      if (h.IdentDok == ident) return &h;
    return nullptr;
  }
  // The working screen for the first waiter over the script; the dialog
  // failures.
  std::string Run(CGlowneOkno& view, const std::string& script) {
    HostTestSetDialogScript(nullptr);  // nothing left over from a run before
    // The added last step closes the view with 17409, so that Run comes back even when the test's
    // own steps leave it open. The script has to be set before view.Run, which works through it.
    EXPECT_EQ(HostTestSetDialogScript((script + "end 17409\n").c_str()), 0);
    view.operatorIndex = 1;
    view.viewHall = 1;
    view.Run();
    // An empty string means that every expectation in the script held; that is why most tests
    // compare Run's result with "".
    return HostTestDialogFailures(0);
  }
  // Messages in the order they were shown. Tests take the first for a refusal that comes before
  // anything else, and the last where a question such as the join's precedes it.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (int i = 0; i < HostTestBoxCount(0); ++i) out.push_back(BoxText(i));
    return out;
  }
  // Whether another station can lock the bill now (no lock of ours left).
  static bool FreeForOthers(int ident) {
    // Takes on another station's name, tries the lock, gives back whatever it took and returns to
    // KASA1. The result has to be kept before the unlocking, and the name restored before
    // returning, or the rest of the test would run as KASA3.
    HostTestSetComputerName("KASA3");
    CIdDokZamowienia other;
    const bool free = other.ZablokujRekord(ident, nullptr, nullptr) == 0;
    CRachunki bills;
    bills.UnlockBillRecords();
    HostTestSetComputerName("KASA1");
    return free;
  }
  // The script's check of the mode caption (scripts are UTF-8).
  static std::string Caption(int mode) {
    // Only the modes whose captions are checked through this helper are listed; at() throws for
    // any other, so a test that checks a new mode needs an entry here.
    static const std::map<int, const char*> kCaptions = {
        {1, "Zamówienie"}, {2, "Zamiana stolików"}, {3, "Łączenie stolików"}, {4, "Transfer operatora"},
        {10, "Ustawienie limitu kwoty zamówienia"}, {15, "Rezerwacja"}};
    // The backslashes are doubled so that the script receives the escape as text and decodes it
    // itself, instead of getting raw control characters.
    return std::string("expect-text 17416 \"\\x01c\\x01") + kCaptions.at(mode) + "\"\n";
  }
  // Keeps the headers alive behind the pointer that Stored returns.
  std::vector<OrderHeaderRecord> stored_;
};

TEST_F(TableModes, ChoosingAModeShowsItsCaptionAndHintAndResetsTheFirstTap) {
  CGlowneOkno view;
  // Commands go straight to HandleViewCommand here, with no dialog running. The third field tells
  // whether the mode forgets a first table tapped earlier.
  struct Case {
    int command, mode;
    bool resetsSource;
  };
  const Case cases[] = {{16642, 1, false}, {16643, 2, true},  {16644, 3, true},  {16645, 4, true},
                        {16646, 5, true},  {16647, 6, false}, {16648, 7, false}, {16652, 8, false},
                        {16656, 12, false}, {16658, 14, false}, {16721, 15, true}, {17929, 0, false},
                        {17934, 0, false}};
  for (const Case& c : cases) {
    // Set before each command, so that a mode which resets the first tap is told apart from one
    // that leaves it: 16643 must bring it to 0, while 16647 must keep the 1.
    view.sourceChosen = 1;
    EXPECT_EQ(HandleViewCommand(&view, c.command), kTableRedraw) << c.command;
    EXPECT_EQ(view.mode, c.mode) << c.command;
    EXPECT_EQ(view.sourceChosen, c.resetsSource ? 0 : 1) << c.command;
  }
  // An unknown mode number gets a fallback caption instead of reading past the table. The literal
  // is split after \x01 because a hex escape takes every hex digit that follows: "\x01c" would be
  // the single character 0x1C.
  EXPECT_STREQ(CGlowneOkno::ModeCaption(99), "\x01" "c\x01Nieznany tryb działania"_mz);
  EXPECT_STREQ(TableModeInfoOf(ModeLimit).hint, "Wskaż stolik w celu ustalenia limitu"_mz);
  EXPECT_EQ(TableModeInfoOf(ModeRemoveFinished).rightBit, 15);
  // A table button is not a mode command; this result lets the caller tell a tap from a command.
  EXPECT_EQ(HandleViewCommand(&view, kTable5), kNotViewCommand);
  // Removing finished orders needs them kept on the tables.
  view.mode = 1;
  // With the 0x0004 bit clear the command is refused with a message and the mode stays at 1. With
  // the bit set, the same command is accepted and switches the mode.
  view.options.Data().global.restaurantOptions = 0;
  EXPECT_EQ(HandleViewCommand(&view, 16657), -2);
  EXPECT_EQ(view.mode, 1);
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_NE(BoxText(0).find("Rachunki zakończone nie są pozostawiane."), std::string::npos);
  view.options.Data().global.restaurantOptions = 0x0004;
  EXPECT_EQ(HandleViewCommand(&view, 16657), kTableRedraw);
  EXPECT_EQ(view.mode, ModeRemoveFinished);
}

TEST_F(TableModes, MoveNeedsABillOnTheFirstTableThenMovesItAndFallsBack) {
  StoreOrder(101, 5, 1, {{1, 0}});
  // The caption check at the script's end shows that a refused tap leaves the move mode on, so the
  // waiter can tap another table at once.
  CGlowneOkno view;
  // Table 6 has no bill: nothing is chosen.
  EXPECT_EQ(Run(view, "click 16643\nclick 17666\n" + Caption(2)), "");
  EXPECT_EQ(view.sourceChosen, 0);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Na stoliku 6 nie otwarto\njeszcze żadnego rachunku!"}));
  HostTestClearBoxes(0);
  CGlowneOkno again;
  // The hint changes to the target table after the first tap, which proves that the source was
  // taken before the second tap is made. After the move the caption is back at mode 1.
  EXPECT_EQ(Run(again, "click 16643\nclick 17665\nexpect-text 17417 \"\\x01c\\x01Wybierz docelowy stolik\"\n"
                       "click 17666\n" + Caption(1)),
            "");
  ASSERT_NE(Stored(101), nullptr);
  EXPECT_EQ(+Stored(101)->NrStolika, 6);
  EXPECT_TRUE(FreeForOthers(101));
}

TEST_F(TableModes, JoinAppendsTheLinesNumberedAfterTheTargetsAndRemovesTheJoined) {
  // The joined order has items 1 and 2 in set 1; the target already uses items up to 3 and sets up
  // to 2. Adding those maxima gives the joined lines items 4 and 5 in set 3, so no number of the
  // target is used twice.
  StoreOrder(201, 5, 1, {{1, 1}, {2, 1}});
  StoreOrder(202, 6, 1, {{1, 1}, {2, 2}, {3, 2}});
  // The join asks before it goes on, so the answer must be queued before the view runs.
  HostTestQueueAnswer(0x5009);
  CGlowneOkno view;
  EXPECT_EQ(Run(view, "click 16644\nclick 17665\nclick 17666\n" + Caption(1)), "");
  EXPECT_EQ(Stored(201), nullptr);
  ASSERT_NE(Stored(202), nullptr);
  std::vector<std::pair<int, int>> numbers;
  // The unary plus turns the packed record's fields into plain int values, so no reference is
  // bound to a field that may be unaligned.
  for (const auto& l : Lines(202)) numbers.emplace_back(+l.NrTowaru, +l.NrZestawu);
  EXPECT_EQ(numbers, (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 3}}));
  EXPECT_TRUE(Lines(201).empty());
  EXPECT_TRUE(FreeForOthers(202));
}

TEST_F(TableModes, JoinIntoItselfIsRefused) {
  StoreOrder(301, 5, 1, {{1, 0}});
  HostTestQueueAnswer(0x5009);
  CGlowneOkno view;
  EXPECT_EQ(Run(view, "click 16644\nclick 17665\nclick 17665\n" + Caption(3)), "");
  const std::vector<std::string> boxes = Boxes();
  // The first box is the join's question, the second the refusal. The caption still shows mode 3,
  // and the order keeps its single line instead of being doubled or removed.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], "Nie można przesuwać lub łączyć\ntego samego rachunku");
  EXPECT_EQ(Lines(301).size(), 1u);
}

TEST_F(TableModes, AFailedSaveOfTheTargetKeepsBothOrdersWhole) {
  StoreOrder(401, 5, 1, {{1, 0}, {2, 0}});
  StoreOrder(402, 6, 1, {{1, 0}});
  HostTestQueueAnswer(0x5009);
  // Switched on after both orders are stored, so that storing them is not hit, and off again
  // before the checks, because FreeForOthers works on the bill files too.
  HostTestInjectFailures(2, 1);
  CGlowneOkno view;
  Run(view, "click 16644\nclick 17665\nclick 17666\n");
  HostTestInjectFailures(2, 0);
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back(), "Nie udało się połączyć rachunków.\nOba rachunki pozostały bez zmian.");
  EXPECT_NE(Stored(401), nullptr);
  // Different line counts make a half-done join visible: 3 lines in 402 would mean that lines were
  // added without the rest of the join, and none in 401 that they were lost.
  EXPECT_EQ(Lines(401).size(), 2u);
  EXPECT_EQ(Lines(402).size(), 1u);
  EXPECT_TRUE(FreeForOthers(401));
  EXPECT_TRUE(FreeForOthers(402));
}

TEST_F(TableModes, JoinWithAnOrderHeldByAnotherStationIsRefusedNamingItAndLeavesNoLocks) {
  StoreOrder(501, 5, 1, {{1, 0}});
  StoreOrder(502, 6, 1, {{1, 0}});
  // The lock belongs to this object, so it has to live until the view has run. Held is asserted
  // first, because without the foreign lock the join would simply succeed and the test would say
  // nothing.
  OrderHeldElsewhere other(502, "KASA2");
  ASSERT_TRUE(other.Held());
  HostTestQueueAnswer(0x5009);
  CGlowneOkno view;
  EXPECT_EQ(Run(view, "click 16644\nclick 17665\nclick 17666\n" + Caption(3)), "");
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[1].find("gdy edytuje je inny użytkownik\n(KASA2"), std::string::npos) << boxes[1];
  // Only 501 is tried: 502 is still held by the other station here. The order locked first must be
  // released when the second cannot be locked.
  EXPECT_TRUE(FreeForOthers(501));
  EXPECT_EQ(Lines(501).size(), 1u);
  EXPECT_EQ(Lines(502).size(), 1u);
}

TEST_F(TableModes, ABillWhoseClosingWasCutShortIsNeitherMovedJoinedHandedOverNorChanged) {
  const std::string refused = "Zamknięcie tego rachunku nie zostało dokończone";
  // The scripts for persons, limit and customer type nothing, since the refusal has to come before
  // the mode asks for its value.
  struct Case {
    const char* what;
    std::string script;
    int owned;  // the bill whose closing was cut short
  } cases[] = {
      {"move", "click 16643\nclick 17665\nclick 17666\n", 601},
      {"join of it", "click 16644\nclick 17665\nclick 17666\n", 601},
      {"join into it", "click 16644\nclick 17665\nclick 17666\n", 602},
      {"transfer", "click 16645\nclick 17665\n", 601},
      {"persons", "click 16655\nclick 17665\n", 601},
      {"limit", "click 16654\nclick 17665\n", 601},
      {"customer", "click 16656\nclick 17665\n", 601},
  };
  // Stored once for all cases, because each case must leave both orders exactly as they were; a
  // change made by one case would also show in the following ones.
  StoreOrder(601, 5, 1, {{1, 0}});
  StoreOrder(602, 6, 1, {{1, 0}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClosingJournal journal = ClosingCutAfterTheCharge(c.owned);
    HostTestClearBoxes(0);
    if (c.script.rfind("click 16644", 0) == 0) HostTestQueueAnswer(0x5009);  // the join's question
    CGlowneOkno view;
    Run(view, c.script);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    // rfind from position 0 tests the beginning only, so the message may go on after this
    // sentence. The last box is taken because a join has its question before it.
    EXPECT_EQ(boxes.back().rfind(refused, 0), 0u) << boxes.back();
    ASSERT_NE(Stored(601), nullptr);
    ASSERT_NE(Stored(602), nullptr);
    EXPECT_EQ(+Stored(601)->NrStolika, 5);
    EXPECT_EQ(+Stored(601)->NrOperatora, 1);
    EXPECT_EQ(+Stored(601)->IloscOsob, 0);
    EXPECT_EQ(+Stored(601)->IdentKon, 0);
    EXPECT_EQ(Lines(601).size(), 1u);
    EXPECT_EQ(Lines(602).size(), 1u);
    EXPECT_TRUE(FreeForOthers(601));
    EXPECT_TRUE(FreeForOthers(602));
    // Ends the interrupted closing before the next case. Otherwise the third case, which
    // interrupts 602, could be refused because of 601 left over from the second.
    ASSERT_TRUE(journal.Finish());
  }
}

TEST_F(TableModes, ALimitIsNoneOrAtLeastTheOrdersValue) {
  // The typed text is in whole units and the stored limit in ten-thousandths: "100.00" becomes
  // 1000000. A limit of 0 means none and is accepted though it is below the order's value; "50.00"
  // is below 80.00 and leaves the stored limit at 0.
  struct Case {
    const char* typed;
    double stored;
    bool refused;
  };
  const Case cases[] = {{"0", 0, false}, {"50.00", 0, true}, {"100.00", 1000000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    HostTestClearBoxes(0);
    StoreOrder(601, 5, 1, {{1, 0}});
    // The order is worth 80.00.
    CRachunki bills;
    ASSERT_EQ(bills.OtworzPlikRachunkow(GASTRO_RACHUNKI), 0);
    const int at = bills.FindBillByIdent(601);
    ASSERT_GE(at, 0);
    // StoreOrder gave the bill the value of one line, 10.00, which would let 50.00 through. The
    // value is changed in the current record that the search has loaded, then saved and the file
    // closed before the view reads it.
    CRachunki::Current()->Wartosc = 800000;
    ASSERT_EQ(bills.ZapiszRekordRachunku(at), 0);
    bills.ZamknijPlikRachunkow();
    CGlowneOkno view;
    // The caption is mode 1 for the refused amount too: a wrong limit ends the input, and the
    // waiter has to choose the mode again.
    EXPECT_EQ(Run(view, std::string("click 16654\nclick 17665\ntype \"") + c.typed + "\"\n" + Caption(1)), "");
    ASSERT_NE(Stored(601), nullptr);
    EXPECT_DOUBLE_EQ(Stored(601)->LimitKwoty, c.stored);
    EXPECT_EQ(HostTestBoxCount(0), c.refused ? 1 : 0);
    if (c.refused) {
      EXPECT_EQ(BoxText(0), "Limit musi być większy niż obecna wartość zamówienia");
    }
    EXPECT_TRUE(FreeForOthers(601));
    // Removes the bill so that the next case can store 601 anew, without the limit from this one.
    CRachunki drop;
    ASSERT_EQ(drop.OtworzPlikRachunkow(GASTRO_RACHUNKI), 0);
    drop.UsunRekordRachunku(601);
    drop.ZamknijPlikRachunkow();
  }
}

TEST_F(TableModes, OnlyClosedBillsAndReservationsWorkOnAnotherWaitersTable) {
  struct Case {
    int command;
    const char* steps;  // what the mode's own screen is given
    bool refused;
  };
  // Refused modes open no screen of their own, so they are given no steps; the two allowed ones
  // open one, which Esc leaves.
  const Case cases[] = {
      {16652, "key Esc\n", false}, {16721, "key Esc\n", false}, {16642, "", true},
      {16645, "", true},           {16654, "", true},           {16643, "", true},
  };
  StoreOrder(701, 7, 2, {{1, 0}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    HostTestClearBoxes(0);
    CGlowneOkno view;
    const int mode = TableModeOfCommand(c.command);
    // A refusal keeps the chosen mode, so that another table can be tapped, while an allowed mode
    // falls back to 1 once its screen is left. For 16654 refused, the caption is that of mode 10.
    EXPECT_EQ(Run(view, "click " + std::to_string(c.command) + "\nclick 17667\n" + c.steps +
                            Caption(c.refused ? mode : 1)),
              "");
    const std::vector<std::string> boxes = Boxes();
    const bool told = !boxes.empty() && boxes[0] == "Nie masz uprawnień\ndo obsługi tego stolika!";
    EXPECT_EQ(told, c.refused);
  }
}

TEST_F(TableModes, AnotherWaitersOrderNeedsItsRightBit) {
  struct Case {
    int command;
    uint16_t rights;
    bool refused;
  };
  // Modes need different bits of the third rights word: kRightMoveOthers alone does not let the
  // waiter set the persons of another's order, while kRightActOnOthers does.
  const Case cases[] = {
      {16645, 0, true},      {16645, kRightActOnOthers, false}, {16654, 0, true},
      {16654, kRightActOnOthers, false}, {16655, kRightMoveOthers, true}, {16655, kRightActOnOthers, false},
  };
  // Table 5 belongs to waiter 1, so the check of the table passes and only the order's owner,
  // waiter 2, can cause the refusal.
  StoreOrder(801, 5, 2, {{1, 0}});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + "/" + std::to_string(c.rights));
    HostTestClearBoxes(0);
    // The rights are rewritten before the view is created, so that each case starts with its own.
    SaveWaiter(1, c.rights);
    CGlowneOkno view;
    // The mode's own input is cancelled where it is reached.
    Run(view, "click " + std::to_string(c.command) + "\nclick 17665\nkey Esc\n");
    const std::vector<std::string> boxes = Boxes();
    const bool told = !boxes.empty() && boxes[0] == "To zamówienie zostało utworzone\nprzez innego operatora!";
    EXPECT_EQ(told, c.refused);
    EXPECT_TRUE(FreeForOthers(801));
    ASSERT_NE(Stored(801), nullptr);
    // Holds for the permitted transfer too, because Esc leaves the operators' list without a
    // choice.
    EXPECT_EQ(+Stored(801)->NrOperatora, 2);
  }
}

TEST_F(TableModes, ADishCarriedMarksTheBillOrTakesAFinishedOneAway) {
  struct Case {
    uint32_t status;
    bool kept;
    uint32_t after;
  };
  // Carrying the dish adds 0x80 and keeps the other bits: 0x1 becomes 0x81 and 0x41 becomes 0xC1.
  // With 0x8000 also set the order is finished, so it leaves the open bills instead of being
  // marked.
  const Case cases[] = {{0x1, true, 0x81}, {0x41, true, 0xC1}, {0x8041, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    StoreOrder(901, 5, 1, {{1, 0}});
    CRachunki bills;
    ASSERT_EQ(bills.OtworzPlikRachunkow(GASTRO_RACHUNKI), 0);
    const int at = bills.FindBillByIdent(901);
    ASSERT_GE(at, 0);
    CRachunki::Current()->StatusZam = c.status;
    ASSERT_EQ(bills.ZapiszRekordRachunku(at), 0);
    bills.ZamknijPlikRachunkow();
    CGlowneOkno view;
    EXPECT_EQ(Run(view, "click 16653\nclick 17665\n" + Caption(1)), "");
    const OrderHeaderRecord* h = Stored(901);
    EXPECT_EQ(h != nullptr, c.kept);
    // A bill that was kept has to be dropped by hand before the next case stores 901 again; one
    // taken away needs nothing.
    if (h) {
      EXPECT_EQ(h->StatusZam, c.after);
      EXPECT_TRUE(FreeForOthers(901));
      CRachunki drop;
      ASSERT_EQ(drop.OtworzPlikRachunkow(GASTRO_RACHUNKI), 0);
      drop.UsunRekordRachunku(901);
      drop.ZamknijPlikRachunkow();
    }
  }
}

TEST_F(TableModes, AFinishedBillWhoseClosingWasCutShortIsNotTakenAway) {
  // Finished and ready, as its closing left it when it was cut off after
  // the charge: neither the dish carried nor the removal of finished bills
  // takes it off the open bills; the waiter is told why.
  struct Case {
    const char* what;
    const char* script;
  } cases[] = {{"dish carried", "click 16653\nclick 17665\n"}, {"finished removed", "click 16657\nclick 17665\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreOrder(951, 5, 1, {{1, 0}});
    {
      // The block closes the bill file and ends this object before the interrupted closing is set
      // up on the same bill.
      CRachunki bills;
      ASSERT_EQ(bills.OtworzPlikRachunkow(GASTRO_RACHUNKI), 0);
      const int at = bills.FindBillByIdent(951);
      ASSERT_GE(at, 0);
      CRachunki::Current()->StatusZam = 0x8041;
      ASSERT_EQ(bills.ZapiszRekordRachunku(at), 0);
      bills.ZamknijPlikRachunkow();
    }
    ClosingJournal journal = ClosingCutAfterTheCharge(951);
    HostTestClearBoxes(0);
    CGlowneOkno view;
    view.options.Data().global.restaurantOptions |= 0x0004;  // finished bills stay on their tables
    Run(view, c.script);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().rfind("Zamknięcie tego rachunku nie zostało dokończone", 0), 0u) << boxes.back();
    const OrderHeaderRecord* h = Stored(951);
    ASSERT_NE(h, nullptr);
    // The whole status is compared: a refused dish must not even add its 0x80 to the bill.
    EXPECT_EQ(h->StatusZam, 0x8041u);
    EXPECT_EQ(Lines(951).size(), 1u);
    EXPECT_TRUE(FreeForOthers(951));
    // Finished, the closing gives the bill back: now it goes.
    ASSERT_TRUE(journal.Finish());
    HostTestClearBoxes(0);
    CGlowneOkno again;
    again.options.Data().global.restaurantOptions |= 0x0004;
    Run(again, c.script);
    EXPECT_EQ(Stored(951), nullptr);
  }
}

TEST_F(TableModes, AReservationTapAcknowledgesADueNoticeBeforeItOpensTheList) {
  // The clock stands at the reservation's start, which makes its notice due when the table is
  // tapped.
  ASSERT_EQ(HostTestFixClockAt("26.12.19", "12:00:00"), 0);
  ASSERT_EQ(AddReservationNumbered("26.12.19", "12:00", "26.12.19", "13:00", "Kowalski", 1, 5, 1, 12, 1, nullptr,
                                   nullptr, nullptr),
            0);
  CGlowneOkno view;
  // The first tap takes the notice, the second opens the list (left at once).
  EXPECT_EQ(Run(view, "click 16721\nclick 17665\n" + Caption(15) + "click 17665\nkey Esc\n" + Caption(1)), "");
  CListaRezerwacji list;
  list.dateMode = 0;
  ASSERT_EQ(list.LoadList(), 1);
  // Read from the stored list and not from the view, so the acknowledgement is known to have been
  // saved.
  EXPECT_EQ(+list.items[0].noticed, 1);
}

TEST_F(TableModes, PersonsAndTheCustomerAreWrittenIntoTheChosenBill) {
  StoreOrder(1001, 5, 1, {{1, 0}});
  // The contractor is laid out by hand as a raw record, zeroed first so that the text is
  // terminated. memcpy puts the number at its offset without relying on the buffer's alignment.
  std::vector<uint8_t> contractor(2048, 0);
  std::strcpy(reinterpret_cast<char*>(contractor.data()) + 36, "KOWAL");
  const int32_t account = 7;
  std::memcpy(contractor.data() + 1532, &account, 4);
  ASSERT_EQ(HostTestPutContractor(7, contractor.data(), 2048), 0);
  // Both answers wait for the dialogs that ask for them, the number pad in the first mode and the
  // contractor choice in the second, so they must be set before Run.
  HostTestQueueNumberPad(6);
  HostTestScriptContractorChoice(7);
  CGlowneOkno view;
  EXPECT_EQ(Run(view, "click 16655\nclick 17665\n" + Caption(1) + "click 16656\nclick 17665\n" + Caption(1)), "");
  const OrderHeaderRecord* h = Stored(1001);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(+h->IloscOsob, 6);
  EXPECT_STREQ(h->Opis, "KOWAL");
  EXPECT_EQ(+h->IdentKon, 7);
  EXPECT_TRUE(FreeForOthers(1001));
  // This number is kept outside the view and would otherwise remain set for later tests.
  HostContractorNumberRef() = 0;
}

TEST_F(TableModes, AWaiterPastHisReportChangesNoOrderInAnyMode) {
  StoreOrder(1101, 5, 1, {{1, 0}});
  COpcjeOgolne options;
  const int on = 1;
  options.WaiterReportDone(&on, 1);
  struct Case {
    int command;
    bool refused;
    const char* steps;  // what the mode's own screen is given
  };
  // The modes that change an order are refused; showing the closed bills changes nothing and stays
  // open to him, so only that case has a screen to leave.
  for (const Case c : {Case{16643, true, ""}, Case{16644, true, ""}, Case{16648, true, ""}, Case{16654, true, ""},
                       Case{16652, false, "key Esc\n"}}) {
    SCOPED_TRACE(c.command);
    HostTestClearBoxes(0);
    // The report was printed on another station after he logged in here.
    CGlowneOkno view;
    view.shownOperator = 1;
    const std::string failures = Run(view, "click " + std::to_string(c.command) + "\nclick 17665\n" + c.steps);
    const std::vector<std::string> boxes = Boxes();
    const bool told = !boxes.empty() && boxes[0].find("Wykonano już raport kelnera.") != std::string::npos;
    EXPECT_EQ(failures, "");
    EXPECT_EQ(told, c.refused);
    // A refused tap must not count as the first table of a move or join, or the next tap would be
    // taken for the target.
    EXPECT_EQ(view.sourceChosen, 0);
    EXPECT_TRUE(FreeForOthers(1101));
  }
}

TEST_F(TableModes, ATransferHandsTheOrderToTheWaiterChosen) {
  StoreOrder(1201, 5, 1, {{1, 0}});
  CGlowneOkno view;
  // The second row of the operators' list is the second waiter.
  EXPECT_EQ(Run(view, "click 16645\nclick 17665\nclick 17667\n" + Caption(1)), "");
  ASSERT_NE(Stored(1201), nullptr);
  EXPECT_EQ(+Stored(1201)->NrOperatora, 2);
  EXPECT_TRUE(FreeForOthers(1201));
}

// With two orders on a table each mode's order list says which of them
// it wants.
TEST_F(TableModes, EveryModesOrderListShowsItsOwnTitle) {
  StoreOrder(1301, 5, 1, {{1, 0}});
  StoreOrder(1302, 5, 1, {{1, 0}});
  StoreOrder(1303, 6, 1, {{1, 0}});
  StoreOrder(1304, 6, 1, {{1, 0}});
  // Control 0 stands for the dialog in front, so this checks which list is open at that point of
  // the script.
  auto title = [](const char* t) { return std::string("expect-text 0 \"") + t + "\"\n"; };
  const struct {
    const char* what;
    // In move and join the list opens only after both tables are tapped, so both clicks come
    // before the first title. The join needs two lists: the first row is chosen and accepted in
    // one to reach the other. Each script leaves its last list without a choice, so the orders
    // stay as they were for the next case.
    std::string script;
  } kCases[] = {
      {"move", "click 16643\nclick 17665\nclick 17666\n" + title("Wskaż rachunek przenoszony") + "end 0x5002\n"},
      {"join", "click 16644\nclick 17665\nclick 17666\n" + title("Wskaż rachunek dołączany") +
                   "choose 16640 0\nend 20481\n" + title("Wskaż rachunek docelowy") + "end 0x5002\n"},
      {"transfer", "click 16645\nclick 17665\n" + title("Wskaż rachunek transferowany") + "end 0x5002\n"},
      {"delivered", "click 16653\nclick 17665\n" + title("Wskaż rachunek dostarczony na stolik") + "end 0x5002\n"},
      {"limit", "click 16654\nclick 17665\n" + title("Wskaż rachunek w celu ustalenia limitu") + "end 0x5002\n"},
      {"persons", "click 16655\nclick 17665\n" + title("Wskaż rachunek w celu ustalenia ilości osób") + "end 0x5002\n"},
      {"customer", "click 16656\nclick 17665\n" + title("Wskaż rachunek w celu przypisania klienta") + "end 0x5002\n"},
  };
  for (const auto& c : kCases) {
    if (std::string(c.what) == "join") HostTestQueueAnswer(0x5009);  // the join's question
    CGlowneOkno view;
    EXPECT_EQ(Run(view, c.script), "") << c.what;
    HostTestClearBoxes(0);
    CRachunki bills;
    // Releases any bill locks before the next case, which taps the same tables.
    bills.UnlockBillRecords();
  }
  ASSERT_NE(Stored(1301), nullptr);
  EXPECT_EQ(+Stored(1301)->NrStolika, 5) << "every list was left without a choice";
  EXPECT_NE(Stored(1303), nullptr);
}

// "BEZ OPERATORA" in the operators' list hands the order to nobody; the
// list's exit keeps it where it was.
TEST_F(TableModes, ATransferToNoOperatorLeavesTheOrderWithoutAWaiter) {
  StoreOrder(1401, 5, 1, {{1, 0}});
  CGlowneOkno kept;
  // In the operators' list 17409 is its exit. The transfer mode stays on afterwards, and the same
  // number, added by Run, then closes the view itself.
  EXPECT_EQ(Run(kept, "click 16645\nclick 17665\nclick 17409\n" + Caption(4)), "");
  ASSERT_NE(Stored(1401), nullptr);
  EXPECT_EQ(+Stored(1401)->NrOperatora, 1);
  CGlowneOkno view;
  EXPECT_EQ(Run(view, "click 16645\nclick 17665\nexpect-state 17715 0x800 0\nclick 17715\n" + Caption(1)), "");
  ASSERT_NE(Stored(1401), nullptr);
  // Operator 0 in the header means an order without a waiter, the same value that marks a table as
  // nobody's.
  EXPECT_EQ(+Stored(1401)->NrOperatora, 0);
  EXPECT_TRUE(FreeForOthers(1401));
}

TEST_F(TableModes, JoinedLinesKeepUnnumberedItemsAndSetsAtZero) {
  OrderItemRecord lines[3] = {};
  lines[0].NrTowaru = 1, lines[0].NrZestawu = 0;
  lines[1].NrTowaru = 2, lines[1].NrZestawu = 1;
  lines[2].NrTowaru = 0, lines[2].NrZestawu = 2;
  // Three lines, items moved by 3 and sets by 2: item 1 becomes 4, set 1 becomes 3 and set 2
  // becomes 4. A 0 means no number and stays 0; shifted, it would turn an unnumbered item or set
  // into a real one.
  ShiftJoinedLines(lines, 3, 3, 2);
  EXPECT_EQ(+lines[0].NrTowaru, 4);
  EXPECT_EQ(+lines[0].NrZestawu, 0);
  EXPECT_EQ(+lines[1].NrZestawu, 3);
  EXPECT_EQ(+lines[2].NrTowaru, 0);
  EXPECT_EQ(+lines[2].NrZestawu, 4);
}

// The order and split modes open the order window, above the floor,
// through the opener the start installs: the tapped table and hall reach it.
TEST_F(TableModes, OrderAndSplitTapsOpenTheInstalledOrderWindow) {
  // Records the calls instead of opening a window, so the test sees exactly which table and hall
  // the view passes on.
  struct RecordedOpener : OrderWindowOpener {
    std::vector<std::string> calls;
    int OpenOrderWindow(int table, int hall, short*, int mode, int, int, int, CTowaryGastro*, int) override {
      calls.push_back("open " + std::to_string(table) + "/" + std::to_string(hall) + " mode " + std::to_string(mode));
      return 0;
    }
    int SplitOrder(int table, int hall, int, void*) override {
      calls.push_back("split " + std::to_string(table) + "/" + std::to_string(hall));
      return 1;
    }
  } opener;
  StoreOrder(1101, 5, 1, {{1, 0}});
  // The previous opener is kept and put back after the run, since this one is a local object and
  // the installed pointer would outlive it.
  OrderWindowOpener* before = SetOrderWindowOpener(&opener);
  CGlowneOkno view;
  EXPECT_EQ(Run(view, "click 16642\nclick 17665\nclick 16648\nclick 17665\n"), "");
  SetOrderWindowOpener(before);
  EXPECT_EQ(opener.calls, (std::vector<std::string>{"open 5/1 mode 1", "split 5/1"}));
}


// Every control of the working screen pressed by a logged-in waiter: each
// mode key shows its caption and hint, each function does its own (what it
// opens seen, then left), the keys the view keeps to itself do nothing,
// and the view is still there after each; only "Wyjście" ends it.
TEST_F(TableModes, EveryControlOfTheViewDoesItsOwnAndTheViewStays) {
  // This recorder also notes the kind, which tells the list of a hall's open orders from the order
  // of one table: the former arrives as table -1, mode 0, kind 3.
  struct RecordedOpener : OrderWindowOpener {
    std::vector<std::string> calls;
    int OpenOrderWindow(int table, int hall, short*, int mode, int, int, int kind, CTowaryGastro*, int) override {
      calls.push_back("open " + std::to_string(table) + "/" + std::to_string(hall) + " mode " +
                      std::to_string(mode) + " kind " + std::to_string(kind));
      return 0;
    }
    int SplitOrder(int, int, int, void*) override { return 1; }
  } opener;
  StoreOrder(1101, 5, 1, {{1, 0}});
  // Builds the steps for a mode key: press it, then compare the caption in 17416 and the hint in
  // 17417.
  auto mode = [](int command, const char* caption, const char* hint) {
    return "click " + std::to_string(command) + "\nexpect-text 17416 \"\\x01c\\x01" + caption +
           "\"\nexpect-text 17417 \"\\x01c\\x01" + hint + "\"\n";
  };
  struct Case {
    std::string what;
    std::string steps;
    int opened = 0;                  // the template it opens, 0 none
    std::vector<std::string> calls;  // what reached the order window
    std::string pushed;              // what reached the station (the drawer)
  };
  const std::string leave = "end 0x5002\n";
  const std::vector<Case> cases = {
      {"Zamówienie", mode(16642, "Zamówienie", "Wskaż stolik")},
      {"Kolejne zamówienie", mode(16647, "Zamówienie (kolejne)", "Wskaż stolik - kolejne zamówienie na stoliku")},
      {"Podział", mode(16648, "Podział zamówienia", "Wskaż stolik z zamówieniem do podziału")},
      {"Zamiana", mode(16643, "Zamiana stolików", "Wybierz pierwotny stolik")},
      {"Łączenie", mode(16644, "Łączenie stolików", "Wybierz stolik dołączany")},
      {"Transfer", mode(16645, "Transfer operatora", "Wskaż stolik do przekazania innemu kelnerowi")},
      {"Usuń zakończony",
       mode(16657, "Usunięcie zakończonego zamówienia", "Wskaż stolik z zakończonym zamówieniem")},
      {"Zanieś na stolik",
       mode(16653, "Dostarczenie zamówienia na stolik", "Wskaż stolik, na który zaniesiono danie")},
      {"Rachunek", mode(16646, "Rachunek", "Wskaż stolik do rozliczenia")},
      {"Limit", mode(16654, "Ustawienie limitu kwoty zamówienia", "Wskaż stolik w celu ustalenia limitu")},
      {"Il. osób",
       mode(16655, "Ustawienie ilości osób do zamówienia", "Wskaż stolik w celu wprowadzenia ilości osób")},
      {"Klient",
       mode(16656, "Przypisanie klienta do rachunku", "Wskaż stolik - przypisanie klienta do zamówienia")},
      {"Klient hotelowy", mode(16658, "Klient hotelowy", "Wskaż stolik dla gościa hotelowego")},
      {"Zamkn. na stoliku",
       mode(16652, "Rachunki zamknięte na stoliku", "Wskaż stolik do pokazania zakończonych rach.")},
      {"Rezerw", mode(16721, "Rezerwacja", "Wskaż stolik do rezerwacji")},
      {"Info: the message to the kitchen", "click 16649\n" + leave, 31846},
      {"Otwarte na sali: the hall's orders", "click 16650\n", 0, {"open -1/1 mode 0 kind 3"}},
      {"Zamkn. na sali: the hall's closed bills", "click 16651\n" + leave, 31859},
      {"Szuflada", "click 16731\n", 0, {}, "drawer;"},
      {"Wpłata", "click 16732\nexpect-text 0 \"Kwota wpłaty\"\n" + leave, 31925},
      {"Wypłata", "click 16733\nexpect-text 0 \"Kwota wypłaty\"\n" + leave, 31925},
      {"the caption and the hint", "click 17416\nclick 17417\nexpect-text 17416 \"\\x01c\\x01Zamówienie\"\n"},
      {"PIN", "click 16674\n"},
      {"the clock", "click 17856\n"},
      {"Pop and Nast on the only hall",
       "click 20736\nexpect-text 17928 \"\\x01c\\x0101\"\nclick 18688\nexpect-text 17928 \"\\x01c\\x0101\"\n"},
      {"the hall number: the hall choice", "click 17928\nexpect-text 0 \"Wybierz salę\"\n" + leave},
      {"OPERATOR: the operator choice", "click 17415\n" + leave, 32197},
      {"Esc outside a run mode", "key Esc\n"},
  };
  OrderWindowOpener* before = SetOrderWindowOpener(&opener);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    opener.calls.clear();
    HostTestClearBoxes(0);
    // Read and ignored here, as are the pushed keys on the next line, so that the reads after the
    // run speak of this case alone.
    HostTestDialogJournal(1);
    HostTestPushedKeys(1);
    CGlowneOkno view;
    // Without this bit the key for removing finished orders would show a refusal instead of its
    // mode.
    view.options.Data().global.restaurantOptions = 0x0004;  // finished orders kept on the tables
    const bool ends = c.steps == "key Esc\n";
    // The title check proves that the working screen is in front again after the function was
    // left. Esc ends the view itself, so no title could be checked after it.
    EXPECT_EQ(Run(view, c.steps + (ends ? "" : "expect-text 0 \"Obsługa sali\"\n")), "");
    const std::string journal = HostTestDialogJournal(1);
    if (c.opened) EXPECT_NE(journal.find(";" + std::to_string(c.opened) + " -2 0"), std::string::npos) << journal;
    // The view ended only at the script's end (Esc: there).
    const std::string ended = ends ? "32200 2 20482" : "32200 2 17409";
    EXPECT_NE(journal.find(ended), std::string::npos) << journal;
    // The first recorded end of the view must be the expected one. Had a control closed it earlier
    // with another result, the shorter search would match before the full one and the positions
    // would differ.
    EXPECT_EQ(journal.find("32200 2 "), journal.find(ended)) << journal;
    EXPECT_EQ(opener.calls, c.calls);
    EXPECT_EQ(HostTestPushedKeys(1), c.pushed);
    // No control may show a message box, not even those that are expected to do nothing.
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
  }
  SetOrderWindowOpener(before);
}

}  // namespace
}  // namespace mesora::test
