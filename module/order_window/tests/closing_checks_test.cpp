// The checks of the order window around a close, through the real bill
// and the fiscal printer simulator: the customer card's check and the
// forms it forbids, a delivery order's preset payment form, the payment
// form presets, the next order of a fast-food window (the waiter's Z
// report, the cash declaration, the table question) and 0x4152. Each
// refusal leaves the order open with its finishing flag clear.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "hostapi/card_records.h"
#include "module/floor/stoliki.h"
#include "module/order_commands/user_programs.h"
#include "module/kiosk/self_service_config.h"
#include "module/kiosk/self_service_texts.h"
#include "module/kiosk/tests/installed_kiosk.h"
#include "module/order_window/tests/finishing_fixture.h"

namespace mesora::test {
namespace {

constexpr int kYes = 0x5009, kNo = 0x5008;

class ClosingChecks : public OrderFinishing {
 public:
  // The card in use on the window, and the answer of the card service
  // when it is asked again before the close (the quick closes do not ask).
  void Card(int kind, uint8_t forbiddenForms, int checkAnswer = -1) {
    CardRecord card{};
    card.kind = kind;
    std::strcpy(card.holder, "1234");
    reinterpret_cast<uint8_t*>(&card)[973] = forbiddenForms;
    w_->cardBlock = card;
    checkAnswer_ = checkAnswer < 0 ? kind : checkAnswer;
  }
  void QueueCheckAnswer(int command) {
    if (checkAnswer_ >= 0 && command != 0xA700 && command != 0xA900)
      HostTestQueueCardAnswer(checkAnswer_, 0, 0, &w_->cardBlock);
    checkAnswer_ = -1;
  }
  int checkAnswer_ = -1;
  void Delivery(int16_t preset, bool mayIgnore) {
    w_->status |= 0x100;
    w_->paymentMethod = preset;
    w_->opcje.Record().deliveryOptions = mayIgnore ? 1 : 0;
  }
  int Close(int command, const char* typed) {
    std::snprintf(w_->typedEntry, sizeof w_->typedEntry, "%s", typed);
    return Press(command);
  }
  std::string Said() const {
    std::string all;
    for (int i = 0; i < HostTestBoxCount(0); ++i) all += std::string(HostTestBoxText(i, 1)) + "|";
    return all;
  }
  bool StillOpen() const { return w_->Ident_dok > 0 && OpenBill(w_->Ident_dok); }
};

TEST_F(ClosingChecks, CardsAndPresetFormsDecideWhichClosesFinish) {
  const struct {
    const char* name;
    void (*setUp)(ClosingChecks&);
    int answer;  // the yes/no question's answer, 0 none asked
    int command;
    const char* typed;
    bool finished;
    const char* said;  // every box shown, "|" after each
  } cases[] = {
      {"card forbids the card", [](ClosingChecks& t) { t.Card(1, 0x2); }, 0, 0x414E, "100", false,
       "Ta forma płatności jest zabroniona\ndla tej karty.|"},
      {"card forbids the card, cash closes", [](ClosingChecks& t) { t.Card(1, 0x2); }, 0, 0x414D, "100", true, ""},
      {"card forbids the transfer, whole amount", [](ClosingChecks& t) { t.Card(1, 0x8); }, 0, 0x416E, "", false,
       "Ta forma płatności jest zabroniona\ndla tej karty.|"},
      {"limited card, cash", [](ClosingChecks& t) { t.Card(36, 0); }, 0, 0x414D, "100", false,
       "Ta forma płatności jest zabroniona\ndla tej karty.|"},
      {"limited card, voucher", [](ClosingChecks& t) { t.Card(36, 0); }, 0, 0x414F, "100", true, ""},
      {"limited card, quick cash", [](ClosingChecks& t) { t.Card(36, 0); }, 0, 0xA700, "100", false,
       "Karta limitowa.\nNie można kończyć gotówką lub kartą.|"},
      {"card without the points", [](ClosingChecks& t) { t.Card(15, 0, 33); }, 0, 0x414D, "100", false,
       "Na karcie nie ma wystarczającej liczby punktów.\nWycofaj użycie karty lub zmodyfikuj dokument.|"},
      {"delivery by card closed in cash", [](ClosingChecks& t) { t.Delivery(12, false); }, 0, 0x414D, "100", false,
       "Zamówienie ma ustalony sposoób płatności.\nTaką płatnością nie można zakończyć!|"},
      {"delivery by card closed in cash, not confirmed", [](ClosingChecks& t) { t.Delivery(12, true); }, kNo, 0x414D,
       "100", false, "Ustalony inny sposób płatności.\nChcesz kontynuować?|"},
      {"delivery by card closed in cash, confirmed", [](ClosingChecks& t) { t.Delivery(12, true); }, kYes, 0x414D,
       "100", true, "Ustalony inny sposób płatności.\nChcesz kontynuować?|"},
      {"delivery by card closed by card", [](ClosingChecks& t) { t.Delivery(12, false); }, 0, 0x414E, "100", true,
       ""},
      {"delivery in cash, quick cash", [](ClosingChecks& t) { t.Delivery(1, false); }, 0, 0xA700, "100", true, ""},
      {"delivery by card, quick cash", [](ClosingChecks& t) { t.Delivery(12, false); }, 0, 0xA700, "100", false,
       "Ta dostawa do domu ma ustaloną płatność kartą.\nNie są dopuszczalne inne formy płatności.|"},
      {"delivery in cash, quick card, confirmed", [](ClosingChecks& t) { t.Delivery(1, true); }, kYes, 0xA900,
       "100", true, "Gotówka ustalona jako płatność\nChcesz kontynuować?|"},
      {"delivery by voucher, quick cash", [](ClosingChecks& t) { t.Delivery(13, false); }, 0, 0xA700, "100", false,
       "Ta dostawa do domu ma ustaloną płatność: Bon.\nNie są dopuszczalne inne formy płatności.|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewWindow();
    HostTestClearBoxes(0);
    c.setUp(*this);
    if (c.answer) HostTestQueueAnswer(c.answer);
    QueueCheckAnswer(c.command);
    const int receipts = main_->Counters().receipts;
    const int answer = Close(c.command, c.typed);
    EXPECT_EQ(answer, c.finished ? dialogs::kEndAsOk : dialogs::kHandled);
    EXPECT_EQ(main_->Counters().receipts, receipts + (c.finished ? 1 : 0));
    EXPECT_EQ(Said(), c.said);
    if (!c.finished && w_->Ident_dok > 0) {
      EXPECT_TRUE(StillOpen());
      EXPECT_EQ(StoredFlags() & 0x1000u, 0u);
    }
    if (c.finished) EXPECT_FALSE(StillOpen());
  }
}

TEST_F(ClosingChecks, PresetCommandsSetTheFormTheDeliveryCloseMustMatch) {
  Delivery(0, false);
  EXPECT_EQ(Press(0x41A8), dialogs::kHandled);
  EXPECT_EQ(w_->paymentMethod, 12);
  EXPECT_EQ(Close(0x414D, "100"), dialogs::kHandled);
  EXPECT_TRUE(StillOpen());
  EXPECT_EQ(static_cast<int>(StoredBill(w_->Ident_dok).SposobPlatnosci), 12);
  EXPECT_EQ(Press(0x41A7), dialogs::kHandled);
  EXPECT_EQ(w_->paymentMethod, 1);
  EXPECT_EQ(Close(0x414D, "100"), dialogs::kEndAsOk);
}

TEST_F(ClosingChecks, AFastFoodWindowTakesTheNextOrderUnlessTheWaitersWorkIsOver) {
  // Finished: a new empty order in the same window.
  w_->fastFood = 1;
  EXPECT_EQ(Close(0x414D, "100"), dialogs::kShowData);
  EXPECT_EQ(main_->Counters().receipts, 1);
  EXPECT_EQ(w_->Ident_dok, 0);
  EXPECT_EQ(w_->CountNonEmptyLists(), 0);
  EXPECT_EQ(HostTestBoxCount(0), 0);

  // The cash declaration required and not made: asked; "no" keeps the
  // window on the new order without a declaration.
  NewWindow();
  w_->fastFood = 1;
  w_->opcje.Data().global.numberingFlags |= kCashDeclarationRequired;
  HostTestQueueAnswer(kNo);
  EXPECT_EQ(Close(0x414D, "100"), dialogs::kShowData);
  EXPECT_EQ(Said(), "Przed rozpoczęciem pracy\nwymagana jest deklaracja gotówki.|");
  EXPECT_EQ(w_->opcje.CashDeclared(nullptr, 0, 1), 0);

  // The waiter's Z report is done: said, and the window closes.
  NewWindow();
  HostTestClearBoxes(0);
  w_->fastFood = 1;
  const int on = 1;
  w_->opcje.WaiterReportDone(&on, 1);
  std::snprintf(w_->windowOperator.name, sizeof w_->windowOperator.name, "Kelner 1");
  EXPECT_EQ(Close(0x414D, "100"), dialogs::kEndAsOk);
  EXPECT_EQ(Said(),
            "Operator: Kelner 1. Wykonano już raport kelnera.\nNie można pracować do końca tej zmiany.\n"
            "Wydrukuj raport zmiany w celu dalszej pracy.|");
  EXPECT_EQ(main_->Counters().receipts, 3);
}

TEST_F(ClosingChecks, ASelfServiceCloseStartsTheNextCustomerWhereTheSettingsSay) {
  const test::InstalledKiosk kiosk;
  SelfServiceTexts texts;
  SelfServiceConfig config;
  ReadWriteSelfServiceConfig(-1, &config, &texts);
  config.defaultGroup = 3;
  config.defaultHall = 2;
  config.defaultTable = 31;
  ASSERT_EQ(ReadWriteSelfServiceConfig(0, &config, &texts), 0);
  w_->fastFood = 1;
  w_->runMode = kWindowSelfService;
  w_->currentGroup = 1;
  EXPECT_EQ(Close(0x414D, "100"), dialogs::kShowData);
  EXPECT_EQ(main_->Counters().receipts, 1);
  EXPECT_EQ(w_->CountNonEmptyLists(), 0);
  EXPECT_EQ(w_->currentGroup, 3);
  EXPECT_EQ(w_->stoliki.currentHall, 2);
  EXPECT_EQ(w_->tableNumber, 31);
  EXPECT_EQ(HostTestBoxCount(0), 0) << "no waiter's checks at the kiosk";
}

// A waiter's fast-food close starts the next order on his default group
// (the word after his home hall in his record); without one the group
// shown stays.
TEST_F(ClosingChecks, AWaitersCloseStartsTheNextOrderOnHisDefaultGroup) {
  struct Case {
    int16_t defaultGroup;
    int expected;
  } cases[] = {{4, 4}, {0, 1}, {-2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defaultGroup);
    NewWindow();
    w_->fastFood = 1;
    w_->currentGroup = 1;
    const int16_t hall = 3;
    std::memcpy(w_->windowOperator.reserved154, &hall, sizeof hall);
    std::memcpy(w_->windowOperator.reserved154 + 2, &c.defaultGroup, sizeof c.defaultGroup);
    EXPECT_EQ(WaiterDefaultGroup(w_->windowOperator), c.expected == 1 ? 0 : c.expected);
    EXPECT_EQ(Close(0x414D, "100"), dialogs::kShowData);
    EXPECT_EQ(w_->CountNonEmptyLists(), 0);
    EXPECT_EQ(w_->currentGroup, c.expected);
  }
}

TEST_F(ClosingChecks, TheBillPrintsNoReceiptForAHotelReservationOrALimitedCard) {
  EXPECT_TRUE(w_->BillPrintsReceipt());
  w_->hotelReservationId = 12;
  EXPECT_FALSE(w_->BillPrintsReceipt());
  w_->hotelReservationId = 0;
  Card(36, 0);
  EXPECT_FALSE(w_->BillPrintsReceipt()) << "settled by voucher";
  Card(3, 0);
  EXPECT_TRUE(w_->BillPrintsReceipt()) << "a price-level card";
}

// The fast-food close asks the table; a table typed in takes the order
// out of fast food (the window closes after it) unless the setting keeps
// it there (the next order follows in the same window).
TEST_F(ClosingChecks, ATableTypedInTakesTheOrderOutOfFastFoodUnlessSetOtherwise) {
  const struct {
    uint16_t keep;
    int answer;
  } cases[] = {{0, dialogs::kEndAsOk}, {0x0800, dialogs::kShowData}};
  CStoliki tables;
  ASSERT_EQ(tables.Open(1), 1);
  TableRecord five{};
  five.hall = 1;
  five.table = 5;
  five.slot = 1;
  ASSERT_GE(tables.SaveTable(&five), 0);
  tables.Close();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keep);
    NewWindow();
    w_->fastFood = 1;
    w_->tableNumber = 0;
    w_->opcje.Data().local.otherOptions |= static_cast<uint16_t>(0x0400 | c.keep);
    HostTestQueueNumberPad(5);
    EXPECT_EQ(Close(0x414D, "100"), c.answer);
    EXPECT_EQ(w_->tableNumber, 5);
  }
}

TEST_F(ClosingChecks, TheFastFoodTableQuestionAndTheNextOrderWithoutFinishing) {
  // Without a table the fast-food close asks it; cancelled, nothing closes.
  w_->fastFood = 1;
  w_->tableNumber = 0;
  w_->opcje.Data().local.otherOptions |= 0x0400;
  HostTestQueueNumberPad(-1);
  EXPECT_EQ(Close(0x414D, "100"), dialogs::kHandled);
  EXPECT_EQ(main_->Counters().receipts, 0);
  EXPECT_EQ(w_->tableNumber, 0);

  // 0x4152: the order stays open as it is and the window takes a new one.
  NewWindow();
  EXPECT_EQ(Press(0x4152), dialogs::kShowData);
  EXPECT_EQ(w_->Ident_dok, 0);
  EXPECT_EQ(w_->CountNonEmptyLists(), 0);
  const auto headers = StoredHeaders();
  ASSERT_EQ(headers.size(), 1u);
  const double value = headers[0].Wartosc;
  EXPECT_EQ(value, 100 * kZl);
  EXPECT_EQ(headers[0].StatusZam & 0x1000u, 0u);
  EXPECT_EQ(main_->Counters().receipts, 0);
  // On an empty order it does nothing.
  EXPECT_EQ(Press(0x4152), dialogs::kHandled);
}

TEST_F(ClosingChecks, TheBillWithoutFiscalisationIsARequestASecondPressTakesBack) {
  // The first press asks for it and opens the bill (left without closing).
  EXPECT_EQ(Press(0x418B), dialogs::kShowData);
  EXPECT_EQ(w_->nonFiscalRequest, 1);
  ASSERT_GT(w_->Ident_dok, 0);
  EXPECT_TRUE(StillOpen());
  // The second takes it back and opens nothing.
  const int answerBefore = w_->lastFinishingCode;
  w_->lastFinishingCode = -1;
  EXPECT_EQ(Press(0x418B), dialogs::kHandled);
  EXPECT_EQ(w_->nonFiscalRequest, 0);
  EXPECT_EQ(w_->lastFinishingCode, -1) << "no bill this time (the first answered " << answerBefore << ")";
  // Asked again, the next close is not fiscalised.
  EXPECT_EQ(Press(0x418B), dialogs::kShowData);
  EXPECT_EQ(Press(0x416B), dialogs::kEndAsOk);
  EXPECT_FALSE(StillOpen());
  EXPECT_EQ(main_->Counters().receipts, 0);
  EXPECT_EQ(w_->nonFiscalRequest, 0);
}

// The bill closed in its payment dialog (the rest in cash, "Paragon"):
// the window closes over the finished order, which is open no more, and
// leaving the window does not bring it back among the open orders.
TEST_F(ClosingChecks, TheBillsReceiptClosesTheWindowOverTheFinishedOrder) {
  HostTestScriptContractorChoice(0);
  ASSERT_EQ(HostTestSetDialogScript("click 0x4117\nkey 0x4100\n"), 0);
  const int receipts = main_->Counters().receipts;
  EXPECT_EQ(Press(0x419C), dialogs::kEndAsOk);
  EXPECT_EQ(HostTestDialogFailures(0), std::string());
  EXPECT_EQ(main_->Counters().receipts, receipts + 1);
  EXPECT_EQ(w_->finishedOrder, 1);
  EXPECT_FALSE(StillOpen());
  // Left without closing ("Wyjście"), the order stays open at the window.
  NewWindow();
  ASSERT_EQ(HostTestSetDialogScript("key 0x5001\n"), 0);
  EXPECT_EQ(Press(0x419C), dialogs::kShowData);
  EXPECT_EQ(w_->finishedOrder, 0);
  EXPECT_TRUE(StillOpen());
  EXPECT_EQ(main_->Counters().receipts, receipts + 1);
}

// The receipt's own program ("BeforeRachunekPrint") runs before the bill
// once behind the bill panel turning to the detailed bill, and once more
// on the way to the bill: not behind the panel while the host keeps it
// busy, nor for an order charged to a hotel reservation, which prints no
// receipt. After the bill the panel is back on the plain bill.
TEST_F(ClosingChecks, TheReceiptsProgramRunsBehindTheDetailedBillPanel) {
  namespace fs = std::filesystem;
  const fs::path runs = fs::temp_directory_path() / ("mesora-receipt-program-" + std::to_string(::getpid()));
  const fs::path program = runs.string() + ".sh";
  std::ofstream(program) << "#!/bin/sh\necho run >> '" << runs.string() << "'\n";
  fs::permissions(program, fs::perms::owner_all);
  const struct {
    const char* name;
    bool busy, hotel;
    int runs;
  } cases[] = {{"panel turns", false, false, 2}, {"panel busy", true, false, 1}, {"hotel reservation", false, true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewWindow();
    fs::remove(runs);
    std::snprintf(w_->opcje.Data().local.programs[kProgramBeforeFinalBill],
                  sizeof w_->opcje.Data().local.programs[kProgramBeforeFinalBill], "%s", program.c_str());
    if (c.hotel) w_->hotelReservationId = 5;
    HostPanelMode(6);
    HostTestSetPanelBusy(c.busy ? 1 : 0);
    // The bill is left without closing.
    ASSERT_EQ(HostTestSetDialogScript("key 0x5001\n"), 0);
    EXPECT_EQ(Press(0x419C), dialogs::kShowData);
    HostTestSetPanelBusy(0);
    std::ifstream in(runs);
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    EXPECT_EQ(lines, c.runs);
    EXPECT_EQ(HostPanelMode(-1), 6);
  }
  fs::remove(runs);
  fs::remove(program);
}

}  // namespace
}  // namespace mesora::test
