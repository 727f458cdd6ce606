// Happy hours on the running order window: the label, the end said to the
// waiter and the prices of the lines added before and after the hour
// changed, with the host's clock moved by the window's script.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "module/core/opcje.h"
#include "module/order_window/tests/product_adding_fixture.h"
#include "module/products/catalogue_settings.h"
#include "module/products/product_records.h"

namespace mesora::test {
namespace {

constexpr uint16_t kFriday = 1 << 4;  // 26.12.18 is a Friday
constexpr int kHappyLabel = 26024;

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
  // One definition: 25 % off every group from 14:00 to 16:00 on Fridays.
  static void Define(uint16_t options) {
    HappyHourDefinition d{};
    std::snprintf(d.timeFrom, sizeof d.timeFrom, "14:00:00");
    std::snprintf(d.timeTo, sizeof d.timeTo, "16:00:00");
    d.weekdays = kFriday;
    d.percent = 25000;
    d.options = options;
    uint8_t record[kGastroOptionsSize] = {};
    HostReadWriteConfigRecord(-1, kGastroOptionsRecord, record, sizeof record);
    std::memcpy(record + kHappyHoursOffset, &d, sizeof d);
    HostReadWriteConfigRecord(1, kGastroOptionsRecord, record, sizeof record);
  }
  static bool Said(const std::string& text) {
    for (int i = 0; i < HostTestBoxCount(0); ++i)
      if (text == HostTestBoxText(i, 1)) return true;
    return false;
  }
};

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

}  // namespace
}  // namespace mesora::test
