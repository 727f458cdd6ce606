// Happy hours on the running order window: the label, the end said to the
// waiter and the prices of the lines added before and after the hour
// changed, with the host's clock moved by the window's script.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "hostapi/card_records.h"
#include "module/core/opcje.h"
#include "module/order_window/tests/product_adding_fixture.h"
#include "module/products/catalogue_settings.h"
#include "module/products/product_records.h"

namespace mesora::test {
namespace {

constexpr uint16_t kFriday = 1 << 4;  // 26.12.18 is a Friday
constexpr int kHappyLabel = 26024;

// One definition: 25 % off every group (or the price level given) from
// 14:00 to 16:00 on Fridays.
void Define(uint16_t options, int32_t percent = 25000, int16_t level = 0) {
  HappyHourDefinition d{};
  std::snprintf(d.timeFrom, sizeof d.timeFrom, "14:00:00");
  std::snprintf(d.timeTo, sizeof d.timeTo, "16:00:00");
  d.weekdays = kFriday;
  d.percent = percent;
  d.priceLevel = level;
  d.options = options;
  uint8_t record[kGastroOptionsSize] = {};
  HostReadWriteConfigRecord(-1, kGastroOptionsRecord, record, sizeof record);
  std::memcpy(record + kHappyHoursOffset, &d, sizeof d);
  HostReadWriteConfigRecord(1, kGastroOptionsRecord, record, sizeof record);
}

struct HourCase {
  const char* what;
  const char* start;
  uint16_t options;
  const char* labelBefore;
  const char* labelAfter;
  bool endSaid;
  double before, after;  // the soup's price
  friend void PrintTo(const HourCase& c, std::ostream* os) { *os << c.what; }
};

class HappyHoursWindow : public ProductTap, public ::testing::WithParamInterface<HourCase> {
 protected:
  static bool Said(const std::string& text) {
    for (int i = 0; i < HostTestBoxCount(0); ++i)
      if (text == HostTestBoxText(i, 1)) return true;
    return false;
  }
};

class HappyHoursWindowRun : public ProductTap {};

// The window stays open while the hour changes: the label follows, the
// end is said unless the definition asks for silence, and the soup tapped
// after the change is priced by the hour then, while the one tapped
// before keeps its price.
TEST_P(HappyHoursWindow, AnOrderLeftOpenAcrossTheHourTakesTheNewPricesForWhatComesNext) {
  const HourCase c = GetParam();
  Define(c.options);
  ASSERT_EQ(HostTestFixClockAt("26.12.18", c.start), 0);
  cat_.SetNeedsLoading();
  ASSERT_EQ(cat_.LoadCatalogue(0), 0);
  HostTestClearBoxes(0);
  char script[512];
  std::snprintf(script, sizeof script,
                "expect-text %d \"%s\"\nclick 17734\ntick 3000\nexpect-text %d \"%s\"\nclick 17734\nkey Esc\n",
                kHappyLabel, c.labelBefore, kHappyLabel, c.labelAfter);
  const auto lines = RunWindow(script);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(+lines[0].Identyfikator, 1);
  EXPECT_EQ(+lines[0].CenaBrutto, c.before);
  EXPECT_EQ(+lines[1].Identyfikator, 1);
  EXPECT_EQ(+lines[1].CenaBrutto, c.after);
  EXPECT_EQ(Said("Koniec Happy Hours."), c.endSaid);
}

INSTANTIATE_TEST_SUITE_P(
    Hours, HappyHoursWindow,
    ::testing::Values(HourCase{"the end", "15:59:58", 0, "Happy\\nhours", "", true, 9 * M, 12 * M},
                      HourCase{"the end without the notice", "15:59:58", 1, "Happy\\nhours", "", false, 9 * M, 12 * M},
                      HourCase{"the beginning", "13:59:58", 0, "", "Happy\\nhours", false, 12 * M, 9 * M}));

// During an hour not given for home delivery a delivery order shows no
// label and sells at the full price; an order at the table keeps the
// hour's price, and so does the catalogue once the delivery window closed.
TEST_F(HappyHoursWindowRun, AnHourNotForDeliveryLeavesADeliveryOrderAtFullPrice) {
  const struct {
    bool delivery;
    const char* label;
    double price;
  } cases[] = {{true, "", 12 * M}, {false, "Happy\\nhours", 9 * M}};
  Define(0x2);
  ASSERT_EQ(HostTestFixClockAt("26.12.18", "15:00:00"), 0);
  for (const auto& c : cases) {
    cat_.SetNeedsLoading();
    ASSERT_EQ(cat_.LoadCatalogue(0), 0);
    // A window made now knows the hour's definitions.
    const WaiterRecord anna = w_->windowOperator;
    w_ = std::make_unique<CZamowienie2>();
    w_->catalogue = &cat_;
    w_->operatorIndex = 1;
    w_->windowOperator = anna;
    w_->status = c.delivery ? kOrderTakeaway : 0;
    w_->tableNumber = 5;
    w_->stoliki.currentHall = 1;
    std::memset(CRachunki::Current(), 0, sizeof(OrderHeaderRecord));
    char script[128];
    std::snprintf(script, sizeof script, "expect-text %d \"%s\"\nclick 17734\nkey Esc\n", kHappyLabel, c.label);
    Script(script);
    int& view = CZamowienie2::KeyboardView();
    const int before = view;
    view = 2;
    w_->RunOrderWindow(0);
    view = before >= 0 ? before : 2;
    EXPECT_EQ(HostTestDialogFailures(0), std::string()) << c.delivery;
    ASSERT_EQ(w_->counts[0], 1) << c.delivery;
    EXPECT_EQ(+w_->lists[0][0].CenaBrutto, c.price) << c.delivery;
    EXPECT_EQ(cat_.LoadedMode(), 0) << c.delivery;
    EXPECT_EQ(+Product(1)->pricesB[0], 9 * M) << c.delivery;
  }
}

// Happy hours at price level 2: the soup tapped on an order with a 10 %
// card takes the waiter's level with the card's discount, not the hour's.
TEST_F(HappyHoursWindowRun, ACustomerCardOnTheOrderKeepsHappyHoursOff) {
  Define(0, 0, 2);
  ASSERT_EQ(HostTestFixClockAt("26.12.18", "15:00:00"), 0);
  HostTestSetCardState(0, 0, 1);
  const struct {
    bool card;
    uint16_t level;  // the line's price level mask
  } cases[] = {{false, 2}, {true, 1}};
  for (const auto& c : cases) {
    const WaiterRecord anna = w_->windowOperator;
    w_ = std::make_unique<CZamowienie2>();
    w_->catalogue = &cat_;
    w_->operatorIndex = 1;
    w_->windowOperator = anna;
    w_->tableNumber = 5;
    w_->stoliki.currentHall = 1;
    std::memset(CRachunki::Current(), 0, sizeof(OrderHeaderRecord));
    CardRecord card{};
    std::snprintf(card.holder, sizeof card.holder, "1234");
    if (c.card)
      for (int answer = 0; answer < 2; ++answer) HostTestQueueCardAnswer(1, 10000, 0, &card);
    Script(c.card ? "key 0x4153\nfocus 16642\ntype \"1234\"\nkey F12\nclick 17734\nkey Esc\n"
                  : "click 17734\nkey Esc\n");
    int& view = CZamowienie2::KeyboardView();
    const int before = view;
    view = 2;
    w_->RunOrderWindow(0);
    view = before >= 0 ? before : 2;
    EXPECT_EQ(HostTestDialogFailures(0), std::string()) << c.card;
    ASSERT_EQ(w_->counts[0], 1) << c.card;
    EXPECT_EQ(+w_->lists[0][0].NrCeny, c.level) << c.card;
  }
  HostTestSetCardState(0, 0, 1);
}

}  // namespace
}  // namespace mesora::test
