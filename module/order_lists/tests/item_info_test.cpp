// The information texts of an order line and of product option flags.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/order_lists/item_info.h"
#include "module/orders/tests/order_fixture.h"

namespace mesora::test {
namespace {

// Checks the wording of elapsed times, product flags and the information text of an order line.
// The line test fixes the host clock first, because its text counts from the line's date and time
// to now, and releases it at the end.
TEST(ItemInfo, ElapsedTimeInHoursOrDays) {
  struct Case {
    long seconds;
    const char* text;
  } cases[] = {{25 * 3600, "(1 dni 1 godz temu)"}, {90 * 60, "(1 godz 30 min temu)"}, {23 * 3600, "(23 godz 0 min temu)"}};
  // 25 hours pass the day limit and read as 1 day 1 hour, while 23 hours stay in hours and still
  // show 0 minutes.
  for (const Case& c : cases) EXPECT_EQ(ElapsedSinceText(c.seconds), c.text) << c.seconds;
}

TEST(ItemInfo, ProductFlagsListEachSetFlagAndStayInTheBuffer) {
  char text[512] = {};
  ProductFlagsText(0x80, text, sizeof text);
  EXPECT_EQ(std::string(text), std::string("\nFLAGI PRODUKTU:\n") +
                                   "Produkt wymaga potwierdzenia wagi po przygotowaniu w kuchni\n"_mz +
                                   "Należy potwierdzić wagę produktu po przygotowaniu w kuchni i zważeniu\n"_mz)
      << "0x80 gives two lines";
  char small[24] = {};
  // The full flag text does not fit into 24 bytes, so 23 characters are reported and the last byte
  // is left for the terminating zero.
  EXPECT_EQ(ProductFlagsText(0xFFFF, small, sizeof small), 23);
}

class ItemInfoText : public OrderFolderTest {};

TEST_F(ItemInfoText, LineTextNamesItsStateAndPrintersOnlyWhenItHasThem) {
  OrderItemRecord l = Line("Zupa", 5, 2000, 60000);
  std::memcpy(l.Data, "26.12.18", 9);
  std::memcpy(l.Godz, "10:00:00", 9);
  l.Status = kItemKitchen | kItemPrinted;
  l.IloscKuchnia = 1000;
  ASSERT_EQ(HostTestFixClockAt("26.12.18", "11:30:00"), 0);
  std::string text = OrderItemInfoText(l);
  EXPECT_NE(text.find("(1 godz 30 min temu)"), std::string::npos) << text;
  EXPECT_NE(text.find("Ilość zamówiona: 2\nIlość zlecona kuchni: 1\n"_mz), std::string::npos) << text;
  EXPECT_NE(text.find("Towar przygotowywany w kuchni/barze\nWydrukowano w kuchni\n"_mz), std::string::npos) << text;
  EXPECT_EQ(text.find("drukarkach"), std::string::npos) << "no printers, no heading";
  // 0x5 has bits 0 and 2 set, which name printers 1 and 3; the numbering keeps the gap.
  l.Drukarki = 0x5;
  text = OrderItemInfoText(l);
  EXPECT_NE(text.find("drukarkach:\n1. Drukarka 1\n3. Drukarka 3"), std::string::npos) << text;
  HostTestReleaseClock(0);
}

}  // namespace
}  // namespace mesora::test
