// The self-service screen's turn over the real order window, bill closing,
// fiscal printer simulator and card terminal: the customer's finishing with
// payment (one charge, one receipt, the closing text with the number), a
// refused card keeping the order for another try, the pay-now question
// left alone, the idle question that throws an order away or keeps it, and
// the staff's five taps on the clock.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <memory>
#include <string>

#include "hostapi/host_slots.h"
#include "module/billing/tests/closing_fixture.h"
#include "module/core/binding.h"
#include "module/kiosk/kiosk_screen.h"
#include "module/kiosk/tests/installed_kiosk.h"
#include "module/kiosk/tests/kiosk_window_fixture.h"
#include "module/products/product_catalogue.h"

namespace mesora::test {
namespace {

class KioskScreenTest : public ClosingFolderTest {
 protected:
  void SetUp() override {
    ClosingFolderTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    HostTestSetDialogScript(nullptr);
    HostSetCurrentLanguage("pl");
    HostTestLanguageQuestions(1);
    w_ = std::make_unique<CZamowienie2>();
    PrepareKioskWindow(*w_);
    s_ = std::make_unique<KioskScreen>(*w_);
    ReadWriteSelfServiceConfig(-1, &s_->config, &s_->texts);
    s_->config.endOptions = kKioskEndPaymentRequired;
    s_->variant = 1;
  }
  void TearDown() override {
    s_.reset();
    w_.reset();
    HostTestReleaseClock(0);
    HostTestSetDialogScript(nullptr);
    HostSetCurrentLanguage("pl");
    ClosingFolderTest::TearDown();
  }
  void Order() {
    OrderItemRecord soup = Line("Zupa", 5, 1000, 60 * kZl), cutlet = Line("Kotlet", 6, 1000, 40 * kZl);
    soup.NrMag = cutlet.NrMag = 1;
    Put(*w_, 0, {soup, cutlet});
  }
  std::unique_ptr<CZamowienie2> w_;
  std::unique_ptr<KioskScreen> s_;
};

TEST_F(KioskScreenTest, PaidOrderIsChargedOnceFiscalisedAndTheTurnStartsAgain) {
  Order();
  HostTestSetDialogScript("click 20481\n");  // "Zapłać kartą"
  EXPECT_EQ(s_->FinishOrder(), dialogs::kShowData);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_EQ(s_->lastCloseCode, 0);
  EXPECT_EQ(terminal_->Journal().size(), 1u);
  EXPECT_EQ(main_->Counters().receipts, 1);
  // The closing text in the customer's language with the order's number.
  EXPECT_NE(std::string(HostTestLanguageQuestions(1)).find("Pobierz numerek (12) i usiądź przy stoliku."),
            std::string::npos);
  // The next customer finds an empty screen.
  EXPECT_EQ(w_->CountNonEmptyLists(), 0);
  EXPECT_EQ(s_->variant, 0);
  EXPECT_EQ(s_->started, 0);
}

TEST_F(KioskScreenTest, RefusedCardKeepsTheOrderAndTheNextPressChargesOnce) {
  Order();
  terminal_->DeclineNext("51");
  HostTestSetDialogScript("click 20481\n");
  EXPECT_EQ(s_->FinishOrder(), dialogs::kShowData);
  EXPECT_NE(s_->lastCloseCode, 0);
  EXPECT_EQ(main_->Counters().receipts, 0);
  ASSERT_GT(w_->Ident_dok, 0);
  EXPECT_EQ(StoredBill(w_->Ident_dok).StatusZam & 0x1000u, 0u) << "the finishing flag is clear again";
  EXPECT_GT(w_->CountNonEmptyLists(), 0) << "the order stays on the screen";
  const std::size_t before = terminal_->Journal().size();
  HostTestSetDialogScript("click 20481\n");
  EXPECT_EQ(s_->FinishOrder(), dialogs::kShowData);
  EXPECT_EQ(s_->lastCloseCode, 0);
  EXPECT_EQ(terminal_->Journal().size(), before + 1);
  EXPECT_EQ(main_->Counters().receipts, 1);
}

// The closing's answers: a refused card keeps the order (above); a receipt
// the printer could not print ends the turn all the same, for the bill is
// closed and paid (it stays marked as not fiscalised): pressed again, the
// open order would come back.
TEST_F(KioskScreenTest, AReceiptThatCouldNotBePrintedEndsTheTurnOnceCharged) {
  for (int code = 0; code <= 7; ++code)
    EXPECT_EQ(KioskClosingKeepsOrder(code), code == 1 || code == 3 || code == 4 || code == 7) << code;
  Order();
  main_->SetPaperOut(true);
  HostTestSetDialogScript("click 20481\n");
  EXPECT_EQ(s_->FinishOrder(), dialogs::kShowData);
  main_->SetPaperOut(false);
  EXPECT_EQ(s_->lastCloseCode, 2);
  EXPECT_EQ(terminal_->Journal().size(), 1u);
  EXPECT_EQ(main_->Counters().receipts, 0);
  EXPECT_EQ(w_->CountNonEmptyLists(), 0) << "the next customer's turn";
  EXPECT_EQ(s_->variant, 0);
}

// A delivery cost product: the first press puts its line on the order and
// shows it (the customer sees the new total, in a box that closes by
// itself); the second finishes with it. A product the catalogue lacks
// refuses to finish.
TEST_F(KioskScreenTest, TheDeliveryLineComesFirstThenTheOrderFinishes) {
  CTowaryGastro catalogue{CatalogueSettings{}};
  ProductEntry cost{};
  std::snprintf(cost.name, sizeof cost.name, "Opakowanie");
  cost.productId = 90;
  cost.warehouse = 1;
  cost.group = 1;
  for (int n = 0; n < 10; ++n) cost.pricesB[n] = cost.listPrices[n] = 2 * kZl;
  catalogue.AddToGroup(&cost, 1, 0);
  catalogue.AddToGroup(&cost, 0, 0);
  w_->catalogue = &catalogue;
  s_->SetAbandonTime(30);
  Order();
  s_->config.deliveryProduct = 91;
  s_->config.deliveryWarehouse = 1;
  EXPECT_EQ(s_->FinishOrder(), dialogs::kHandled);
  EXPECT_EQ(w_->Ident_dok, 0) << "nothing stored without the cost line";
  s_->config.deliveryProduct = 90;
  HostTestClearBoxes(0);
  EXPECT_EQ(s_->FinishOrder(), dialogs::kShowData);
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_STREQ(HostTestBoxText(0, 1), "Dodano koszt dostawy/opakowania.\n");
  EXPECT_STREQ(HostTestBoxText(0, 3), "30009") << "the customer's boxes close by themselves";
  EXPECT_EQ(w_->counts[0], 3);
  EXPECT_EQ(terminal_->Journal().size(), 0u) << "not charged yet";
  HostTestSetDialogScript("click 20481\n");
  EXPECT_EQ(s_->FinishOrder(), dialogs::kShowData);
  EXPECT_EQ(s_->lastCloseCode, 0);
  ASSERT_EQ(terminal_->Journal().size(), 1u);
  EXPECT_EQ(main_->Counters().receipts, 1);
  EXPECT_EQ(w_->CountNonEmptyLists(), 0);
  w_->catalogue = nullptr;
}

TEST_F(KioskScreenTest, PayNowLeftAloneExpiresTheTurnWithNothingStored) {
  Order();
  s_->SetAbandonTime(30);
  HostTestSetDialogScript("end 20486\n");
  EXPECT_EQ(s_->FinishOrder(), dialogs::kHandled);
  EXPECT_EQ(s_->activity.lastActivity, 1);
  EXPECT_EQ(w_->Ident_dok, 0);
  EXPECT_EQ(terminal_->Journal().size(), 0u);
  // An empty order finishes nothing and goes back to the variant choice.
  w_->ClearLists(1);
  EXPECT_EQ(s_->FinishOrder(), dialogs::kHandled);
  EXPECT_EQ(s_->variant, 0);
}

TEST_F(KioskScreenTest, IdleQuestionKeepsTheOrderOnlyForKeep) {
  HostTestFixClock(1'800'000'000);
  s_->SetAbandonTime(30);
  struct Case {
    int answer;
    bool kept;
  } cases[] = {{20482, true}, {20486, false}, {20481, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    w_->ClearLists(1);
    Order();
    s_->variant = 1;
    s_->started = 1;
    s_->activity.lastActivity = Time64() - 31;
    HostTestQueueAnswer(c.answer);
    s_->HandleEvent4(0, dialogs::kTick);
    EXPECT_EQ(w_->CountNonEmptyLists() > 0, c.kept);
    EXPECT_EQ(s_->variant != 0, c.kept);
  }
  const std::string asked = HostTestLanguageQuestions(1);
  // Asked three times in Polish with the built-in wording (no-break spaces kept).
  EXPECT_EQ(asked, std::string("pl|") + SelfServiceBuiltInText(kTextAbandoned, 0) + ";pl|" +
                       SelfServiceBuiltInText(kTextAbandoned, 0) + ";pl|" + SelfServiceBuiltInText(kTextAbandoned, 0) +
                       ";");
}

TEST_F(KioskScreenTest, AbandonedOrderAlreadyStoredStaysAnOpenBill) {
  // A refused card leaves the order stored (not sent to the kitchen); thrown away
  // as idle, it is not emptied but left to the staff as an open bill.
  HostTestFixClock(1'800'000'000);
  Order();
  terminal_->DeclineNext("51");
  HostTestSetDialogScript("click 20481\n");
  EXPECT_EQ(s_->FinishOrder(), dialogs::kShowData);
  const int ident = w_->Ident_dok;
  ASSERT_GT(ident, 0);
  s_->SetAbandonTime(30);
  s_->started = 1;
  s_->activity.lastActivity = Time64() - 31;
  HostTestQueueAnswer(20486);
  EXPECT_EQ(s_->HandleEvent4(0, dialogs::kTick), dialogs::kShowData);
  EXPECT_EQ(w_->CountNonEmptyLists(), 0);
  EXPECT_EQ(w_->Ident_dok, 0) << "the screen starts a new order";
  EXPECT_TRUE(OpenBill(ident));
}

TEST_F(KioskScreenTest, VariantChoiceRunsTheDialogOnlyWhenBothAreOffered) {
  struct Case {
    const char* what;
    uint16_t offered;
    const char* script;  // null: no dialog may run
    int chosen;
  } cases[] = {
      {"only variant 2", 2, nullptr, 2},
      {"only variant 1", 1, nullptr, 1},
      {"none", 0, nullptr, 0},
      {"both, the second pressed", 3, "click 16643\n", 2},
      {"both, cancelled", 3, "end 0x5002\n", -1},
      {"both, left alone", 3, "end 20486\n", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s_->config.activeVariants = c.offered;
    s_->SetAbandonTime(0);
    HostTestSetDialogScript(c.script ? c.script : "expect-text 0 \"no dialog\"\n");
    EXPECT_EQ(s_->ChooseMenuVariant(-1), c.chosen);
    EXPECT_STREQ(HostTestDialogFailures(0), "");  // a dialog that ran would have failed the line
    HostTestSetDialogScript(nullptr);
  }
}

TEST_F(KioskScreenTest, DialogsCloseByThemselvesOnlyWithAnIdleTime) {
  s_->SetAbandonTime(30);
  EXPECT_EQ(s_->KioskAutoCloseValue(), 30009);
  EXPECT_EQ(s_->KioskAutoCloseValue(), w_->DialogAutoCloseTime());
  s_->SetAbandonTime(0);
  EXPECT_EQ(s_->KioskAutoCloseValue(), 0);
  s_->SetAbandonTime(30);
  w_->runMode = w_->windowMode = 0;
  EXPECT_EQ(s_->KioskAutoCloseValue(), 0);
}

// On the host's fixed clock: a customer's order left alone. The screen's
// taps mark the idle moment; 30 s without one keep the order, the 31st
// second asks the question, which closes by itself after the abandon time
// (nobody answers) and throws the order away; the moment is marked again.
TEST_F(KioskScreenTest, AnOrderLeftAloneIsAskedAboutOnceAndThrownAway) {
  const int64_t start = 1'800'000'000;
  HostTestFixClock(start);
  HostTestClearBoxes(0);
  s_->SetAbandonTime(30);
  s_->started = 1;
  Order();
  w_->idleMoment = 0;
  EXPECT_EQ(s_->HandleEvent4(16675, dialogs::kCommand), dialogs::kHandled);
  EXPECT_EQ(w_->idleMoment, start) << "a tap marks the idle moment";
  EXPECT_EQ(s_->activity.lastActivity, start);
  HostTestAdvanceClock(30'000);
  s_->HandleEvent4(0, dialogs::kTick);
  EXPECT_EQ(HostTestBoxCount(0), 0) << "30 s are not yet too long";
  EXPECT_GT(w_->CountNonEmptyLists(), 0);
  EXPECT_EQ(w_->idleMoment, start) << "a tick leaves a marked moment alone";
  HostTestAdvanceClock(1'000);
  EXPECT_EQ(s_->HandleEvent4(0, dialogs::kTick), dialogs::kShowData);
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_STREQ(HostTestBoxText(0, 3), "30009") << "the question closes by itself";
  EXPECT_EQ(w_->CountNonEmptyLists(), 0);
  EXPECT_EQ(s_->variant, 0);
  EXPECT_EQ(s_->started, 0);
  EXPECT_EQ(s_->activity.lastActivity, 1) << "the turn is over";
  EXPECT_EQ(w_->idleMoment, start + 31);
  // The empty screen asks nothing more.
  HostTestAdvanceClock(60'000);
  s_->HandleEvent4(0, dialogs::kTick);
  EXPECT_EQ(HostTestBoxCount(0), 1);
}

// The idle moment on a tick: set only when none is marked and a program
// started from the screen has ended; kept while it runs.
TEST_F(KioskScreenTest, TheIdleMomentWaitsOnATickForAStartedProgram) {
  const int64_t start = 1'800'000'000;
  HostTestFixClock(start);
  s_->started = 1;
  w_->idleMoment = 0;
  s_->HandleEvent4(0, dialogs::kTick);
  EXPECT_EQ(w_->idleMoment, 0) << "no program started: nothing to wait for";
  const char* const sleeping[] = {"sleep", "5", nullptr};
  const int running = HostSpawnProgramV(1, "/bin/sleep", sleeping);
  ASSERT_GT(running, 0);
  w_->startedProgram = running;
  s_->HandleEvent4(0, dialogs::kTick);
  EXPECT_EQ(w_->idleMoment, 0) << "the program still runs";
  const char* const done[] = {"true", nullptr};
  const int ended = HostSpawnProgramV(1, "/bin/true", done);
  ASSERT_GT(ended, 0);
  w_->startedProgram = ended;
  HostTestAdvanceClock(5'000);
  for (int i = 0; i < 1000 && w_->idleMoment == 0; ++i) {
    s_->HandleEvent4(0, dialogs::kTick);
    if (w_->idleMoment == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(w_->idleMoment, start + 5);
  EXPECT_EQ(w_->startedProgram, 0);
  kill(running, SIGKILL);
  for (int i = 0; i < 1000 && HostProgramExitCode(running) == 259; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The screen run as the station runs it: a minute after the customer's
// start with nothing ordered the idle program starts once; the staff's exit
// code closes the screen, and the idle program goes with it.
TEST_F(KioskScreenTest, TheIdleProgramStartsOnceOnAnEmptyScreenAndEndsWithIt) {
  const InstalledKiosk kiosk;
  HostTestFixClock(1'800'000'000);
  SelfServiceConfig config;
  SelfServiceTexts texts;
  ReadWriteSelfServiceConfig(-1, &config, &texts);
  config.abandonSeconds = 300;
  config.exitCode = 4321;
  config.activeVariants = 0;
  ASSERT_EQ(ReadWriteSelfServiceConfig(0, &config, &texts), 0);
  CTowaryGastro catalogue{CatalogueSettings{}};
  w_->catalogue = &catalogue;
  HostTestSetIdleHandle(7);
  HostTestKioskIdleCalls(1);
  HostTestQueueNumberPad(4321);
  // The customer's start offers the languages first: the first is taken.
  ASSERT_EQ(HostTestSetDialogScript("tick 1000\n"
                                    "click 16644\n"
                                    "tick 59000\n"
                                    "expect-text 0 \"Samoobsługa\"\n"
                                    "tick 2000\n"
                                    "tick 30000\n"
                                    "click 17856\nclick 17856\nclick 17856\nclick 17856\nclick 17856\n"),
            0);
  // The exit code ends the screen as its OK does.
  EXPECT_EQ(s_->RunSelfService(), 0x5001);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_STREQ(HostTestKioskIdleCalls(1), "start->7;close 7;end;");
  EXPECT_EQ(RunningKioskScreen(), nullptr);
  HostTestSetIdleHandle(1);
  w_->catalogue = nullptr;
}

TEST_F(KioskScreenTest, FiveTapsOnTheClockAskForTheExitCode) {
  HostTestFixClock(1'800'000'000);
  s_->config.exitCode = 4321;
  HostTestQueueNumberPad(4321);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s_->HandleEvent4(kKioskClock, dialogs::kCommand), dialogs::kHandled) << i;
    HostTestAdvanceClock(500);
  }
  EXPECT_EQ(s_->HandleEvent4(kKioskClock, dialogs::kCommand), 4115);
}

// The order-number pad and the exit-code pad close by themselves after the
// abandon time as the kiosk's dialogs do; one that closed ends the turn.
TEST_F(KioskScreenTest, NumberPadsCloseByThemselvesAfterTheAbandonTime) {
  HostTestFixClock(1'800'000'000);
  s_->SetAbandonTime(30);
  Order();
  s_->config.endOptions = kKioskEndAskOrderNumber;
  HostTestQueueNumberPad(-2);  // nobody typed the number
  EXPECT_EQ(s_->FinishOrder(), -2);
  EXPECT_EQ(HostTestLastPadAutoClose(), 30009);
  EXPECT_EQ(main_->Counters().receipts, 0);

  s_->config.exitCode = 4321;
  s_->SetAbandonTime(0);  // without an abandon time the pad waits
  HostTestQueueNumberPad(4321);
  EXPECT_EQ(AskAdminExitCode(4321, s_->KioskAutoCloseValue()), 4115);
  EXPECT_EQ(HostTestLastPadAutoClose(), 0);
  s_->SetAbandonTime(30);
  const int pads = std::atoi(HostTestShownReport(4));
  HostTestQueueNumberPad(-2);  // nobody typed the code
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(s_->HandleEvent4(kKioskClock, dialogs::kCommand), dialogs::kHandled) << i;
    HostTestAdvanceClock(500);
  }
  EXPECT_EQ(std::atoi(HostTestShownReport(4)), pads + 1);
  EXPECT_EQ(HostTestLastPadAutoClose(), 30009);
}

}  // namespace
}  // namespace mesora::test
