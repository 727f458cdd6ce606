/*
 * Drives the restaurant's main window through its public members, with real registers on disk and
 * host test hooks for the clock, dialog scripts, message boxes and keys. The tests write tables,
 * bills, waiters or reservations first, then build a CGlowneOkno and either refresh and tick it
 * directly or run it under a script of ticks, clicks and expectations. Results are read from the
 * view's fields, the table buttons, the log of host calls and pictures saved as PNG. Part of the
 * state, such as the hall shown, the login and the host hooks, lives outside the view, so the
 * fixture or the test itself has to put it back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <filesystem>
#include <string>
#include <vector>

#include "floor_fixture.h"
#include "floor_helpers.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/register_catalogue.h"
#include "module/login/login_reader.h"
#include "module/core/opcje.h"
#include "module/floor/main_view.h"
#include "module/buttons/table_button.h"
#include "module/floor/restaurant_entry.h"
#include "module/floor/rezerwacje.h"
#include "module/templates/templates.h"
#include "platform/canvas.h"

namespace {

using namespace mesora;
namespace fs = std::filesystem;

// The value-initialised record leaves the time of last change empty; a test that needs one fills
// it in afterwards. The fixed opening date and time match the clock the tests set, and ident
// doubles as the order number, so it has to fit in 16 bits.
OrderHeaderRecord Bill(int ident, int hall, int table, int waiter, double value, uint32_t status) {
  OrderHeaderRecord h{};
  h.IdentDok = ident;
  h.NrZamowienia = static_cast<int16_t>(ident);
  h.NrSali = static_cast<int16_t>(hall);
  h.NrStolika = static_cast<int16_t>(table);
  h.NrOperatora = static_cast<int16_t>(waiter);
  h.Wartosc = value;
  h.StatusZam = status;
  std::strcpy(h.DataOtwarcia, "19.12.26");
  std::strcpy(h.GodzOtwarcia, "12:00:00");
  return h;
}

// The ASSERT macros return from this helper only: a failed write marks the test as failed, but the
// caller carries on with its next line.
void AppendBill(const OrderHeaderRecord& h) {
  char name[260] = {};
  ASSERT_TRUE(HostBuildRegisterFileName(GASTRO_RACHUNKI, name, "MMM", ".UNR", 'U'));
  ASSERT_EQ(Nowy_rekord(nullptr, nullptr, nullptr, nullptr, name, GASTRO_RACHUNKI, ModuleDescriptor(1269), &h, -1), 0);
}

TableRecord Table(int hall, int table, int slot) {
  TableRecord r{};
  r.hall = static_cast<int16_t>(hall);
  r.table = static_cast<int16_t>(table);
  r.slot = static_cast<int16_t>(slot);
  r.appearance = 2;
  r.seats = 4;
  return r;
}

// Each waiter gets the name "Kelner <number>", which the caption test expects, and all 16 bits of
// rights[1], so the default mode after login is 1. The identifier is the PIN typed in the login
// tests.
void SaveWaiters(std::initializer_list<std::pair<int, const char*>> waiters) {
  CKelner k;
  for (auto [number, pin] : waiters) {
    WaiterRecord w{};
    w.number = static_cast<int16_t>(number);
    w.type = kOperatorWaiter;
    std::snprintf(w.name, sizeof w.name, "Kelner %d", number);
    std::snprintf(w.identifier, sizeof w.identifier, "%s", pin);
    w.rights[1] = 0xFFFF;
    ASSERT_EQ(k.SaveOperator(&w), 0);
  }
}

class MainView : public test::FloorTest {
 protected:
  // The base fixture comes first, since the rest builds on its set-up. The pictures go to a folder
  // under the binary directory, which a script's png lines write to and the tests then load from.
  void SetUp() override {
    test::FloorTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    pictures_ = fs::path(MESORA_BIN_DIR) / "pictures" / "floor";
    fs::create_directories(pictures_);
    HostTestSetPictureFolder(pictures_.string().c_str());
  }
  // These hooks and MainViewHall() outlive a view; left alone, a script or hall number from one
  // test would reach the next. The base is torn down last, in the reverse order of SetUp.
  void TearDown() override {
    HostTestSetPictureFolder(nullptr);
    HostTestSetDialogScript(nullptr);
    MainViewHall() = 0;
    test::FloorTest::TearDown();
  }
  static void StoreTables(std::initializer_list<TableRecord> records) { test::StoreTables(records); }
  fs::path pictures_;
};

// Table 5 exists in both halls, so the queries have to match hall and table together: the bill of
// hall 2 must not enter the sums of hall 1.
TEST_F(MainView, TableQueriesOverTheOpenBills) {
  AppendBill(Bill(1, 1, 5, 1, 10000, 0x1));
  AppendBill(Bill(2, 1, 5, 1, 20000, 0x40));
  AppendBill(Bill(3, 1, 5, 2, 5000, 0));
  AppendBill(Bill(4, 1, 6, 3, 1000, 0));
  AppendBill(Bill(5, 2, 5, 3, 1000, 0x8000));
  CGlowneOkno view;
  ASSERT_GT(view.RefreshHallBills(0), 0);
  EXPECT_EQ(view.TableBillCount(1, 5), 3);
  int count = 0, first = -1, second = -1;
  // The flags are the OR of the statuses of the table's bills: 0x1 | 0x40 | 0 = 0x41. first and
  // second come back as indices into view.bills, not as document numbers.
  EXPECT_EQ(view.TableBillFlags(1, 5, &count, &first, &second), 0x41u);
  EXPECT_EQ(count, 3);
  // The unary plus hands EXPECT_EQ a value; the macro takes its arguments by reference and would
  // otherwise bind to the record's field itself.
  EXPECT_EQ(+view.bills[first].IdentDok, 1);
  EXPECT_EQ(+view.bills[second].IdentDok, 2);
  struct Case {
    int hall, table, waiter;
    double amount;
  };
  // A waiter of -1 means that the table's bills belong to different waiters (1, 1 and 2 at table
  // 5), and -2 that it has no bill. The amount adds up the bills: 10000 + 20000 + 5000 = 35000.
  const Case cases[] = {{1, 5, -1, 35000}, {1, 6, 3, 1000}, {1, 7, -2, 0}, {2, 5, 3, 1000}};
  for (const Case& c : cases) {
    EXPECT_EQ(view.TableWaiter(c.hall, c.table), c.waiter) << c.hall << "/" << c.table;
    EXPECT_DOUBLE_EQ(view.TableAmount(c.hall, c.table), c.amount) << c.hall << "/" << c.table;
  }
}

// A reservation for today made at another station marks its table at the
// next check of the notices, before it is due.
TEST_F(MainView, TodaysNewReservationMarksItsTableAtTheNextCheck) {
  ASSERT_EQ(HostTestFixClockAt("19.12.26", "12:00:00"), 0);
  StoreTables({Table(1, 1, 1), Table(1, 2, 2)});
  CGlowneOkno view;
  // With 30 minutes' notice a reservation for 19:00 falls due at 18:30, long after the fixed
  // 12:00, so the later check may mark the table but must not raise a notice.
  view.options.Data().global.reservationNotice = 30;
  test::DetachedButtons buttons(view);
  view.RefreshHall(1, 1, 1);
  // Buttons are indexed from 0 and slots from 1, so table 2 in slot 2 is tableButtons[1].
  ASSERT_NE(view.tableButtons[1], nullptr);
  EXPECT_EQ(view.tableButtons[1]->tableNumber, 2);
  EXPECT_EQ(view.tableButtons[1]->reservationNumber, 0);
  EXPECT_EQ(view.todayReservations, 0);
  ASSERT_EQ(AddReservationNumbered("19.12.26", "19:00", "19.12.26", "21:00", "Nowak", 1, 2, 1, 7, 1, nullptr, nullptr,
                                   nullptr),
            0);
  EXPECT_EQ(view.CheckNotices(), 0);  // not due: no notice
  EXPECT_EQ(view.todayReservations, 1);
  EXPECT_EQ(view.tableButtons[1]->reservationNumber, 7);
  EXPECT_EQ(view.tableButtons[0]->reservationNumber, 0);
}

TEST_F(MainView, NoticeListGrowsInStepsAndGivesItsMasks) {
  NoticeList* list = nullptr;
  // The list starts as a null pointer and is passed by address, so AddNotice can create it. Halls
  // cycle through 1, 2 and 3 while the table number falls from 100 to 76.
  for (int i = 0; i < 25; ++i) ASSERT_EQ(AddNotice(i % 3 + 1, 100 - i, &list, 0), 1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 25);
  EXPECT_EQ(list->capacity, 30);
  AddNotice(99, 1023, &list, 7);
  AddNotice(127, 5, &list, 0);
  std::qsort(NoticeEntries(list), size_t(list->count), sizeof(NoticeEntry), &CompareNotices);
  for (int i = 1; i < list->count; ++i) EXPECT_LE(CompareNotices(&NoticeEntries(list)[i - 1], &NoticeEntries(list)[i]), 0);
  // Neither array is initialised, so the exact comparisons below also require the mask functions
  // to write the words themselves and not just to set bits in them.
  uint32_t halls[4], tables[32];
  NoticeHallMask(halls, list);
  // Halls 1, 2 and 3 give bits 1 to 3, hence 0xE. Hall 99 = 3 * 32 + 3 is bit 3 of word 3, and
  // hall 127 = 3 * 32 + 31 is bit 31 of the same word.
  EXPECT_EQ(halls[0], 0xEu);
  EXPECT_EQ(halls[3], (1u << 3) | (1u << 31));
  NoticeTableMask(tables, list, 99);
  // Table 1023 = 31 * 32 + 31 lands in the last bit of the last word, the highest number the 32
  // words can hold.
  EXPECT_EQ(tables[31], 1u << 31);
  NoticeTableMask(tables, list, 1);
  // Table 100 was added first, for hall 1, and table 99 second, for hall 2; a mask for hall 1 must
  // therefore contain 100 and leave out 99.
  EXPECT_TRUE((tables[100 / 32] >> (100 % 32)) & 1u);
  EXPECT_FALSE((tables[99 / 32] >> (99 % 32)) & 1u);
  std::free(list);
}

TEST_F(MainView, BlinkingAlternatesOnTheNoticedTables) {
  StoreTables({Table(1, 4, 2), Table(1, 9, 3)});
  CGlowneOkno view;
  // No window runs here, so the buttons are made by hand with a null parent, one per slot and with
  // consecutive control numbers, before SetHall and the blinking reach for them.
  for (int i = 0; i < kTableSlots; ++i) view.tableButtons[i] = new OvStolikButton(nullptr, kFirstTableControl + i, 0, 0, 0, 0);
  view.SetHall(1);
  view.noticeTables[0] = 1u << 4;
  view.noticeHalls[0] = 1u << 1;
  // 255 is pure red as a COLORREF. Table 4 sits in slot 2, hence tableButtons[1]; table 9 in slot
  // 3 has no notice and must stay uncoloured throughout.
  const COLORREF expected[] = {255, kNoColour, 255};
  for (COLORREF want : expected) {
    EXPECT_EQ(view.BlinkNotices(), 1);
    EXPECT_EQ(view.tableButtons[1]->fixedColour, want);
    EXPECT_EQ(view.tableButtons[2]->fixedColour, kNoColour);
  }
  // Another hall's notices (hall 99 too) blink the hall number alone.
  std::memset(view.noticeTables, 0, sizeof view.noticeTables);
  std::memset(view.noticeHalls, 0, sizeof view.noticeHalls);
  view.noticeHalls[3] = 1u << 3;
  // The third call above ended on red; going back to -1 makes the next call the coloured half of
  // the cycle again.
  view.blinkColour = -1;
  EXPECT_EQ(view.BlinkNotices(), 1);
  EXPECT_EQ(view.blinkColour, 255);
  EXPECT_EQ(view.tableButtons[1]->fixedColour, kNoColour);
  // The test made these buttons and deletes them; setting the pointers to null leaves the view
  // nothing dangling when it is destroyed at the end of the scope.
  for (OvStolikButton*& b : view.tableButtons) {
    delete b;
    b = nullptr;
  }
}

// Station A's order appears on this station only at its tenth tick: the
// test's view writes the bill at its fifth tick, as another station would.
class ViewWithPeer : public CGlowneOkno {
 public:
  int HandleEvent(short controlId, short eventCode) override {
    // The counter moves on tick events alone, because && stops at other codes. The bill is written
    // before the base class handles tick five, so that tick already finds it in the register.
    if (eventCode == dialogs::kTick && ++ticks == 5) AppendBill(Bill(41, 1, 5, 0, 25000, 0));
    // Taken before the base class handles tick nine, so it shows the state after eight handled
    // ticks. A value of -1 means there is no button, 0 a button without an order.
    if (eventCode == dialogs::kTick && ticks == 9) shownAtNine = tableButtons[0] ? tableButtons[0]->orders[0].openedAt : -1;
    // Here the base class has to run first: the sample must include what the tenth tick read from
    // the register.
    if (eventCode == dialogs::kTick && ticks == 10) {
      const int answer = CGlowneOkno::HandleEvent(controlId, eventCode);
      shownAtTen = tableButtons[0] ? tableButtons[0]->orders[0].openedAt : -1;
      return answer;
    }
    return CGlowneOkno::HandleEvent(controlId, eventCode);
  }
  int ticks = 0;
  int64_t shownAtNine = -1;
  int64_t shownAtTen = -1;
};

TEST_F(MainView, AnotherStationsOrderShowsAtTheTenthTick) {
  // Only the script's steps move the clock, however slowly the test runs.
  ASSERT_EQ(HostTestFixClockAt("19.12.26", "12:00:00"), 0);
  StoreTables({Table(1, 5, 1), Table(1, 6, 2)});
  std::string script = "png 32200-start.png\n";
  for (int i = 0; i < 10; ++i) script += "tick 1000\n";
  script += "png 32200-tenth.png\nclick 17665\nend 17409\n";
  ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
  ViewWithPeer view;
  // Index 0 stands for no operator, which is what makes the click at the end of the script end in
  // a message.
  view.operatorIndex = 0;
  view.Run();
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_EQ(view.ticks, 10);
  EXPECT_EQ(view.shownAtNine, 0);
  EXPECT_NE(view.shownAtTen, 0);
  // Nobody logged in: the tap is refused before any table mode.
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_STREQ(HostTestBoxText(0, 1), "Proszę się zalogować!");
  const platform::Image start = platform::Image::LoadPng((pictures_ / "32200-start.png").string());
  const platform::Image tenth = platform::Image::LoadPng((pictures_ / "32200-tenth.png").string());
  ASSERT_FALSE(start.Empty());
  ASSERT_FALSE(tenth.Empty());
}

TEST_F(MainView, WithoutTablesTheHallNumberIsDisabled) {
  // The second argument is a bit mask and the third tells whether that bit must be set: control
  // 17928 has bit 2 set without tables and clear once a single table is stored, even one in hall
  // 2.
  ASSERT_EQ(HostTestSetDialogScript("expect-state 17928 2 1\nexpect-state 17665 0x800 1\nend 17409\n"), 0);
  RunMainWindow(0);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  StoreTables({Table(2, 5, 1)});
  ASSERT_EQ(HostTestSetDialogScript("expect-state 17928 2 0\nend 17409\n"), 0);
  RunMainWindow(0);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
}

TEST_F(MainView, HallShownBetweenRunsIsBroughtIntoRange) {
  StoreTables({Table(1, 5, 1)});
  // Hall 1 is the only one with a table. 0 lies below the range and 150 above it, and both must
  // end at 1; a valid 1 has to stay as it is.
  for (int hall : {0, 150, 1}) {
    MainViewHall() = static_cast<int16_t>(hall);
    ASSERT_EQ(HostTestSetDialogScript("end 17409\n"), 0);
    RunMainWindow(0);
    EXPECT_EQ(MainViewHall(), 1) << hall;
  }
}

}  // namespace

namespace {

using namespace mesora;
namespace fs = std::filesystem;

// Adds nothing to the fixture; TEST_F takes the suite's name from the class, so the picture test
// gets a suite of its own.
class WorkingScreenPicture : public MainView {};

TEST_F(WorkingScreenPicture, PlanDecorAndTablesInTheirStatesWithNoticesBlinking) {
  ASSERT_EQ(HostTestFixClockAt("19.12.26", "18:35:00"), 0);
  const fs::path module = folder_ / "WTYCZKI" / "MESORA";
  test::WriteBox(module / "SALA" / "01.png", 50, 50, RGB(0, 128, 0));
  test::WriteBox(module / "ELEMENTY" / "a.png", 60, 30, RGB(0, 0, 200));
  test::WriteBox(module / "ELEMENTY" / "b.png", 30, 30, RGB(200, 200, 0));
  // Positions are in hundredths of a percent of the plan: 7000 and 6000 put the first element at
  // 70 % across and 60 % down, the point sampled below.
  test::StoreElements({test::ElementRecord(1, 1, 1, "a.png", 7000, 6000), test::ElementRecord(1, 2, 2, "b.png", 8000, 8000),
                       test::ElementRecord(1, 3, 3, "a.png", 5000, 8500, 1000, 1000, 30000)});
  StoreTables({Table(1, 1, 1), Table(1, 2, 2), Table(1, 3, 3), Table(1, 4, 4), Table(1, 5, 5)});
  AppendBill(Bill(1, 1, 2, 1, 10000, 0));      // open
  AppendBill(Bill(2, 1, 3, 1, 10000, 0x40));   // ready in the kitchen
  AppendBill(Bill(3, 1, 5, 1, 10000, 0x20));   // finished
  ASSERT_EQ(AddReservationNumbered("19.12.26", "19:00", "19.12.26", "21:00", "Nowak", 1, 4, 1, 1, 1, nullptr, nullptr,
                                   nullptr),
            0);
  // Two pictures one tick apart catch both halves of the blinking.
  ASSERT_EQ(HostTestSetDialogScript("tick 1000\npng 32200-states-a.png\ntick 1000\npng 32200-states-b.png\n"
                                    "end 17409\n"),
            0);
  CGlowneOkno view;
  view.options.Data().global.reservationNotice = 30;
  view.Run();
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  const platform::Image a = platform::Image::LoadPng((pictures_ / "32200-states-a.png").string());
  const platform::Image b = platform::Image::LoadPng((pictures_ / "32200-states-b.png").string());
  ASSERT_FALSE(a.Empty());
  ASSERT_FALSE(b.Empty());
  // Cells of 9 x 20 pixels under a title of 26: the plan starts at 18, 106.
  auto cell = [](int column, int row) { return POINT{9 * column, 26 + 20 * row}; };
  const POINT background = cell(60, 20);
  EXPECT_EQ(a.Pixel(background.x, background.y), RGB(0, 128, 0));
  // The first element's centre: 70 % across, 60 % down the plan.
  const POINT plan = cell(2, 4);
  const int planW = 88 * 9, planH = 21 * 20;
  // The plan is 792 x 420 pixels, so the offsets are 554 and 252, and the sampled pixel is (572,
  // 358).
  EXPECT_EQ(a.Pixel(plan.x + planW * 7 / 10, plan.y + planH * 6 / 10), RGB(0, 0, 200));
  // A table's body, left of its texts, in each state; the ready dish's
  // table red on every other tick. The reservation due in 25 minutes is a
  // notice too, its table keeps the reservation's colour.
  auto body = [&](const platform::Image& p, int slot) {
    const POINT at = cell(2 + 8 * (slot - 1), 4);
    return p.Pixel(at.x + 4, at.y + 40);
  };
  const COLORREF freeA = body(a, 1), openA = body(a, 2), finishedA = body(a, 5);
  EXPECT_NE(freeA, openA);
  EXPECT_NE(openA, finishedA);
  // Only the difference between the two pictures is checked, so the test does not depend on which
  // tick happens to be red.
  const bool redA = body(a, 3) == RGB(255, 0, 0), redB = body(b, 3) == RGB(255, 0, 0);
  EXPECT_NE(redA, redB) << std::hex << body(a, 3) << " " << body(b, 3);
  EXPECT_EQ(body(a, 1), body(b, 1));
  EXPECT_EQ(body(a, 4), kReservedColour);
  // Bit 3 is the table with the ready dish, bit 4 the one with the reservation due at 19:00,
  // within the 30 minutes' notice.
  EXPECT_EQ(view.noticeTables[0], (1u << 3) | (1u << 4));
  // The alarm of the first tick with notices.
  EXPECT_EQ(view.alarmsPlayed, 1);
}

}  // namespace

namespace {

using namespace mesora;

TEST_F(MainView, AlarmAtTheFirstTickWithNoticesThenEveryThirty) {
  StoreTables({Table(1, 5, 1)});
  AppendBill(Bill(1, 1, 5, 1, 10000, 0x40));
  CGlowneOkno view;
  for (int i = 0; i < kTableSlots; ++i) view.tableButtons[i] = new OvStolikButton(nullptr, kFirstTableControl + i, 0, 0, 0, 0);
  view.SetHall(1);
  view.RefreshHall(1, 1, 1);
  ASSERT_EQ(view.HasNotices(), 1);
  std::vector<int> alarms;
  // 61 ticks are just enough to see the alarm at the start and two full periods of thirty after
  // it.
  for (int tick = 1; tick <= 61; ++tick) {
    const int before = view.alarmsPlayed;
    view.Tick();
    if (view.alarmsPlayed != before) alarms.push_back(tick);
  }
  EXPECT_EQ(alarms, (std::vector<int>{1, 31, 61}));
  // Carried to the table: the notices and the alarm stop at the next refresh.
  CRachunki bills;
  // The register has to be open for the status change, and it is closed again before the view goes
  // on ticking.
  ASSERT_EQ(bills.OtworzPlikRachunkow(GASTRO_RACHUNKI), 0);
  ASSERT_EQ(bills.UstawStatusZeDanieNaStoliku(1), 0);
  bills.ZamknijPlikRachunkow();
  // The view re-reads the bills at every tenth tick, so ten ticks in a row are sure to include one
  // such refresh, whatever the count stood at.
  for (int tick = 0; tick < 10; ++tick) view.Tick();
  EXPECT_EQ(view.HasNotices(), 0);
  EXPECT_EQ(view.alarmTicks, 0);
  for (OvStolikButton*& b : view.tableButtons) {
    delete b;
    b = nullptr;
  }
}

}  // namespace

namespace {

using namespace mesora;

TEST(MainViewRights, DefaultModeIsTheLowestAllowedOfTheFirstSeven) {
  struct Case {
    uint16_t rights;
    int mode;
  };
  // Bit n of rights[1] allows mode n + 1, and the lowest bit set wins: bits 2 and 4 give mode 3,
  // bit 6 gives 7. 0xFF80 has only bits above the first seven, so the answer is 0, no mode.
  const Case cases[] = {{0, 0}, {0x0001, 1}, {(1u << 2) | (1u << 4), 3}, {0x0040, 7}, {0xFF80, 0}, {0xFFFF, 1}};
  for (const Case& c : cases) {
    WaiterRecord w{};
    w.rights[1] = c.rights;
    EXPECT_EQ(CGlowneOkno::DefaultModeOfWaiter(w), c.mode) << std::hex << c.rights;
  }
  // The literal is split after \x01 because a hex escape takes in every hex digit that follows,
  // and the "c" would become part of it. Number 16 has no mode and gets the fallback text.
  EXPECT_STREQ(CGlowneOkno::ModeCaption(3), "\x01" "c\x01Łączenie stolików"_mz);
  EXPECT_STREQ(CGlowneOkno::ModeCaption(16), "\x01" "c\x01Nieznany tryb działania"_mz);
}

}  // namespace

namespace {

using namespace mesora;

TEST_F(MainView, EscapeStaysInARunModeAndOnlyReaderCharactersReadACard) {
  CGlowneOkno view;
  HostRunMode() = 1;
  EXPECT_EQ(view.HandleEvent(27, dialogs::kCommand), dialogs::kHandled);
  HostRunMode() = 0;
  EXPECT_EQ(view.HandleEvent(27, dialogs::kCommand), dialogs::kDefault);
  // Called with 1, the function also empties the log, so the checks that follow see only the calls
  // made from here on.
  HostTestFloorCalls(1);
  EXPECT_EQ(view.HandleEvent('a', dialogs::kCommand), dialogs::kDefault);
  EXPECT_STREQ(HostTestFloorCalls(1), "");
  // 65 is the code of 'A'; the lower-case letter above must leave the log empty.
  view.HandleEvent('A', dialogs::kCommand);
  EXPECT_STREQ(HostTestFloorCalls(1), "reader:65;");
  HostTestQueueKey(-2, 0);
}

}  // namespace

namespace {

using namespace mesora;

TEST_F(MainView, AWaiterWhoseReportIsDoneIsRefusedHowEverHeComesIn) {
  SaveWaiters({{1, "1111"}, {2, "2222"}});
  COpcjeOgolne settings;
  settings.Load();
  const int one = 1;
  settings.WaiterReportDone(&one, 1);
  CGlowneOkno view;
  view.options.Data().login.loginMode = 1;
  // The first waiter is shown, the second logs in by PIN: the check is on him.
  view.shownOperator = 1;
  LogerSetInput("2222");
  view.OperatorChange(false, false, false, dialogs::kCommand);
  EXPECT_EQ(view.operatorIndex, 2);
  EXPECT_EQ(view.mode, 1);
  EXPECT_EQ(HostTestBoxCount(0), 0);
  // The first one's key: refused and logged out.
  LogerSetInput("1111");
  // This time the login arrives by a tick instead of a command; the refusal must work on that path
  // too and leave neither operator nor mode behind.
  view.OperatorChange(false, false, false, dialogs::kTick);
  EXPECT_EQ(view.operatorIndex, 0);
  EXPECT_EQ(view.mode, 0);
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_NE(std::string(HostTestBoxText(0, 1)).find("Wykonano już raport kelnera"), std::string::npos);
  WylogujOperatora();
}

}  // namespace

namespace {

using namespace mesora;

TEST_F(MainView, TheScopeGivesEverythingBackAlsoAfterAnException) {
  HostTouchScreenFlag() = 0;
  // The setter returns the previous mode, so setting 0 and then the result reads the current mode
  // without changing it.
  const int mode = HostSetScreenMode(0);
  HostSetScreenMode(mode);
  HostTestFloorCalls(1);
  try {
    // The throw leaves the block, and unwinding runs the scope's destructor before the handler is
    // entered; the checks after the catch therefore see the state it gave back.
    OvWejscieWMesora scope(0, -1, 100, 30, -1);
    EXPECT_EQ(HostTouchScreenFlag(), 1);
    throw std::runtime_error("the window failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(HostTouchScreenFlag(), 0);
  EXPECT_EQ(HostSetScreenMode(mode), mode);
  EXPECT_STREQ(HostTestFloorCalls(1), "touchsetup:0;cursor:-2;full:1;input:0;input:0;full:-1;");
}

TEST_F(MainView, ACharacterModeHostGetsTheStopMessageAndNoScope) {
  ::setenv("ORVANTA_CHARACTER_MODE", "1", 1);
  HostTestFloorCalls(1);
  // The variable is removed right after the call and before any ASSERT, since a fatal failure
  // would leave the test early and keep character mode on for the tests that follow.
  EXPECT_EQ(MenuRestauracja(0), 0);
  ::unsetenv("ORVANTA_CHARACTER_MODE");
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_EQ(std::string(HostTestBoxText(0, 0)), "STOP!");
  // An empty log shows that the touch, cursor and full-screen calls of the scope were never made.
  EXPECT_STREQ(HostTestFloorCalls(1), "");
}

}  // namespace

namespace {

using namespace mesora;

TEST_F(MainView, ThreeBillsShowTwoOnTheButtonAndKilkuInTheTableList) {
  StoreTables({Table(1, 5, 1), Table(1, 6, 2), Table(1, 7, 3)});
  AppendBill(Bill(1, 1, 5, 1, 10000, 0));
  AppendBill(Bill(2, 1, 5, 2, 20000, 0));
  AppendBill(Bill(3, 1, 5, 1, 5000, 0));
  AppendBill(Bill(4, 1, 6, 3, 12345, 0));
  CGlowneOkno view;
  for (int i = 0; i < kTableSlots; ++i) view.tableButtons[i] = new OvStolikButton(nullptr, kFirstTableControl + i, 0, 0, 0, 0);
  view.SetHall(1);
  view.RefreshHall(1, 1, 1);
  OvStolikButton* five = view.tableButtons[0];
  EXPECT_EQ(+five->orders[0].orderNumber, 1);
  EXPECT_EQ(+five->orders[1].orderNumber, 2);
  // An argument of -1 asks for the number of rows; 0 and up ask for a row, whose text comes back
  // as an address in the integer result.
  ASSERT_EQ(view.HandleEvent23(-1), 3);
  std::vector<std::string> rows;
  for (int r = 0; r < 3; ++r) rows.emplace_back(reinterpret_cast<const char*>(view.HandleEvent23(r)));
  // Sorting keeps the test independent of the order in which the tables are listed.
  std::sort(rows.begin(), rows.end());
  // Amounts are kept in ten-thousandths: 35000 shows as 3.50 and 12345 as 1.23. "Kilku" replaces
  // the waiter's number where the bills belong to several, and a table without bills has an empty
  // waiter and a count of 0.
  EXPECT_EQ(rows, (std::vector<std::string>{"\xAE\r1\r5\rKilku\r3.50\r3\r", "\xAE\r1\r6\r3\r1.23\r1\r",
                                            "\xAE\r1\r7\r\r0.00\r0\r"}));
  // Marked for re-reading: one empty answer, then the rows again.
  view.tableListStale = 1;
  EXPECT_EQ(view.HandleEvent23(0), 0);
  EXPECT_NE(view.HandleEvent23(0), 0);
  for (OvStolikButton*& b : view.tableButtons) {
    delete b;
    b = nullptr;
  }
}

TEST_F(MainView, AfterAnOrderTheNextOperatorIsAskedForOnlyWhenSetSo) {
  SaveWaiters({{1, "1111"}, {2, "2222"}});
  for (const bool asked : {false, true}) {
    SCOPED_TRACE(asked);
    CGlowneOkno view;
    view.options.Data().login.loginMode = 1;
    // Bit 0x0008 is the setting under test; the queued PIN is there in both rounds, so only this
    // bit can make the difference.
    view.options.Data().local.otherOptions = asked ? 0x0008 : 0;
    view.loginPrompted = 0;
    HostTestQueuePin(2222);
    view.Tick();
    EXPECT_EQ(view.loginPrompted, 1);
    EXPECT_EQ(view.operatorIndex, asked ? 2 : 0);
    // A second tick must not ask again, as loginPrompted is already 1; without the setting, the
    // waiting PIN still logs nobody in.
    view.Tick();
    EXPECT_EQ(view.operatorIndex, asked ? 2 : 0);
    HostTestQueuePin(-2);
    WylogujOperatora();
  }
}

TEST_F(MainView, WebOrdersSoundTheAlertAndAreToldWhenMoreArrive) {
  CGlowneOkno view;
  HostTestWebOrderAlerts(1);
  HostTestSetWebOrders(2, 3, "dzwonek.wav");
  // Two ticks with the same orders must give one alert and one message box, not two.
  view.Tick();
  view.Tick();
  EXPECT_STREQ(HostTestWebOrderAlerts(1), "alert:1:dzwonek.wav;");
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_NE(std::string(HostTestBoxText(0, 1)).find("Zamówienia internetowe do obsłużenia: 2"), std::string::npos);
  // The number waiting rises from 2 to 3, so a second message is due. With 1 instead of 3 as the
  // second argument the alert goes out without the sound's name.
  HostTestSetWebOrders(3, 1, "dzwonek.wav");
  view.Tick();
  EXPECT_STREQ(HostTestWebOrderAlerts(1), "alert:1:;");
  EXPECT_EQ(HostTestBoxCount(0), 2);
  HostTestSetWebOrders(0, 0, nullptr);
}

TEST_F(MainView, OperatorCaptionNamesTheLoggedInWaiter) {
  SaveWaiters({{1, "1111"}});
  struct Case {
    short handedIn;
    const char* script;
  };
  // The doubled backslash puts a literal \n into the script for the expected text, while the
  // single one ends a script line. The pieces after \x01 are split off because letters such as "c"
  // and "B" are hex digits.
  const Case cases[] = {
      {0, "expect-text 17415 \"\x01" "c\x01" "Brak operatora\\nZaloguj się!\"\nend 17409\n"},
      {1, "expect-text 17415 \"\x01" "c\x01" "Kelner 1\"\nend 17409\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(HostTestSetDialogScript(c.script), 0);
    RunMainWindow(c.handedIn);
    EXPECT_STREQ(HostTestDialogFailures(0), "") << c.handedIn;
  }
}

}  // namespace

namespace {

// The restaurant options of record 183 as the global page stores them.
void SetRestaurantOptions(uint16_t options) {
  GastroOptionsRecord record{};
  const int size = static_cast<int>(sizeof record);
  HostReadWriteConfigRecord(-1, kGastroOptionsRecordNo, &record, size);
  record.restaurantOptions = options;
  ASSERT_EQ(HostReadWriteConfigRecord(1, kGastroOptionsRecordNo, &record, size), size);
  COpcjeOgolne::ForgetLoaded();
}

}  // namespace

// "Na stolikach pokaż czas od ostatniej modyfikacji zamówienia": the time
// on a table counts from the order's last change (a change after midnight
// belongs to the next day), else from its opening.
TEST_F(MainView, TheTablesTimeCountsFromTheLastChangeWhenSetSo) {
  StoreTables({Table(1, 5, 1), Table(1, 6, 2)});
  OrderHeaderRecord changed = Bill(1, 1, 5, 1, 10000, 0);
  std::strcpy(changed.GodzZmiany, "12:30:00");
  // By the clock the change at 00:10 comes before the opening at 23:50; counted as the next day it
  // is 20 minutes later, the 1200 seconds expected below.
  OrderHeaderRecord overnight = Bill(2, 1, 6, 1, 10000, 0);
  std::strcpy(overnight.GodzOtwarcia, "23:50:00");
  std::strcpy(overnight.GodzZmiany, "00:10:00");
  AppendBill(changed);
  AppendBill(overnight);
  int64_t noon = 0, ten = 0;
  ASSERT_TRUE(HostParseDate("19.12.26", "12:00:00", &noon));
  ASSERT_TRUE(HostParseDate("19.12.26", "23:50:00", &ten));
  const struct {
    uint16_t options;
    int64_t five, six;
  } cases[] = {{0, noon, ten}, {0x0020, noon + 1800, ten + 1200}};
  for (const auto& c : cases) {
    // The option is stored before the view is built, so each round's view starts with the setting
    // it is to be tested with.
    SetRestaurantOptions(c.options);
    CGlowneOkno view;
    for (int i = 0; i < kTableSlots; ++i) view.tableButtons[i] = new OvStolikButton(nullptr, kFirstTableControl + i, 0, 0, 0, 0);
    view.SetHall(1);
    view.RefreshHall(1, 1, 1);
    EXPECT_EQ(view.tableButtons[0]->orders[0].openedAt, c.five) << c.options;
    EXPECT_EQ(view.tableButtons[1]->orders[0].openedAt, c.six) << c.options;
    // What the button's value line shows an hour after noon.
    EXPECT_EQ(ElapsedTimeText(view.tableButtons[0]->orders[0].openedAt, noon + 3600), c.options ? "0:30'" : "1:00'");
    for (OvStolikButton*& b : view.tableButtons) {
      delete b;
      b = nullptr;
    }
  }
  // The option is kept in the stored record, not in the view, so it is switched off again here.
  SetRestaurantOptions(0);
}
