// Customers' cards on the order window: the card entry that keeps only a
// reader's code, the card service's answers applied to the order, a second
// card replacing the first, refusals, points and the follow-up command.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hostapi/card_records.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/buttons/order_commands.h"
#include "module/orders/tests/order_fixture.h"
#include "module/order_window/zamowienie2.h"

namespace mesora::test {
namespace {

constexpr double M = 10000.0;
// The card entry's script: a number typed and confirmed.
constexpr const char* kTypeCard = "focus 16642\ntype \"1234\"\nkey F12\n";

class OrderCards : public OrderDialogTest {
 protected:
  void SetUp() override {
    OrderDialogTest::SetUp();
    HostTestSetCardState(0, 0, 1);
    HostTestCardCalls(1);
    HostTestPushedKeys(1);
    w_ = std::make_unique<CZamowienie2>();
    w_->catalogue = &catalogue_;
    w_->windowOperator.number = 1;
    w_->windowOperator.allowedPrices = 0x3FF;
    w_->windowOperator.maxDiscount = 100000;
    for (short id : {1, 2}) {
      ProductEntry e{};
      std::snprintf(e.name, sizeof e.name, "P%d", id);
      e.productId = id;
      e.warehouse = 1;
      e.group = 1;
      for (int n = 0; n < 10; ++n) e.pricesB[n] = e.listPrices[n] = (10 * id + n) * M;
      catalogue_.AddToGroup(&e, 1, 0);
      catalogue_.AddToGroup(&e, 0, 0);
    }
    Lines();
  }
  void TearDown() override {
    w_.reset();
    HostTestSetCardState(0, 0, 1);
    HostTestSetDialogScript(nullptr);
    OrderDialogTest::TearDown();
  }
  // Two lines at level 0: 10.00 and 2 x 20.00.
  void Lines() {
    std::vector<OrderItemRecord> v = {Line("P1", 1, 1000, 10 * M), Line("P2", 2, 2000, 20 * M)};
    for (auto& l : v) {
      l.NrMag = 1;
      l.Grupa = 1;
      l.NrCeny = 1;
      RecalcOrderItem(&l, 0);
    }
    Put(*w_, 0, v);
  }
  double Value() { return w_->OrderValueTotal(); }
  static CardRecord Card(const char* holder) {
    CardRecord c{};
    std::snprintf(c.holder, sizeof c.holder, "%s", holder);
    return c;
  }
  // The window's card command with the card typed in the entry.
  int Apply(int command, int kind, int32_t value, double limit = 0, const CardRecord* card = nullptr) {
    HostTestSetDialogScript(nullptr);
    EXPECT_EQ(HostTestSetDialogScript(kTypeCard), 0);
    HostTestQueueCardAnswer(kind, value, limit, card);
    return w_->ApplyCustomerCard(0, command);
  }
  CTowaryGastro catalogue_{CatalogueSettings{}};
  std::unique_ptr<CZamowienie2> w_;
};

TEST_F(OrderCards, EachAnswerKindChangesTheOrderItsWay) {
  struct Case {
    int kind;
    int32_t value;
    int result;
    double value_after;  // the order value
    int32_t cardDiscount;
    int cardPriceLevel;
    const char* holder;  // the card kept in use
  } cases[] = {
      {1, 10000, 1, 45 * M, 10000, -1, "1234"},   // 10 % discount card
      {1, 0, 1, 50 * M, 0, -1, "1234"},           // a discount card with no discount
      {24, 0, 1, 13 * M + 2 * 23 * M, 0, 3, "1234"},  // price level 3 on every line
      {3, 0, 1, 50 * M, 0, 0, "1234"},
      {11, 50000, 1, 45 * M, 0, -1, "1234"},      // an amount of 5.00
      {0, 0, 0, 50 * M, 0, -1, ""},               // unknown card: nothing changed
      {12, 0, 0, 50 * M, 0, -1, ""},
      {33, 0, 1, 50 * M, 0, -1, "1234"},          // a new card (too few points is said when reapplied)
  };
  for (const Case& c : cases) {
    Lines();
    w_->cardBlock = CardRecord{};
    w_->cardDiscount = 0;
    w_->cardPriceLevel = -1;
    HostTestClearBoxes(0);
    EXPECT_EQ(Apply(kCmdDiscountCard, c.kind, c.value), c.result) << c.kind;
    EXPECT_NEAR(Value(), c.value_after, 0.5) << c.kind;
    EXPECT_EQ(w_->cardDiscount, c.cardDiscount) << c.kind;
    EXPECT_EQ(w_->cardPriceLevel, c.cardPriceLevel) << c.kind;
    EXPECT_STREQ(w_->cardBlock.holder, c.holder) << c.kind;
    // The order's lines go with the discount card's question.
    EXPECT_EQ(std::string(HostTestCardCalls(1)), "17/0/2/Karta:1234/500000;") << c.kind;
    EXPECT_EQ(HostTestBoxCount(0), 0) << c.kind;
  }
}

TEST_F(OrderCards, ASecondCardTakesTheFirstOnesEffectOff) {
  ASSERT_EQ(Apply(kCmdDiscountCard, 1, 10000), 1);
  ASSERT_NEAR(Value(), 45 * M, 0.5);
  // Another card: the discount goes before the price level comes.
  CardRecord second = Card("9999");
  HostTestSetDialogScript(nullptr);
  ASSERT_EQ(HostTestSetDialogScript("focus 16642\ntype \"9999\"\nkey F12\n"), 0);
  HostTestQueueCardAnswer(22, 0, 0, &second);
  EXPECT_EQ(w_->ApplyCustomerCard(0, kCmdCardCheck), 1);
  EXPECT_EQ(w_->cardDiscount, 0);
  EXPECT_EQ(w_->cardPriceLevel, 1);
  EXPECT_NEAR(Value(), 11 * M + 2 * 21 * M, 0.5);
  EXPECT_STREQ(w_->cardBlock.holder, "9999");
  EXPECT_STREQ(CRachunki::Current()->KartaRabatowa, "9999");
  // The card removed: back to the default level.
  HostTestQueueCardAnswer(13, 0, 0, &second);
  w_->opcjeOkna.Data().local.defaultPriceLevel = 0;
  EXPECT_EQ(w_->ApplyCustomerCard(1, 0), 1);
  EXPECT_EQ(w_->cardPriceLevel, -1);
  EXPECT_NEAR(Value(), 50 * M, 0.5);
}

TEST_F(OrderCards, ReappliedCardRecomputesAndReportsLimitsAndPoints) {
  ASSERT_EQ(Apply(kCmdDiscountCard, 1, 10000), 1);
  // The order changed: the same 10 % over the new lines, nothing shown.
  Put(*w_, 0, {Line("P1", 1, 3000, 10 * M)});
  HostTestQueueCardAnswer(1, 10000, 0, &w_->cardBlock);
  HostTestCardCalls(1);
  EXPECT_EQ(w_->ApplyCustomerCard(1, 0), 1);
  EXPECT_NEAR(Value(), 27 * M, 0.5);
  EXPECT_EQ(HostTestBoxCount(0), 0);
  EXPECT_EQ(std::string(HostTestCardCalls(1)), "17/1/1/Karta:1234/300000;");
  // Kind 36 over its daily limit: refused with the limit.
  const CardRecord card = w_->cardBlock;
  HostTestQueueCardAnswer(36, 10000, 20 * M, &card);
  EXPECT_EQ(w_->ApplyCustomerCard(1, 0), 0);
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_NE(BoxText(0).find("Maksymalnie można wykorzystać:20.00"), std::string::npos) << BoxText(0);
  // Kind 36 with the limit waived: given.
  HostTestClearBoxes(0);
  HostTestSetCardState(0, kCardLimitWaived, 1);
  HostTestQueueCardAnswer(36, 10000, 20 * M, &card);
  EXPECT_EQ(w_->ApplyCustomerCard(1, 0), 1);
  EXPECT_NEAR(Value(), 27 * M, 0.5);
  // Too few points when reapplied: said, answer 2.
  HostTestQueueCardAnswer(33, 0, 0, &card);
  EXPECT_EQ(w_->ApplyCustomerCard(1, 0), 2);
  EXPECT_NE(BoxText(HostTestBoxCount(0) - 1).find("nie ma wystarczającej liczby punktów"), std::string::npos);
}

TEST_F(OrderCards, PointsAreBookedOrGivenAsAnAmount) {
  // Points used as an amount off the order, then booked on the card.
  EXPECT_EQ(Apply(kCmdDiscountCard, 15, 30000), 1);
  EXPECT_NEAR(Value(), 47 * M, 0.5);
  EXPECT_EQ(std::string(HostTestCardCalls(1)), "17/0/2/Karta:1234/500000;points:30000/0;");
  // With the card booking points: paid with points, the lines unchanged.
  Lines();
  w_->cardBlock = CardRecord{};
  HostTestSetCardState(0, kCardPointsBooked, 1);
  EXPECT_EQ(Apply(kCmdDiscountCard, 15, 20000), 1);
  EXPECT_NEAR(Value(), 50 * M, 0.5);
  EXPECT_NEAR(w_->paidWithPoints, 2 * M, 0.5);
  // Points earned.
  HostTestCardCalls(1);
  EXPECT_EQ(Apply(kCmdCardCheck, 16, 700), 1);
  EXPECT_EQ(std::string(HostTestCardCalls(1)), "21/0/-1/Karta:1234/500000;points:700/1;");
}

TEST_F(OrderCards, RefusalsAndTheFollowUpCommand) {
  // Unloading with a card in use never reaches the service.
  w_->cardBlock = Card("1234");
  w_->operatorIndex = 1;
  EXPECT_EQ(w_->CardCommand(kCmdCardUnload), -2);
  EXPECT_EQ(std::string(HostTestCardCalls(1)), "");
  EXPECT_NE(BoxText(0).find("Karta już użyta."), std::string::npos);
  // A cancelled entry asks nothing.
  w_->cardBlock = CardRecord{};
  HostTestSetDialogScript(nullptr);
  ASSERT_EQ(HostTestSetDialogScript("key Esc\n"), 0);
  EXPECT_EQ(w_->ApplyCustomerCard(0, kCmdDiscountCard), 0);
  EXPECT_EQ(std::string(HostTestCardCalls(1)), "");
  // Withdrawing asks no number; without the card register nothing runs.
  HostTestQueueCardAnswer(13, 0, 0, nullptr);
  EXPECT_EQ(w_->ApplyCustomerCard(0, kCmdCardWithdraw), 1);
  EXPECT_EQ(std::string(HostTestCardCalls(1)), "25/0/-1/Karta:/500000;");
  HostTestSetCardState(0, 0, 0);
  EXPECT_EQ(w_->ApplyCustomerCard(0, kCmdCardCheck), 0);
  EXPECT_EQ(std::string(HostTestCardCalls(1)), "");
  HostTestSetCardState(0, 0, 1);
  // A card naming a follow-up command: its key goes to the keyboard,
  // unless the card is only applied again.
  CardRecord follow = Card("1234");
  follow.followUpCommand = 5;
  follow.flags706 = kCardNoLastingEffect;
  EXPECT_EQ(Apply(kCmdDiscountCard, 1, 10000, 0, &follow), 1);
  EXPECT_EQ(std::string(HostTestPushedKeys(1)), "00B0;");
  // No lasting effect: the discount is given, the card's discount is not kept.
  EXPECT_EQ(w_->cardDiscount, 0);
  EXPECT_NEAR(Value(), 45 * M, 0.5);
  HostTestQueueCardAnswer(1, 10000, 0, &follow);
  EXPECT_EQ(w_->ApplyCustomerCard(1, 0), 1);
  EXPECT_EQ(std::string(HostTestPushedKeys(1)), "");
}

TEST_F(OrderCards, CardEntryKeepsOnlyAReadersCode) {
  struct Case {
    int settings;
    const char* script;
    const char* text;
  } cases[] = {
      {CZamowienie2::kCardReaderOnly, "focus 16642\ntype \"5900001\"\nkey F12\n", "5900001"},
      {CZamowienie2::kCardReaderOnly, "focus 16642\ntype \"59\"\ntick 1000\ntype \"7\"\nkey F12\n", "7"},
      // Without the setting slow typing stays.
      {0, "focus 16642\ntype \"59\"\ntick 1000\ntype \"7\"\nkey F12\n", "597"},
  };
  for (const Case& c : cases) {
    HostTestFixClock(1800000000);
    HostTestSetDialogScript(nullptr);
    ASSERT_EQ(HostTestSetDialogScript(c.script), 0);
    w_->cardSettings = c.settings;
    char text[256] = {};
    EXPECT_EQ(w_->AskCardNumber(text, sizeof text), 1) << c.script;
    EXPECT_STREQ(text, c.text) << c.script;
    EXPECT_STREQ(HostTestDialogFailures(0), "") << c.script;
  }
  HostTestReleaseClock(0);
}

TEST_F(OrderCards, CashWithTheCardIsACashRecord) {
  struct Case {
    int kind;
    int failure;  // the closed bills refuse the record
    int boxes;
  } cases[] = {{0, 0, 0}, {39, 0, 0}, {0, 1, 1}};
  for (const Case& c : cases) {
    HostTestClearBoxes(0);
    HostTestInjectFailures(3, c.failure);
    EXPECT_EQ(Apply(kCmdCardTopUp, c.kind, 150000), 0) << c.kind;
    HostTestInjectFailures(3, 0);
    EXPECT_EQ(HostTestBoxCount(0), c.boxes) << c.kind;
    if (c.boxes) {
      EXPECT_NE(BoxText(0).find("Błąd zapisania informacji"), std::string::npos);
    }
    // The order stays as it was.
    EXPECT_NEAR(Value(), 50 * M, 0.5);
  }
}

TEST_F(OrderCards, AnOpenedOrderGetsItsCardBackWithoutTouchingTheLines) {
  struct Case {
    int kind;
    int32_t value;
    int32_t discount;
    int level;
    bool kept;
  } cases[] = {{1, 10000, 10000, -1, true}, {36, 5000, 5000, -1, true}, {4, 0, 0, 1, true},
               {27, 0, 0, 6, true},         {15, 100, 0, -1, false},   {0, 0, 0, -1, false}};
  for (const Case& c : cases) {
    HostTestQueueCardAnswer(c.kind, c.value, 0, nullptr);
    w_->RestoreCardOfOrder("777");
    EXPECT_EQ(w_->cardDiscount, c.discount) << c.kind;
    EXPECT_EQ(w_->cardPriceLevel, c.level) << c.kind;
    EXPECT_EQ(w_->CardInUse(), c.kept) << c.kind;
    EXPECT_NEAR(Value(), 50 * M, 0.5) << c.kind;
    EXPECT_EQ(std::string(HostTestCardCalls(1)), "0/0/-1/Karta:777/500000;") << c.kind;
  }
  // No card stored: the service is not asked.
  w_->RestoreCardOfOrder("");
  EXPECT_FALSE(w_->CardInUse());
  EXPECT_EQ(std::string(HostTestCardCalls(1)), "");
}

}  // namespace
}  // namespace mesora::test
