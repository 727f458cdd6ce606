// The order log: the commands on the whole order write their change line
// (kind -4, a deleted order -6) after they changed it; a refused one
// writes nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "hostapi/dialogs.h"
#include "module/buttons/order_commands.h"
#include "module/order_window/tests/product_adding_fixture.h"

namespace mesora::test {
namespace {

constexpr int kYes = 0x5009;

class OrderLog : public ProductTap {
 protected:
  std::string Log() const {
    std::ifstream in(folder_ / "LOG" / "MESORA.LOG", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

TEST_F(OrderLog, CommandsOnTheWholeOrderLogTheirChange) {
  struct Case {
    const char* what;
    int command;
    uint16_t allowedPrices;
    const char* script;  // the dialogs the command opens
    int answer;          // the answer to its question (0 none)
    const char* logged;  // the change line, null: nothing logged
    const char* box;
  } cases[] = {
      {"prices 1", kCmdPriceLevel1, 0x0001, "", 0, "zmiana(-4) #", ""},
      {"prices 5", kCmdPriceLevel5, 0x0011, "", 0, "zmiana(-4) #", ""},
      {"prices 2 forbidden", kCmdPriceLevel2, 0x0001, "", 0, nullptr,
       "Dla tego operatora ten\npoziom cenowy jest zabroniony"},
      {"discount on the whole order", kCmdDiscountAll, 0x0001, "type \"10\"\n", 0, "zmiana(-4) #", ""},
      {"markup on the whole order", kCmdSurchargeAll, 0x0001, "type \"5\"\n", 0, "zmiana(-4) #", ""},
      {"defined discounts, chooser left", kCmdDefinedDiscounts, 0x0001, "click 20482\n", 0, "zmiana(-4) #", ""},
      {"join similar lines", kCmdJoinSimilar, 0x0001, "", 0, "zmiana(-4) #", ""},
      {"delete the order", kCmdDeleteOrder, 0x0001, "", kYes, "zmiana(-6) #", "Usunąć całe zamówienie?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w_->ClearLists(1);
    w_->forcedPriceLevel = -1;
    w_->windowOperator.allowedPrices = 1;
    w_->windowOperator.rights[2] = 0;  // no second person's consent asked
    w_->windowOperator.maxDiscount = 20000;
    Script("");
    w_->AddProductFromPanel(Product(1));
    w_->AddProductFromPanel(Product(1));
    ASSERT_GE(w_->counts[0], 1);
    w_->windowOperator.allowedPrices = c.allowedPrices;
    const size_t before = Log().size();
    HostTestClearBoxes(0);
    Script(c.script);
    if (c.answer) HostTestQueueAnswer(c.answer);
    w_->WindowCommand(c.command);
    EXPECT_EQ(Box(0), c.box);
    EXPECT_STREQ(HostTestDialogFailures(0), "");
    const std::string added = Log().substr(before);
    if (c.logged) {
      EXPECT_NE(added.find(c.logged), std::string::npos) << added;
      EXPECT_NE(added.find(" nr kelnera:1 stolik:"), std::string::npos) << added;
    } else {
      EXPECT_EQ(added.find("CZamowienie2 - zmiana("), std::string::npos) << added;
    }
  }
}

TEST_F(OrderLog, APriceLevelCommandRepricesTheOrderAndNewLinesTakeIt) {
  w_->windowOperator.allowedPrices = 0x0003;
  Script("");
  w_->AddProductFromPanel(Product(1));
  ASSERT_EQ(w_->counts[0], 1);
  EXPECT_EQ(+w_->lists[0][0].NrCeny, 1);
  w_->WindowCommand(kCmdPriceLevel2);
  EXPECT_EQ(+w_->lists[0][0].NrCeny, 2);
  // The waiter's own first level no longer applies to this order.
  w_->opcje.Data().local.otherOptions |= 0x0020;  // every product a line of its own
  w_->AddProductFromPanel(Product(1));
  ASSERT_EQ(w_->counts[0], 2);
  EXPECT_EQ(+w_->lists[0][1].NrCeny, 2);
  // The next order starts at the waiter's level again.
  w_->StartNewOrder();
  EXPECT_EQ(w_->forcedPriceLevel, -1);
}

}  // namespace
}  // namespace mesora::test
