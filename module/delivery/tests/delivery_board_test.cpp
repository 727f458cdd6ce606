// The delivery board: search, marks and their sum, the views, the filter
// dialog's marks and the commands' refusals.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hostapi/mazovia.h"
#include "module/delivery/delivery_board.h"
#include "module/delivery/dispatch.h"
#include "module/delivery/tests/delivery_fixture.h"
#include "module/inc/order_records.h"
#include "module/inc/run_dialog.h"
#include "module/orders/id_dok_zamowienia.h"
#include "platform/canvas.h"

namespace mesora::test {
namespace {

// Amounts are stored in ten-thousandths: 42.5 becomes 425000.
constexpr double M = 10000.0;

// The defaults give an order that is neither finished nor on the way, so a test states only what
// it is about. Date, opening time, address and delivery hour are the same in every row.
OrderHeaderRecord Row(int32_t id, int16_t number, double amount, uint32_t status = 0, int16_t method = 1,
                      int16_t payment = 1, const char* name = "Jan Kowalski") {
  OrderHeaderRecord h{};
  h.IdentDok = id;
  h.NrZamowienia = number;
  h.Wartosc = amount * M;
  h.StatusZam = status;
  h.WynosSposobDostawy = method;
  h.SposobPlatnosci = payment;
  PutText(h.DataOtwarcia, "26.12.19");
  PutText(h.GodzOtwarcia, "12:00:00");
  PutText(h.WynosSymbol, "221234567");
  PutText(h.WynosNazwa, name);
  PutText(h.WynosAdres, "Polna 3");
  PutText(h.WynosGodz, "13:05");
  return h;
}

class Board : public DeliveryTest {
 protected:
  // Replaces the list in memory, without any register file. A maxMarks of 0 sets no limit: the
  // caption test marks three rows under it.
  void Load(const std::vector<OrderHeaderRecord>& rows, int maxMarks = 0) {
    list_.loaded.Clear();
    for (const auto& r : rows) list_.loaded.Append(r, 8);
    list_.maxMarks = maxMarks;
  }
  CIdDokZamowienia list_;
};

// The search looks at the whole text of an order, not one field: the name in any letter case, the
// number as #0008, the delivery hour and the amount each find rows.
TEST_F(Board, SearchNarrowsTheRowsUntilCleared) {
  Load({Row(1, 7, 10, 0, 1, 1, "Anna Łęcka"_mz), Row(2, 8, 20, 0, 1, 1, "Jan Nowak"), Row(3, 12, 5)});
  DeliveryBoard board(list_, {}, 0);
  board.Start();
  ASSERT_EQ(board.RowCount(), 3);
  struct Case {
    const char* typed;
    int rows;
  } cases[] = {{"łę"_mz, 1}, {"#0008", 1}, {" na 13:05", 3}, {"20.00", 1}, {"nikt", 0}};
  for (const Case& c : cases) {
    board.ClearSearch();
    // Typing goes byte by byte, which works for Polish letters because the _mz texts hold one byte
    // per letter.
    for (const char* p = c.typed; *p; ++p) EXPECT_EQ(board.TypeCharacter(*p), 1) << c.typed;
    EXPECT_EQ(board.RowCount(), c.rows) << c.typed;
  }
  // The search still holds the last case. The literal is split because c and F are hex digits and
  // would otherwise be read as part of the \x01 escape.
  EXPECT_EQ(board.Caption(), std::string("\x01" "c\x01" "Filtr: NIKT"));
  board.Backspace();
  EXPECT_EQ(board.RowCount(), 0);
  board.ClearSearch();
  EXPECT_EQ(board.RowCount(), 3);
  for (char c : {'$', '_', '<', '>', '\t'}) EXPECT_EQ(board.TypeCharacter(c), 0) << int(c);
  // Sixty characters are typed but the search text stops at 50.
  for (int i = 0; i < 60; ++i) board.TypeCharacter('A');
  EXPECT_EQ(std::string(board.SearchText()).size(), 50u);
}

// With a maximum of 1, row 1 is refused as on the way, row 0 takes the only mark and row 2 is over
// the limit. Unmarking must still work at the limit.
TEST_F(Board, MarksRefuseOrdersOnTheWayAndStopAtTheMaximum) {
  Load({Row(1, 1, 10), Row(2, 2, 10, kOnTheWayFlag), Row(3, 3, 10)}, 1);
  DeliveryBoard board(list_, {}, 0);
  board.Start();
  HostTestClearBoxes(0);
  EXPECT_EQ(board.ToggleMark(1), 1);
  EXPECT_EQ(board.ToggleMark(0), 0);
  EXPECT_EQ(board.ToggleMark(2), 1);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Nie można zaznaczyć zamówienia, które jest już w drodze",
                                                "Maksymalnie można zaznaczyć 1 zamówienie!"}));
  EXPECT_EQ(board.ToggleMark(0), 0);  // unmarked again
  EXPECT_EQ(board.MarkCount(), 0);
}

// All three give 25 + 20 + 10 = 55, with 25 + 10 = 35 in cash. Without the card order the total is
// 35, all of it cash, and the caption leaves the cash part out.
TEST_F(Board, CaptionSumsTheMarkedAndTheirCashPartOnce) {
  // Unsettled cash 25 and card 20 (payment 3); settled 10 paid 10 in cash.
  OrderHeaderRecord settled = Row(3, 3, 10, kFinishedFlag);
  settled.Gotowka = 10 * M;
  // This order has both cash payment and a cash amount of 25; it must add 25 to the cash part, not
  // 50.
  OrderHeaderRecord unsettledWithCash = Row(1, 1, 25);
  unsettledWithCash.Gotowka = 25 * M;
  Load({unsettledWithCash, Row(2, 2, 20, 0, 1, 3), settled});
  DeliveryBoard board(list_, {}, 0);
  board.Start();
  for (int r = 0; r < 3; ++r) ASSERT_EQ(board.ToggleMark(r), 0);
  EXPECT_EQ(board.Caption(), std::string("\x01" "c\x01Razem: 55.00 (w tym gotówka:35.00)"_mz));
  board.ToggleMark(1);
  EXPECT_EQ(board.Caption(), std::string("\x01" "c\x01Razem: 35.00"));
}

// The views follow each other on one board. Going from on the way {2} to to deliver {1} works only
// if each view starts from the loaded orders and not from the rows shown.
TEST_F(Board, ViewsRebuildFromTheLoadedCopyAndClearMarks) {
  Load({Row(1, 1, 1), Row(2, 2, 1, kOnTheWayFlag), Row(3, 3, 1, kFinishedFlag, 2), Row(4, 4, 1, 0, 3)});
  DeliveryBoard board(list_, {}, kBoardFilters);
  board.Start();
  EXPECT_EQ(board.RowCount(), 1);  // "Do rozwiezienia" first
  board.ToggleMark(0);
  struct Case {
    BoardView view;
    std::vector<int> numbers;
  } cases[] = {{BoardView::kAll, {1, 2, 3, 4}},
               {BoardView::kOnTheWay, {2}},
               {BoardView::kToDeliver, {1}},
               {BoardView::kOpen, {1, 2, 4}},
               {BoardView::kOwnPickup, {3}}};
  for (const Case& c : cases) {
    board.ApplyView(c.view);
    std::vector<int> shown;
    for (int r = 0; r < board.RowCount(); ++r) shown.push_back(board.Row(r).NrZamowienia);
    EXPECT_EQ(shown, c.numbers) << int(c.view);
    // The mark set before the loop must be gone after the first change of view.
    EXPECT_EQ(board.MarkCount(), 0);
  }
}

// Numbers run from 10 to 60, with driver 5 on odd rows of the count and 6 on even ones. WholeRange
// takes its limits from the loaded orders, so the one changed opening time becomes timeFrom.
TEST_F(Board, FilterDialogMarksMatchesUpToTheMaximum) {
  std::vector<OrderHeaderRecord> rows;
  for (int i = 1; i <= 6; ++i) {
    rows.push_back(Row(i, int16_t(i * 10), 1));
    rows.back().NrKierowcy = int16_t(i % 2 ? 5 : 6);
  }
  PutText(rows[0].GodzOtwarcia, "09:00:00");
  Load(rows, 2);
  DeliveryBoard board(list_, {}, 0);
  board.Start();
  const BoardFilterBounds all = board.WholeRange();
  EXPECT_EQ(all.numberFrom, 10);
  EXPECT_EQ(all.numberTo, 60);
  EXPECT_EQ(all.timeFrom, "09:00:00");
  EXPECT_EQ(all.timeTo, "12:00:00");
  BoardFilterBounds byDriver;
  // Driver 6 has orders 20, 40 and 60. The upper number 40 drops the last, leaving rows 1 and 3,
  // which also fills the maximum of 2.
  byDriver.driver = 6;
  byDriver.numberTo = 40;
  EXPECT_EQ(board.MarkMatching(byDriver), 2);
  EXPECT_TRUE(board.IsMarked(1) && board.IsMarked(3));
  HostTestClearBoxes(0);
  EXPECT_EQ(board.MarkMatching(all), 0);  // the maximum: told, nothing more
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(board.MarkCount(), 2);
}

// Each command must return 1 and leave the order as it was. The login hook is shared by all tests,
// so it is replaced by one that lets nobody in and put back at the end.
TEST_F(Board, CommandsRefusedBeforeAnythingChanges) {
  Load({Row(1, 1, 10, kOnTheWayFlag), Row(2, 2, 10)});
  DriverLogin saved = DriverLoginHook();
  DriverLoginHook() = [](BoardOperator*) { return false; };
  struct Case {
    uint32_t rights;
    int (DeliveryBoard::*command)();
    bool mark;
    const char* box;
  } cases[] = {
      {0, &DeliveryBoard::Settle, false, "Proszę najpierw zaznaczyć rachunki do rozliczenia."},
      {kRightNoAddressPrint, &DeliveryBoard::PrintAddresses, true, "Nie masz uprawnień do druku adresów"},
      {kRightNoDriverChange, &DeliveryBoard::ChangeDriver, true, "Nie masz uprawnień do zmiany kierowcy"},
      {kRightNoOnTheWayMarking, &DeliveryBoard::MarkOnTheWay, true,
       "Nie masz uprawnień do oznaczania zamówień,\nże w są zamówieniami w drodze"},
      {kRightDriverChangeByLogin, &DeliveryBoard::ChangeDriver, true, nullptr},
  };
  for (const Case& c : cases) {
    BoardOperator op;
    op.number = 1;
    op.deliveryRights = c.rights;
    DeliveryBoard board(list_, op, 0);
    board.Start();
    // Row 1 is marked because row 0 is on the way and would be refused.
    if (c.mark) board.ToggleMark(1);
    HostTestClearBoxes(0);
    EXPECT_EQ((board.*c.command)(), 1);
    if (c.box)
      EXPECT_EQ(Boxes(), std::vector<std::string>{std::string(c.box)});
    else
      EXPECT_TRUE(Boxes().empty());  // nobody logged in
    EXPECT_EQ(board.Row(1).NrKierowcy, 0);
    EXPECT_EQ(board.Row(1).StatusZam & kOnTheWayFlag, 0u);
  }
  DriverLoginHook() = saved;
}

// Two ways of naming the driver: a login, refused for an operator of type 1, and a typed number,
// refused when no driver has it. Both leave the order without a driver.
TEST_F(Board, DriverChangeByLoginTakesOnlyADriverAndATypedNumberMustBeADriver) {
  Load({Row(1, 1, 10)});
  // Static, so that the hook's lambda can read it without a capture.
  static BoardOperator loggedIn;
  DriverLogin saved = DriverLoginHook();
  DriverLoginHook() = [](BoardOperator* who) {
    *who = loggedIn;
    return true;
  };
  BoardOperator op;
  op.deliveryRights = kRightDriverChangeByLogin;
  loggedIn.type = 1;
  DeliveryBoard board(list_, op, 0);
  board.Start();
  board.ToggleMark(0);
  HostTestClearBoxes(0);
  EXPECT_EQ(board.ChangeDriver(), 1);
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         "Nie jesteś operatorem typu KIEROWCA.\nAutoryzować może tylko taki operator."});
  // Put back before the second board, which has no login right and asks the number pad instead.
  DriverLoginHook() = saved;
  // A waiter types a number no driver has.
  DeliveryBoard typed(list_, {}, 0);
  typed.Start();
  typed.ToggleMark(0);
  HostTestClearBoxes(0);
  HostTestQueueNumberPad(77);
  EXPECT_EQ(typed.ChangeDriver(), 1);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Nie ma kierowcy nr 77."});
  EXPECT_EQ(typed.Row(0).NrKierowcy, 0);
}

}  // namespace
}  // namespace mesora::test

namespace mesora::test {
namespace {

TEST_F(Board, TheBoardAndItsFilterDialogArePainted) {
  const std::filesystem::path pictures = std::filesystem::path(MESORA_BIN_DIR) / "pictures";
  std::filesystem::create_directories(pictures);
  HostTestSetPictureFolder(pictures.string().c_str());
  std::ifstream in(std::string(MESORA_SOURCE_DIR) + "/demo/scripts/delivery-board-screens.txt");
  std::stringstream script;
  script << in.rdbuf();
  ASSERT_EQ(HostTestSetDialogScript(script.str().c_str()), 0);
  Load({Row(1, 7, 42.5, 0, 1, 1, "Anna Nowak"), Row(2, 8, 20, kOnTheWayFlag), Row(3, 12, 5)});
  list_.displayFlags = 0x7F;
  EXPECT_EQ(RunDeliveryBoard(list_, {}), dialogs::kCancel);
  // Reset before the checks, so that a failing one cannot leave the picture folder set for later
  // tests.
  HostTestSetPictureFolder(nullptr);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  const struct {
    const char* name;
    int x, y;
    COLORREF colour;
  } probes[] = {
      {"delivery-board-32192.png", 30, 5, RGB(44, 82, 130)},  // the title bar
      {"delivery-board-32192.png", 300, 100, RGB(0xF4, 0xF4, 0xF4)},  // the first order button's face
      {"delivery-board-31877.png", 30, 5, RGB(44, 82, 130)},
  };
  // The probes are fixed pixels, so moving or recolouring the title bar or the first order button
  // means changing them too.
  for (const auto& p : probes) {
    SCOPED_TRACE(p.name);
    const platform::Image image = platform::Image::LoadPng((pictures / p.name).string());
    ASSERT_GT(image.Width(), 0);
    EXPECT_EQ(image.Pixel(p.x, p.y), p.colour);
  }
}

}  // namespace
}  // namespace mesora::test

namespace mesora::test {
namespace {

// The third order is clicked before the second: 30 + 20 gives the 50.00 in the caption. OK then
// takes row 1, the first marked in row order and not the first clicked.
TEST_F(Board, TheWindowMarksByItsButtonsAndOkTakesTheFirstMarked) {
  Load({Row(1, 1, 10), Row(2, 2, 20), Row(3, 3, 30)});
  list_.displayFlags = kBoardFilter | kBoardNew;
  ASSERT_EQ(HostTestSetDialogScript("click 17667\nclick 17666\nexpect-text 17931 \"\x01" "c\x01Razem: 50.00\"\nend 0x5001\n"),
            0);
  EXPECT_EQ(RunDeliveryBoard(list_, {}), kListOk);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_EQ(list_.chosenRow, 1);
  // "Nowy" ends the board as a new order.
  ASSERT_EQ(HostTestSetDialogScript("click 16641\n"), 0);
  EXPECT_EQ(RunDeliveryBoard(list_, {}), kListNew);
}

}  // namespace
}  // namespace mesora::test
